#include "imaging/fill_crop.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace imaging {

FillCrop plan_fill_crop(int64_t width, int64_t height, int side) {
    const double ratio = std::max(static_cast<double>(side) / static_cast<double>(width),
                                  static_cast<double>(side) / static_cast<double>(height));
    FillCrop plan;
    plan.scaled_width = std::max<int64_t>(1, std::llround(static_cast<double>(width) * ratio));
    plan.scaled_height = std::max<int64_t>(1, std::llround(static_cast<double>(height) * ratio));
    if (plan.scaled_width * side < plan.scaled_height * side) {
        plan.top = (plan.scaled_height - side) / 2;
    } else {
        plan.left = (plan.scaled_width - side) / 2;
    }
    return plan;
}

namespace {

double sinc(double x) {
    if (x == 0.0) return 1.0;
    const double a = x * std::numbers::pi;
    return std::sin(a) / a;
}

double lanczos3(double x) {
    return std::abs(x) < 3.0 ? sinc(x) * sinc(x / 3.0) : 0.0;
}

}  // namespace

AxisTaps lanczos3_taps(int64_t source_size, int64_t scaled_size, int64_t out_first, int out_count) {
    AxisTaps taps;
    const double step = static_cast<double>(source_size) / static_cast<double>(scaled_size);
    const double widen = std::max(1.0, step);
    const double support = 3.0 * widen;
    taps.source_first = source_size;
    taps.source_end = 0;
    taps.first.reserve(out_count);
    taps.count.reserve(out_count);
    taps.offset.reserve(out_count);
    for (int i = 0; i < out_count; ++i) {
        const double centre = (static_cast<double>(out_first + i) + 0.5) * step;
        const int64_t lo = std::max<int64_t>(0, static_cast<int64_t>(std::floor(centre - support)));
        const int64_t hi =
            std::min<int64_t>(source_size, static_cast<int64_t>(std::ceil(centre + support)));
        const size_t start = taps.weights.size();
        double sum = 0.0;
        for (int64_t s = lo; s < hi; ++s) {
            const double w = lanczos3((static_cast<double>(s) + 0.5 - centre) / widen);
            taps.weights.push_back(static_cast<float>(w));
            sum += w;
        }
        if (sum != 0.0) {
            for (size_t k = start; k < taps.weights.size(); ++k) {
                taps.weights[k] = static_cast<float>(taps.weights[k] / sum);
            }
        }
        taps.first.push_back(lo);
        taps.count.push_back(static_cast<int>(hi - lo));
        taps.offset.push_back(start);
        if (hi > lo) {
            taps.source_first = std::min(taps.source_first, lo);
            taps.source_end = std::max(taps.source_end, hi);
        }
    }
    if (taps.source_end <= taps.source_first) taps.source_first = taps.source_end = 0;
    return taps;
}

std::vector<float> resample(const float* region, int bands, const AxisTaps& x, const AxisTaps& y) {
    const size_t region_width = static_cast<size_t>(x.source_end - x.source_first);
    const size_t region_height = static_cast<size_t>(y.source_end - y.source_first);
    const size_t out_width = x.count.size();
    const size_t out_height = y.count.size();
    const size_t row_len = out_width * bands;

    // Horizontal pass over every region row, then the vertical pass over its result.
    std::vector<float> across(region_height * row_len, 0.0f);
    for (size_t r = 0; r < region_height; ++r) {
        const float* src = region + r * region_width * bands;
        float* dst = across.data() + r * row_len;
        for (size_t o = 0; o < out_width; ++o) {
            const float* w = x.weights.data() + x.offset[o];
            const float* s = src + static_cast<size_t>(x.first[o] - x.source_first) * bands;
            for (int k = 0; k < x.count[o]; ++k) {
                for (int b = 0; b < bands; ++b) dst[o * bands + b] += w[k] * s[k * bands + b];
            }
        }
    }
    std::vector<float> out(out_height * row_len, 0.0f);
    for (size_t o = 0; o < out_height; ++o) {
        float* dst = out.data() + o * row_len;
        const float* w = y.weights.data() + y.offset[o];
        const size_t first_row = static_cast<size_t>(y.first[o] - y.source_first);
        for (int k = 0; k < y.count[o]; ++k) {
            const float* src = across.data() + (first_row + k) * row_len;
            for (size_t i = 0; i < row_len; ++i) dst[i] += w[k] * src[i];
        }
    }
    return out;
}

}  // namespace imaging
