#include "runtime/runtime.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace runtime {
namespace {

// Workers and the timer are detached and live until the process ends; the program waits for the
// command tasks it started before it ends (the host counts them), never for the pool.
class Pool {
  public:
    Pool() {
        const unsigned n = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < n; ++i) std::thread([this] { work(); }).detach();
        workers_ = n;
        std::thread([this] { time(); }).detach();
    }

    void push(Task task) {
        {
            std::lock_guard lock(mutex_);
            tasks_.push_back(std::move(task));
        }
        ready_.notify_one();
    }

    void push_after(std::chrono::milliseconds delay, Task task) {
        {
            std::lock_guard lock(timer_mutex_);
            timers_.push_back(
                Timer{std::chrono::steady_clock::now() + delay, seq_++, std::move(task)});
            std::push_heap(timers_.begin(), timers_.end(), std::greater<>{});
        }
        timer_changed_.notify_one();
    }

    unsigned workers() const { return workers_; }

  private:
    struct Timer {
        std::chrono::steady_clock::time_point due;
        unsigned long seq;
        Task task;
        bool operator>(const Timer& other) const {
            return due != other.due ? due > other.due : seq > other.seq;
        }
    };

    void work() {
        for (;;) {
            Task task;
            {
                std::unique_lock lock(mutex_);
                ready_.wait(lock, [this] { return !tasks_.empty(); });
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            task();
        }
    }

    void time() {
        std::unique_lock lock(timer_mutex_);
        for (;;) {
            if (timers_.empty()) {
                timer_changed_.wait(lock);
                continue;
            }
            const auto due = timers_.front().due;
            if (std::chrono::steady_clock::now() < due) {
                timer_changed_.wait_until(lock, due);
                continue;
            }
            std::pop_heap(timers_.begin(), timers_.end(), std::greater<>{});
            Task task = std::move(timers_.back().task);
            timers_.pop_back();
            lock.unlock();
            push(std::move(task));
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<Task> tasks_;

    std::mutex timer_mutex_;
    std::condition_variable timer_changed_;
    // A min-heap on (due, seq) kept with the heap algorithms, so the earliest task can be moved
    // out before it is removed.
    std::vector<Timer> timers_;
    unsigned long seq_ = 0;

    unsigned workers_ = 0;
};

Pool& pool() {
    // Leaked on purpose: detached threads use it until the process exits.
    static Pool* instance = new Pool();
    return *instance;
}

}  // namespace

void spawn(Task task) {
    pool().push(std::move(task));
}

void spawn_after(std::chrono::milliseconds delay, Task task) {
    pool().push_after(delay, std::move(task));
}

unsigned worker_count() {
    return pool().workers();
}

}  // namespace runtime
