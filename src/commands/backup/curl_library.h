// libcurl, opened on the connectivity probe's first run rather than linked: the probe runs
// at most once per backup, and the library with what it pulls in (TLS, LDAP, SSH, ...) would
// otherwise be mapped in every session.
#pragma once

#include <curl/curl.h>

#include <memory>
#include <string>

#include "common/result.h"

namespace commands {

namespace backup_probe {

// The libcurl functions the probe calls, typed from the installed headers.
struct CurlLibrary {
    decltype(&curl_easy_init) easy_init = nullptr;
    decltype(&curl_easy_setopt) easy_setopt = nullptr;
    decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&curl_multi_init) multi_init = nullptr;
    decltype(&curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&curl_multi_perform) multi_perform = nullptr;
    decltype(&curl_multi_timeout) multi_timeout = nullptr;
    decltype(&curl_multi_cleanup) multi_cleanup = nullptr;
};

// The library's soname, as the runtime package installs it.
inline constexpr const char* kCurlLibraryName = "libcurl.so.4";

// Opens the library `name`, resolves the functions and initialises it; the library then stays
// loaded. The error is the dynamic linker's message (no such library, a function missing).
Result<CurlLibrary> open_curl_library(const std::string& name);

// libcurl.so.4, opened on the first call (once, whichever thread comes first); an error stays
// for the process's life.
const Result<CurlLibrary>& curl_library();

// Owners of an easy handle and a multi handle, cleaned up through the library that made them.
struct EasyCleanup {
    const CurlLibrary* curl;
    void operator()(CURL* easy) const { curl->easy_cleanup(easy); }
};
using EasyHandle = std::unique_ptr<CURL, EasyCleanup>;
struct MultiCleanup {
    const CurlLibrary* curl;
    void operator()(CURLM* multi) const { curl->multi_cleanup(multi); }
};
using MultiHandle = std::unique_ptr<CURLM, MultiCleanup>;

}  // namespace backup_probe

}  // namespace commands
