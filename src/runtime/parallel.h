// Parallel work inside one command, on the runtime's worker pool. The calling thread takes part
// and everything started has finished when a call returns, so a command that already runs on a
// worker, or finds every worker busy, still completes (alone if need be) instead of waiting for
// a worker that never comes free.
#pragma once

#include <cstddef>
#include <functional>

#include "runtime/runtime.h"

namespace runtime {

// How helper tasks are started: the pool's spawn, or a stand-in of a test.
using Spawner = std::function<void(Task)>;

// Calls work(0) ... work(count - 1), each once, on the calling thread and on up to `threads` - 1
// pool workers. When a call throws, no further index starts, and the exception of the lowest
// failing index is rethrown once the calls under way have returned.
void parallel_for(size_t count, unsigned threads, const std::function<void(size_t)>& work,
                  const Spawner& spawner = spawn);

// As parallel_for, and hands each index to `finish` on the calling thread in index order once
// its work is done; work runs at most `window` indices ahead of the one awaited, which bounds
// what the finished-but-unhandled results hold. The caller does work itself only while no helper
// is at work, so that it hands results over as soon as they are ready. `finish` returning false
// stops the run: no further index starts, and the call returns after the ones under way.
void parallel_in_order(size_t count, unsigned threads, size_t window,
                       const std::function<void(size_t)>& work,
                       const std::function<bool(size_t)>& finish, const Spawner& spawner = spawn);

}  // namespace runtime
