/*
 * Wraps dlopen, dlsym and dlclose in a movable owner whose failures come back as a Result with the
 * linker's text. dlerror keeps a message until it is read, so opening and lookup both clear it
 * before their call and read it only after a null result.
 */
#include "runtime/shared_library.h"

#include <dlfcn.h>

#include <utility>

namespace runtime {
namespace {

// dlerror's message, read once (reading clears it), or a plain text when it has none.
std::string linker_message(const std::string& fallback) {
    const char* message = dlerror();
    return message != nullptr ? std::string(message) : fallback;
}

}  // namespace

Result<SharedLibrary> SharedLibrary::open(const std::string& name) {
    dlerror();
    void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return Error{linker_message(name + ": cannot be opened")};
    return SharedLibrary(handle);
}

// The source is left with a null handle, so its destructor closes nothing and the library is
// closed at most once.
SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)),
      close_when_dropped_(other.close_when_dropped_) {}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept {
    if (this != &other) {
        if (handle_ != nullptr && close_when_dropped_) dlclose(handle_);
        handle_ = std::exchange(other.handle_, nullptr);
        close_when_dropped_ = other.close_when_dropped_;
    }
    return *this;
}

SharedLibrary::~SharedLibrary() {
    if (handle_ != nullptr && close_when_dropped_) dlclose(handle_);
}

void SharedLibrary::keep_forever() {
    close_when_dropped_ = false;
}

Result<void*> SharedLibrary::find_address(const char* symbol) const {
    dlerror();
    void* address = dlsym(handle_, symbol);
    // A symbol that resolves to a null address counts as missing too; dlerror then has no message
    // and the fallback text is used.
    if (address == nullptr) return Error{linker_message(std::string(symbol) + ": not found")};
    return address;
}

}  // namespace runtime
