#include "runtime/parallel.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

namespace runtime {
namespace {

// What the caller and its helpers share. Helpers hold it by shared pointer: one that a busy pool
// starts only after the call has returned finds the run stopped and leaves without touching the
// caller's work, which is claimed only while the caller is still inside the call.
class Run {
  public:
    Run(size_t count, size_t window, const std::function<void(size_t)>& work)
        : count_(count),
          window_(std::max<size_t>(1, window)),
          work_(work),
          done_(count),
          errors_(count) {}

    // A helper's whole life: claims indices until the run is stopped or all are taken, waiting
    // while the window is full.
    void help() {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [&] { return finished() || claimable(); });
            if (finished()) return;
            run_next(lock);
        }
    }

    // The caller's side: waits for each index in order and works itself whenever it would
    // otherwise wait with work left to claim, so it never waits on an index nobody runs. When it
    // hands results over, it works only while no helper does, so that results go out as soon as
    // they are ready. Returns the first failure, after everything under way has returned.
    std::exception_ptr drive(const std::function<bool(size_t)>* finish) {
        std::exception_ptr failure;
        std::unique_lock lock(mutex_);
        for (size_t i = 0; i < count_; ++i) {
            if (awaited_ != i) {
                awaited_ = i;
                if (window_ < count_) changed_.notify_all();  // helpers may wait on the window
            }
            while (!done_[i] && !(stopped_ && i >= next_)) {
                // An awaited index nobody has claimed implies no helper is at work either.
                if (claimable() && (finish == nullptr || running_ == 0)) {
                    run_next(lock);
                } else {
                    changed_.wait(lock);
                }
            }
            if (!done_[i]) break;  // stopped before it was claimed
            if (errors_[i]) {
                failure = errors_[i];
                break;
            }
            if (finish == nullptr) continue;
            lock.unlock();
            bool go_on = false;
            try {
                go_on = (*finish)(i);
            } catch (...) {
                failure = std::current_exception();
            }
            lock.lock();
            if (!go_on) break;
        }
        stopped_ = true;
        changed_.notify_all();
        changed_.wait(lock, [&] { return running_ == 0; });
        return failure;
    }

  private:
    bool finished() const { return stopped_ || next_ >= count_; }
    bool claimable() const { return !finished() && next_ < awaited_ + window_; }

    // Claims the next index and runs it outside the lock; a throw stops further claims.
    void run_next(std::unique_lock<std::mutex>& lock) {
        const size_t index = next_++;
        ++running_;
        lock.unlock();
        std::exception_ptr error;
        try {
            work_(index);
        } catch (...) {
            error = std::current_exception();
        }
        lock.lock();
        --running_;
        done_[index] = 1;
        if (error) {
            errors_[index] = error;
            stopped_ = true;
        }
        changed_.notify_all();
    }

    const size_t count_;
    const size_t window_;
    const std::function<void(size_t)>& work_;

    std::mutex mutex_;
    std::condition_variable changed_;
    size_t next_ = 0;     // first index nobody has claimed
    size_t awaited_ = 0;  // the index the caller waits for
    size_t running_ = 0;  // claimed and not yet returned
    bool stopped_ = false;
    std::vector<unsigned char> done_;
    std::vector<std::exception_ptr> errors_;
};

void run(size_t count, unsigned threads, size_t window, const std::function<void(size_t)>& work,
         const std::function<bool(size_t)>* finish, const Spawner& spawner) {
    if (count == 0) return;
    const auto shared = std::make_shared<Run>(count, window, work);
    const size_t helpers = std::min<size_t>(std::max(1u, threads) - 1, count - 1);
    for (size_t h = 0; h < helpers; ++h) {
        try {
            spawner([shared] { shared->help(); });
        } catch (...) {
            break;  // no more workers to be had: the caller does the rest
        }
    }
    if (const std::exception_ptr failure = shared->drive(finish)) std::rethrow_exception(failure);
}

}  // namespace

void parallel_for(size_t count, unsigned threads, const std::function<void(size_t)>& work,
                  const Spawner& spawner) {
    run(count, threads, count, work, nullptr, spawner);
}

void parallel_in_order(size_t count, unsigned threads, size_t window,
                       const std::function<void(size_t)>& work,
                       const std::function<bool(size_t)>& finish, const Spawner& spawner) {
    run(count, threads, window, work, &finish, spawner);
}

}  // namespace runtime
