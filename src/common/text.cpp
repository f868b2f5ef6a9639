/*
 * Trims, validates, quotes and percent-encodes text held as UTF-8 bytes. Trimming and validation
 * both rest on decode_at, which reports malformed bytes as length 0; quoting and percent-encoding
 * go byte by byte and accept any input.
 */
#include "common/text.h"

#include <cstdint>
#include <cstdio>

namespace text {
namespace {

// The zero-width space U+200B lies just past the U+2000 range and does not count as white space.
bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// Decodes the code point starting at s[i]; returns its length in bytes, 0 when the bytes there
// are not well-formed UTF-8 (a stray or missing continuation byte, an overlong form, a surrogate
// or a value past U+10FFFF).
size_t decode_at(std::string_view s, size_t i, char32_t& out) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        out = b0;
        return 1;
    }
    // The leading bits of the first byte give the length. A continuation byte, or one from 0xF8
    // up, matches none and gives 0.
    const size_t len = (b0 & 0xE0) == 0xC0   ? 2
                       : (b0 & 0xF0) == 0xE0 ? 3
                       : (b0 & 0xF8) == 0xF0 ? 4
                                             : 0;
    if (len == 0 || i + len > s.size()) return 0;
    // The mask keeps the payload bits of the first byte: 0x1F, 0x0F or 0x07 for lengths 2, 3 and
    // 4. For C2 A0, 0xC2 leaves 2, and 2 shifted by 6 with 0x20 added is U+00A0.
    char32_t c = b0 & (0x7F >> len);
    for (size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        c = (c << 6) | (b & 0x3F);
    }
    // Indexed by length: the smallest code point that needs that many bytes. C0 80 decodes to 0,
    // below 0x80, and is refused as overlong.
    static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kSmallest[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    out = c;
    return len;
}

// Start index of the code point that ends just before `end`, or npos.
size_t previous_start(std::string_view s, size_t end) {
    size_t i = end;
    while (i > 0) {
        --i;
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return i;
        // A code point has at most four bytes, so after four continuation bytes there is no start
        // to find.
        if (end - i >= 4) break;
    }
    return std::string_view::npos;
}

}  // namespace

// Walks in from the front, then from the back, and stops at the first code point that is not white
// space or is malformed. The result is a view into the caller's text, which must outlive it.
std::string_view trim_unicode(std::string_view s) {
    size_t begin = 0;
    while (begin < s.size()) {
        char32_t c;
        const size_t len = decode_at(s, begin, c);
        if (len == 0 || !is_white_space(c)) break;
        begin += len;
    }
    size_t end = s.size();
    while (end > begin) {
        const size_t start = previous_start(s, end);
        if (start == std::string_view::npos || start < begin) break;
        char32_t c;
        const size_t len = decode_at(s, start, c);
        // The decoded length must cover the whole span. For a space followed by a stray 0x80 the
        // span is 2 but the length is 1, so nothing is cut there.
        if (len != end - start || !is_white_space(c)) break;
        end = start;
    }
    return s.substr(begin, end - begin);
}

bool is_valid_utf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        char32_t c;
        const size_t len = decode_at(s, i, c);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

std::string quoted_literal(std::string_view s) {
    std::string out = "\"";
    for (const char ch : s) {
        // Where char is signed, a byte such as 0xC3 would be negative and pass the control test
        // below. As unsigned, the bytes of non-ASCII text are copied unchanged.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\0':
                out += "\\0";
                break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    char buf[16];
                    std::snprintf(buf, sizeof buf, "\\u{%x}", c);
                    out += buf;
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
    return out;
}

std::string percent_encode(std::string_view s) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(s.size());
    for (const char c : s) {
        const auto byte = static_cast<unsigned char>(c);
        // Explicit ASCII ranges keep the result independent of the locale.
        const bool unreserved = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                                (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' ||
                                byte == '_' || byte == '~';
        if (unreserved) {
            out.push_back(c);
        } else {
            out.push_back('%');
            // High four bits first, then the low four: "ã", stored as C3 A3, becomes %C3%A3.
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 15]);
        }
    }
    return out;
}

}  // namespace text
