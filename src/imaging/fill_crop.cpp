/*
 * Plans how a picture covers a square and computes just that square with a two-pass Lanczos3
 * filter. The planned size and offset go to lanczos3_taps once per axis, which yields the source
 * range to fetch and the weights per output pixel. The caller cuts out the region by those two
 * ranges and passes it with the same taps to resample, which shares the output rows between
 * threads. Region and taps must match exactly, since sample positions are computed from the
 * ranges.
 */
#include "imaging/fill_crop.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace imaging {

// The larger ratio brings the shorter side to `side` and lets the longer one stick out. For 4000 x
// 3000 and side 400 the ratios are 0.1 and 0.1333, so the picture scales to 533 x 400, left is
// (533 - 400) / 2 = 66 and top stays 0. Width and height must be positive, as both are divisors.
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

// The quotient is 0/0 at zero, so its limit 1 is returned there; otherwise a tap exactly on the
// centre would turn the sum into NaN.
double sinc(double x) {
    if (x == 0.0) return 1.0;
    const double a = x * std::numbers::pi;
    return std::sin(a) / a;
}

double lanczos3(double x) {
    return std::abs(x) < 3.0 ? sinc(x) * sinc(x / 3.0) : 0.0;
}

}  // namespace

// Distances run between pixel centres, hence the two 0.5 terms. Reducing 8 pixels to 4 gives a
// step of 2 and a support of 6: output pixel 0 is centred at 1.0, its range -5 to 7 is clipped to
// 0 to 7, and it gets 7 taps.
AxisTaps lanczos3_taps(int64_t source_size, int64_t scaled_size, int64_t out_first, int out_count) {
    AxisTaps taps;
    const double step = static_cast<double>(source_size) / static_cast<double>(scaled_size);
    // When reducing, the kernel stretches with the step, so source pixels between output centres
    // still contribute; when enlarging it keeps its normal width.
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
        // Dividing by the sum brings the weights to a total of about 1, so a flat area keeps its
        // brightness even where the border cut taps off. The guard covers a pixel without taps.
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
    // Without a single tap the range is still inverted from its starting values; it becomes an
    // empty one, so its length is not negative.
    if (taps.source_end <= taps.source_first) taps.source_first = taps.source_end = 0;
    return taps;
}

