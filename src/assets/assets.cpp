/*
 * Turns a request path into a decoded file from a table of Brotli streams. serve_asset drives it:
 * find_asset normalises the path and tries candidate keys in order, then brotli_decode unpacks the
 * matching entry. The functions share no state; a pointer into the caller's table passes between
 * them.
 */
#include "assets/assets.h"

#include <brotli/decode.h>

#include <memory>

namespace assets {
namespace {

const AssetEntry* find_key(AssetTable table, std::string_view key) {
    for (const AssetEntry& entry : table) {
        if (entry.key == key) return &entry;
    }
    return nullptr;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string percent_decode(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    for (size_t i = 0; i < path.size(); ++i) {
        // Both digits must lie inside the path, so a final "%4" is copied as it is. Decoding runs
        // once: "%252F" becomes "%2F", not "/".
        if (path[i] == '%' && i + 2 < path.size()) {
            const int high = hex_value(path[i + 1]);
            const int low = hex_value(path[i + 2]);
            if (high >= 0 && low >= 0) {
                out.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        out.push_back(path[i]);
    }
    return out;
}

const AssetEntry* find_asset(AssetTable table, std::string_view request_path) {
    // The slash goes before decoding, so a final "%2F" is not stripped here. "/about/" is looked
    // up as "/about", "/about.html" and "/about/index.html"; "/" becomes empty and takes
    // index.html.
    if (!request_path.empty() && request_path.back() == '/') request_path.remove_suffix(1);
    std::string path = percent_decode(request_path);
    if (!path.empty() && path.front() == '/') path.erase(0, 1);
    if (path.empty()) path = "index.html";
    const std::string key = "/" + path;
    if (const AssetEntry* entry = find_key(table, key)) return entry;
    if (const AssetEntry* entry = find_key(table, key + ".html")) return entry;
    if (const AssetEntry* entry = find_key(table, key + "/index.html")) return entry;
    return find_key(table, "/index.html");
}

Result<std::vector<uint8_t>> brotli_decode(std::span<const uint8_t> stream) {
    std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
    if (!decoder) return Error{"out of memory"};
    std::vector<uint8_t> out;
    // Only a first guess: a 1,000-byte stream starts with 4,096 bytes, a 2,000-byte one with
    // 8,000. The floor also keeps the size above zero, which doubling could never grow.
    out.resize(std::max<size_t>(stream.size() * 4, 4096));
    size_t available_in = stream.size();
    const uint8_t* next_in = stream.data();
    size_t written = 0;
    for (;;) {
        size_t available_out = out.size() - written;
        // Recomputed on each pass because the resize below may move the buffer; the decoder
        // advances next_in itself.
        uint8_t* next_out = out.data() + written;
        const BrotliDecoderResult result = BrotliDecoderDecompressStream(
            decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
        written = static_cast<size_t>(next_out - out.data());
        if (result == BROTLI_DECODER_RESULT_SUCCESS) break;
        if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
            out.resize(out.size() * 2);
            continue;
        }
        // The whole stream was handed over at the start, so wanting more input means it ends
        // early.
        if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT) return Error{"truncated stream"};
        return Error{BrotliDecoderErrorString(BrotliDecoderGetErrorCode(decoder.get()))};
    }
    out.resize(written);
    return out;
}

std::optional<Result<ServedAsset>> serve_asset(AssetTable table, std::string_view request_path) {
    const AssetEntry* entry = find_asset(table, request_path);
    // The outer optional keeps a missing entry apart from a failed decode, which is an error
    // inside the Result.
    if (entry == nullptr) return std::nullopt;
    auto body = brotli_decode(entry->brotli);
    if (!body) return Result<ServedAsset>(Error{body.error()});
    return Result<ServedAsset>(
        ServedAsset{std::string(entry->key), std::string(entry->mime), std::move(*body)});
}

}  // namespace assets
