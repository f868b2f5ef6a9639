// The command table: matching, argument decoding and its refusal texts, replies, tasks.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <thread>

#include "commands/users.h"
#include "host/dispatch.h"
#include "runtime/runtime.h"
#include "test_support.h"

using namespace commands;  // the commands under test

using namespace testing_support;
using nlohmann::json;

namespace {

// Records what a test body received, as JSON, so decoding can be checked without a database.
Result<std::string> echo_all(const app::AppState&, const std::string& text,
                             const std::optional<std::string>& optional_text, double number,
                             int32_t integer, const std::optional<int32_t>& optional_integer,
                             const std::vector<std::string>& list,
                             const std::vector<uint8_t>& bytes) {
    Json j = {
        {"text", text},       {"optional_text", nullable(optional_text)},       {"number", number},
        {"integer", integer}, {"optional_integer", nullable(optional_integer)}, {"list", list},
        {"bytes", bytes}};
    // The dump is returned as a string, so the reply encodes it a second time and a test must
    // parse twice to reach the fields.
    return j.dump();
}

Result<double> give_number(const app::AppState&, double value) {
    return value;
}
// An empty optional inside a successful Result, which is a different outcome from an Error: the
// reply is ok and carries null.
Result<std::optional<std::string>> give_nothing(const app::AppState&) {
    return std::optional<std::string>{};
}
Result<std::pair<std::string, std::string>> give_pair(const app::AppState&) {
    return std::make_pair(std::string("08:00"), std::string("19:00"));
}
Result<Nothing> fail_always(const app::AppState&) {
    return Error{"Falhou."};
}
Result<std::string> on_worker(const app::AppState&, const std::string& tag) {
    return tag;
}

const host::CommandTable& test_table() {
    using namespace host;
    // Decoders are listed in the order of the body's parameters after the state. That order also
    // decides which bad argument is reported first. Only on_worker runs as a task; the others use
    // Runs::ui.
    static const CommandTable table = {
        command("echo_all", Runs::ui, echo_all, text("text"), optional_text("optionalText"),
                number("number"), integer("integer"), optional_integer("optionalInteger"),
                text_list("list"), bytes("bytes")),
        command("give_number", Runs::ui, give_number, number("value")),
        command("give_nothing", Runs::ui, give_nothing),
        command("give_pair", Runs::ui, give_pair),
        command("fail_always", Runs::ui, fail_always),
        command("on_worker", Runs::task, on_worker, text("tag")),
    };
    return table;
}

// Valid arguments that sit on the edges: the smallest int32, the lowest and highest byte, a whole
// number for a double, an explicit null for one optional and no key at all for the other
// (optionalInteger). The unknown key "extra" must be ignored. Refusal tests copy this value and
// spoil one part of it.
const json kGoodEcho = json::parse(R"({"text":"a","optionalText":null,"number":10,
    "integer":-2147483648,"list":["x","y"],"bytes":[0,255],"extra":{"ignored":true}})");

// Runs one call synchronously (waiting for a task's answer) and returns the reply.
host::Reply call(const host::CommandTable& table, const app::StateRegistry& registry,
                 const std::string& name, host::CallArgs args, bool* handled = nullptr) {
    std::promise<host::Reply> promise;
    auto answered = promise.get_future();
    const bool found = host::dispatch_with(
        table, host::Call{name, std::move(args)},
        [&promise](host::Reply reply) { promise.set_value(std::move(reply)); }, registry);
    // Written before the early return below, so the caller learns about an unknown name too.
    if (handled) *handled = found;
    // An unmatched name never reaches the responder, so waiting on the future would only use up
    // the ten seconds.
    if (!found) return host::Reply{false, "<not found>"};
    if (answered.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
        return host::Reply{false, "<no answer>"};
    return answered.get();
}

class Dispatch : public DataFolderTest {
  protected:
    void SetUp() override {
        // This override hides the base fixture's SetUp, so it has to be called explicitly, and it
        // runs before the state is registered.
        DataFolderTest::SetUp();
        manage_copy(registry_, state_);
    }
    // Runs against the small table above, with arguments already in the form a call carries.
    host::Reply test_call(const std::string& name, host::CallArgs args) {
        return call(test_table(), registry_, name, std::move(args));
    }
    // Runs against the program's own table. The arguments are JSON text and must parse, since a
    // syntax error would throw here before any dispatch.
    host::Reply app_call(const std::string& name, const std::string& args) {
        return call(host::command_table(), registry_, name, json::parse(args));
    }
    // Encodes the message the way a reply does, as a JSON string, so quotes inside it are escaped:
    // string "10" in a message becomes string \"10\" in the reply.
    static std::string failure(const std::string& text) { return json(text).dump(); }

    app::StateRegistry registry_;
};

}  // namespace

