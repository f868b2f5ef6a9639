// Parsing of call arguments, and the argument readers: a byte array that crossed the bridge as a
// byte string reads exactly as the plain JSON array would.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "host/args.h"
#include "host/call.h"
#include "test_support.h"

namespace {

using nlohmann::json;
using testing_support::expect_ok;

// What a reader answers, success and failure alike, as one comparable text.
template <class Kind>
std::string answer(const json& args, std::string_view key) {
    // The command name is the fixed text "cmd", so error texts from different values can be
    // compared word for word.
    const auto value = host::read_arg<Kind>(host::CallArgs(args), "cmd", key);
    if (!value.ok()) return "error: " + value.error();
    using Value = typename Kind::value_type;
    // Bytes get a prefix of their own, so a byte result cannot pass for the "ok: " text of another
    // reader. The vector turns into a JSON array of numbers, as in "bytes: [1,2,3]".
    if constexpr (std::is_same_v<Value, std::vector<uint8_t>>) {
        return "bytes: " + json(*value).dump();
    } else if constexpr (std::is_same_v<Value, std::optional<std::string>> ||
                         std::is_same_v<Value, std::optional<int32_t>>) {
        // The first star opens the result and the second the optional. Text is dumped with its
        // quotes, so the string "none" reads `ok: "none"` and stays apart from an absent value.
        return *value ? "ok: " + json(**value).dump() : std::string("ok: none");
    } else {
        return "ok: " + json(*value).dump();
    }
}

// The value with every non-empty array of integers 0 to 255 turned into a byte string, as such
// an array reaches the command when the bridge sends it beside the text in Base64.
json compacted(const json& value) {
    // The emptiness check is needed because all_of is true for an empty range: without it "[]"
    // would become an empty byte string.
    if (value.is_array() && !value.empty() &&
        std::all_of(value.begin(), value.end(), [](const json& element) {
            // The parser stores non-negative integers as unsigned, so 18446744073709551615 is
            // compared here at its full size and fails the limit.
            if (element.is_number_unsigned()) return element.get<uint64_t>() <= 255;
            // Signed integers reach this branch: -1 fails it, while "-0" is parsed as a signed 0
            // and passes, so [-0,7] becomes the bytes 0 and 7.
            return element.is_number_integer() && element.get<int64_t>() >= 0 &&
                   element.get<int64_t>() <= 255;
        })) {
        std::vector<uint8_t> bytes;
        // Reading as uint8_t would cut larger numbers down silently; the range check above rules
        // them out.
        for (const json& element : value) bytes.push_back(element.get<uint8_t>());
        return json::binary(std::move(bytes));
    }
    // Scalars and values that are already byte strings are not structured, so they come back
    // unchanged and end the recursion.
    if (!value.is_structured()) return value;
    json out = value;
    // Elements are replaced in a copy, one level per call: [[1,2],[3]] stays an array, now holding
    // two byte strings.
    for (auto it = out.begin(); it != out.end(); ++it) *it = compacted(*it);
    return out;
}

// Every reader answers for the byte string as for the plain array.
void expect_same_answers(const std::string& text) {
    SCOPED_TRACE(text);
    const json plain = expect_ok(host::parse_call_args(text));
    const json compact = compacted(plain);
    // Readers of the wrong kind matter as much as the right one: for [0,1,255] the text reader has
    // to name the same type in its error for both forms.
    EXPECT_EQ(answer<host::BytesKind>(compact, "v"), answer<host::BytesKind>(plain, "v"));
    EXPECT_EQ(answer<host::TextListKind>(compact, "v"), answer<host::TextListKind>(plain, "v"));
    EXPECT_EQ(answer<host::TextKind>(compact, "v"), answer<host::TextKind>(plain, "v"));
    EXPECT_EQ(answer<host::OptionalTextKind>(compact, "v"),
              answer<host::OptionalTextKind>(plain, "v"));
    EXPECT_EQ(answer<host::NumberKind>(compact, "v"), answer<host::NumberKind>(plain, "v"));
    EXPECT_EQ(answer<host::IntegerKind>(compact, "v"), answer<host::IntegerKind>(plain, "v"));
    EXPECT_EQ(answer<host::OptionalIntegerKind>(compact, "v"),
              answer<host::OptionalIntegerKind>(plain, "v"));
}

// Arrays that turn into bytes, such as [0,1,255], stand beside near misses that stay arrays, such
// as [1,2,256] with one element too large or [1,2.5] with a fraction.
TEST(ParseCallArgs, EveryReaderAnswersAsForThePlainValue) {
    const char* const values[] = {
        "[]",
        "[0,1,255]",
        "[1,2,256]",
        "[1,-1,2]",
        "[-0,7]",
        "[1,2.5]",
        "[1,\"a\"]",
        "[\"a\",\"b\"]",
        "[\"a\",1]",
        "[1,[2]]",
        "[[1,2],[3]]",
        "[1,null]",
        "[true]",
        "[1,{}]",
        "\"abc\"",
        "5",
        "-3",
        "30.5",
        "3000000000",
        "null",
        "{}",
        "[255,255,0,256]",
        "[18446744073709551615]",
    };
    // Each value is wrapped under the key the readers ask for, giving texts such as
    // {"v":[0,1,255]}.
    for (const char* v : values) expect_same_answers(std::string("{\"v\":") + v + "}");
}

// The value with every byte string turned back into an array of integers.
json expanded(const json& value) {
    // Undoes compacted() at any depth, so a parse result can be compared with the plain one
    // whichever form its arrays took.
    if (value.is_binary()) {
        json out = json::array();
        for (const uint8_t byte : value.get_binary()) out.push_back(byte);
        return out;
    }
    if (!value.is_structured()) return value;
    json out = value;
    for (auto it = out.begin(); it != out.end(); ++it) *it = expanded(*it);
    return out;
}

// The expected outcome is not written down: json::parse runs on the same text, and its value or
// its exception message is the measure.
TEST(ParseCallArgs, GivesTheValueOrTheMessageOfThePlainParse) {
    std::string deep;
    // Builds a 7 inside 100 nested arrays, so that nesting far deeper than in the other cases is
    // parsed and expanded too.
    for (int i = 0; i < 100; ++i) deep += "[";
    deep += "7";
    for (int i = 0; i < 100; ++i) deep += "]";
    const std::string cases[] = {
        R"({"a":"x","b":[1,2,3],"c":null,"d":true,"e":false,"f":-12,"g":0})",
        " \t\r\n{ \"a\" : [ 1 , 2 ,3 ] , \"b\" :[\n255\n] } \n",
        R"({"a":[-0,1],"b":[0,-1],"c":[1,256,2],"d":[300],"e":[1,1.5],"f":[1,"x"],"g":[1,[2,3]]})",
        R"({"a":123456789012345678,"b":1234567890123456789,"c":18446744073709551615,"d":-9223372036854775808})",
        R"({"a":1.5,"b":1e3,"c":-0.0,"d":2E-2,"e":[1e2]})",
        R"({"a":"caf\u00e9","b":"Fade Degradê","c":"tab\tx","d":"q\"q"})",
        R"({"a":1,"a":2,"b":{"c":[4,5],"c":[6]}})",
        R"([1,2,3])",
        R"("text")",
        "42",
        "-7",
        "null",
        "[]",
        "{}",
        "[[]]",
        "[{}]",
        deep,
        // Malformed texts: the message must be the plain parser's.
        R"({"a":01})",
        R"({"a":[0,00]})",
        R"({"a":[1,]})",
        R"({"a":[1 2]})",
        R"({"a":1,})",
        R"({"a":-})",
        R"({"a":[-]})",
        R"({"a":tru})",
        R"({"a":"x)",
        R"({"a":[1,2)",
        R"({a:1})",
        "{\"a\":\"\x01\"}",
        "{\"a\":\"\xff\"}",
        R"({"a":1} x)",
        R"({"a":[1,2]]})",
        "[",
        R"({"a":[1,-01]})",
        R"({"a":[9.]})",
        R"({"a":[1,2e]})",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        std::string plain_error;
        json plain;
        // An exception leaves its message in plain_error; a text that parses leaves it empty, and
        // that decides which branch below applies.
        try {
            plain = json::parse(text);
        } catch (const json::exception& e) {
            plain_error = e.what();
        }
        const auto ours = host::parse_call_args(text);
        if (plain_error.empty()) {
            ASSERT_TRUE(ours.ok()) << ours.error();
            EXPECT_EQ(expanded(*ours), plain);
            // Equality alone treats 1 and 1.0 as the same number. The dumped texts differ, so this
            // also checks that 1e2 stays a floating-point value.
            EXPECT_EQ(expanded(*ours).dump(), plain.dump());
        } else {
            ASSERT_FALSE(ours.ok());
            EXPECT_EQ(ours.error(), plain_error);
        }
    }
}

