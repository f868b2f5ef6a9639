/*
 * Encodes squares as lossless WebP and turns stored WebP pictures into small lossy tiles, both
 * through libwebp. Each path fills a config and a picture, imports the pixels, and lets the
 * encoder push its output through write_to_sink into a ByteSink: the caller's own for a square,
 * one that appends to a vector for a tile. Failures come back as an Error, mostly worded by
 * webp_error_text.
 */
#include "imaging/photo_codec.h"

#include <webp/decode.h>
#include <webp/encode.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

namespace imaging {

namespace {

// Callers also pass a code of their own choosing where libwebp reports just a failure flag, as for
// a refused config or a failed import.
const char* webp_error_text(WebPEncodingError code) {
    switch (code) {
        case VP8_ENC_ERROR_OUT_OF_MEMORY:
            return "out of memory";
        case VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY:
            return "out of memory while flushing bits";
        case VP8_ENC_ERROR_NULL_PARAMETER:
            return "a required parameter is missing";
        case VP8_ENC_ERROR_INVALID_CONFIGURATION:
            return "invalid encoder configuration";
        case VP8_ENC_ERROR_BAD_DIMENSION:
            return "invalid picture dimensions";
        case VP8_ENC_ERROR_PARTITION0_OVERFLOW:
            return "partition is too big";
        case VP8_ENC_ERROR_PARTITION_OVERFLOW:
            return "partition is too big";
        case VP8_ENC_ERROR_BAD_WRITE:
            return "the encoded data could not be written";
        case VP8_ENC_ERROR_FILE_TOO_BIG:
            return "file is too big";
        case VP8_ENC_ERROR_USER_ABORT:
            return "encoding aborted";
        default:
            return "encoding failed";
    }
}

// The writer callback libwebp calls with successive pieces of output. custom_ptr must point to a
// live ByteSink; when the sink returns false, the 0 returned here makes WebPEncode stop and fail.
int write_to_sink(const uint8_t* data, size_t size, const WebPPicture* picture) {
    const auto* sink = static_cast<const ByteSink*>(picture->custom_ptr);
    return (*sink)(data, size) ? 1 : 0;
}

// Owners of libwebp's decoded pixels and of an encoder's picture, freed on every path.
struct WebPDecBufferFree {
    // Releases the pixel memory held by the buffer, not the struct itself, which is a local
    // variable of webp_tile.
    void operator()(WebPDecBuffer* buffer) const { WebPFreeDecBuffer(buffer); }
};
using WebPDecBufferPtr = std::unique_ptr<WebPDecBuffer, WebPDecBufferFree>;
struct WebPPictureFreer {
    void operator()(WebPPicture* picture) const { WebPPictureFree(picture); }
};
using WebPPicturePtr = std::unique_ptr<WebPPicture, WebPPictureFreer>;

// A gallery tile is seen small: lossy at this quality, encoded with libwebp's fastest method
// (4 ms for a 400 x 400 tile against 15 ms at its default, for a file a quarter larger).
constexpr float kTileQuality = 80.0f;
constexpr int kTileMethod = 0;

}  // namespace

Status encode_lossless_webp(const Square& square, const ByteSink& sink, WebpEffort effort) {
    WebPConfig config;
    if (!WebPConfigInit(&config)) return Error{"libwebp version mismatch"};
    config.lossless = 1;
    config.method = effort.method;
    config.quality = effort.quality;
    if (!WebPValidateConfig(&config))
        return Error{webp_error_text(VP8_ENC_ERROR_INVALID_CONFIGURATION)};

    WebPPicture picture;
    if (!WebPPictureInit(&picture)) return Error{"libwebp version mismatch"};
    // Must be set before the import, which otherwise converts the pixels to YUV and loses exact
    // colours.
    picture.use_argb = 1;
    picture.width = square.side;
    picture.height = square.side;
    // Rows are packed without padding: side 400 with 3 channels gives 1200 bytes. `pixels` must
    // hold side rows of this length, as libwebp gets no buffer size to check.
    const int stride = square.side * square.channels;
    const int imported = square.channels == 4
                             ? WebPPictureImportRGBA(&picture, square.pixels.data(), stride)
                             : WebPPictureImportRGB(&picture, square.pixels.data(), stride);
    if (!imported) {
        WebPPictureFree(&picture);
        return Error{webp_error_text(VP8_ENC_ERROR_OUT_OF_MEMORY)};
    }
    picture.writer = write_to_sink;
    // The cast is needed because custom_ptr is a plain void pointer; write_to_sink restores the
    // const before using the sink.
    picture.custom_ptr = const_cast<ByteSink*>(&sink);
    const int ok = WebPEncode(&config, &picture);
    // Kept in a local so that a single free serves both success and failure.
    const WebPEncodingError code = picture.error_code;
    WebPPictureFree(&picture);
    if (!ok) return Error{webp_error_text(code)};
    return ok_status();
}

Result<std::optional<std::vector<uint8_t>>> webp_tile(std::span<const uint8_t> webp, int side) {
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) return Error{"libwebp version mismatch"};
    // Reads just the header, so a picture that is already small enough returns below without its
    // pixels being decoded.
    if (WebPGetFeatures(webp.data(), webp.size(), &config.input) != VP8_STATUS_OK) {
        return Error{"not a WebP picture"};
    }
    const int width = config.input.width;
    const int height = config.input.height;
    const int shorter = std::min(width, height);
    if (shorter <= side) return std::optional<std::vector<uint8_t>>();
    // Scaled while it is decoded: the full-size pixels are never kept.
    const double scale = static_cast<double>(side) / shorter;
    config.options.use_scaling = 1;
    // One scale serves both axes: 1600 x 1200 with side 400 gives a scale of 1/3 and a 533 x 400
    // tile, whose shorter side is exactly `side`.
    config.options.scaled_width = std::max(1, static_cast<int>(std::lround(width * scale)));
    config.options.scaled_height = std::max(1, static_cast<int>(std::lround(height * scale)));
    config.output.colorspace = MODE_RGBA;
    const VP8StatusCode decoded = WebPDecode(webp.data(), webp.size(), &config);
    // Takes ownership before the status is checked, so a failed decode also releases whatever was
    // allocated.
    const WebPDecBufferPtr pixels(&config.output);
    if (decoded != VP8_STATUS_OK) return Error{"the WebP picture could not be decoded"};

