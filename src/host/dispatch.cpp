#include "host/dispatch.h"

#include <malloc.h>

#include <algorithm>
#include <array>
#include <memory>

#include "runtime/runtime.h"

namespace host {
namespace {

const CommandEntry* match(const CommandTable& table, std::string_view name) {
    // Names outside the table's length range cannot match; skip the comparisons.
    size_t shortest = SIZE_MAX, longest = 0;
    for (const CommandEntry& entry : table) {
        shortest = std::min(shortest, entry.name.size());
        longest = std::max(longest, entry.name.size());
    }
    if (name.size() < shortest || name.size() > longest) return nullptr;
    for (const CommandEntry& entry : table) {
        if (entry.name.size() == name.size() && entry.name == name) return &entry;
    }
    return nullptr;
}

// Commands that hold megabytes for a moment (a photo's pixels, a backup's files), much of it in
// blocks under the mapping threshold, spread over the image library's and the compressor's
// threads. Freed, those blocks stay in each thread's heap unless the free pages are handed back.
constexpr std::array<std::string_view, 4> kLargeWork = {
    "process_and_save_photo", "export_backup_to_path", "import_backup_from_path", "perform_backup"};

void run_entry(const CommandEntry& entry, const CallArgs& args, const app::StateRegistry& states,
               const Responder& responder) {
    const AppState* state = states.get<AppState>();
    if (state == nullptr) {
        return responder(failure_reply("state not managed for field `state` on command `" +
                                       std::string(entry.name) +
                                       "`. You must call `.manage()` before using this command"));
    }
    entry.run(*state, args, responder);
    if (std::find(kLargeWork.begin(), kLargeWork.end(), entry.name) != kLargeWork.end()) {
        malloc_trim(0);
    }
}

}  // namespace

Reply failure_reply(std::string_view text) {
    return Reply{false, dump_json(Json(text))};
}

std::string not_found_text(std::string_view name) {
    return "Command " + std::string(name) + " not found";
}

bool dispatch_with(const CommandTable& table, Call call, Responder responder,
                   const app::StateRegistry& states) {
    const CommandEntry* entry = match(table, call.command);
    if (entry == nullptr) return false;
    if (entry->runs == Runs::ui) {
        run_entry(*entry, call.args, states, responder);
        return true;
    }
    // Tasks look up the state and decode inside the task, so their refusals arrive from there.
    auto shared_call = std::make_shared<Call>(std::move(call));
    runtime::spawn([entry, shared_call, responder = std::move(responder), &states] {
        run_entry(*entry, shared_call->args, states, responder);
    });
    return true;
}

bool dispatch_command(Call call, Responder responder, const app::StateRegistry& states) {
    return dispatch_with(command_table(), std::move(call), std::move(responder), states);
}

}  // namespace host
