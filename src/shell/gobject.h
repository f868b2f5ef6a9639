// Owners for GLib-allocated things, so every reference taken is released exactly once.
#pragma once

#include <glib-object.h>

#include <string>
#include <utility>

namespace shell {

// Holds one reference of a GObject. `adopt` takes a reference the caller owns (a "transfer full"
// return); `retain` takes a new one.
template <class T>
class GObjectPtr {
  public:
    GObjectPtr() = default;
    static GObjectPtr adopt(T* object) { return GObjectPtr(object); }
    static GObjectPtr retain(T* object) {
        if (object != nullptr) g_object_ref(object);
        return GObjectPtr(object);
    }
    GObjectPtr(const GObjectPtr& other) : object_(other.object_) {
        if (object_ != nullptr) g_object_ref(object_);
    }
    GObjectPtr(GObjectPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    GObjectPtr& operator=(GObjectPtr other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }
    ~GObjectPtr() {
        if (object_ != nullptr) g_object_unref(object_);
    }
    T* get() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

  private:
    explicit GObjectPtr(T* object) : object_(object) {}
    T* object_ = nullptr;
};

// A GError that the called function may fill.
class GErrorHolder {
  public:
    GErrorHolder() = default;
    GErrorHolder(const GErrorHolder&) = delete;
    GErrorHolder& operator=(const GErrorHolder&) = delete;
    ~GErrorHolder() { g_clear_error(&error_); }
    GError** out() { return &error_; }
    explicit operator bool() const { return error_ != nullptr; }
    std::string message() const { return error_ != nullptr ? error_->message : "unknown error"; }

  private:
    GError* error_ = nullptr;
};

// Takes a g_malloc'ed string into a std::string and frees it.
inline std::string take_gstring(gchar* text) {
    std::string out = text != nullptr ? text : "";
    g_free(text);
    return out;
}

}  // namespace shell