TEST_F(Dispatch, MatchesExactNamesOnly) {
    for (const char* name :
         {"get_user", "Get_users", "get_users ", "", "import_backup_from_path_"}) {
        // Starts as true so that the false expected below must have been written by the call.
        bool handled = true;
        call(host::command_table(), registry_, name, json::object(), &handled);
        EXPECT_FALSE(handled) << name;
    }
    EXPECT_EQ(host::not_found_text("get_user"), "Command get_user not found");
    // The positive counterpart: the exact name is found, and with no users created the list is
    // empty.
    EXPECT_EQ(app_call("get_users", "{}").json, "[]");
}

TEST_F(Dispatch, DecodesEveryKind) {
    const host::Reply reply = test_call("echo_all", kGoodEcho);
    ASSERT_TRUE(reply.ok) << reply.json;
    // The inner parse undoes the reply's encoding and the outer one reads the text built by
    // echo_all. Comparing parsed values keeps key order and spacing out of the test. The absent
    // optionalInteger and the null optionalText both arrive as null.
    EXPECT_EQ(json::parse(json::parse(reply.json).get<std::string>()),
              json::parse(R"({"text":"a","optional_text":null,"number":10.0,
                  "integer":-2147483648,"optional_integer":null,"list":["x","y"],"bytes":[0,255]})"));
}

TEST_F(Dispatch, RefusalTexts) {
    struct Case {
        const char* key;
        json value;  // null json with remove=true means "absent"
        bool remove;
        // Only the end of the message; the loop puts the key and command name in front of it.
        const char* reason;
    } cases[] = {
        {"text", nullptr, true, "command echo_all missing required key text"},
        {"text", nullptr, false, "invalid type: null, expected a string"},
        {"text", 5, false, "invalid type: integer `5`, expected a string"},
        {"text", json::array({1}), false, "invalid type: sequence, expected a string"},
        {"text", json::object(), false, "invalid type: map, expected a string"},
        {"optionalText", true, false, "invalid type: boolean `true`, expected a string"},
        {"number", "10", false, "invalid type: string \"10\", expected f64"},
        {"integer", 30.5, false, "invalid type: floating point `30.5`, expected i32"},
        {"integer", 30.0, false, "invalid type: floating point `30.0`, expected i32"},
        {"integer", 3000000000u, false, "invalid value: integer `3000000000`, expected i32"},
        {"integer", -2147483649ll, false, "invalid value: integer `-2147483649`, expected i32"},
        {"optionalInteger", "1", false, "invalid type: string \"1\", expected i32"},
        {"list", "x", false, "invalid type: string \"x\", expected a sequence"},
        {"list", json::array({"x", 1}), false, "invalid type: integer `1`, expected a string"},
        {"bytes", json::array({0, 256}), false, "invalid value: integer `256`, expected u8"},
        {"bytes", json::array({-1}), false, "invalid value: integer `-1`, expected u8"},
        {"bytes", json::array({1.5}), false, "invalid type: floating point `1.5`, expected u8"},
        {"bytes", "AAEC", false, "invalid type: string \"AAEC\", expected a sequence"},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so exactly one argument is wrong and the reported key cannot
        // come from an earlier case.
        json args = kGoodEcho;
        // Absence and null need separate handling because they give different texts for a required
        // string: "missing required key" against "invalid type: null".
        if (c.remove)
            args.erase(c.key);
        else
            args[c.key] = c.value;
        const host::Reply reply = test_call("echo_all", args);
        EXPECT_FALSE(reply.ok);
        EXPECT_EQ(reply.json, failure(std::string("invalid args `") + c.key +
                                      "` for command `echo_all`: " + c.reason))
            << c.key;
    }
}

TEST_F(Dispatch, FirstBadArgumentInTableOrderWins) {
    // Both keys are spoiled, and number precedes bytes in the table. The JSON object keeps its
    // keys sorted, with bytes first, so a decoder that walked the object instead of the table
    // would name the wrong argument.
    json args = kGoodEcho;
    args["bytes"] = "x";
    args["number"] = "x";
    EXPECT_EQ(test_call("echo_all", args).json,
              failure("invalid args `number` for command `echo_all`: invalid type: string "
                      "\"x\", expected f64"));
}

