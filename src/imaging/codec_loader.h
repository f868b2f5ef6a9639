// Finding and opening the codec module (see codec_module.h).
#pragma once

#include <filesystem>
#include <vector>

#include "common/result.h"
#include "imaging/codec_module.h"

namespace imaging {

// Where the module may be, in order: beside the program (a build folder), then the installed
// folder, given relative to the program's folder (e.g. ../lib/quirovana for /usr/bin/quirovana).
// Both follow from the program's own path, so an unpacked package finds its own module and no
// search path of the environment is consulted.
std::vector<std::filesystem::path> codec_module_candidates(
    const std::filesystem::path& program, const std::filesystem::path& installed_dir);

// Opens the first candidate that exists, lends it `services` and returns its table; the module
// then stays loaded for the rest of the process. A missing or broken module is an error naming
// it, with the dynamic linker's message.
Result<const CodecTable*> open_codec_module(const std::vector<std::filesystem::path>& candidates,
                                            const CodecServices& services);

// The running program's own path (/proc/self/exe), or nothing when the system does not say.
std::filesystem::path running_program();

}  // namespace imaging
