// The shell's own checks on each call of the page (key, origin, capability) and the routing to
// the command table or to one of the shell's facilities. Platform-free, so it can be tested.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/state_registry.h"
#include "host/call.h"
#include "host/dispatch.h"

namespace shell {

// The prefix of the names of the shell's own facilities: "shell:<family>|<operation>".
inline constexpr std::string_view kFacilityPrefix = "shell:";

// The text a call without a key is refused with.
inline constexpr std::string_view kMissingKeyText = "IPC call refused: the call carries no key";

std::string not_allowed_text(std::string_view name);

struct IncomingCall {
    std::optional<std::string> key;
    std::string command;
    std::string_view args_json;
    bool from_own_origin = false;
    // Byte arrays sent beside the JSON text (key, bytes); each replaces its key's value.
    std::vector<std::pair<std::string, std::vector<uint8_t>>> byte_args = {};
    // Why the call's arguments could not be read from what arrived; answered once the key and
    // the origin have passed, like any other refusal of the arguments.
    std::optional<std::string> malformed = std::nullopt;
};

// What the checks on the caller decide, before anything of the call is read.
enum class Admission { admitted, no_key, wrong_key, other_origin };

// One facility operation: takes the call's arguments and answers through the responder.
using FacilityOperation = std::function<void(const nlohmann::json& args, host::Responder)>;

class CallRouter {
  public:
    using Grants = std::function<bool(std::string_view operation)>;

    CallRouter(std::string key, host::CommandHandler commands, const app::StateRegistry& states,
               Grants grants);

    // Adds an operation this shell has, named "family|operation".
    void add_operation(std::string name, FacilityOperation operation);

    // The key must be this run's; a caller of another origin reaches nothing.
    Admission admit(const std::optional<std::string>& key, bool from_own_origin) const;

    // Answers the call exactly once through `respond`, except a call with a wrong key, which is
    // left unanswered (returns false then). Nothing runs for a call the checks refuse.
    bool route(IncomingCall call, host::Responder respond) const;

  private:
    void run_facility(IncomingCall call, host::Responder respond) const;

    std::string key_;
    host::CommandHandler commands_;
    const app::StateRegistry& states_;
    Grants grants_;
    std::map<std::string, FacilityOperation, std::less<>> operations_;
};

}  // namespace shell
