// Calls that travel on the page's own scheme instead of as script messages: large arguments as the
// body of a POST, and large replies of message calls fetched by a ticket. Platform-free, so the
// reading of a request can be tested; the requests themselves arrive in the IPC bridge.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "shell_core/call_router.h"

namespace shell {

// POST <kCallPath><command, URI-encoded>: one call; its body is the JSON text of the arguments,
// then the byte arrays that kBytesHeader lists.
inline constexpr std::string_view kCallPath = "/ipc/";
// POST <kReplyPath><ticket>: the large reply of a call made by message.
inline constexpr std::string_view kReplyPath = "/ipc-reply/";
inline constexpr std::string_view kKeyHeader = "Quirovana-Key";
// "name=length" entries (name URI-encoded) joined by ",", in the order the bytes follow the text.
inline constexpr std::string_view kBytesHeader = "Quirovana-Bytes";
// The body's length in bytes, as a decimal number: the body is read once into a buffer of it.
inline constexpr std::string_view kLengthHeader = "Quirovana-Length";
// The largest body a call may carry: a photo upload, the largest real call, fits well within it.
inline constexpr size_t kMaxBody = size_t{64} << 20;
inline constexpr std::string_view kBodyTooLargeText =
    "O envio passa do limite de 64 MiB. Escolha um arquivo menor.";
// The status of a reply whose body is a failure's JSON string; success is 200.
inline constexpr int kFailureStatus = 400;
// Replies of message calls this long or longer go back as a ticket that the page fetches.
inline constexpr size_t kLargeReply = 64 * 1024;

// A request on the scheme as it arrived: what the shell reads of it before routing.
struct SchemeRequest {
    std::string path;  // as requested, still URI-encoded
    std::optional<std::string> key;
    std::optional<std::string> origin;  // the Origin header; WebKit sends none for its own origin
    std::optional<std::string> bytes_layout;
    std::vector<uint8_t> body;
    std::optional<std::string> length = std::nullopt;  // the kLengthHeader value
};

// The body's length that `length_header` declares, at most kMaxBody; the error is the refusal's
// text.
Result<size_t> declared_body_length(const std::optional<std::string>& length_header);

// Whether a request comes from the page: an Origin header naming the page's origin, or none at all
// when the page is served from the scheme itself. Frames of other origins send theirs ("null" for
// opaque ones).
bool from_page(const std::optional<std::string>& origin, std::string_view page_origin,
               std::string_view scheme_origin);

// The call a request on kCallPath carries. The arguments' text points into `request.body`, which
// must outlive the call; the byte arrays are moved out of it. A body that does not match its
// layout makes a call that the router refuses once key and origin have passed.
IncomingCall call_from_request(SchemeRequest& request, bool from_own_origin);

// The refusal of a large reply that would take the replies waiting past their bound.
inline constexpr std::string_view kTooManyRepliesText =
    "IPC reply refused: too many large replies wait to be fetched";

// Large replies waiting for the page to fetch them, each under a random ticket. Each is given out
// once, and waits until the page fetches it, its document changes (all are dropped then) or
// kLifetime has passed (its call is abandoned). Together they hold at most kMaxBytes, so a page
// that never fetches cannot make the program hold more.
class ReplyTickets {
  public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr std::chrono::seconds kLifetime{60};
    static constexpr size_t kMaxBytes = size_t{256} << 20;

    struct Reply {
        std::string command;
        std::string json;
    };

    explicit ReplyTickets(Clock now = &std::chrono::steady_clock::now) : now_(std::move(now)) {}

    // Keeps `reply` and returns its ticket; nothing when others wait and all of them would then
    // hold more than kMaxBytes.
    std::optional<std::string> put(Reply reply);
    // The reply of `ticket`, removed from the store; nothing for an unknown ticket.
    std::optional<Reply> take(std::string_view ticket);
    void clear();
    size_t size() const { return waiting_.size(); }

  private:
    struct Waiting {
        std::string ticket;
        Reply reply;
        std::chrono::steady_clock::time_point since;
    };
    void drop_abandoned();

    Clock now_;
    std::deque<Waiting> waiting_;  // oldest first
    size_t bytes_ = 0;
};

}  // namespace shell
