#include "host/call.h"

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace host {
namespace {

using nlohmann::json;

// Builds the JSON value like nlohmann's own DOM parser, except that an array made only of
// integers 0 to 255 is kept as one byte string (nlohmann's binary type) instead of one JSON
// value per element: a photo of 12 MB arrives as about 40 MB of such an array. The argument
// readers treat that byte string as the array it came from.
class CompactBuilder {
  public:
    json take() { return std::move(root_); }
    const std::string& error() const { return error_; }

    bool null() { return add(json(nullptr)); }
    bool boolean(bool value) { return add(json(value)); }
    bool number_integer(json::number_integer_t value) {
        if (value >= 0 && value <= 255 && collecting())
            return add_byte(static_cast<uint8_t>(value));
        return add(json(value));
    }
    bool number_unsigned(json::number_unsigned_t value) {
        if (value <= 255 && collecting()) return add_byte(static_cast<uint8_t>(value));
        return add(json(value));
    }
    bool number_float(json::number_float_t value, const json::string_t&) {
        return add(json(value));
    }
    bool string(json::string_t& value) { return add(json(std::move(value))); }
    bool binary(json::binary_t& value) { return add(json::binary(std::move(value))); }

    bool start_object(std::size_t) {
        stack_.push_back(Frame{place(json::object()), false, {}});
        return true;
    }
    bool key(json::string_t& name) {
        key_slot_ = &(*stack_.back().value)[name];
        return true;
    }
    bool end_object() {
        stack_.pop_back();
        return true;
    }
    bool start_array(std::size_t) {
        stack_.push_back(Frame{place(json::array()), true, {}});
        return true;
    }
    bool end_array() {
        Frame& frame = stack_.back();
        if (frame.collecting && !frame.bytes.empty()) {
            *frame.value = json::binary(std::move(frame.bytes));
        }
        stack_.pop_back();
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
        error_ = e.what();
        return false;
    }

  private:
    struct Frame {
        json* value;
        bool collecting;  // an array that so far holds only bytes, kept in `bytes`
        std::vector<uint8_t> bytes;
    };

    bool collecting() const { return !stack_.empty() && stack_.back().collecting; }

    bool add_byte(uint8_t byte) {
        stack_.back().bytes.push_back(byte);
        return true;
    }

    bool add(json value) {
        place(std::move(value));
        return true;
    }

    // Puts a value where the parser is: the root, the next element of an array (which turns
    // back into an ordinary array if it was collecting bytes) or the member under the last key.
    json* place(json value) {
        if (stack_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        Frame& frame = stack_.back();
        if (frame.value->is_array()) {
            if (frame.collecting) spill(frame);
            frame.value->push_back(std::move(value));
            return &frame.value->back();
        }
        *key_slot_ = std::move(value);
        return key_slot_;
    }

    static void spill(Frame& frame) {
        auto& elements = frame.value->get_ref<json::array_t&>();
        elements.reserve(frame.bytes.size() + 1);
        for (const uint8_t byte : frame.bytes) elements.emplace_back(json::number_unsigned_t{byte});
        frame.bytes = {};
        frame.collecting = false;
    }

    json root_;
    std::vector<Frame> stack_;
    json* key_slot_ = nullptr;
    std::string error_;
};

// A quick reader for the plain JSON that calls normally carry: ASCII strings without escapes,
// integers of up to 18 digits, literals, objects and arrays up to 64 levels deep. It gives the
// value that CompactBuilder would give, byte arrays compacted the same way, or nothing as soon
// as the text holds anything else (escapes, other characters, fractions, exponents, errors);
// nlohmann's parser then reads the whole text again, with its own messages. A 40 MB byte array
// is read about ten times faster this way.
class PlainReader {
  public:
    explicit PlainReader(std::string_view text) : text_(text) {}

    std::optional<json> read() {
        json value;
        if (!read_value(value, 0)) return std::nullopt;
        skip_space();
        if (at_ != text_.size()) return std::nullopt;
        return value;
    }

  private:
    static constexpr int kMaxDepth = 64;

    bool more() const { return at_ < text_.size(); }
    char peek() const { return text_[at_]; }

    void skip_space() {
        while (more() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r'))
            ++at_;
    }

    bool read_value(json& out, int depth) {
        skip_space();
        if (!more()) return false;
        switch (peek()) {
            case '{':
                return depth < kMaxDepth && read_object(out, depth + 1);
            case '[':
                return depth < kMaxDepth && read_array(out, depth + 1);
            case '"': {
                std::string s;
                if (!read_string(s)) return false;
                out = std::move(s);
                return true;
            }
            case 't':
                return read_literal("true", out, json(true));
            case 'f':
                return read_literal("false", out, json(false));
            case 'n':
                return read_literal("null", out, json(nullptr));
            default: {
                bool negative = false;
                uint64_t magnitude = 0;
                if (!read_integer(negative, magnitude)) return false;
                if (negative) {
                    out = json::number_integer_t(-static_cast<int64_t>(magnitude));
                } else {
                    out = json::number_unsigned_t(magnitude);
                }
                return true;
            }
        }
    }

    bool read_literal(std::string_view word, json& out, json value) {
        if (text_.substr(at_, word.size()) != word) return false;
        at_ += word.size();
        out = std::move(value);
        return true;
    }

    // -?(0|[1-9][0-9]*) with at most 18 digits, not followed by a fraction or an exponent.
    bool read_integer(bool& negative, uint64_t& magnitude) {
        negative = more() && peek() == '-';
        if (negative) ++at_;
        const size_t first = at_;
        magnitude = 0;
        while (more() && peek() >= '0' && peek() <= '9') {
            magnitude = magnitude * 10 + static_cast<uint64_t>(peek() - '0');
            ++at_;
        }
        const size_t digits = at_ - first;
        if (digits == 0 || digits > 18) return false;
        if (digits > 1 && text_[first] == '0') return false;
        return !(more() && (peek() == '.' || peek() == 'e' || peek() == 'E'));
    }

    bool read_string(std::string& out) {
        const size_t start = ++at_;
        while (more()) {
            const unsigned char c = static_cast<unsigned char>(peek());
            if (c == '"') {
                out.assign(text_.substr(start, at_ - start));
                ++at_;
                return true;
            }
            if (c < 0x20 || c >= 0x80 || c == '\\') return false;
            ++at_;
        }
        return false;
    }

    bool read_object(json& out, int depth) {
        ++at_;
        out = json::object();
        skip_space();
        if (more() && peek() == '}') {
            ++at_;
            return true;
        }
        for (;;) {
            skip_space();
            std::string key;
            if (!more() || peek() != '"' || !read_string(key)) return false;
            skip_space();
            if (!more() || peek() != ':') return false;
            ++at_;
            if (!read_value(out[key], depth)) return false;
            skip_space();
            if (!more()) return false;
            if (peek() == '}') {
                ++at_;
                return true;
            }
            if (peek() != ',') return false;
            ++at_;
        }
    }

    bool read_array(json& out, int depth) {
        ++at_;
        out = json::array();
        skip_space();
        if (more() && peek() == ']') {
            ++at_;
            return true;
        }
        std::vector<uint8_t> bytes;
        bool collecting = true;
        for (;;) {
            if (collecting) read_byte_run(bytes);
            skip_space();
            if (!more()) return false;
            const char c = peek();
            if (collecting && (c == '-' || (c >= '0' && c <= '9'))) {
                bool negative = false;
                uint64_t magnitude = 0;
                if (!read_integer(negative, magnitude)) return false;
                if (magnitude <= 255 && (!negative || magnitude == 0)) {
                    bytes.push_back(static_cast<uint8_t>(magnitude));
                } else {
                    spill(out, bytes);
                    collecting = false;
                    if (negative) {
                        out.push_back(json::number_integer_t(-static_cast<int64_t>(magnitude)));
                    } else {
                        out.push_back(json::number_unsigned_t(magnitude));
                    }
                }
            } else {
                if (collecting) spill(out, bytes);
                collecting = false;
                json element;
                if (!read_value(element, depth)) return false;
                out.push_back(std::move(element));
            }
            skip_space();
            if (!more()) return false;
            if (peek() == ']') {
                ++at_;
                if (collecting) out = json::binary(std::move(bytes));
                return true;
            }
            if (peek() != ',') return false;
            ++at_;
        }
    }

    // Takes "byte," after "byte," with no detour; stops before the first element that is not a
    // plain 0-255 directly followed by a comma (the last one, for instance), which the general
    // loop then reads.
    void read_byte_run(std::vector<uint8_t>& bytes) {
        const char* p = text_.data() + at_;
        const char* const end = text_.data() + text_.size();
        const auto digit = [](char c) { return c >= '0' && c <= '9'; };
        while (p < end && digit(*p)) {
            const char* q = p;
            unsigned value = static_cast<unsigned>(*q++ - '0');
            if (value != 0) {
                for (int k = 0; k < 2 && q < end && digit(*q); ++k) {
                    value = value * 10 + static_cast<unsigned>(*q++ - '0');
                }
            }
            if (value > 255 || q >= end || *q != ',') break;
            bytes.push_back(static_cast<uint8_t>(value));
            p = q + 1;
            while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')) ++p;
        }
        at_ = static_cast<size_t>(p - text_.data());
    }

    static void spill(json& array, std::vector<uint8_t>& bytes) {
        auto& elements = array.get_ref<json::array_t&>();
        elements.reserve(bytes.size() + 1);
        for (const uint8_t byte : bytes) elements.emplace_back(json::number_unsigned_t{byte});
        bytes = {};
    }

    std::string_view text_;
    size_t at_ = 0;
};

}  // namespace

Result<nlohmann::json> parse_call_args(std::string_view json_text) {
    if (json_text.empty()) return nlohmann::json::object();
    if (std::optional<json> plain = PlainReader(json_text).read()) return std::move(*plain);
    CompactBuilder builder;
    try {
        if (!nlohmann::json::sax_parse(json_text, &builder)) return Error{builder.error()};
    } catch (const nlohmann::json::exception& e) {
        return Error{e.what()};
    }
    return builder.take();
}

}  // namespace host
