// The photo decoder on libvips: recognised formats only, scaled and cropped to the square.
#include "imaging/photo_decode.h"

#include <vips/vips8>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "imaging/fill_crop.h"
#include "imaging/png_rows.h"

namespace imaging {

using vips::VError;
using vips::VImage;

std::optional<ImageFormat> sniff_format(std::span<const uint8_t> data) {
    const auto starts_with = [&](std::initializer_list<uint8_t> magic, size_t at = 0) {
        if (data.size() < at + magic.size()) return false;
        return std::equal(magic.begin(), magic.end(), data.begin() + static_cast<ptrdiff_t>(at));
    };
    if (starts_with({0xFF, 0xD8, 0xFF})) return ImageFormat::jpeg;
    if (starts_with({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})) return ImageFormat::png;
    if (starts_with({'R', 'I', 'F', 'F'}) && starts_with({'W', 'E', 'B', 'P'}, 8)) {
        return ImageFormat::webp;
    }
    if (starts_with({'B', 'M'})) return ImageFormat::bmp;
    if (starts_with({0x00, 0x00, 0x01, 0x00})) return ImageFormat::ico;
    return std::nullopt;
}

namespace {

// vips is initialised once per process. The operation cache is off: loaders read caller-owned
// buffers without copying, so a cached result could belong to other bytes at the same address.
// Only the loaders this codec calls may run: everything marked untrusted stays blocked except
// the ImageMagick buffer loader, which reads BMP and ICO.
Status ensure_vips() {
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] {
        if (vips_init("quirovana") != 0) return;
        vips_cache_set_max(0);
        vips_block_untrusted_set(TRUE);
        vips_operation_block_set("VipsForeignLoadMagickBuffer", FALSE);
        ready = true;
    });
    if (!ready) return Error{"the image library could not be initialised"};
    return ok_status();
}

std::string vips_message(const VError& e) {
    std::string text = e.what();
    vips_error_clear();
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    const auto newline = text.find('\n');
    if (newline != std::string::npos) text = text.substr(0, newline);
    return text.empty() ? std::string("unknown decoding error") : text;
}

std::string unsupported_message(std::span<const uint8_t> data) {
    const auto has = [&](std::string_view magic) {
        return data.size() >= magic.size() &&
               std::memcmp(data.data(), magic.data(), magic.size()) == 0;
    };
    if (has("GIF87a") || has("GIF89a")) return "The image format GIF is not supported";
    if (has(std::string_view("II*\0", 4)) || has(std::string_view("MM\0*", 4))) {
        return "The image format TIFF is not supported";
    }
    return "The image format could not be determined";
}

struct BlobRef {
    VipsBlob* blob;
    explicit BlobRef(std::span<const uint8_t> data)
        : blob(vips_blob_new(nullptr, data.data(), data.size())) {}
    ~BlobRef() { vips_area_unref(VIPS_AREA(blob)); }
    BlobRef(const BlobRef&) = delete;
    BlobRef& operator=(const BlobRef&) = delete;
};

// Loads (lazily: only the header is read here) with the loader of the recognised format.
VImage load(ImageFormat format, VipsBlob* blob, bool random_access, int page = -1) {
    vips::VOption* options =
        VImage::option()
            ->set("access", random_access ? VIPS_ACCESS_RANDOM : VIPS_ACCESS_SEQUENTIAL)
            ->set("fail_on", VIPS_FAIL_ON_TRUNCATED);
    if (random_access) options->set("memory", true);
    switch (format) {
        case ImageFormat::jpeg:
            return VImage::jpegload_buffer(blob, options);
        case ImageFormat::png:
            return VImage::pngload_buffer(blob, options);
        case ImageFormat::webp:
            return VImage::webpload_buffer(blob, options);
        case ImageFormat::bmp:
        case ImageFormat::ico:
            if (page >= 0) options->set("page", page);
            return VImage::magickload_buffer(blob, options);
    }
    return VImage::magickload_buffer(blob, options);
}

// The loader reads an ICO's first entry; the largest one is the picture worth keeping.
int largest_ico_entry(VipsBlob* blob) {
    const VImage first = load(ImageFormat::ico, blob, false, 0);
    const int pages = first.get_typeof(VIPS_META_N_PAGES) ? first.get_int(VIPS_META_N_PAGES) : 1;
    int best = 0;
    int64_t best_area = static_cast<int64_t>(first.width()) * first.height();
    for (int page = 1; page < pages; ++page) {
        const VImage entry = load(ImageFormat::ico, blob, false, page);
        const int64_t area = static_cast<int64_t>(entry.width()) * entry.height();
        if (area > best_area) best = page, best_area = area;
    }
    return best;
}

