// The outcome of a command body that finishes later, e.g. after waiting on the runtime's timer
// without holding a worker thread. The body returns a starter; whoever runs it passes the
// completion, which the body calls exactly once, from any thread.
#pragma once

#include <functional>
#include <type_traits>
#include <utility>

#include "common/result.h"

template <class T>
class Deferred {
  public:
    using Completion = std::function<void(Result<T>)>;

    explicit Deferred(std::function<void(Completion)> start) : start_(std::move(start)) {}

    // An outcome that is already known.
    static Deferred ready(Result<T> outcome) {
        return Deferred([outcome = std::move(outcome)](Completion done) { done(outcome); });
    }

    // Starts the work; `done` receives the outcome once it is there.
    void start(Completion done) && {
        auto start = std::move(start_);
        start(std::move(done));
    }

  private:
    std::function<void(Completion)> start_;
};

template <class T>
struct IsDeferred : std::false_type {};
template <class T>
struct IsDeferred<Deferred<T>> : std::true_type {};
