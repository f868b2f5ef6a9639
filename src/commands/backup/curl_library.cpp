/*
 * Loads libcurl at run time and fills a table of function pointers for the probe. The order
 * matters: the symbols are looked up first, then the library is initialised, and only then pinned
 * in memory, so a failure on the way returns an error instead of a half-filled table.
 */
#include "commands/backup/curl_library.h"

#include "runtime/shared_library.h"

namespace commands {

namespace backup_probe {

Result<CurlLibrary> open_curl_library(const std::string& name) {
    QV_TRY_ASSIGN(runtime::SharedLibrary library, runtime::SharedLibrary::open(name));
    const auto global_init = library.find<decltype(&curl_global_init)>("curl_global_init");
    if (!global_init) return Error{global_init.error()};
    CurlLibrary curl;
    QV_TRY(library.resolve(curl.easy_init, "curl_easy_init"));
    QV_TRY(library.resolve(curl.easy_setopt, "curl_easy_setopt"));
    QV_TRY(library.resolve(curl.easy_getinfo, "curl_easy_getinfo"));
    QV_TRY(library.resolve(curl.easy_cleanup, "curl_easy_cleanup"));
    QV_TRY(library.resolve(curl.multi_init, "curl_multi_init"));
    QV_TRY(library.resolve(curl.multi_add_handle, "curl_multi_add_handle"));
    QV_TRY(library.resolve(curl.multi_remove_handle, "curl_multi_remove_handle"));
    QV_TRY(library.resolve(curl.multi_perform, "curl_multi_perform"));
    QV_TRY(library.resolve(curl.multi_timeout, "curl_multi_timeout"));
    QV_TRY(library.resolve(curl.multi_cleanup, "curl_multi_cleanup"));
    // Runs after the lookups, so a library lacking a function is turned down before any global
    // state is set up.
    if ((*global_init)(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        return Error{name + ": the library could not be initialised"};
    }
    // Initialised libraries are never closed: libcurl keeps global state from here on.
    library.keep_forever();
    return curl;
}

// The reference gives EasyCleanup and MultiCleanup a table to point at that outlives the call.
const Result<CurlLibrary>& curl_library() {
    static const Result<CurlLibrary> curl = open_curl_library(kCurlLibraryName);
    return curl;
}

}  // namespace backup_probe

}  // namespace commands
