#include "common/base64.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstring>

namespace base64 {
namespace {

// EVP_EncodeBlock takes an int length; whole groups of 3 keep chunks joinable.
constexpr size_t kChunkBytes = 3 * (1u << 20);

bool in_alphabet(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/';
}

}  // namespace

void append(std::string& out, std::span<const uint8_t> bytes) {
    while (!bytes.empty()) {
        const size_t take = std::min(bytes.size(), kChunkBytes);
        const size_t start = out.size();
        out.resize(start + 4 * ((take + 2) / 3) + 1);  // EVP_EncodeBlock ends with a NUL
        const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data() + start),
                                            bytes.data(), static_cast<int>(take));
        out.resize(start + static_cast<size_t>(written));
        bytes = bytes.subspan(take);
    }
}

std::string encode(std::span<const uint8_t> bytes) {
    std::string out;
    out.reserve(4 * ((bytes.size() + 2) / 3));
    append(out, bytes);
    return out;
}

std::string encode(std::string_view bytes) {
    return encode(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

std::optional<std::vector<uint8_t>> decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    size_t padding = 0;
    while (padding < 2 && text.size() > padding && text[text.size() - 1 - padding] == '=') {
        ++padding;
    }
    const std::string_view body = text.substr(0, text.size() - padding);
    // EVP_DecodeBlock is more lenient than the bridge allows: it skips blanks at the start and
    // blanks and line breaks at the end of what it is given, and reads an "=" inside the text as
    // "A". With no "=" before the padding and each piece beginning and ending in the alphabet,
    // it reads exactly strict Base64 and refuses every other character itself.
    if (body.find('=') != std::string_view::npos) return std::nullopt;
    std::vector<uint8_t> out(text.size() / 4 * 3);
    size_t filled = 0;
    for (size_t at = 0; at < text.size();) {
        const size_t take = std::min(text.size() - at, kChunkBytes / 3 * 4);
        const size_t last = std::min(at + take, body.size()) - 1;
        if (!in_alphabet(text[at]) || !in_alphabet(text[last])) return std::nullopt;
        const int got = EVP_DecodeBlock(out.data() + filled,
                                        reinterpret_cast<const unsigned char*>(text.data() + at),
                                        static_cast<int>(take));
        if (got < 0) return std::nullopt;
        filled += static_cast<size_t>(got);
        at += take;
    }
    out.resize(filled - padding);
    return out;
}

}  // namespace base64
