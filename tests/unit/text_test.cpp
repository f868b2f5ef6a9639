// The text helpers: Unicode blanks trimmed, and well-formed UTF-8 told from the rest.
#include <gtest/gtest.h>

#include <string>

#include "common/text.h"

namespace {

TEST(Text, TrimsUnicodeBlanksOnlyAroundTheText) {
    const std::pair<std::string, std::string> cases[] = {
        {"  Corte \t\r\n", "Corte"},
        {"\u00a0\u3000Barba\u2028\u0085", "Barba"},  // no-break, ideographic, line separator, NEL
        {"\u2000a b\u200a", "a b"},                  // the blanks inside stay
        {"\u200b x \u200b", "\u200b x \u200b"},      // a zero-width space is not a blank
        {" \xc0\xa0 ", "\xc0\xa0"},                  // an overlong space is no blank
        {"\xe3\x80", "\xe3\x80"},                    // a cut sequence is kept as it is
        {"", ""},
        {" \u3000 ", ""},
    };
    for (const auto& [raw, trimmed] : cases) {
        EXPECT_EQ(text::trim_unicode(raw), trimmed) << raw;
        EXPECT_EQ(text::is_blank(raw), trimmed.empty()) << raw;
    }
}

TEST(Text, TellsWellFormedUtf8) {
    const std::pair<std::string, bool> cases[] = {
        {"", true},
        {"Agendamento às 09:15 – João", true},
        {"\U0010ffff", true},
        {"\xc3", false},              // cut short
        {"\xc3\x28", false},          // not a continuation byte
        {"\x80", false},              // a stray continuation byte
        {"\xc0\xaf", false},          // overlong "/"
        {"\xe0\x80\xaf", false},      // overlong "/"
        {"\xed\xa0\x80", false},      // a surrogate
        {"\xf4\x90\x80\x80", false},  // past U+10FFFF
        {"\xf8\x88\x80\x80\x80", false},
        {"ok\xff", false},
    };
    for (const auto& [bytes, valid] : cases) EXPECT_EQ(text::is_valid_utf8(bytes), valid) << bytes;
}

}  // namespace

namespace {

// A stored name in a photo's address: every byte but letters, digits and "-._~" escaped, so that
// the name comes back whole from the path, whatever it holds.
TEST(Text, PercentEncodesAllButUnreservedBytes) {
    const std::pair<std::string, std::string> cases[] = {
        {"c1_v1-p1.webp~", "c1_v1-p1.webp~"},
        {"a b/c?d#e%f", "a%20b%2Fc%3Fd%23e%25f"},
        {"ê", "%C3%AA"},
        {std::string("\0\xff", 2), "%00%FF"},
        {"", ""},
    };
    for (const auto& [raw, encoded] : cases) EXPECT_EQ(text::percent_encode(raw), encoded) << raw;
}

}  // namespace
