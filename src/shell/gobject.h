// Owners for GLib- and WebKit-allocated things, so every reference taken is released exactly once.
#pragma once

#include <glib-object.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <utility>

namespace shell {

// Holds one reference of a reference-counted GLib or WebKit thing, taken and dropped by `Ref`
// and `Unref`. `adopt` takes a reference the caller owns (a "transfer full" return); `retain`
// takes a new one.
template <class T, T* (*Ref)(T*), void (*Unref)(T*)>
class RefPtr {
  public:
    RefPtr() = default;
    static RefPtr adopt(T* object) { return RefPtr(object); }
    static RefPtr retain(T* object) {
        if (object != nullptr) Ref(object);
        return RefPtr(object);
    }
    RefPtr(const RefPtr& other) : object_(other.object_) {
        if (object_ != nullptr) Ref(object_);
    }
    RefPtr(RefPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    RefPtr& operator=(RefPtr other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }
    ~RefPtr() {
        if (object_ != nullptr) Unref(object_);
    }
    T* get() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

  private:
    explicit RefPtr(T* object) : object_(object) {}
    T* object_ = nullptr;
};

template <class T>
T* object_ref(T* object) {
    return static_cast<T*>(g_object_ref(object));
}

template <class T>
void object_unref(T* object) {
    g_object_unref(object);
}

// Holds one reference of a GObject.
template <class T>
using GObjectPtr = RefPtr<T, object_ref<T>, object_unref<T>>;

using GBytesPtr = RefPtr<GBytes, g_bytes_ref, g_bytes_unref>;
using ScriptReplyPtr = RefPtr<WebKitScriptMessageReply, webkit_script_message_reply_ref,
                              webkit_script_message_reply_unref>;
using UserScriptPtr = RefPtr<WebKitUserScript, webkit_user_script_ref, webkit_user_script_unref>;
using ApplicationInfoPtr =
    RefPtr<WebKitApplicationInfo, webkit_application_info_ref, webkit_application_info_unref>;

// The one owner of a copied (not reference-counted) boxed WebKit value.
struct MemoryPressureSettingsFree {
    void operator()(WebKitMemoryPressureSettings* settings) const {
        webkit_memory_pressure_settings_free(settings);
    }
};
using MemoryPressureSettingsPtr =
    std::unique_ptr<WebKitMemoryPressureSettings, MemoryPressureSettingsFree>;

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
