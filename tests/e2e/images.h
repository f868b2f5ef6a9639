// Picture files for the end-to-end tests, made by ImageMagick as a camera would give them.
#pragma once

#include <filesystem>

#include "process.h"
#include "webdriver.h"

namespace e2e {

// A real camera-sized JPEG, `corte.jpg` in `folder`.
inline std::filesystem::path make_jpeg(const std::filesystem::path& folder) {
    const auto path = folder / "corte.jpg";
    Process convert(ProcessOptions{
        .argv = {"/usr/bin/convert", "-size", "1600x1200", "gradient:navy-orange", "-quality", "90",
                 path.string()},
        .env = {},
        .stdout_file = folder / "convert.out",
        .stderr_file = folder / "convert.err",
    });
    if (convert.wait_for(60s) != 0) throw WebDriverError("convert failed");
    return path;
}

}  // namespace e2e