bool exceeds_limit(const VImage& image) {
    const uint64_t bytes = static_cast<uint64_t>(image.width()) *
                           static_cast<uint64_t>(image.height()) *
                           static_cast<uint64_t>(image.bands()) *
                           static_cast<uint64_t>(vips_format_sizeof(image.format()));
    return bytes > kDecodeLimitBytes;
}

// 1 to 4 bands of grey/RGB with an optional trailing alpha, in 8 or 16 bits or float 0-255.
struct Prepared {
    VImage image;
    bool alpha = false;
    double max_value = 255.0;
};

Prepared normalise(VImage image) {
    if (image.interpretation() == VIPS_INTERPRETATION_CMYK) {
        image = image.colourspace(VIPS_INTERPRETATION_sRGB);
    } else if (image.interpretation() == VIPS_INTERPRETATION_scRGB) {
        image = image.colourspace(VIPS_INTERPRETATION_sRGB);
    }
    Prepared out;
    out.alpha = image.has_alpha();
    const int colour_bands = image.bands() >= 3 ? 3 : 1;
    const int wanted = colour_bands + (out.alpha ? 1 : 0);
    if (image.bands() > wanted) {
        image = out.alpha ? image.extract_band(0, VImage::option()->set("n", colour_bands))
                                .bandjoin(image[image.bands() - 1])
                          : image.extract_band(0, VImage::option()->set("n", colour_bands));
    }
    switch (image.format()) {
        case VIPS_FORMAT_UCHAR:
            out.max_value = 255.0;
            break;
        case VIPS_FORMAT_USHORT:
            out.max_value = 65535.0;
            break;
        default:
            image = image.cast(VIPS_FORMAT_FLOAT);
            out.max_value = 255.0;
            break;
    }
    out.image = image;
    return out;
}

std::vector<float> to_floats(const VImage& image) {
    const VImage as_float = image.cast(VIPS_FORMAT_FLOAT);
    size_t size = 0;
    void* memory = as_float.write_to_memory(&size);
    std::unique_ptr<void, decltype(&g_free)> owner(memory, g_free);
    const float* values = static_cast<const float*>(memory);
    return std::vector<float>(values, values + size / sizeof(float));
}

// A sequentially loaded picture serves rows far below its top in time that grows with the square
// of the distance (a strip of a million rows took minutes). A picture whose kept square starts
// that far down is loaded whole into memory instead (bounded by the decode limit), which takes time
// in proportion to its pixels; the others stream top to bottom as loaded.
bool square_starts_far_down(const VImage& image, int side) {
    const FillCrop plan = plan_fill_crop(image.width(), image.height(), side);
    const int64_t first_row = plan.top * image.height() / plan.scaled_height;
    return first_row > image.height() / 4;
}

// A PNG loaded whole: through libpng row by row when it reads cleanly (the pixels stay in
// `pixels`), otherwise through the image library, whose verdict and message then stand.
VImage load_png_whole(std::span<const uint8_t> data, VipsBlob* blob,
                      std::optional<PngPixels>& pixels) {
    pixels = decode_png_rows(data, kDecodeLimitBytes);
    if (!pixels) return load(ImageFormat::png, blob, true);
    const VipsBandFormat band_format = pixels->sixteen_bit ? VIPS_FORMAT_USHORT : VIPS_FORMAT_UCHAR;
    const VipsInterpretation interpretation =
        pixels->bands >= 3
            ? (pixels->sixteen_bit ? VIPS_INTERPRETATION_RGB16 : VIPS_INTERPRETATION_sRGB)
            : (pixels->sixteen_bit ? VIPS_INTERPRETATION_GREY16 : VIPS_INTERPRETATION_B_W);
    return VImage::new_from_memory(pixels->bytes.data(), pixels->bytes.size(), pixels->width,
                                   pixels->height, pixels->bands, band_format)
        .copy(VImage::option()->set("interpretation", interpretation));
}

