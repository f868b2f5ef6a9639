/*
 * Locates the codec module, opens it as a shared library and hands out its function table. The
 * path from running_program is the base from which codec_module_candidates builds the list that
 * open_codec_module tries in order. Failure to open comes back as an Error naming the file or the
 * paths searched.
 */
#include "imaging/codec_loader.h"

#include <system_error>

#include "runtime/shared_library.h"

namespace imaging {

std::vector<std::filesystem::path> codec_module_candidates(
    const std::filesystem::path& program, const std::filesystem::path& installed_dir) {
    const std::filesystem::path folder = program.parent_path();
    // For /usr/bin/quirovana and ../lib/quirovana, the second path is normalised from
    // /usr/bin/../lib/quirovana to /usr/lib/quirovana, plus the file name.
    return {folder / kCodecModuleFileName,
            (folder / installed_dir / kCodecModuleFileName).lexically_normal()};
}

Result<const CodecTable*> open_codec_module(const std::vector<std::filesystem::path>& candidates,
                                            const CodecServices& services) {
    for (const std::filesystem::path& candidate : candidates) {
        std::error_code error;
        // Only an absent candidate moves the search on; one that exists but fails to load ends it
        // with that error, so a broken module is not hidden by a later one.
        if (!std::filesystem::is_regular_file(candidate, error)) continue;
        const std::string failed = "the image codec " + candidate.string() + " could not be loaded: ";
        auto library = runtime::SharedLibrary::open(candidate.string());
        if (!library) return Error{failed + library.error()};
        const auto entry = library->find<CodecModuleEntry>(kCodecModuleEntryName);
        if (!entry) return Error{failed + entry.error()};
        const CodecTable* table = (*entry)(&services);
        if (table == nullptr || table->decode_fill_crop == nullptr) {
            return Error{failed + "it offers no decoder"};
        }
        // The table's functions live in the module, which must stay mapped after this local handle
        // is gone.
        library->keep_forever();
        return table;
    }
    std::string searched;
    for (const std::filesystem::path& candidate : candidates) {
        searched += (searched.empty() ? "" : ", ") + candidate.string();
    }
    return Error{std::string("the image codec ") + kCodecModuleFileName + " was not found (" +
                 searched + ")"};
}

std::filesystem::path running_program() {
    std::error_code error;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : program;
}

}  // namespace imaging
