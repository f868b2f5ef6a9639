// libzip, opened when a backup is first read rather than linked: only a restore reads archives,
// and the library with what it pulls in (OpenSSL's crypto, bzip2) would otherwise be mapped in
// every session.
#pragma once

#include <zip.h>

#include <string>

#include "common/result.h"

namespace archive {

// The libzip functions the reader calls, typed from the installed headers.
struct ZipLibrary {
    decltype(&zip_fdopen) fdopen = nullptr;
    decltype(&zip_discard) discard = nullptr;
    decltype(&zip_get_num_entries) get_num_entries = nullptr;
    decltype(&zip_stat_init) stat_init = nullptr;
    decltype(&zip_stat_index) stat_index = nullptr;
    decltype(&zip_fopen_index) fopen_index = nullptr;
    decltype(&zip_fread) fread = nullptr;
    decltype(&zip_fclose) fclose = nullptr;
    decltype(&zip_get_error) get_error = nullptr;
    decltype(&zip_file_strerror) file_strerror = nullptr;
    decltype(&zip_error_init_with_code) error_init_with_code = nullptr;
    decltype(&zip_error_strerror) error_strerror = nullptr;
    decltype(&zip_error_fini) error_fini = nullptr;
};

// The library's soname, as the runtime package installs it.
inline constexpr const char* kZipLibraryName = "libzip.so.4";

// Opens the library `name` and resolves the functions; the library then stays loaded. The error
// is the dynamic linker's message (no such library, a function missing).
Result<ZipLibrary> open_zip_library(const std::string& name);

// libzip.so.4, opened on the first call (once, whichever thread comes first); an error stays for
// the process's life.
const Result<ZipLibrary>& zip_library();

}  // namespace archive
