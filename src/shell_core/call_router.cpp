#include "shell_core/call_router.h"

#include "host/dispatch.h"

namespace shell {
namespace {

// Compares in time independent of where the texts differ, so the key cannot be guessed piecewise.
bool same_key(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// The JSON value of the arguments with the byte arrays sent beside it put back under their keys,
// as byte strings, which the argument readers take as the arrays they came from.
Result<nlohmann::json> read_args(IncomingCall& call) {
    if (call.malformed) return Error{*call.malformed};
    QV_TRY_ASSIGN(nlohmann::json args, host::parse_call_args(call.args_json));
    if (call.byte_args.empty()) return args;
    if (!args.is_object()) return Error{"IPC call refused: byte arguments without an object"};
    for (auto& [key, bytes] : call.byte_args) {
        args[key] = nlohmann::json::binary(std::move(bytes));
    }
    return args;
}

}  // namespace

std::string not_allowed_text(std::string_view name) {
    return "Command " + std::string(name) + " not allowed by ACL";
}

CallRouter::CallRouter(std::string key, host::CommandHandler commands,
                       const app::StateRegistry& states, Grants grants)
    : key_(std::move(key)),
      commands_(std::move(commands)),
      states_(states),
      grants_(std::move(grants)) {}

void CallRouter::add_operation(std::string name, FacilityOperation operation) {
    operations_.insert_or_assign(std::move(name), std::move(operation));
}

Admission CallRouter::admit(const std::optional<std::string>& key, bool from_own_origin) const {
    if (!key) return Admission::no_key;
    if (!same_key(*key, key_)) return Admission::wrong_key;
    return from_own_origin ? Admission::admitted : Admission::other_origin;
}

bool CallRouter::route(IncomingCall call, host::Responder respond) const {
    switch (admit(call.key, call.from_own_origin)) {
        case Admission::no_key:
            respond(host::failure_reply(kMissingKeyText));
            return true;
        case Admission::wrong_key:
            return false;
        case Admission::other_origin:
            respond(host::failure_reply(not_allowed_text(call.command)));
            return true;
        case Admission::admitted:
            break;
    }
    if (call.command.starts_with(kFacilityPrefix)) {
        run_facility(std::move(call), std::move(respond));
        return true;
    }
    auto args = read_args(call);
    if (!args) {
        respond(host::failure_reply(args.error()));
        return true;
    }
    // The responder is moved into the call, so keep a copy for the not-found answer.
    host::Responder not_found = respond;
    if (!commands_(host::Call{call.command, std::move(*args)}, std::move(respond), states_)) {
        not_found(host::failure_reply(host::not_found_text(call.command)));
    }
    return true;
}

void CallRouter::run_facility(IncomingCall call, host::Responder respond) const {
    const std::string_view operation =
        std::string_view(call.command).substr(kFacilityPrefix.size());
    if (!grants_(operation)) {
        respond(host::failure_reply(not_allowed_text(call.command)));
        return;
    }
    const auto it = operations_.find(operation);
    if (it == operations_.end()) {
        respond(host::failure_reply(host::not_found_text(call.command)));
        return;
    }
    auto args = read_args(call);
    if (!args) {
        respond(host::failure_reply(args.error()));
        return;
    }
    it->second(*args, std::move(respond));
}

}  // namespace shell
