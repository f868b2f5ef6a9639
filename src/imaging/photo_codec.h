// The image codec of the visit photos: recognise and decode JPEG, PNG, WebP, BMP and ICO from
// memory, scale and crop to a square with Lanczos3, and encode lossless WebP with no metadata.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "common/result.h"

namespace imaging {

// No decoding may need more than this (width x height x bands x bytes per band).
inline constexpr uint64_t kDecodeLimitBytes = 512ull * 1024 * 1024;

// An 8-bit square picture, RGB (opaque) or RGBA, rows top to bottom.
struct Square {
    int side = 0;
    int channels = 0;
    std::vector<uint8_t> pixels;
};

// Decodes `data`, turns a JPEG upright by its EXIF orientation, scales it so that it covers a
// side x side square (Lanczos3) and keeps the centred square. Errors carry the codec's message.
// Only the pixels that survive the crop are computed from the scaled picture. In the program this
// runs in the codec module, opened on the first call (codec_module.h).
Result<Square> decode_fill_crop(std::span<const uint8_t> data, int side);

// Lossless WebP effort: libwebp's method (0-6) and quality (0-100, the effort in lossless mode).
struct WebpEffort {
    int method = 0;
    float quality = 0.0f;
};
// Chosen from measurements of photographic pictures (see bench/bench_photo.cpp).
inline constexpr WebpEffort kPhotoEffort{1, 0.0f};

// Receives the encoded bytes in order; returns false to stop the encoding.
using ByteSink = std::function<bool(const uint8_t* data, size_t size)>;

// Encodes the square as one lossless (VP8L) WebP image with no EXIF, ICC or XMP chunk.
Status encode_lossless_webp(const Square& square, const ByteSink& sink,
                            WebpEffort effort = kPhotoEffort);

// A smaller copy of a stored WebP picture for a gallery tile: scaled so that its shorter side is
// `side` (never enlarged), encoded as lossy WebP (alpha kept). Errors carry the codec's message;
// nothing is returned for a picture already that small.
Result<std::optional<std::vector<uint8_t>>> webp_tile(std::span<const uint8_t> webp, int side);

}  // namespace imaging
