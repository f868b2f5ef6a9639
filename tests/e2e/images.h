// Picture files for the end-to-end tests, made by ImageMagick as a camera would give them.
#pragma once

#include <filesystem>

#include "process.h"

namespace e2e {

// A real camera-sized JPEG, `corte.jpg` in `folder`.
inline std::filesystem::path make_jpeg(const std::filesystem::path& folder) {
    const auto path = folder / "corte.jpg";
    run_to_end({"/usr/bin/convert", "-size", "1600x1200", "gradient:navy-orange", "-quality", "90",
                path.string()});
    return path;
}

}  // namespace e2e
