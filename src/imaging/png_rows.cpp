#include "imaging/png_rows.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <string_view>

namespace imaging {
namespace {

struct Reader {
    std::span<const uint8_t> data;
    size_t offset = 0;
};

void read_bytes(png_structp png, png_bytep out, size_t length) {
    auto* reader = static_cast<Reader*>(png_get_io_ptr(png));
    if (length > reader->data.size() - reader->offset) png_error(png, "truncated");
    std::memcpy(out, reader->data.data() + reader->offset, length);
    reader->offset += length;
}

[[noreturn]] void on_error(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

constexpr png_uint_32 kImageDataChunk = 0x49444154;  // "IDAT"

// Ancillary chunks have a lower-case first letter.
bool is_ancillary(png_uint_32 chunk_type) {
    return (chunk_type & 0x20000000u) != 0;
}

// libpng's benign error for bytes that follow the end of the image's compressed stream: the
// stream ended whole and checked, so every pixel is there.
bool is_data_after_stream(png_structp png, std::string_view message) {
    return png_get_io_chunk_type(png) == kImageDataChunk &&
           message.ends_with("Extra compressed data");
}

// A warning about an ancillary chunk (a bad CRC, a gamma out of range) makes libpng drop or
// ignore that chunk and read on, and the image library's loader, reading through libpng with the
// same warning, gets the same pixels; so does data after the compressed stream. Any other
// warning concerns the image data, and its verdict is left to the image library's loader.
void on_warning(png_structp png, png_const_charp message) {
    if (is_ancillary(png_get_io_chunk_type(png)) || is_data_after_stream(png, message)) return;
    png_longjmp(png, 1);
}

// The decoding proper; libpng's errors arrive by longjmp, so nothing here owns resources.
bool decode(png_structp png, png_infop info, Reader& reader, uint64_t limit_bytes, PngPixels& out,
            std::vector<png_bytep>& rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_read_fn(png, &reader, read_bytes);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colour = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
    if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (depth > 8) png_set_swap(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    out.bands = png_get_channels(png, info);
    out.sixteen_bit = png_get_bit_depth(png, info) > 8;
    const uint64_t row_bytes = png_get_rowbytes(png, info);
    if (row_bytes != uint64_t{width} * out.bands * (out.sixteen_bit ? 2 : 1) ||
        row_bytes * height > limit_bytes) {
        return false;
    }
    out.bytes.resize(static_cast<size_t>(row_bytes * height));
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = out.bytes.data() + y * row_bytes;
    png_read_image(png, rows.data());
    return true;
}

}  // namespace

std::optional<PngPixels> decode_png_rows(std::span<const uint8_t> data, uint64_t limit_bytes) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, on_error, on_warning);
    if (png == nullptr) return std::nullopt;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return std::nullopt;
    }
    png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
    Reader reader{data};
    PngPixels pixels;
    std::vector<png_bytep> rows;
    const bool decoded = decode(png, info, reader, limit_bytes, pixels, rows);
    png_destroy_read_struct(&png, &info, nullptr);
    if (!decoded) return std::nullopt;
    return pixels;
}

}  // namespace imaging