// One argument object serves all the readers; each check pairs a key with a reader and pins the
// full error text, key and command name included.
TEST(ParseCallArgs, RefusalTextsOfTheCommandInterface) {
    const json args = expect_ok(
        host::parse_call_args(R"({"bytes":[1,2,3],"big":[0,256],"neg":[-1],"text":"abc"})"));
    EXPECT_EQ(answer<host::TextKind>(args, "bytes"),
              "error: invalid args `bytes` for command `cmd`: invalid type: sequence, expected a "
              "string");
    // The message names the offending element: in [0,256] the 0 is accepted and 256 is the one
    // reported.
    EXPECT_EQ(answer<host::BytesKind>(args, "big"),
              "error: invalid args `big` for command `cmd`: invalid value: integer `256`, expected "
              "u8");
    EXPECT_EQ(answer<host::BytesKind>(args, "neg"),
              "error: invalid args `neg` for command `cmd`: invalid value: integer `-1`, expected "
              "u8");
    EXPECT_EQ(answer<host::BytesKind>(args, "text"),
              "error: invalid args `text` for command `cmd`: invalid type: string \"abc\", "
              "expected a sequence");
    // A list of texts is read element by element, so the complaint is about the integer 1, not
    // about the sequence as a whole.
    EXPECT_EQ(answer<host::TextListKind>(args, "bytes"),
              "error: invalid args `bytes` for command `cmd`: invalid type: integer `1`, expected "
              "a string");
    EXPECT_EQ(answer<host::BytesKind>(args, "bytes"), "bytes: [1,2,3]");
}

TEST(ParseCallArgs, MalformedTextFailsWithTheParserMessage) {
    for (const char* text : {"{\"a\":[1,2", "{\"a\":1,}", "[1,2] x", "{\"a\":\"\\u12\"}"}) {
        SCOPED_TRACE(text);
        std::string plain_error;
        try {
            const json ignored = json::parse(text);
            (void)ignored;
        } catch (const json::exception& e) {
            plain_error = e.what();
        }
        const auto parsed = host::parse_call_args(text);
        ASSERT_FALSE(parsed.ok());
        EXPECT_EQ(parsed.error(), plain_error);
    }
    // Empty text is the exception to following the parser: json::parse would throw on it, while
    // here it means a call without arguments and gives an empty object.
    EXPECT_EQ(expect_ok(host::parse_call_args("")), json::object());
}

}  // namespace
