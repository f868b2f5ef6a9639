// Standard Base64 (RFC 4648 alphabet, padded, no line breaks), one implementation for the whole
// program: photos reach the page as Base64 data URLs.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace base64 {

// Appends the Base64 text of `bytes` to `out`.
void append(std::string& out, std::span<const uint8_t> bytes);

// The Base64 text of `bytes`.
std::string encode(std::span<const uint8_t> bytes);
std::string encode(std::string_view bytes);

// Decodes strict Base64: a length that is a multiple of 4, at most two "=" and only at the end,
// nothing outside the alphabet (no blanks, no line breaks). Nothing when the text is not that.
std::optional<std::vector<uint8_t>> decode(std::string_view text);

}  // namespace base64
