/*
 * Opens a zip archive through libzip and cross-checks what libzip reports against the directory
 * parsed straight from the file. ZipReader::open does all the checking and builds the entry list;
 * open_entry then hands out readers that pull one entry's data. The calls go through the table
 * from zip_library, which open must have found loaded first.
 */
#include "archive/zip_reader.h"

#include <sys/stat.h>
#include <zip.h>

#include "archive/zip_directory.h"
#include "archive/zip_library.h"

namespace archive {
namespace {

// The library's functions, once ZipReader::open has found it loaded: every archive and entry
// reader comes from there.
const ZipLibrary& zip_functions() {
    return *zip_library();
}

std::string reader_text(zip_t* archive) {
    return zip_functions().error_strerror(zip_functions().get_error(archive));
}

// The text belongs to the error object, so it is copied before error_fini frees it.
std::string reader_text(int code) {
    zip_error_t error;
    zip_functions().error_init_with_code(&error, code);
    std::string text = zip_functions().error_strerror(&error);
    zip_functions().error_fini(&error);
    return text;
}

}  // namespace

void ZipEntryReader::Close::operator()(zip_file* file) const {
    zip_functions().fclose(file);
}

void ZipReader::Discard::operator()(zip* archive) const {
    zip_functions().discard(archive);
}

Result<size_t> ZipEntryReader::read(void* data, size_t size) {
    const zip_int64_t n = zip_functions().fread(file_.get(), data, size);
    if (n < 0) return Error{zip_functions().file_strerror(file_.get())};
    return static_cast<size_t>(n);
}

Result<ZipReader> ZipReader::open(os::UniqueFd fd, std::string_view invalid_prefix) {
    const auto invalid = [&](const std::string& text) {
        return Error{std::string(invalid_prefix) + text};
    };
    if (const Result<ZipLibrary>& library = zip_library(); !library) {
        return Error{"the zip reader could not be loaded: " + library.error()};
    }
    // Read before libzip takes the descriptor over.
    const std::optional<Directory> stored = read_directory(fd.get());
    const bool apart = stored && entries_apart(fd.get(), *stored);
    ZipReader reader;
    struct stat info {};
    if (::fstat(fd.get(), &info) == 0) reader.size_bytes_ = static_cast<uint64_t>(info.st_size);
    int error_code = 0;
    reader.archive_.reset(
        zip_functions().fdopen(fd.get(), ZIP_RDONLY | ZIP_CHECKCONS, &error_code));
    // A failed zip_fdopen leaves the descriptor with the caller, so `fd` still closes it here;
    // only after success is it released, or it would be closed twice.
    if (!reader.archive_) return invalid(reader_text(error_code));
    fd.release();  // closed with the archive
    zip_t* archive = reader.archive_.get();
    // `apart` is true only when `stored` has a value, so the dereference after it is sound.
    if (!apart || static_cast<zip_int64_t>(stored->entries.size()) !=
                      zip_functions().get_num_entries(archive, 0)) {
        return invalid(reader_text(ZIP_ER_INCONS));
    }
    reader.entries_.reserve(stored->entries.size());
    for (size_t i = 0; i < stored->entries.size(); ++i) {
        zip_stat_t stat;
        zip_functions().stat_init(&stat);
        if (zip_functions().stat_index(archive, i, ZIP_FL_ENC_STRICT, &stat) != 0) {
            return Error{reader_text(archive)};
        }
        // Index i must mean the same entry in both views, as the NUL check below looks at the
        // stored name while the rest comes from libzip.
        if (stat.comp_size != stored->entries[i].compressed_size) {
            return invalid(reader_text(ZIP_ER_INCONS));
        }
        ZipEntry entry;
        if (stored->entries[i].name.find('\0') == std::string::npos && stat.name != nullptr) {
            entry.name = stat.name;
        }
        entry.size = stat.size;
        entry.compressed_size = stat.comp_size;
        reader.entries_.push_back(std::move(entry));
    }
    return reader;
}

// The entry reader does not own the archive, so this ZipReader must stay alive while the entry is
// read.
Result<ZipEntryReader> ZipReader::open_entry(size_t index) {
    ZipEntryReader entry;
    entry.file_.reset(zip_functions().fopen_index(archive_.get(), index, 0));
    if (!entry.file_) return Error{reader_text(archive_.get())};
    return entry;
}

}  // namespace archive