TEST_F(Dispatch, SnakeCaseKeysAndNonObjectsCountAsAbsent) {
    // The value is present under user_id, but keys are matched as spelled in the table, so userId
    // counts as missing. No conversion between the two styles takes place.
    EXPECT_EQ(app_call("login_by_pin", R"({"user_id":"x","pin":"1234"})").json,
              failure("invalid args `userId` for command `login_by_pin`: command login_by_pin "
                      "missing required key userId"));
    // An array has no keys to look up, so the first required one is reported missing and the
    // payload's type is not mentioned.
    EXPECT_EQ(app_call("delete_user", "[1,2]").json,
              failure("invalid args `id` for command `delete_user`: command delete_user missing "
                      "required key id"));
}

TEST_F(Dispatch, ByteBodiesAreRefusedForEveryKind) {
    // The raw payload is refused at the first argument, text, even though this command also takes
    // a bytes argument; that one expects a JSON array of numbers.
    const host::Reply reply = test_call("echo_all", std::vector<uint8_t>{1, 2, 3});
    EXPECT_EQ(reply.json, failure("invalid args `text` for command `echo_all`: command echo_all "
                                  "expected a value for key text but the IPC call used a bytes "
                                  "payload"));
}

TEST_F(Dispatch, RepliesOfEveryShape) {
    EXPECT_EQ(test_call("give_number", json{{"value", 2.5}}).json, "2.5");
    // The integer 10 is accepted for a double and comes back as 10.0, because the reply is written
    // from the decoded double and not from the original JSON.
    EXPECT_EQ(test_call("give_number", json{{"value", 10}}).json, "10.0");
    EXPECT_EQ(test_call("give_nothing", json::object()).json, "null");
    // A pair becomes an array of two elements, not an object.
    EXPECT_EQ(test_call("give_pair", json::object()).json, R"(["08:00","19:00"])");
    const host::Reply failed = test_call("fail_always", json::object());
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.json, "\"Falhou.\"");
    // Non-finite numbers become null.
    EXPECT_EQ(host::to_reply(Result<double>(std::nan(""))).json, "null");
    // Calls to_reply directly, without a command, to check the conversion alone.
    EXPECT_EQ(host::to_reply(Result<double>(INFINITY)).json, "null");
}

TEST_F(Dispatch, UsersThroughTheTableWithJson) {
    // The steps build on each other: the user created here is the one that logs in, is updated and
    // is finally refused deletion. The unknown key "extra" must not disturb the creation.
    const host::Reply created =
        app_call("create_user", R"({"name":"Ana","pin":"1234","role":"admin","extra":1})");
    ASSERT_TRUE(created.ok) << created.json;
    const json user = json::parse(created.json);
    // No avatar was sent, and the reply shows that as null.
    EXPECT_EQ(user["avatar_url"], nullptr);
    const host::Reply login =
        app_call("login_by_pin", json{{"userId", user["id"]}, {"pin", "1234"}}.dump());
    EXPECT_TRUE(login.ok);
    // Compares the whole user as parsed JSON, so login must return the same fields and values that
    // creation did.
    EXPECT_EQ(json::parse(login.json), user);
    EXPECT_EQ(app_call("create_user", R"({"pin":"1234","role":"admin"})").json,
              failure("invalid args `name` for command `create_user`: command create_user "
                      "missing required key name"));
    // Only showInAgenda is wrong here; id, name and role are valid, so the refusal must name that
    // key.
    EXPECT_EQ(
        app_call(
            "update_user",
            json{{"id", user["id"]}, {"name", "Ana"}, {"role", "admin"}, {"showInAgenda", 30.5}}
                .dump())
            .json,
        failure("invalid args `showInAgenda` for command `update_user`: invalid type: "
                "floating point `30.5`, expected i32"));
    // Ana is the only administrator, since the second create_user was refused for its missing
    // name. This failure comes from the command's body and not from decoding, so its text has no
    // "invalid args" prefix.
    EXPECT_EQ(app_call("delete_user", json{{"id", user["id"]}}.dump()).json,
              failure("Operação negada: O sistema precisa de pelo menos 1 administrador."));
}

