// A shared library opened while the program runs (dlopen), for the few libraries that are large
// and rarely needed: mapping them at start would cost every session their memory.
#pragma once

#include <string>

#include "common/result.h"

namespace runtime {

// Owns one dlopen handle and closes it when dropped.
class SharedLibrary {
  public:
    // Opens `name` (a path, or a library name looked up as the dynamic linker does), resolving
    // all its symbols now. The error carries the linker's message.
    static Result<SharedLibrary> open(const std::string& name);

    SharedLibrary(SharedLibrary&& other) noexcept;
    SharedLibrary& operator=(SharedLibrary&& other) noexcept;
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;
    ~SharedLibrary();

    // The address of `symbol` as a `Pointer` (a function pointer type), or the linker's message.
    template <class Pointer>
    Result<Pointer> find(const char* symbol) const {
        QV_TRY_ASSIGN(void* address, find_address(symbol));
        return reinterpret_cast<Pointer>(address);
    }

    // Sets `function` to the address of `symbol`, typed as the function it holds; the error is
    // the linker's message. For tables of a library's functions, resolved one by one.
    template <class Pointer>
    Status resolve(Pointer& function, const char* symbol) const {
        QV_TRY_ASSIGN(function, find<Pointer>(symbol));
        return ok_status();
    }

    // Keeps the library mapped for the rest of the process: what it handed out (functions,
    // tables, threads it started) stays valid.
    void keep_forever();

  private:
    explicit SharedLibrary(void* handle) : handle_(handle) {}
    Result<void*> find_address(const char* symbol) const;

    void* handle_ = nullptr;
    bool close_when_dropped_ = true;
};

}  // namespace runtime
