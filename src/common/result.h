// Errors as values: every command and every database helper returns a Result.
// An error is one display text; nothing richer crosses the command interface.
#pragma once

#include <string>
#include <utility>
#include <variant>

struct Error {
    std::string text;
};

// The value of a successful operation that produces nothing.
struct Nothing {};

template <class T>
class [[nodiscard]] Result {
  public:
    using value_type = T;

    Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : v_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(v_); }
    const T& value() const& { return std::get<0>(v_); }
    T&& value() && { return std::get<0>(std::move(v_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const std::string& error() const { return std::get<1>(v_).text; }
    Error take_error() && { return std::get<1>(std::move(v_)); }

  private:
    std::variant<T, Error> v_;
};

using Status = Result<Nothing>;

inline Status ok_status() {
    return Nothing{};
}

#define QV_CONCAT_INNER(a, b) a##b
#define QV_CONCAT(a, b) QV_CONCAT_INNER(a, b)

// Propagates the error of `expr` (a Result) out of the enclosing function, which must return a
// Result of any type; otherwise binds its value to `decl`.
#define QV_TRY_ASSIGN(decl, expr) QV_TRY_ASSIGN_IMPL(QV_CONCAT(qv_try_, __LINE__), decl, expr)
#define QV_TRY_ASSIGN_IMPL(tmp, decl, expr)            \
    auto tmp = (expr);                                 \
    if (!tmp.ok()) return std::move(tmp).take_error(); \
    decl = std::move(tmp).value()

// Propagates the error of `expr`, discarding its value.
#define QV_TRY(expr)                                                           \
    do {                                                                       \
        auto qv_try_status = (expr);                                           \
        if (!qv_try_status.ok()) return std::move(qv_try_status).take_error(); \
    } while (0)