TEST_F(Dispatch, TasksDecodeAndAnswerOnAWorker) {
    const auto ui_thread = std::this_thread::get_id();
    std::promise<std::thread::id> answered_on;
    // Dispatched directly instead of through the helper, because the responder has to record the
    // thread it runs on.
    host::dispatch_with(
        test_table(), host::Call{"on_worker", json{{"tag", "t"}}},
        [&](host::Reply reply) {
            EXPECT_EQ(reply.json, "\"t\"");
            answered_on.set_value(std::this_thread::get_id());
        },
        registry_);
    // May be taken after the dispatch: a promise keeps its value even if it was set before the
    // future was requested.
    auto future = answered_on.get_future();
    ASSERT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // The test thread plays the part of the UI thread, so a different id shows that the answer was
    // not given inside dispatch_with.
    EXPECT_NE(future.get(), ui_thread);
    // A missing key is reported from the task too.
    EXPECT_EQ(test_call("on_worker", json::object()).json,
              failure("invalid args `tag` for command `on_worker`: command on_worker missing "
                      "required key tag"));
}

TEST(DispatchWithoutState, RefusesUntilStateIsManaged) {
    app::StateRegistry empty;
    const host::Reply reply = call(host::command_table(), empty, "get_users", json::object());
    EXPECT_EQ(reply.json, json("state not managed for field `state` on command `get_users`. You "
                               "must call `.manage()` before using this command")
                              .dump());
}

// Bodies that still use the state a while after the dispatch has returned: one busy on its
// worker, one that finishes later from the runtime's timer.
Result<std::string> busy_on_worker(const app::AppState& state) {
    // Long enough for the dispatching thread to move on, so the state is read well after
    // dispatch_with has returned.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return state.db_path.string();
}
Deferred<std::string> finishing_later(const app::AppState& state) {
    // The state is captured by reference here and again in the timer's callback, so it must
    // outlive both. The body returns its Deferred at once, about 100 ms before the path is read.
    return Deferred<std::string>([&state](Deferred<std::string>::Completion done) {
        runtime::spawn_after(std::chrono::milliseconds(100),
                             [&state, done] { done(state.db_path.string()); });
    });
}

// What the program does when its window closes: wait for the tasks, then let the registry (and
// the state in it) go. Every task has answered by then and none reads the state any more, which
// the sanitizer build would see.
TEST(TaskLifetime, WaitingForTasksOutlastsEveryTask) {
    static const host::CommandTable table = {
        host::command("busy_on_worker", host::Runs::task, busy_on_worker),
        host::command("finishing_later", host::Runs::task, finishing_later),
    };
    // Held by pointer so that the test decides when the registry and its state are destroyed.
    auto registry = std::make_unique<app::StateRegistry>();
    auto state = std::make_unique<app::AppState>();
    state->db_path = "/dados/quirovana.db";
    registry->manage(std::move(state));
    // Atomic because the responders may run on different threads at the same time.
    std::atomic<int> answers{0};
    for (const char* name : {"busy_on_worker", "finishing_later"}) {
        // Both commands are dispatched before any waiting, so their delays overlap and one wait
        // has to cover the two.
        ASSERT_TRUE(host::dispatch_with(
            table, host::Call{name, json::object()},
            [&answers](host::Reply reply) {
                EXPECT_EQ(reply.json, "\"/dados/quirovana.db\"");
                ++answers;
            },
            *registry));
    }
    // Must come before the registry is released, as both bodies still read db_path. For
    // finishing_later, the wait has to last until the timer has completed the Deferred, not just
    // until the body has returned.
    host::wait_for_tasks();
    EXPECT_EQ(answers.load(), 2);
    // Kept after the wait and the count: releasing the registry earlier would leave the pending
    // callbacks with a dangling state reference.
    registry.reset();
}

// Starts as many 300 ms timers as there are workers, plus one of 200 ms. If a waiting timer
// occupied a worker, none would be left for the ordinary task. The 300 ms callbacks capture
// nothing, so they may fire after the test has returned.
TEST(Runtime, TimerRunsLaterWithoutHoldingWorkers) {
    const unsigned workers = runtime::worker_count();
    ASSERT_GE(workers, 1u);
    std::promise<void> late;
    const auto start = std::chrono::steady_clock::now();
    for (unsigned i = 0; i < workers; ++i)
        runtime::spawn_after(std::chrono::milliseconds(300), [] {});
    // Captures a local promise by reference, so the test must not end normally before this
    // callback has run; the last wait sees to that.
    runtime::spawn_after(std::chrono::milliseconds(200), [&] { late.set_value(); });
    // While every timer waits, an ordinary task still runs at once.
    std::promise<void> now;
    runtime::spawn([&] { now.set_value(); });
    ASSERT_EQ(now.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
    // The earliest timer is due at 200 ms, so finishing sooner shows that the task did not have to
    // wait for a timer to fire.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    ASSERT_EQ(late.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
    // Only a lower bound is checked: the timer must not fire early, while a busy machine may delay
    // it.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
}
