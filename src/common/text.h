// Small text helpers shared by the commands, and the program's one UTF-8 decoder.
#pragma once

#include <string>
#include <string_view>

namespace text {

// Trims leading and trailing Unicode White_Space (ASCII blanks, NEL, NBSP, the U+2000 block,
// line/paragraph separators, ideographic space...). Invalid UTF-8 is never trimmed.
std::string_view trim_unicode(std::string_view s);

// True when `s` holds nothing but Unicode White_Space: how every required name or id is checked.
inline bool is_blank(std::string_view s) {
    return trim_unicode(s).empty();
}

// True when `s` is well-formed UTF-8: no overlong forms, surrogates or values past U+10FFFF.
bool is_valid_utf8(std::string_view s);

// Writes `s` the way a debugging formatter quotes a string: in double quotes, with backslash,
// quote and control characters escaped (\t \r \n \0, otherwise \u{hex}).
std::string quoted_literal(std::string_view s);

// `s` as one segment of a URL path: every byte other than a letter, a digit or one of "-._~"
// written as "%" and two capital hexadecimal digits.
std::string percent_encode(std::string_view s);

}  // namespace text
