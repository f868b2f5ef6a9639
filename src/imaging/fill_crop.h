// Fill-and-crop geometry and our own Lanczos3 resampler, which computes only the kept square.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "runtime/parallel.h"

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

// Resamples an interleaved region of `bands` samples per pixel (8-bit, 16-bit or float). The
// region holds source columns [x.source_first, x.source_end) and rows [y.source_first,
// y.source_end); the result has x.count.size() columns and y.count.size() rows of floats. With
// `premultiply` the last band is alpha (full at `max_alpha`) and the colours are premultiplied by
// it before filtering, so the result's colours stay premultiplied. Output rows are shared out
// between at most `threads` threads, the caller's included, the others started by `spawner`.
template <class Sample>
std::vector<float> resample(const Sample* region, int bands, bool premultiply, float max_alpha,
                            const AxisTaps& x, const AxisTaps& y, unsigned threads,
                            const runtime::Spawner& spawner = runtime::spawn);

extern template std::vector<float> resample(const uint8_t*, int, bool, float, const AxisTaps&,
                                            const AxisTaps&, unsigned, const runtime::Spawner&);
extern template std::vector<float> resample(const uint16_t*, int, bool, float, const AxisTaps&,
                                            const AxisTaps&, unsigned, const runtime::Spawner&);
extern template std::vector<float> resample(const float*, int, bool, float, const AxisTaps&,
                                            const AxisTaps&, unsigned, const runtime::Spawner&);

}  // namespace imaging
