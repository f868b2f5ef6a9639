/*
 * Turns a scheme request into a routable call and keeps large replies until they are fetched.
 * call_from_request reads the body as JSON text followed by the byte parts its layout lists, and
 * reports a mismatch inside the call rather than as an error. The ReplyTickets methods share
 * waiting_ and bytes_: bytes_ must equal the total JSON size waiting, so insertions and removals
 * adjust both. Expiry has no timer; it happens when put or take runs.
 */
#include "shell_core/scheme_call.h"

#include <charconv>

#include "assets/assets.h"
#include "shell_core/bridge_script.h"

namespace shell {
namespace {

constexpr std::string_view kBadLayout = "IPC call refused: the body does not match its byte layout";
constexpr std::string_view kNoLengthText = "IPC call refused: the body's length is not declared";

struct BytePart {
    std::string name;
    size_t size = 0;
};

// Reads "name=length,name=length" (or nothing); nothing when an entry is not of that form.
std::optional<std::vector<BytePart>> read_layout(std::string_view layout) {
    std::vector<BytePart> parts;
    // more is set before the entry is checked, so a trailing comma, as in "a=1,", leaves an empty
    // entry that is refused.
    for (bool more = !layout.empty(); more;) {
        const size_t comma = layout.find(',');
        const std::string_view entry = layout.substr(0, comma);
        more = comma != std::string_view::npos;
        if (more) layout.remove_prefix(comma + 1);
        const size_t equals = entry.find('=');
        if (equals == std::string_view::npos || equals == 0) return std::nullopt;
        const std::string_view digits = entry.substr(equals + 1);
        BytePart part{assets::percent_decode(entry.substr(0, equals)), 0};
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), part.size);
        // from_chars stops at the first non-digit, so "12x" parses as 12 and only the end check
        // refuses it.
        if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
            return std::nullopt;
        }
        parts.push_back(std::move(part));
    }
    return parts;
}

}  // namespace

bool from_page(const std::optional<std::string>& origin, std::string_view page_origin,
               std::string_view scheme_origin) {
    if (!origin) return page_origin == scheme_origin;
    return *origin == page_origin;
}

IncomingCall call_from_request(SchemeRequest& request, bool from_own_origin) {
    IncomingCall call;
    call.key = request.key;
    call.command = assets::percent_decode(std::string_view(request.path).substr(kCallPath.size()));
    call.from_own_origin = from_own_origin;
    const auto parts = read_layout(request.bytes_layout.value_or(""));
    size_t text_size = request.body.size();
    bool fits = parts.has_value();
    for (const BytePart& part : parts.value_or(std::vector<BytePart>{})) {
        // Comparing with what remains avoids a sum of sizes that could overflow. A 100-byte body
        // with "a=30,b=20" leaves 50 bytes of text, then a starts at 50 and b at 80.
        fits = fits && part.size <= text_size;
        if (fits) text_size -= part.size;
    }
    if (!fits) {
        call.malformed = std::string(kBadLayout);
        return call;
    }
    const auto* text = reinterpret_cast<const char*>(request.body.data());
    call.args_json = std::string_view(text, text_size);
    size_t at = text_size;
    for (const BytePart& part : *parts) {
        const auto first = request.body.begin() + static_cast<std::ptrdiff_t>(at);
        call.byte_args.emplace_back(
            part.name, std::vector<uint8_t>(first, first + static_cast<std::ptrdiff_t>(part.size)));
        at += part.size;
    }
    return call;
}

Result<size_t> declared_body_length(const std::optional<std::string>& length_header) {
    const std::string digits = length_header.value_or("");
    size_t length = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), length);
    // On overflow from_chars still consumes the digits, so a purely numeric oversize value passes
    // this test and is caught by the error check below.
    if (digits.empty() || end != digits.data() + digits.size()) {
        // A number too large for size_t is too large for a body as well.
        if (error == std::errc::result_out_of_range) return Error{std::string(kBodyTooLargeText)};
        return Error{std::string(kNoLengthText)};
    }
    if (error == std::errc::result_out_of_range || length > kMaxBody) {
        return Error{std::string(kBodyTooLargeText)};
    }
    return length;
}

std::optional<std::string> ReplyTickets::put(Reply reply) {
    drop_abandoned();
    const size_t size = reply.json.size();
    // An empty store accepts a reply of any size. Testing size first keeps the subtraction from
    // wrapping: with 200 MiB waiting, 100 MiB more is refused, since 200 exceeds 156.
    if (!waiting_.empty() && (size > kMaxBytes || bytes_ > kMaxBytes - size)) return std::nullopt;
    std::string ticket = new_call_key();
    bytes_ += size;
    waiting_.push_back({ticket, std::move(reply), now_()});
    return ticket;
}

std::optional<ReplyTickets::Reply> ReplyTickets::take(std::string_view ticket) {
    drop_abandoned();
    for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
        if (it->ticket != ticket) continue;
        Reply reply = std::move(it->reply);
        // The size comes from the local reply, because the entry's own string has already been
        // moved from.
        bytes_ -= reply.json.size();
        waiting_.erase(it);
        return reply;
    }
    return std::nullopt;
}

void ReplyTickets::clear() {
    waiting_.clear();
    bytes_ = 0;
}

void ReplyTickets::drop_abandoned() {
    const auto now = now_();
    while (!waiting_.empty() && now - waiting_.front().since >= kLifetime) {
        bytes_ -= waiting_.front().reply.json.size();
        waiting_.pop_front();
    }
}

}  // namespace shell
