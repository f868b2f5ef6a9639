// Parallel work on the worker pool: every index once, results handed over in order, failures
// carried to the caller, and no deadlock when the caller is itself a worker or no worker is free.
#include "runtime/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using runtime::parallel_for;
using runtime::parallel_in_order;

// A stand-in pool with a single worker thread, to run the helper where every other worker is
// taken.
class OneWorker {
  public:
    OneWorker() : thread_([this] { work(); }) {}
    ~OneWorker() {
        {
            std::lock_guard lock(mutex_);
            closing_ = true;
        }
        ready_.notify_one();
        thread_.join();
    }

    void spawn(runtime::Task task) {
        {
            std::lock_guard lock(mutex_);
            tasks_.push_back(std::move(task));
        }
        ready_.notify_one();
    }

    runtime::Spawner spawner() {
        return [this](runtime::Task task) { spawn(std::move(task)); };
    }

  private:
    void work() {
        for (;;) {
            runtime::Task task;
            {
                std::unique_lock lock(mutex_);
                ready_.wait(lock, [&] { return closing_ || !tasks_.empty(); });
                if (tasks_.empty()) return;
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            task();
        }
    }

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<runtime::Task> tasks_;
    bool closing_ = false;
    std::thread thread_;
};

// Waits for `done` at most a minute, so that a deadlock fails the test instead of hanging it.
template <class T>
bool finishes(std::future<T>& done) {
    return done.wait_for(std::chrono::minutes(1)) == std::future_status::ready;
}

std::vector<int> run_counts(size_t count, unsigned threads) {
    std::vector<std::atomic<int>> calls(count);
    parallel_for(count, threads, [&](size_t i) { calls[i]++; });
    std::vector<int> out;
    for (const auto& c : calls) out.push_back(c.load());
    return out;
}

TEST(ParallelFor, CallsEveryIndexExactlyOnce) {
    struct Case {
        size_t count;
        unsigned threads;
    };
    const Case cases[] = {{0, 4}, {1, 4}, {7, 1}, {7, 0}, {1000, 2}, {1000, 8}, {5, 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " indices, " + std::to_string(c.threads) +
                     " threads");
        EXPECT_EQ(run_counts(c.count, c.threads), std::vector<int>(c.count, 1));
    }
}

TEST(ParallelInOrder, HandsEveryIndexOverInOrderAndKeepsWorkWithinTheWindow) {
    constexpr size_t kCount = 2000;
    for (const size_t window : {size_t{1}, size_t{3}, size_t{16}, kCount}) {
        SCOPED_TRACE("window " + std::to_string(window));
        std::atomic<size_t> finished{0};
        std::atomic<size_t> beyond_window{0};
        std::vector<int> results(kCount, -1);
        std::vector<size_t> order;
        parallel_in_order(
            kCount, 8, window,
            [&](size_t i) {
                if (i >= finished.load() + window) beyond_window++;
                results[i] = static_cast<int>(i) * 3;
            },
            [&](size_t i) {
                EXPECT_EQ(results[i], static_cast<int>(i) * 3);  // its work is visible
                order.push_back(i);
                finished++;
                return true;
            });
        ASSERT_EQ(order.size(), kCount);
        for (size_t i = 0; i < kCount; ++i) ASSERT_EQ(order[i], i);
        EXPECT_EQ(beyond_window.load(), 0u);
    }
}

TEST(ParallelInOrder, FinishReturningFalseStopsTheRun) {
    std::atomic<size_t> highest_started{0};
    std::vector<size_t> finished;
    parallel_in_order(
        1000, 4, 4,
        [&](size_t i) {
            size_t seen = highest_started.load();
            while (i > seen && !highest_started.compare_exchange_weak(seen, i)) {
            }
        },
        [&](size_t i) {
            finished.push_back(i);
            return i < 10;
        });
    EXPECT_EQ(finished.size(), 11u);
    EXPECT_LT(highest_started.load(), 10u + 4u);
}

// ---- failures ---------------------------------------------------------------------------------

TEST(ParallelFailures, TheLowestFailingIndexIsRethrownAfterEverythingStopped) {
    for (const unsigned threads : {1u, 2u, 8u}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        std::atomic<int> in_flight{0};
        std::atomic<size_t> calls{0};
        try {
            parallel_for(500, threads, [&](size_t i) {
                in_flight++;
                calls++;
                std::this_thread::sleep_for(std::chrono::microseconds(i % 7 * 50));
                in_flight--;
                if (i == 40 || i == 90) throw std::runtime_error("index " + std::to_string(i));
            });
            ADD_FAILURE() << "nothing was thrown";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "index 40");
        }
        EXPECT_EQ(in_flight.load(), 0);
        EXPECT_LT(calls.load(), 500u);  // no further index started once one failed
        if (threads == 1) {
            EXPECT_EQ(calls.load(), 41u);
        }
    }
}

