// Small text helpers shared by the commands.
#pragma once

#include <string>
#include <string_view>

namespace text {

// Trims leading and trailing Unicode White_Space (ASCII blanks, NEL, NBSP, the U+2000 block,
// line/paragraph separators, ideographic space...). Invalid UTF-8 is never trimmed.
std::string_view trim_unicode(std::string_view s);

// Whether `s` is well-formed UTF-8: no overlong forms, surrogates or code points past U+10FFFF.
bool is_valid_utf8(std::string_view s);

// Writes `s` the way a debugging formatter quotes a string: in double quotes, with backslash,
// quote and control characters escaped (\t \r \n \0, otherwise \u{hex}).
std::string quoted_literal(std::string_view s);

}  // namespace text