namespace {

// Adds `weight` x one source row into `sum` (one float per sample of the region's row).
template <class Sample, int kBands>
void accumulate_row(const Sample* row, size_t width, float weight, bool premultiply,
                    float max_alpha, float* sum) {
    for (size_t i = 0; i < width; ++i) {
        const Sample* px = row + i * kBands;
        float* acc = sum + i * kBands;
        // Weighting colours by alpha keeps the hidden colour of transparent pixels out of their
        // neighbours. With max_alpha 255 and weight 1, a colour of 200 at alpha 51 adds 200 x 51 /
        // 255 = 40, while alpha adds 51 and keeps its own scale.
        if (premultiply) {
            const float alpha = static_cast<float>(px[kBands - 1]);
            const float scaled = weight * alpha / max_alpha;
            for (int b = 0; b < kBands - 1; ++b) acc[b] += scaled * static_cast<float>(px[b]);
            acc[kBands - 1] += weight * alpha;
        } else {
            for (int b = 0; b < kBands; ++b) acc[b] += weight * static_cast<float>(px[b]);
        }
    }
}

// Output rows [first_row, end_row), keeping one filtered row of the region at a time.
template <class Sample, int kBands>
void resample_rows(const Sample* region, bool premultiply, float max_alpha, const AxisTaps& x,
                   const AxisTaps& y, size_t first_row, size_t end_row, float* out) {
    const size_t region_width = static_cast<size_t>(x.source_end - x.source_first);
    const size_t out_width = x.count.size();
    std::vector<float> column_sums(region_width * kBands);
    for (size_t o = first_row; o < end_row; ++o) {
        // Vertical pass: one filtered row of the region.
        std::fill(column_sums.begin(), column_sums.end(), 0.0f);
        const float* wy = y.weights.data() + y.offset[o];
        for (int k = 0; k < y.count[o]; ++k) {
            // Taps count from the top of the source picture but the region starts at
            // y.source_first, hence the subtraction.
            const size_t row = static_cast<size_t>(y.first[o] + k - y.source_first);
            accumulate_row<Sample, kBands>(region + row * region_width * kBands, region_width,
                                           wy[k], premultiply, max_alpha, column_sums.data());
        }
        // Horizontal pass over that row.
        float* dst = out + o * out_width * kBands;
        for (size_t i = 0; i < out_width; ++i) {
            const float* wx = x.weights.data() + x.offset[i];
            const float* src =
                column_sums.data() + static_cast<size_t>(x.first[i] - x.source_first) * kBands;
            float acc[kBands] = {};
            for (int k = 0; k < x.count[i]; ++k) {
                for (int b = 0; b < kBands; ++b) acc[b] += wx[k] * src[k * kBands + b];
            }
            for (int b = 0; b < kBands; ++b) dst[i * kBands + b] = acc[b];
        }
    }
}

// Rows are handed out in small runs: enough of them to keep every thread busy to the end, few
// enough that setting up a run's buffer costs nothing next to filtering it.
constexpr size_t kRowsPerRun = 8;

// The run count is rounded up: 20 rows make (20 + 7) / 8 = 3 runs, the last cut to rows 16 to 19
// by the min. Runs share the region and taps read-only and write separate rows of `out`, so they
// need no lock.
template <class Sample, int kBands>
void resample_in_parallel(const Sample* region, bool premultiply, float max_alpha,
                          const AxisTaps& x, const AxisTaps& y, unsigned threads,
                          const runtime::Spawner& spawner, float* out) {
    const size_t rows = y.count.size();
    runtime::parallel_for(
        (rows + kRowsPerRun - 1) / kRowsPerRun, threads,
        [&](size_t run) {
            resample_rows<Sample, kBands>(region, premultiply, max_alpha, x, y, run * kRowsPerRun,
                                          std::min(rows, (run + 1) * kRowsPerRun), out);
        },
        spawner);
}

}  // namespace

template <class Sample>
std::vector<float> resample(const Sample* region, int bands, bool premultiply, float max_alpha,
                            const AxisTaps& x, const AxisTaps& y, unsigned threads,
                            const runtime::Spawner& spawner) {
    std::vector<float> out(x.count.size() * y.count.size() * static_cast<size_t>(bands));
    // Turns the band count into a template argument, so the inner loops have a fixed length. One
    // and three bands have no alpha, so `premultiply` is ignored; other counts return zeros.
    switch (bands) {
        case 1:
            resample_in_parallel<Sample, 1>(region, false, max_alpha, x, y, threads, spawner,
                                            out.data());
            break;
        case 2:
            resample_in_parallel<Sample, 2>(region, premultiply, max_alpha, x, y, threads, spawner,
                                            out.data());
            break;
        case 3:
            resample_in_parallel<Sample, 3>(region, false, max_alpha, x, y, threads, spawner,
                                            out.data());
            break;
        case 4:
            resample_in_parallel<Sample, 4>(region, premultiply, max_alpha, x, y, threads, spawner,
                                            out.data());
            break;
        default:
            break;
    }
    return out;
}

// The template's body is in this source, so other sources link against these instantiations; a
// further sample type needs its own here.
template std::vector<float> resample(const uint8_t*, int, bool, float, const AxisTaps&,
                                     const AxisTaps&, unsigned, const runtime::Spawner&);
template std::vector<float> resample(const uint16_t*, int, bool, float, const AxisTaps&,
                                     const AxisTaps&, unsigned, const runtime::Spawner&);
template std::vector<float> resample(const float*, int, bool, float, const AxisTaps&,
                                     const AxisTaps&, unsigned, const runtime::Spawner&);

}  // namespace imaging