TEST(ParallelFailures, AThrowingFinishIsRethrownAndWaitsForTheWorkUnderWay) {
    std::atomic<int> in_flight{0};
    EXPECT_THROW(parallel_in_order(
                     100, 8, 8,
                     [&](size_t) {
                         in_flight++;
                         std::this_thread::sleep_for(std::chrono::milliseconds(1));
                         in_flight--;
                     },
                     [&](size_t i) -> bool {
                         if (i == 3) throw std::logic_error("finish");
                         return true;
                     }),
                 std::logic_error);
    EXPECT_EQ(in_flight.load(), 0);
}

TEST(ParallelFailures, WorkFailingInOrderModeStopsBeforeItsIndexIsHandedOver) {
    std::vector<size_t> finished;
    EXPECT_THROW(parallel_in_order(
                     50, 4, 4,
                     [&](size_t i) {
                         if (i == 6) throw std::runtime_error("six");
                     },
                     [&](size_t i) {
                         finished.push_back(i);
                         return true;
                     }),
                 std::runtime_error);
    EXPECT_EQ(finished, (std::vector<size_t>{0, 1, 2, 3, 4, 5}));
}

// ---- no free worker ---------------------------------------------------------------------------

TEST(ParallelWithoutWorkers, TheCallerDoesEverythingWhenNoHelperCanStart) {
    // A pool that cannot start anything, and one whose helpers start only after the call
    // returned: either way every index runs once, on the caller, and late helpers do nothing.
    std::vector<runtime::Task> late;
    const runtime::Spawner refusing = [](runtime::Task) {
        throw std::system_error(EAGAIN, std::generic_category());
    };
    const runtime::Spawner delaying = [&](runtime::Task task) { late.push_back(std::move(task)); };
    for (const runtime::Spawner* spawner : {&refusing, &delaying}) {
        std::vector<int> calls(300, 0);
        const auto caller = std::this_thread::get_id();
        size_t elsewhere = 0;
        std::vector<size_t> order;
        parallel_in_order(
            calls.size(), 8, 2,
            [&](size_t i) {
                calls[i]++;
                if (std::this_thread::get_id() != caller) elsewhere++;
            },
            [&](size_t i) {
                order.push_back(i);
                return true;
            },
            *spawner);
        for (runtime::Task& task : late) task();
        late.clear();
        EXPECT_EQ(calls, std::vector<int>(calls.size(), 1));
        EXPECT_EQ(order.size(), calls.size());
        EXPECT_EQ(elsewhere, 0u);
    }
}

TEST(ParallelWithoutWorkers, ACallFromTheOnlyWorkerOfAPoolOfOneCompletes) {
    std::future<std::vector<int>> result;
    {
        OneWorker pool;
        std::promise<std::vector<int>> promise;
        result = promise.get_future();
        pool.spawn([&] {
            // Its helpers queue behind this very task and start only after it has returned.
            std::vector<std::atomic<int>> calls(500);
            parallel_for(
                calls.size(), 4, [&](size_t i) { calls[i]++; }, pool.spawner());
            std::vector<int> out;
            for (const auto& c : calls) out.push_back(c.load());
            promise.set_value(out);
        });
        ASSERT_TRUE(finishes(result));
    }  // the late helpers run here, after the call, and find nothing to do
    EXPECT_EQ(result.get(), std::vector<int>(500, 1));
}

TEST(ParallelOnThePool, EveryWorkerBusyWithItsOwnNestedParallelWorkStillCompletes) {
    // As many callers as workers, each a task on the pool whose work starts inner parallel
    // work: no caller can count on a free worker, and all must finish.
    const unsigned workers = runtime::worker_count();
    std::vector<std::future<size_t>> done;
    for (unsigned w = 0; w < workers; ++w) {
        auto promise = std::make_shared<std::promise<size_t>>();
        done.push_back(promise->get_future());
        runtime::spawn([promise, workers] {
            std::atomic<size_t> sum{0};
            parallel_for(16, workers, [&](size_t outer) {
                parallel_for(50, workers, [&](size_t inner) { sum += outer * 50 + inner; });
            });
            promise->set_value(sum.load());
        });
    }
    for (auto& d : done) {
        ASSERT_TRUE(finishes(d));
        EXPECT_EQ(d.get(), 800u * 799u / 2u);
    }
}

}  // namespace
