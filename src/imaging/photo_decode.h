// The photo decoder itself (libvips), behind decode_fill_crop: the codec module calls it with the
// pool the program lends it, the unit tests and benchmarks with the runtime's pool.
#pragma once

#include "imaging/codec_module.h"

namespace imaging {

enum class ImageFormat { jpeg, png, webp, bmp, ico };

// The format named by the first bytes of the data, or nothing for any other data.
std::optional<ImageFormat> sniff_format(std::span<const uint8_t> data);

// decode_fill_crop, sharing its resampling out through `services`.
Result<Square> decode_fill_crop_with(std::span<const uint8_t> data, int side,
                                     const CodecServices& services);

}  // namespace imaging
