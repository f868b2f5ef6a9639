// The async runtime: a pool of worker threads started on first use (one per processor) and a
// timer that hands due tasks to the pool without holding a worker while it waits.
#pragma once

#include <chrono>
#include <functional>

namespace runtime {

using Task = std::function<void()>;

// Runs `task` detached on a worker thread. The runtime neither waits for it nor cancels it.
void spawn(Task task);

// Runs `task` on a worker thread once `delay` has passed.
void spawn_after(std::chrono::milliseconds delay, Task task);

// How many worker threads the pool has (starting it when needed).
unsigned worker_count();

}  // namespace runtime
