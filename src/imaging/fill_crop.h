// Fill-and-crop geometry and the Lanczos3 resampler used when a picture is enlarged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace imaging {

// Where the square comes from: the picture is scaled to scaled_width x scaled_height (both at
// least `side`) and the side x side square at (left, top) of the scaled picture is kept.
struct FillCrop {
    int64_t scaled_width = 0;
    int64_t scaled_height = 0;
    int64_t left = 0;
    int64_t top = 0;
};

// One ratio for both axes (the larger of side/w and side/h), sizes rounded half away from zero
// and at least 1, the crop centred with its offset rounded down.
FillCrop plan_fill_crop(int64_t width, int64_t height, int side);

// The Lanczos3 taps of a run of output pixels along one axis.
struct AxisTaps {
    int64_t source_first = 0;    // first source index any output pixel reads
    int64_t source_end = 0;      // one past the last
    std::vector<int64_t> first;  // per output pixel: its first source index
    std::vector<int> count;      // per output pixel: how many taps
    std::vector<float> weights;  // per output pixel: `count` normalised weights, in order
    std::vector<size_t> offset;  // per output pixel: index of its first weight
};

// Taps for output pixels [out_first, out_first + out_count) of an axis scaled from
// `source_size` to `scaled_size`, pixel centres aligned, the kernel widened when reducing.
// Taps that fall outside the source are dropped and the rest renormalised.
AxisTaps lanczos3_taps(int64_t source_size, int64_t scaled_size, int64_t out_first, int out_count);

// Resamples an interleaved float region with `bands` channels. The region holds source columns
// [x.source_first, x.source_end) and rows [y.source_first, y.source_end); the result has
// x.count.size() columns and y.count.size() rows.
std::vector<float> resample(const float* region, int bands, const AxisTaps& x, const AxisTaps& y);

}  // namespace imaging
