/*
 * Turns a page's request into an IncomingCall and keeps replies waiting under one-time tickets.
 * The request body holds the JSON arguments first and the byte arguments after them, back to back.
 * A separate layout string gives each part's name and length, so the text's length is whatever the
 * parts leave over. A layout that is unreadable or asks for more than the body holds marks the
 * call as malformed.
 */
#include "shell/scheme_call.h"

#include <charconv>

#include "assets/assets.h"
#include "shell/bridge_script.h"

namespace shell {
namespace {

constexpr std::string_view kBadLayout = "IPC call refused: the body does not match its byte layout";

struct BytePart {
    std::string name;
    size_t size = 0;
};

// Reads "name=length,name=length" (or nothing); nothing when an entry is not of that form.
std::optional<std::vector<BytePart>> read_layout(std::string_view layout) {
    std::vector<BytePart> parts;
    for (bool more = !layout.empty(); more;) {
        const size_t comma = layout.find(',');
        const std::string_view entry = layout.substr(0, comma);
        more = comma != std::string_view::npos;
        // A trailing comma leaves one more, empty entry to read, so "a=1," is refused.
        if (more) layout.remove_prefix(comma + 1);
        const size_t equals = entry.find('=');
        if (equals == std::string_view::npos || equals == 0) return std::nullopt;
        const std::string_view digits = entry.substr(equals + 1);
        // Decoded only after the split, so a name may carry an escaped comma or equals sign.
        BytePart part{assets::percent_decode(entry.substr(0, equals)), 0};
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), part.size);
        // The number must fill the entry: "4x" stops early, and a length too big for size_t sets
        // the error.
        if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
            return std::nullopt;
        }
        parts.push_back(std::move(part));
    }
    return parts;
}

}  // namespace

// A request that names no origin passes only when the page itself is on the scheme's origin.
bool from_page(const std::optional<std::string>& origin, std::string_view page_origin,
               std::string_view scheme_origin) {
    if (!origin) return page_origin == scheme_origin;
    return *origin == page_origin;
}

IncomingCall call_from_request(SchemeRequest& request, bool from_own_origin) {
    IncomingCall call;
    call.key = request.key;
    // The path must start with kCallPath; substr throws on a shorter one.
    call.command = assets::percent_decode(std::string_view(request.path).substr(kCallPath.size()));
    call.from_own_origin = from_own_origin;
    const auto parts = read_layout(request.bytes_layout.value_or(""));
    size_t text_size = request.body.size();
    bool fits = parts.has_value();
    for (const BytePart& part : parts.value_or(std::vector<BytePart>{})) {
        // Comparing with what is left, instead of adding up the lengths, cannot overflow. With 30
        // bytes and "a=4,b=6", 20 remain for the text, a starts at 20 and b at 24.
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

std::string ReplyTickets::put(Reply reply) {
    std::string ticket = new_call_key();
    waiting_.emplace_back(ticket, std::move(reply));
    // When full, the oldest reply is dropped and its ticket finds nothing.
    if (waiting_.size() > kMaxWaiting) waiting_.pop_front();
    return ticket;
}

std::optional<ReplyTickets::Reply> ReplyTickets::take(std::string_view ticket) {
    for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
        if (it->first != ticket) continue;
        // Moved out first, because erase destroys the entry; a second take of the same ticket
        // finds nothing.
        Reply reply = std::move(it->second);
        waiting_.erase(it);
        return reply;
    }
    return std::nullopt;
}

}  // namespace shell
