// Bodies that finish later (Deferred) go through the command table like any other body: same
// decoding and refusals, one answer, possibly from another thread after dispatch has returned.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "app/state_registry.h"
#include "common/deferred.h"
#include "host/command_table.h"
#include "host/dispatch.h"
#include "runtime/runtime.h"

namespace {

using namespace std::chrono_literals;

// Counts entries into either body below. It is atomic because task bodies run away from the test
// thread, and SetUp zeroes it so that a test can read 0 as proof that a refusal came before the
// body was entered.
std::atomic<int> body_runs{0};

// Answers after a timer, or at once with an error for a negative number.
Deferred<std::string> later(const app::AppState&, const std::string& word, int32_t delay_ms) {
    // Counted before the sign check, so the immediate error also counts as a run.
    ++body_runs;
    if (delay_ms < 0) return Deferred<std::string>::ready(Error{"atraso negativo"});
    // The word is captured by value because the timer fires after this function has returned, when
    // the caller's string may be gone.
    return Deferred<std::string>([word, delay_ms](Deferred<std::string>::Completion done) {
        runtime::spawn_after(std::chrono::milliseconds(delay_ms),
                             [word, done] { done(word + "!"); });
    });
}

// Takes the same parameters as the deferred body, though it ignores the delay, so both can be
// registered with identical decoders and their refusals compared.
Result<std::string> sync_echo(const app::AppState&, const std::string& word, int32_t) {
    ++body_runs;
    return word;
}

const host::CommandTable& test_table() {
    using namespace host;
    static const CommandTable table = {
        command("later_task", Runs::task, later, text("word"), integer("delayMs")),
        command("later_ui", Runs::ui, later, text("word"), integer("delayMs")),
        command("echo_task", Runs::task, sync_echo, text("word"), integer("delayMs")),
    };
    return table;
}

// Collects the one answer of a call; a second answer fails the test.
struct Answer {
    std::promise<host::Reply> promise;
    // Counts every answer, while the promise can take just one value.
    std::atomic<int> answers{0};
};

class DeferredCommandTest : public ::testing::Test {
  protected:
    void SetUp() override {
        registry_.manage(std::make_unique<app::AppState>());
        body_runs = 0;
    }

    host::Reply call(app::StateRegistry& registry, const std::string& name,
                     const std::string& args) {
        // Shared with the responder, so that if the wait below gives up, an answer arriving later
        // still finds a live promise.
        auto answer = std::make_shared<Answer>();
        auto future = answer->promise.get_future();
        const bool handled = host::dispatch_with(
            test_table(), host::Call{name, nlohmann::json::parse(args)},
            [answer](host::Reply reply) {
                // The post-increment yields the old count, so the first answer alone sets the
                // promise. A second set_value would throw inside the responder instead of showing
                // up in the count checked below.
                if (answer->answers++ == 0) answer->promise.set_value(std::move(reply));
            },
            registry);
        EXPECT_TRUE(handled);
        if (future.wait_for(10s) != std::future_status::ready) {
            ADD_FAILURE() << "no answer for " << name;
            return {};
        }
        // No second answer can come once every copy of the responder is gone.
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (answer.use_count() > 1 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(1ms);
        }
        // A count of 1 means that this function holds the last reference. Checking it first makes
        // the answer count below final and not just a snapshot.
        EXPECT_EQ(answer.use_count(), 1) << "the responder of " << name << " is still held";
        EXPECT_EQ(answer->answers.load(), 1);
        return future.get();
    }

    app::StateRegistry registry_;
};

TEST_F(DeferredCommandTest, DeferredBodyAnswersOnceWhenItCompletes) {
    for (const char* name : {"later_task", "later_ui"}) {
        // Taken before the dispatch, so the 100 ms lower bound covers the whole delay whatever the
        // scheduling adds.
        const auto start = std::chrono::steady_clock::now();
        const host::Reply reply = call(registry_, name, R"({"word":"oi","delayMs":100})");
        EXPECT_TRUE(reply.ok) << name;
        EXPECT_EQ(reply.json, "\"oi!\"") << name;
        EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms) << name;
    }
    // A negative delay takes the branch that returns an already finished Deferred, so no timer is
    // involved in this answer.
    const host::Reply failed = call(registry_, "later_task", R"({"word":"oi","delayMs":-1})");
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.json, "\"atraso negativo\"");
}

TEST_F(DeferredCommandTest, RefusalsAreTheSameAsForPlainBodies) {
    struct Case {
        std::string args;
        std::string reason_key;
    };
    // The last case lacks delayMs as well as having a wrong word, and still expects word, the
    // earlier argument in the table.
    const std::vector<Case> cases = {
        {R"({"delayMs":1})", "word"},
        {R"({"word":"oi","delayMs":1.5})", "delayMs"},
        {R"({"word":5})", "word"},
    };
    for (const Case& c : cases) {
        const host::Reply deferred = call(registry_, "later_task", c.args);
        const host::Reply plain = call(registry_, "echo_task", c.args);
        EXPECT_FALSE(deferred.ok);
        std::string expected = plain.json;
        const auto at = expected.find("echo_task");
        // Without this check, a plain refusal that did not name its command would make the
        // replacement below do nothing.
        ASSERT_NE(at, std::string::npos);
        // Same text apart from the command's name.
        std::string replaced = expected;
        // Ends because the inserted name does not contain the one searched for; 9 is the length of
        // "echo_task".
        for (size_t p; (p = replaced.find("echo_task")) != std::string::npos;) {
            replaced.replace(p, 9, "later_task");
        }
        EXPECT_EQ(deferred.json, replaced) << c.args;
        EXPECT_NE(deferred.json.find("`" + c.reason_key + "`"), std::string::npos);
    }
    // Covers all six calls, since both bodies share the counter.
    EXPECT_EQ(body_runs.load(), 0);
}

TEST_F(DeferredCommandTest, MissingStateIsRefusedFromTheTask) {
    // Used in place of the fixture's registry, which already holds a state. The command is still
    // found, so call() sees it as handled and receives the refusal as an ordinary reply.
    app::StateRegistry empty;
    const host::Reply reply = call(empty, "later_task", R"({"word":"oi","delayMs":1})");
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.json,
              "\"state not managed for field `state` on command `later_task`. You must call "
              "`.manage()` before using this command\"");
    EXPECT_EQ(body_runs.load(), 0);
}

}  // namespace
