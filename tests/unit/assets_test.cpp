// The asset scheme's lookup rules and the Brotli streams the program embeds.
#include <gtest/gtest.h>

#include <array>

#include "assets/assets.h"

namespace {

using assets::AssetEntry;

// Brotli streams of the texts below, made with `brotli -q 11 -n`.
// "<html>doc</html>"
constexpr std::array<uint8_t, 20> kDocument = {0x8f, 0x07, 0x80, 0x3c, 0x68, 0x74, 0x6d,
                                               0x6c, 0x3e, 0x64, 0x6f, 0x63, 0x3c, 0x2f,
                                               0x68, 0x74, 0x6d, 0x6c, 0x3e, 0x03};

// The entries differ in key and type but hold the same stream, so the lookup test tells them apart
// by key alone. "/index.html" has a second role: it is the entry that unknown requests fall back
// to.
const std::array<AssetEntry, 5> kTable = {{
    {"/index.html", "text/html", kDocument},
    {"/assets/app.js", "text/javascript", kDocument},
    {"/about.html", "text/html", kDocument},
    {"/guide/index.html", "text/html", kDocument},
    {"/a b.png", "image/png", kDocument},
}};

TEST(AssetLookup, FollowsTheSchemeRules) {
    struct Case {
        const char* request;
        const char* key;
    };
    const Case cases[] = {
        {"/", "/index.html"},
        {"", "/index.html"},
        {"/index.html", "/index.html"},
        {"/index", "/index.html"},        // ".html" appended
        {"/index.html/", "/index.html"},  // one trailing "/" removed
        {"/assets/app.js", "/assets/app.js"},
        {"/about", "/about.html"},
        {"/guide", "/guide/index.html"},  // "/index.html" appended
        {"/guide/", "/guide/index.html"},
        {"/a%20b.png", "/a b.png"},   // percent-decoded
        {"/clients", "/index.html"},  // not a file: the document
        {"/assets/missing.js", "/index.html"},
        {"/assets/app.js//", "/index.html"},  // only one "/" is removed
    };
    for (const Case& c : cases) {
        const AssetEntry* entry = assets::find_asset(kTable, c.request);
        // The assertion ends the test on a null pointer, because the next line reads through it.
        ASSERT_NE(entry, nullptr) << c.request;
        EXPECT_EQ(entry->key, c.key) << c.request;
    }
}

TEST(AssetLookup, NothingWithoutTheDocument) {
    // With no "/index.html" in the table there is nothing to fall back to, so the lookup gives a
    // null pointer and serving gives an empty optional.
    const std::array<AssetEntry, 1> table = {{{"/app.js", "text/javascript", kDocument}}};
    EXPECT_EQ(assets::find_asset(table, "/other"), nullptr);
    EXPECT_FALSE(assets::serve_asset(table, "/other").has_value());
}

TEST(AssetLookup, PercentDecodingKeepsMalformedEscapes) {
    // "%2F" becomes "/" and "%41" becomes "A". A "%" at the end, one before non-hex letters and
    // one with a single digit after it come through unchanged.
    EXPECT_EQ(assets::percent_decode("/a%2Fb%41"), "/a/bA");
    EXPECT_EQ(assets::percent_decode("/100%"), "/100%");
    EXPECT_EQ(assets::percent_decode("/%zz%4"), "/%zz%4");
}

TEST(AssetServing, DecodesTheStreamOnEveryRequest) {
    // No key fits "/agenda", so the body and type expected below are those of the fallback
    // document.
    auto served = assets::serve_asset(kTable, "/agenda");
    ASSERT_TRUE(served.has_value());
    // The result has two layers: the optional tells whether an entry was found, and the result
    // inside it whether its stream could be decoded.
    ASSERT_TRUE(served->ok()) << served->error();
    const std::string body((*served)->body.begin(), (*served)->body.end());
    EXPECT_EQ(body, "<html>doc</html>");
    EXPECT_EQ((*served)->mime, "text/html");
}

TEST(AssetServing, ACorruptStreamIsAnError) {
    const std::array<uint8_t, 3> broken = {0x1b, 0xff, 0x00};
    EXPECT_FALSE(assets::brotli_decode(broken).ok());
    // Half of the 20-byte stream must be an error, not a shorter text.
    EXPECT_FALSE(assets::brotli_decode(std::span(kDocument).first(10)).ok());
}

}  // namespace
