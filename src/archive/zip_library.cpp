/*
 * Loads libzip at run time and fills a table of function pointers that the archive code calls
 * through. open_zip_library does the loading for a given name, and zip_library keeps one shared
 * result.
 */
#include "archive/zip_library.h"

#include "runtime/shared_library.h"

namespace archive {

Result<ZipLibrary> open_zip_library(const std::string& name) {
    // Each step returns its error at once, so a table that reaches the caller has every pointer
    // set.
    QV_TRY_ASSIGN(runtime::SharedLibrary library, runtime::SharedLibrary::open(name));
    ZipLibrary zip;
    QV_TRY(library.resolve(zip.fdopen, "zip_fdopen"));
    QV_TRY(library.resolve(zip.discard, "zip_discard"));
    QV_TRY(library.resolve(zip.get_num_entries, "zip_get_num_entries"));
    QV_TRY(library.resolve(zip.stat_init, "zip_stat_init"));
    QV_TRY(library.resolve(zip.stat_index, "zip_stat_index"));
    QV_TRY(library.resolve(zip.fopen_index, "zip_fopen_index"));
    QV_TRY(library.resolve(zip.fread, "zip_fread"));
    QV_TRY(library.resolve(zip.fclose, "zip_fclose"));
    QV_TRY(library.resolve(zip.get_error, "zip_get_error"));
    QV_TRY(library.resolve(zip.file_strerror, "zip_file_strerror"));
    QV_TRY(library.resolve(zip.error_init_with_code, "zip_error_init_with_code"));
    QV_TRY(library.resolve(zip.error_strerror, "zip_error_strerror"));
    QV_TRY(library.resolve(zip.error_fini, "zip_error_fini"));
    // Archives and files opened through it keep pointers into it: it stays mapped.
    library.keep_forever();
    return zip;
}

const Result<ZipLibrary>& zip_library() {
    // A function-local static is initialized once even when threads race, and it holds a failure
    // as well as a success, so loading is not tried again.
    static const Result<ZipLibrary> zip = open_zip_library(kZipLibraryName);
    return zip;
}

}  // namespace archive
