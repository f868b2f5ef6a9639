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

}  // namespace

Result<nlohmann::json> parse_call_args(std::string_view json_text) {
    if (json_text.empty()) return nlohmann::json::object();
    CompactBuilder builder;
    try {
        if (!nlohmann::json::sax_parse(json_text, &builder)) return Error{builder.error()};
    } catch (const nlohmann::json::exception& e) {
        return Error{e.what()};
    }
    return builder.take();
}

}  // namespace host
