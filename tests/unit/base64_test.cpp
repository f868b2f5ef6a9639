// The shared Base64: standard text out, and strict decoding in (the bridge refuses anything else).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/base64.h"

namespace {

std::vector<uint8_t> bytes_of(std::string_view text) {
    return {text.begin(), text.end()};
}

TEST(Base64, EncodesTheStandardVectors) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\xff\xfe\xfd", "//79"},
    };
    for (const auto& [plain, encoded] : cases) {
        EXPECT_EQ(base64::encode(plain), encoded) << plain;
        EXPECT_EQ(base64::decode(encoded), bytes_of(plain)) << encoded;
        std::string appended = "data:";
        base64::append(appended, bytes_of(plain));
        EXPECT_EQ(appended, "data:" + encoded);
    }
}

TEST(Base64, RefusesAnythingButStrictBase64) {
    const char* const refused[] = {
        "Zg=",           // length not a multiple of 4
        "Zg===",         // three padding characters
        "Z===",          // padding in place of data
        "====",          // nothing but padding
        "Zg==Zg==",      // padding inside the text
        "Z=9v",          // "=" inside a group
        "    Zm9v",      // leading blanks
        "Zm9vYmF\n",     // a trailing line break in place of a character
        "Zm9\nYmFy",     // a line break inside
        "Zm9v\r\n\r\n",  // line breaks after whole groups
        "Zm9v    ",      // blanks after whole groups
        "Zm9v----",      // characters of the URL-safe alphabet
        "Zm9_",          // the other URL-safe character
        "Zm9v\t\t==",    // blanks before the padding
        "Zm\x80v",       // a byte outside ASCII
    };
    for (const char* text : refused) EXPECT_EQ(base64::decode(text), std::nullopt) << text;
}

// Long texts go to the library in pieces; every byte value survives, and a blank where one piece
// begins or ends is refused like anywhere else.
TEST(Base64, LongTextsRoundTripAndStayStrictAtEveryPiece) {
    std::vector<uint8_t> bytes(10 * 1024 * 1024 + 2);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 256);
    const std::string text = base64::encode(bytes);
    EXPECT_EQ(text.size(), 4 * ((bytes.size() + 2) / 3));
    EXPECT_EQ(base64::decode(text), bytes);

    const size_t piece = 4 * 1024 * 1024;  // characters the decoder hands over at a time
    for (const size_t at : {piece - 1, piece, piece + 3, 2 * piece - 1}) {
        std::string broken = text;
        broken[at] = ' ';
        EXPECT_EQ(base64::decode(broken), std::nullopt) << at;
        broken[at] = '\n';
        EXPECT_EQ(base64::decode(broken), std::nullopt) << at;
    }
}

}  // namespace
