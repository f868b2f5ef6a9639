// A PNG decoded whole by libpng into one buffer, row after row. The image library's own loader
// pays a fixed cost per strip of a few rows, which dominates for pictures of extreme proportions
// (a million rows of one pixel took over a second); this pays per byte.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace imaging {

// Pixels as the image library's PNG loader gives them: palettes and transparency chunks expanded
// to colour and alpha, grey below 8 bits widened to 8, 16-bit samples in native byte order.
struct PngPixels {
    int width = 0;
    int height = 0;
    int bands = 0;  // 1 grey, 2 grey + alpha, 3 RGB, 4 RGBA
    bool sixteen_bit = false;
    std::vector<uint8_t> bytes;  // rows top to bottom, no padding
};

// Nothing when libpng reports an error, or a warning about the image data, or the pixels would
// exceed `limit_bytes`; the caller then uses the image library's loader, whose verdict and message
// stand. Warnings about ancillary chunks and data after the compressed stream are read past, as
// that loader does.
std::optional<PngPixels> decode_png_rows(std::span<const uint8_t> data, uint64_t limit_bytes);

}  // namespace imaging
