// The command table: one entry per command, naming its argument keys and kinds in decoding
// order, whether it runs on the UI thread or as a task, what becomes of the memory it freed, and
// its body.
#pragma once

#include <functional>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "app/app_state.h"
#include "common/deferred.h"
#include "common/json.h"
#include "common/result.h"
#include "host/args.h"
#include "host/call.h"

namespace host {

enum class Runs { ui, task };

// What becomes of the memory that a command freed, once it has run.
enum class Memory {
    // The allocator keeps it for the calls that follow.
    kept,
    // Handed back to the system: the command held megabytes for a moment (a photo's pixels, a
    // backup's files), much of it in blocks under the mapping threshold spread over the image
    // library's and the compressor's threads, whose heaps would otherwise keep them.
    handed_back,
};

// One argument as the command decodes it: its key and its kind's name.
struct ParamInfo {
    std::string_view key;
    std::string_view kind;
};

struct CommandEntry {
    std::string_view name;
    Runs runs;
    Memory memory;
    // The arguments in decoding order, so that the page's declarations can be checked against them.
    std::vector<ParamInfo> params;
    // Decodes the arguments, runs the body and answers through the responder with its outcome:
    // before returning, or later for a body that returns a Deferred.
    std::function<void(const app::AppState&, const CallArgs&, const Responder&)> run;
};

using CommandTable = std::vector<CommandEntry>;

// The program's table of commands.
const CommandTable& command_table();

// ---- argument declarations -------------------------------------------------------------------

template <class Kind>
struct Param {
    std::string_view key;
};

// Declares an argument of one kind by its key: text("name"), integer("duration"), ...
template <class Kind>
struct ParamMaker {
    constexpr Param<Kind> operator()(std::string_view key) const { return {key}; }
};

inline constexpr ParamMaker<TextKind> text;
inline constexpr ParamMaker<OptionalTextKind> optional_text;
inline constexpr ParamMaker<NumberKind> number;
inline constexpr ParamMaker<IntegerKind> integer;
inline constexpr ParamMaker<OptionalIntegerKind> optional_integer;
inline constexpr ParamMaker<TextListKind> text_list;
inline constexpr ParamMaker<BytesKind> bytes;

// ---- replies ---------------------------------------------------------------------------------

Reply failure_reply(std::string_view text);

// Declared together so that each can serialise the others' elements.
template <class T>
Json to_answer(const std::optional<T>& value);
template <class A, class B>
Json to_answer(const std::pair<A, B>& pair);
template <class T>
Json to_answer(const std::vector<T>& list);
template <class T>
Json to_answer(const T& record);

inline Json to_answer(Nothing) {
    return nullptr;
}
inline Json to_answer(const std::string& s) {
    return s;
}
inline Json to_answer(double d) {
    return d;
}  // a non-finite number is written as null
template <class T>
Json to_answer(const std::optional<T>& value) {
    return value ? to_answer(*value) : Json(nullptr);
}
template <class A, class B>
Json to_answer(const std::pair<A, B>& pair) {
    return Json::array({to_answer(pair.first), to_answer(pair.second)});
}
template <class T>
Json to_answer(const std::vector<T>& list) {
    Json out = Json::array();
    for (const T& item : list) out.push_back(to_answer(item));
    return out;
}
// Records: QV_RECORD (common/record.h) gives each its `to_json` beside its definition.
template <class T>
Json to_answer(const T& record) {
    Json out;
    to_json(out, record);
    return out;
}

// A reply written as JSON text by the command itself goes out unchanged.
inline Reply to_reply(const Result<JsonText>& outcome) {
    if (!outcome.ok()) return failure_reply(outcome.error());
    return Reply{true, outcome->text};
}

template <class T>
Reply to_reply(const Result<T>& outcome) {
    if (!outcome.ok()) return failure_reply(outcome.error());
    return Reply{true, dump_json(to_answer(*outcome))};
}

// ---- entries ---------------------------------------------------------------------------------

namespace detail {

template <class Outcome>
void answer(Outcome&& outcome, const Responder& respond) {
    if constexpr (IsDeferred<std::decay_t<Outcome>>::value) {
        std::move(outcome).start([respond](auto result) { respond(to_reply(result)); });
    } else {
        respond(to_reply(outcome));
    }
}

template <class Body, class Done>
void decode_and_run(const app::AppState& state, const CallArgs&, std::string_view, const Body& body,
                    const Responder& respond, Done&& done) {
    answer(std::apply([&](auto&&... values) { return body(state, std::move(values)...); },
                      std::move(done)),
           respond);
}

// Decodes the arguments in order; the first refusal answers the call and nothing else is read.
template <class Body, class Done, class Kind, class... Rest>
void decode_and_run(const app::AppState& state, const CallArgs& args, std::string_view name,
                    const Body& body, const Responder& respond, Done&& done, Param<Kind> param,
                    Param<Rest>... rest) {
    auto value = read_arg<Kind>(args, name, param.key);
    if (!value.ok()) return respond(failure_reply(value.error()));
    decode_and_run(state, args, name, body, respond,
                   std::tuple_cat(std::move(done), std::make_tuple(std::move(*value))), rest...);
}

}  // namespace detail

// Declares one command: command("create_user", Runs::ui, create_user, text("name"), ...), or
// with the fate of its memory after `runs`. A body returns Result<T>, or Deferred<T> when it
// finishes later.
template <class Body, class... Kinds>
CommandEntry command(std::string_view name, Runs runs, Memory memory, Body body,
                     Param<Kinds>... params) {
    return CommandEntry{name,
                        runs,
                        memory,
                        {ParamInfo{params.key, Kinds::name}...},
                        [name, body, params...](const app::AppState& state, const CallArgs& args,
                                                const Responder& respond) {
                            detail::decode_and_run(state, args, name, body, respond, std::tuple<>{},
                                                   params...);
                        }};
}

template <class Body, class... Kinds>
CommandEntry command(std::string_view name, Runs runs, Body body, Param<Kinds>... params) {
    return command(name, runs, Memory::kept, std::move(body), params...);
}

}  // namespace host