    WebPConfig encoder;
    if (!WebPConfigInit(&encoder)) return Error{"libwebp version mismatch"};
    encoder.quality = kTileQuality;
    encoder.method = kTileMethod;
    WebPPicture picture;
    if (!WebPPictureInit(&picture)) return Error{"libwebp version mismatch"};
    picture.width = config.output.width;
    picture.height = config.output.height;
    const WebPPicturePtr owned_picture(&picture);
    const WebPRGBABuffer& rgba = config.output.u.RGBA;
    // use_argb stays off here, so the import converts to the YUV form that lossy encoding works
    // on, with alpha in a plane of its own.
    if (!WebPPictureImportRGBA(&picture, rgba.rgba, rgba.stride)) {
        return Error{webp_error_text(VP8_ENC_ERROR_OUT_OF_MEMORY)};
    }
    std::vector<uint8_t> tile;
    // The sink and `tile` must outlive WebPEncode, which reaches them through custom_ptr.
    const ByteSink sink = [&](const uint8_t* data, size_t size) {
        tile.insert(tile.end(), data, data + size);
        return true;
    };
    picture.writer = write_to_sink;
    picture.custom_ptr = const_cast<ByteSink*>(&sink);
    if (!WebPEncode(&encoder, &picture)) return Error{webp_error_text(picture.error_code)};
    return std::optional<std::vector<uint8_t>>(std::move(tile));
}

}  // namespace imaging
