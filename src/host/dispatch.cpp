#include "host/dispatch.h"

#include <malloc.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>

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

void run_entry(const CommandEntry& entry, const CallArgs& args, const app::StateRegistry& states,
               const Responder& responder) {
    const app::AppState* state = states.get<app::AppState>();
    if (state == nullptr) {
        return responder(failure_reply("state not managed for field `state` on command `" +
                                       std::string(entry.name) +
                                       "`. You must call `.manage()` before using this command"));
    }
    entry.run(*state, args, responder);
    if (entry.memory == Memory::handed_back) malloc_trim(0);
}

// How many tasks handed to the runtime have not ended yet.
class TaskCount {
  public:
    void add() {
        std::lock_guard lock(mutex_);
        ++count_;
    }
    void remove() {
        {
            std::lock_guard lock(mutex_);
            --count_;
        }
        none_left_.notify_all();
    }
    void wait_for_none() {
        std::unique_lock lock(mutex_);
        none_left_.wait(lock, [this] { return count_ == 0; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable none_left_;
    size_t count_ = 0;
};

// Leaked on purpose: the last task to end still signals it while `main` may be returning.
TaskCount& tasks_in_flight() {
    static TaskCount* count = new TaskCount();
    return *count;
}

// Counted from its creation to its destruction.
struct Counted {
    Counted() { tasks_in_flight().add(); }
    ~Counted() { tasks_in_flight().remove(); }
    Counted(const Counted&) = delete;
    Counted& operator=(const Counted&) = delete;
};

// One call run as a task. It lives as long as the task's code or any copy of its responder (a
// body that finishes later keeps one), so its end is the end of everything the task does with
// the state and the call.
struct TaskCall {
    TaskCall(const CommandEntry& entry, Call call, Responder responder)
        : entry(entry), call(std::move(call)), responder(std::move(responder)) {}

    Counted counted;  // the first member, so destroyed last
    const CommandEntry& entry;
    Call call;
    Responder responder;
};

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
    auto task = std::make_shared<TaskCall>(*entry, std::move(call), std::move(responder));
    runtime::spawn([task, &states] {
        run_entry(task->entry, task->call.args, states,
                  [task](Reply reply) { task->responder(std::move(reply)); });
    });
    return true;
}

std::shared_ptr<void> task_in_flight() {
    return std::make_shared<Counted>();
}

void spawn_counted(std::function<void()> work) {
    runtime::spawn([mark = task_in_flight(), work = std::move(work)] { work(); });
}

void wait_for_tasks() {
    tasks_in_flight().wait_for_none();
}

bool dispatch_command(Call call, Responder responder, const app::StateRegistry& states) {
    return dispatch_with(command_table(), std::move(call), std::move(responder), states);
}

}  // namespace host