// The scaled picture's side x side square as interleaved floats (premultiplied when the picture
// has alpha). Opaque reductions run in vips, streaming from the decoder. Enlargements (which vips
// does by interpolation, not Lanczos3) and pictures with alpha (which vips would reduce in float
// after premultiplying every source row several times over) run through our own Lanczos3 on the
// source pixels the square needs, premultiplying on the fly.
std::vector<float> fill_crop_pixels(const Prepared& prepared, int side,
                                    const CodecServices& services) {
    const VImage& image = prepared.image;
    const FillCrop plan = plan_fill_crop(image.width(), image.height(), side);
    const bool reduces = plan.scaled_width <= image.width() && plan.scaled_height <= image.height();
    if (reduces && !prepared.alpha) {
        const VImage scaled = image.resize(
            static_cast<double>(plan.scaled_width) / image.width(),
            VImage::option()
                ->set("vscale", static_cast<double>(plan.scaled_height) / image.height())
                ->set("kernel", VIPS_KERNEL_LANCZOS3)
                ->set("gap", 0.0));
        if (scaled.width() != plan.scaled_width || scaled.height() != plan.scaled_height) {
            throw VError("resize gave an unexpected size");
        }
        return to_floats(scaled.extract_area(static_cast<int>(plan.left),
                                             static_cast<int>(plan.top), side, side));
    }
    const AxisTaps x = lanczos3_taps(image.width(), plan.scaled_width, plan.left, side);
    const AxisTaps y = lanczos3_taps(image.height(), plan.scaled_height, plan.top, side);
    const VImage region =
        image.extract_area(static_cast<int>(x.source_first), static_cast<int>(y.source_first),
                           static_cast<int>(x.source_end - x.source_first),
                           static_cast<int>(y.source_end - y.source_first));
    size_t size = 0;
    std::unique_ptr<void, decltype(&g_free)> memory(region.write_to_memory(&size), g_free);
    const float max = static_cast<float>(prepared.max_value);
    const int bands = image.bands();
    switch (region.format()) {
        case VIPS_FORMAT_UCHAR:
            return resample(static_cast<const uint8_t*>(memory.get()), bands, prepared.alpha, max,
                            x, y, services.worker_count, services.spawn);
        case VIPS_FORMAT_USHORT:
            return resample(static_cast<const uint16_t*>(memory.get()), bands, prepared.alpha, max,
                            x, y, services.worker_count, services.spawn);
        default:
            return resample(static_cast<const float*>(memory.get()), bands, prepared.alpha, max, x,
                            y, services.worker_count, services.spawn);
    }
}

// Undoes the premultiplication, scales to 8 bits and widens grey to RGB.
Square to_square(const std::vector<float>& values, const Prepared& prepared, int side) {
    const int bands = prepared.image.bands();
    const int colours = bands - (prepared.alpha ? 1 : 0);
    Square square;
    square.side = side;
    square.channels = prepared.alpha ? 4 : 3;
    square.pixels.resize(static_cast<size_t>(side) * side * square.channels);
    const float max = static_cast<float>(prepared.max_value);
    const float to_byte = 255.0f / max;
    const auto byte = [&](float v) {
        return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, max) * to_byte));
    };
    const size_t pixels = static_cast<size_t>(side) * side;
    for (size_t p = 0; p < pixels; ++p) {
        const float* in = values.data() + p * bands;
        uint8_t* out = square.pixels.data() + p * square.channels;
        float colour[3];
        for (int c = 0; c < 3; ++c) colour[c] = in[colours == 3 ? c : 0];
        if (prepared.alpha) {
            const float alpha = std::clamp(in[bands - 1], 0.0f, max);
            const float unpremultiply = alpha > 0.0f ? max / alpha : 0.0f;
            for (float& c : colour) c *= unpremultiply;
            out[3] = byte(alpha);
        }
        for (int c = 0; c < 3; ++c) out[c] = byte(colour[c]);
    }
    return square;
}

}  // namespace

Result<Square> decode_fill_crop_with(std::span<const uint8_t> data, int side,
                                     const CodecServices& services) {
    const std::optional<ImageFormat> format = sniff_format(data);
    if (!format) return Error{unsupported_message(data)};
    QV_TRY(ensure_vips());
    try {
        const BlobRef blob(data);
        std::optional<PngPixels> png_pixels;  // outlives every image made from it
        const int page = *format == ImageFormat::ico ? largest_ico_entry(blob.blob) : -1;
        VImage image = load(*format, blob.blob, false, page);
        if (exceeds_limit(image)) return Error{"Memory limit exceeded"};
        bool whole_in_memory = false;
        if (*format == ImageFormat::jpeg) {
            const int orientation =
                image.get_typeof(VIPS_META_ORIENTATION) ? image.get_int(VIPS_META_ORIENTATION) : 1;
            // Turning needs the whole picture at hand; upright ones stream top to bottom.
            if (orientation >= 2 && orientation <= 8) {
                image = load(*format, blob.blob, true).autorot();
                whole_in_memory = true;
            }
        }
        if (!whole_in_memory && square_starts_far_down(image, side)) {
            image = *format == ImageFormat::png ? load_png_whole(data, blob.blob, png_pixels)
                                                : load(*format, blob.blob, true, page);
        }
        const Prepared prepared = normalise(image);
        const std::vector<float> values = fill_crop_pixels(prepared, side, services);
        return to_square(values, prepared, side);
    } catch (const VError& e) {
        return Error{vips_message(e)};
    }
}

}  // namespace imaging
