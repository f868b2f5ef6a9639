// The shell's own checks on the page's calls: key, origin, capability; the calls that travel on the
// page's scheme; the navigation policy; and the bridge script.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "config/app_config.h"
#include "host/dispatch.h"
#include "shell_core/bridge_script.h"
#include "shell_core/call_router.h"
#include "shell_core/event_listeners.h"
#include "shell_core/navigation_policy.h"
#include "shell_core/scheme_call.h"
#include "test_support.h"

namespace {

using shell::CallRouter;
using shell::IncomingCall;

// Joins a migrated data folder to a router that uses the real command table and the real
// capability grants. Tests send calls through route or route_call, then look at the reply, the
// database rows and operations_run_ to see what actually ran.
class CallRouterTest : public testing_support::DataFolderTest {
  protected:
    void SetUp() override {
        DataFolderTest::SetUp();
        // Commands find their state in the registry given to the router, so it must point at the
        // same database that count() reads.
        testing_support::manage_copy(states_, state_);
        // The one facility operation these tests register. It echoes its arguments as JSON, which
        // shows exactly what the router handed over, and counts its runs, which shows whether a
        // refused call got through.
        router_.add_operation("dialog|open",
                              [this](const nlohmann::json& args, host::Responder respond) {
                                  ++operations_run_;
                                  respond(host::Reply{true, args.dump()});
                              });
    }

    // Routes one call; returns the answer (a task's, from its worker thread, once it is in), or
    // nullopt when the call was left unanswered.
    std::optional<host::Reply> route(std::optional<std::string> key, std::string command,
                                     std::string args = "{}", bool own_origin = true) {
        return route_call(IncomingCall{std::move(key), std::move(command), args, own_origin});
    }
    std::optional<host::Reply> route_call(IncomingCall call) {
        // The promise and the counter are shared with the responder because it may run on a worker
        // thread, even after this function has given up waiting and returned.
        auto answer = std::make_shared<std::promise<host::Reply>>();
        auto answers = std::make_shared<std::atomic<int>>(0);
        std::future<host::Reply> answered_with = answer->get_future();
        const bool answered =
            router_.route(std::move(call), [answer, answers](host::Reply reply) {
                              // Only the first answer fills the promise, since a second set_value
                              // would throw. Further answers are still counted and fail the check
                              // below.
                              if (answers->fetch_add(1) == 0) answer->set_value(std::move(reply));
                          });
        // A false result means the caller gets silence, so the responder must not have been used
        // either.
        if (!answered) {
            EXPECT_EQ(answers->load(), 0);
            return std::nullopt;
        }
        // The time limit turns a lost answer into a test failure instead of a hang.
        if (answered_with.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            ADD_FAILURE() << "the call was never answered";
            return std::nullopt;
        }
        // Letting the background work finish before reading the counter also catches a second
        // answer that arrives late.
        host::wait_for_tasks();
        EXPECT_EQ(answers->load(), 1);
        return answered_with.get();
    }

    // Failures travel as a JSON string, so the text is parsed out of its quotes. An unanswered
    // call and a successful one both give the placeholder, which makes any comparison with an
    // expected error text fail.
    static std::string error_text(const std::optional<host::Reply>& reply) {
        if (!reply || reply->ok) return "<no error>";
        return nlohmann::json::parse(reply->json).get<std::string>();
    }

    const std::string key_ = shell::new_call_key();
    app::StateRegistry states_;
    int operations_run_ = 0;
    // Built from key_ and states_, so it has to stay declared after them: members are initialised
    // in the order of declaration.
    CallRouter router_{key_, host::dispatch_command, states_, config::capability_grants};
};

// The name in the reply shows that the arguments arrived, and the row count shows that the command
// really wrote to the database.
TEST_F(CallRouterTest, AGoodCallReachesTheCommandTable) {
    const auto reply = route(key_, "create_user", R"({"name":"Ana","pin":"1234","role":"admin"})");
    ASSERT_TRUE(reply && reply->ok) << error_text(reply);
    EXPECT_EQ(nlohmann::json::parse(reply->json)["name"], "Ana");
    EXPECT_EQ(count("users"), 1);
}

// Three kinds of refusal are told apart: a call with no key gets an error text, a call with a
// wrong key gets no answer at all, and a call with the right key from a foreign origin gets the
// ACL text. The two counts at the end show that none of them had an effect.
TEST_F(CallRouterTest, RefusedCallsRunNothing) {
    const std::string args = R"({"name":"Ana","pin":"1234","role":"admin"})";
    EXPECT_EQ(error_text(route(std::nullopt, "create_user", args)), shell::kMissingKeyText);
    EXPECT_FALSE(route(std::string(32, '0'), "create_user", args).has_value());
    // The right key with one more character is still wrong, so the key is compared whole and not
    // as a prefix.
    EXPECT_FALSE(route(key_ + "0", "create_user", args).has_value());
    EXPECT_FALSE(route("", "create_user", args).has_value());
    EXPECT_EQ(error_text(route(key_, "create_user", args, false)),
              "Command create_user not allowed by ACL");
    // dialog|open is granted and registered, so the foreign origin alone is the cause of this
    // refusal.
    EXPECT_EQ(error_text(route(key_, "shell:dialog|open", "{}", false)),
              "Command shell:dialog|open not allowed by ACL");
    EXPECT_EQ(count("users"), 0);
    EXPECT_EQ(operations_run_, 0);
}

TEST_F(CallRouterTest, FacilityCallsFollowTheCapability) {
    // The "shell:" prefix sends the call to the registered operations instead of the command
    // table; what follows it, dialog|open, is the name used in SetUp.
    const auto opened = route(key_, "shell:dialog|open", R"({"options":{}})");
    ASSERT_TRUE(opened && opened->ok);
    EXPECT_EQ(operations_run_, 1);
    // Granted, but this shell has no such operation.
    EXPECT_EQ(error_text(route(key_, "shell:window|title")),
              "Command shell:window|title not found");
    // Not granted: writing files, closing windows, unknown families.
    for (const char* name : {"shell:fs|write_file", "shell:window|close", "shell:shell|execute",
                             "shell:dialog|opens", "shell:"}) {
        // The refusal repeats the full name as it was sent, prefix included. dialog|opens is in
        // the list to show that a grant covers the exact name and not longer ones that begin with
        // it.
        EXPECT_EQ(error_text(route(key_, name)),
                  std::string("Command ") + name + " not allowed by ACL");
    }
    EXPECT_EQ(operations_run_, 1);
}

// An unknown command is answered with an error that names it, and arguments that do not parse are
// answered with an error too, not with silence. A call with no argument text at all still works
// for a command that needs none; with no users in the table it returns an empty list.
TEST_F(CallRouterTest, UnknownCommandsAndBadJson) {
    EXPECT_EQ(error_text(route(key_, "get_user")), "Command get_user not found");
    EXPECT_FALSE(route(key_, "get_users", "{not json").value().ok);
    const auto empty = route(key_, "get_users", "");
    ASSERT_TRUE(empty && empty->ok);
    EXPECT_EQ(empty->json, "[]");
}

// A call on the scheme as the bridge sends it: the JSON text, then the byte arrays its layout
// lists, each put back under its key as a byte string (which the argument readers take as the
// array it came from).
TEST_F(CallRouterTest, CallsOnTheSchemeCarryTheirBytesAfterTheText) {
    auto scheme_call = [&](std::string command, std::string text, std::optional<std::string> layout,
                           std::vector<uint8_t> bytes) {
        // The command travels in the path in percent-encoded form, so callers pass
        // shell%3Adialog%7Copen for shell:dialog|open.
        shell::SchemeRequest request{"/ipc/" + command, key_, std::nullopt, std::move(layout),
                                     std::vector<uint8_t>(text.begin(), text.end())};
        // No separator stands between the text and the bytes. The layout's lengths add up to the
        // size of the tail, and the rest is text: with imageBytes=1 and a second entry of 2, the
        // last three bytes 9, 8, 7 are split into {9} and {8, 7}.
        request.body.insert(request.body.end(), bytes.begin(), bytes.end());
        return route_call(shell::call_from_request(request, true));
    };
    const struct {
        std::string layout;
        std::vector<uint8_t> bytes;
        nlohmann::json expected;
    } good[] = {
        {"imageBytes=4",
         {0, 1, 2, 255},
         {{"name", "x"}, {"imageBytes", nlohmann::json::binary({0, 1, 2, 255})}}},
        {"imageBytes=0", {}, {{"name", "x"}, {"imageBytes", nlohmann::json::binary({})}}},
        {"imageBytes=1,%C3%A9%20x=2",
         {9, 8, 7},
         {{"name", "x"},
          {"imageBytes", nlohmann::json::binary({9})},
          {"\u00e9 x", nlohmann::json::binary({8, 7})}}},
        {"", {}, {{"name", "x"}, {"imageBytes", nullptr}}},
    };
    for (const auto& c : good) {
        const auto reply = scheme_call("shell%3Adialog%7Copen", R"({"name":"x","imageBytes":null})",
                                       c.layout, c.bytes);
        ASSERT_TRUE(reply && reply->ok) << c.layout << ": " << error_text(reply);
        // The operation replies with its arguments dumped, so equal dumps mean equal arguments.
        // The JSON library writes a byte string as an object with its bytes and subtype, so a
        // plain array in its place would not match.
        EXPECT_EQ(reply->json, c.expected.dump()) << c.layout;
    }
    EXPECT_EQ(operations_run_, 4);

    // Layouts longer than the body, or that are not "name=length" entries.
    for (const char* bad :
         {"imageBytes=7", "imageBytes=4,x=3", "imageBytes=-1", "imageBytes=", "=4", "imageBytes",
          "imageBytes=4,", "imageBytes=0x4", "imageBytes=99999999999999999999"}) {
        // The body here is the two characters of {} and four bytes, six in all. imageBytes=7 asks
        // for more than that, and so does 4 plus 3; the twenty-digit length does not even fit in
        // 64 bits. A signed, hexadecimal or missing number, a missing name and a trailing comma
        // are refused as malformed entries.
        EXPECT_EQ(error_text(scheme_call("shell%3Adialog%7Copen", "{}", bad, {1, 2, 3, 4})),
                  "IPC call refused: the body does not match its byte layout")
            << bad;
    }
    // The layout fits this body, but the text is an array, which has no keys to put the bytes
    // under.
    EXPECT_EQ(error_text(scheme_call("shell%3Adialog%7Copen", "[1]", "imageBytes=1", {7})),
              "IPC call refused: byte arguments without an object");
    EXPECT_EQ(operations_run_, 4);

    // A command reads them as it reads the array itself.
    const std::string args = R"({"clientId":"c","visitId":"v","imageBytes":)";
    // The same six bytes go once behind the text and once as a number array inside it. Both calls
    // must fail alike, and the prefix checked below shows that they got past argument reading and
    // as far as decoding the image.
    const auto beside = scheme_call("process_and_save_photo", args + "null}", "imageBytes=6",
                                    {71, 73, 70, 56, 57, 97});
    const auto inside = route(key_, "process_and_save_photo", args + "[71,73,70,56,57,97]}");
    EXPECT_EQ(error_text(beside), error_text(inside));
    EXPECT_EQ(error_text(inside).rfind("Erro ao decodificar a imagem: ", 0), 0u)
        << error_text(inside);
}

// The same calls as script messages and as requests on the scheme: the same answers, the same
// refusals, and the same silence for a wrong key.
TEST_F(CallRouterTest, BothPathsAnswerAlike) {
    // One call to be sent by both paths. The command is held in its plain form and is encoded only
    // for the scheme.
    struct Case {
        std::optional<std::string> key;
        std::string command;
        std::string args;
        bool own_origin = true;
    };
    const std::string wrong_key(32, '0');
    const std::vector<Case> cases = {
        {key_, "create_user", R"({"name":"Ana","pin":"1234","role":"admin","extra":[1,2]})"},
        {key_, "get_users", ""},
        {key_, "create_client", R"({"phone":"11 99999-0000"})"},
        {key_, "create_service",
         R"({"name":"Corte","price":10,"commissionRate":40,"duration":30.5})"},
        {key_, "get_user", "{}"},
        {key_, "get_users", "{not json"},
        {key_, "shell:fs|write_file", "{}"},
        {std::nullopt, "create_user", R"({"name":"Bia","pin":"1234","role":"admin"})"},
        {wrong_key, "create_user", R"({"name":"Bia","pin":"1234","role":"admin"})"},
        {key_, "create_user", R"({"name":"Bia","pin":"1234","role":"admin"})", false},
    };
    // Ids and time stamps differ between two runs of a create; the rest must not.
    auto comparable = [](const std::optional<host::Reply>& reply) {
        if (!reply) return std::string("<unanswered>");
        // With exceptions turned off, text that does not parse becomes a discarded value rather
        // than ending the test.
        nlohmann::json value = nlohmann::json::parse(reply->json, nullptr, false);
        // Only objects lose their changing fields. Error strings and lists are compared whole.
        if (value.is_object()) {
            for (const char* key : {"id", "created_at", "updated_at"}) value.erase(key);
        }
        return std::string(reply->ok ? "ok " : "error ") + value.dump();
    };
    for (const Case& c : cases) {
        // The message path goes first and the scheme path second, against the same database, so
        // each create in the table runs twice and must succeed or fail the same way both times.
        const auto by_message = route(c.key, c.command, c.args, c.own_origin);
        std::string encoded;
        for (char ch : c.command) {
            // Only the two characters that facility names add are encoded: shell:fs|write_file
            // becomes shell%3Afs%7Cwrite_file.
            encoded += ch == ':'   ? std::string("%3A")
                       : ch == '|' ? std::string("%7C")
                                   : std::string(1, ch);
        }
        shell::SchemeRequest request{"/ipc/" + encoded, c.key, std::nullopt, std::nullopt,
                                     std::vector<uint8_t>(c.args.begin(), c.args.end())};
        std::optional<host::Reply> on_scheme;
        int answers = 0;
        // The responder writes to locals of this loop and nothing waits for it, so the table may
        // hold only commands that answer before route returns. One answered later by a worker
        // would fail the check below and write to variables that are gone.
        const bool answered =
            router_.route(shell::call_from_request(request, c.own_origin), [&](host::Reply reply) {
                ++answers;
                on_scheme = std::move(reply);
            });
        // Holds for both outcomes: an answered call has exactly one answer, and an unanswered one
        // does not have one.
        EXPECT_EQ(answered, answers == 1) << c.command;
        EXPECT_EQ(comparable(on_scheme), comparable(by_message)) << c.command << " " << c.args;
    }
    EXPECT_EQ(count("users"), 2);  // Ana, once by each path
}

TEST(SchemeCall, TheOriginHeaderNamesTheSender) {
    const std::string scheme = "quirovana://localhost";
    const std::string dev = "http://localhost:1420";
    const struct {
        std::optional<std::string> origin;
        std::string page;
        bool from_page;
    } cases[] = {
        {std::nullopt, scheme, true},  // WebKit sends none for the scheme's own documents
        {scheme, scheme, true},
        {"null", scheme, false},  // a sandboxed or data: frame
        {"http://127.0.0.1:8000", scheme, false},
        {"quirovana://localhost.evil", scheme, false},
        {dev, dev, true},
        {std::nullopt, dev, false},  // the scheme's own documents are not the page then
        {scheme, dev, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shell::from_page(c.origin, c.page, scheme), c.from_page)
            << c.origin.value_or("<none>") << " for " << c.page;
    }
}

// Tickets are redeemed by value, not in the order they were issued: the second is taken while the
// first still waits. Taking a ticket uses it up, and clear drops those not yet taken.
TEST(SchemeCall, LargeRepliesAreGivenOutOnceEach) {
    shell::ReplyTickets tickets;
    const std::string first = tickets.put({"get_client_profile", "[1]"}).value_or("");
    const std::string second = tickets.put({"get_clients", "[2]"}).value_or("");
    EXPECT_NE(first, second);
    EXPECT_EQ(first.size(), 32u);
    EXPECT_FALSE(tickets.take("not-a-ticket").has_value());
    const auto taken = tickets.take(second);
    ASSERT_TRUE(taken.has_value());
    EXPECT_EQ(taken->command, "get_clients");
    EXPECT_EQ(taken->json, "[2]");
    EXPECT_FALSE(tickets.take(second).has_value());
    tickets.clear();
    EXPECT_FALSE(tickets.take(first).has_value());
}

// A reply waits until it is fetched, however many others wait beside it, or until its call is
// abandoned: a minute gone by, or the page's document changed. What waits is bounded by its bytes.
TEST(SchemeCall, LargeRepliesWaitUntilFetchedWithinABoundOnTheirBytes) {
    using namespace std::chrono_literals;
    auto now = std::chrono::steady_clock::time_point{};
    // The clock is passed in and reads the local variable, so the test moves time forward by
    // changing it and never sleeps.
    shell::ReplyTickets tickets([&now] { return now; });
    const std::string reply_64k(64 * 1024, 'x');
    std::vector<std::string> waiting;
    // A thousand replies of 64 KiB are 62.5 MiB waiting at once. The bound has to leave room for
    // that, and no smaller limit on their number may exist.
    for (int i = 0; i < 1000; ++i) waiting.push_back(tickets.put({"get_clients", reply_64k}).value());
    for (const std::string& ticket : waiting) {
        const auto taken = tickets.take(ticket);
        ASSERT_TRUE(taken.has_value());
        EXPECT_EQ(taken->json.size(), reply_64k.size());
    }

    // Abandoned after a minute: the older goes, the newer still waits.
    const std::string old = tickets.put({"get_clients", "[1]"}).value();
    now += 30s;
    const std::string recent = tickets.put({"get_clients", "[2]"}).value();
    now += 30s;
    // The old reply was stored at 0 s and is now exactly 60 s old, which already counts as
    // expired. The recent one was stored at 30 s and has half its time left.
    EXPECT_FALSE(tickets.take(old).has_value());
    EXPECT_TRUE(tickets.take(recent).has_value());

    // The bound: a reply that would take the waiting ones past it is refused, not an older one
    // dropped; alone, even a reply larger than the bound waits.
    const std::string quarter(shell::ReplyTickets::kMaxBytes / 4, 'q');
    std::vector<std::string> held;
    // Four quarters use up the bound and are all accepted, so the three bytes that follow are too
    // many. Taking the four afterwards proves that none was dropped to make room, and frees the
    // space for the same small reply.
    for (int i = 0; i < 4; ++i) held.push_back(tickets.put({"get_clients", quarter}).value());
    EXPECT_FALSE(tickets.put({"get_clients", "[3]"}).has_value());
    for (const std::string& ticket : held) EXPECT_TRUE(tickets.take(ticket).has_value());
    EXPECT_TRUE(tickets.put({"get_clients", "[3]"}).has_value());
    // The small reply is still waiting, and the oversized one is accepted only when nothing else
    // waits, so the store must be emptied first.
    tickets.clear();
    EXPECT_TRUE(tickets.put({"get_clients", quarter + quarter + quarter + quarter + "x"}).has_value());
    EXPECT_EQ(tickets.size(), 1u);
}

// The limit is inclusive: 64 MiB, 67108864 bytes, is accepted and one byte more is refused. A run
// of digits too long for any integer type is reported as too large, not as undeclared. A sign, a
// leading space or trailing letters make the header count as no declaration.
TEST(SchemeCall, ABodyIsReadOnlyUpToItsDeclaredLengthWithinTheBound) {
    const std::string too_large = "O envio passa do limite de 64 MiB. Escolha um arquivo menor.";
    const std::string undeclared = "IPC call refused: the body's length is not declared";
    const struct {
        std::optional<std::string> header;
        std::string outcome;
    } cases[] = {
        {"0", "0"},
        {"1234", "1234"},
        {std::to_string(64 << 20), std::to_string(64 << 20)},
        {std::to_string((64 << 20) + 1), too_large},
        {"99999999999999999999999", too_large},
        {std::nullopt, undeclared},
        {"", undeclared},
        {"-1", undeclared},
        {"12abc", undeclared},
        {" 12", undeclared},
    };
    for (const auto& c : cases) {
        const auto length = shell::declared_body_length(c.header);
        // The length and the error text are folded into one string, so a single column of the
        // table can hold either result.
        EXPECT_EQ(length.ok() ? std::to_string(*length) : length.error(), c.outcome)
            << c.header.value_or("<none>");
    }
}

// The page's own documents load only in its own window; the same address asked for in a new window
// is refused even after a user gesture. A web address opens in the browser only after a gesture,
// whether or not a new window was asked for. Other schemes such as file, data and mailto are
// refused with a gesture too.
TEST(NavigationPolicy, OnlyThePagesOwnDocumentsLoadAndOnlyTheUserOpensTheBrowser) {
    using shell::NavigationVerdict;
    const std::string page = "quirovana://localhost";
    const std::string whatsapp = "https://web.whatsapp.com/send?phone=5511999990000&text=Ol%C3%A1";
    const struct {
        std::string uri;
        bool new_window;
        bool user_gesture;
        NavigationVerdict verdict;
    } cases[] = {
        {"quirovana://localhost/index.html", false, false, NavigationVerdict::load},
        {"quirovana://localhost/clients", false, true, NavigationVerdict::load},
        {"about:blank", false, false, NavigationVerdict::load},
        {whatsapp, true, true, NavigationVerdict::open_in_browser},
        {whatsapp, false, true, NavigationVerdict::open_in_browser},
        {whatsapp, true, false, NavigationVerdict::refuse},
        {"http://127.0.0.1:8000/", false, false, NavigationVerdict::refuse},
        {"quirovana://localhost/index.html", true, true, NavigationVerdict::refuse},
        {"quirovana://localhost.evil/index.html", false, false, NavigationVerdict::refuse},
        {"quirovana://localhost:99/index.html", false, false, NavigationVerdict::refuse},
        {"data:text/html,<script>1</script>", false, true, NavigationVerdict::refuse},
        {"about:srcdoc", false, false, NavigationVerdict::refuse},
        {"about:blank", true, true, NavigationVerdict::refuse},
        {"blob:quirovana://localhost/5f0e", false, false, NavigationVerdict::refuse},
        {"file:///etc/passwd", false, true, NavigationVerdict::refuse},
        {"javascript:alert(1)", false, true, NavigationVerdict::refuse},
        {"mailto:loja@example.com", true, true, NavigationVerdict::refuse},
    };
    for (const auto& c : cases) {
        // The origin must match whole, host and port included: localhost.evil and localhost:99
        // both begin with the page's origin and are refused.
        EXPECT_EQ(shell::judge_navigation({c.uri, c.new_window, c.user_gesture}, page), c.verdict)
            << c.uri << " new window " << c.new_window << " gesture " << c.user_gesture;
    }
    // On the development server the page's origin is its address.
    EXPECT_EQ(
        shell::judge_navigation({"http://localhost:1420/", false, false}, "http://localhost:1420"),
        NavigationVerdict::load);
}

TEST(Capability, GrantsTheListedOperationsOnly) {
    const auto& ops = config::capability().operations;
    // Only these groups are granted at all: nothing that runs programs, ends the process or
    // reaches outside the window and its dialogs.
    const std::set<std::string_view> groups = {"app",       "dialog", "event",   "fs",
                                               "image",     "menu",   "opener",  "path",
                                               "resources", "tray",   "webview", "window"};
    std::set<std::string_view> seen;
    for (std::string_view op : ops) {
        const size_t bar = op.find('|');
        // The bar splits group from operation, so dialog|open has the group dialog. The ASSERT
        // stops the test before an entry without a bar reaches substr.
        ASSERT_NE(bar, std::string_view::npos) << op;  // no empty or malformed entry
        EXPECT_TRUE(groups.contains(op.substr(0, bar))) << op;
        // insert reports false in second when the name was already in the set, which exposes a
        // duplicate entry.
        EXPECT_TRUE(seen.insert(op).second) << op << " is listed twice";
    }
    for (const char* granted : {"dialog|open", "dialog|save", "event|listen", "event|unlisten",
                                "opener|open_url", "fs|read_file"}) {
        EXPECT_TRUE(config::capability_grants(granted)) << granted;
    }
    for (const char* refused :
         {"fs|write_file", "fs|remove", "fs|rename", "fs|copy_file", "fs|truncate", "window|close",
          "window|set_size", "shell|spawn", "process|exit", "webview|create_webview"}) {
        // Being in an allowed group is not enough: fs, window and webview all have granted
        // operations or a place in the group list, yet these names must stay refused.
        EXPECT_FALSE(config::capability_grants(refused)) << refused;
    }
}

// 32 hexadecimal digits of 4 bits each make the 128 bits. The search for any other character must
// find none, so capital letters would fail as well.
TEST(CallKey, Is128RandomBitsInHex) {
    const std::string a = shell::new_call_key(), b = shell::new_call_key();
    EXPECT_EQ(a.size(), 32u);
    EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(a, b);
}

TEST(BridgeScript, TakesTheKeyAndTheHandlersName) {
    const std::string source =
        R"JS((function(){install("@QUIROVANA_CALL_KEY@","@QUIROVANA_MESSAGE_HANDLER@")})();)JS";
    // Both placeholders stand inside quotes in the script, so the values go in as they are; a
    // hexadecimal key needs no escaping there. The handler's name is supplied by the shell and not
    // by the caller.
    EXPECT_EQ(shell::bridge_script(source, "0123456789abcdef0123456789abcdef"),
              R"JS((function(){install("0123456789abcdef0123456789abcdef","quirovana")})();)JS");
    EXPECT_EQ(shell::encode_reply(42, "{\"a\":1}"), "42 {\"a\":1}");
    // The @ marks a ticket in place of the reply itself. No JSON text can begin with that
    // character, so the two forms cannot be confused.
    EXPECT_EQ(shell::encode_ticket_reply(42, "00ff"), "42 @00ff");
    EXPECT_EQ(shell::callback_script("k", 7, "null"),
              "window.__QUIROVANA_IPC__.__runCallback(\"k\", 7, null);");
}

// listen returns an id for removal, which is separate from the handler number passed in. Handlers
// come back in the order they were registered, and removal needs both the event and its own id, so
// a second removal of the same id reports false.
TEST(EventListeners, RegisterRunAndRemove) {
    shell::EventListeners listeners;
    const uint32_t focus = listeners.listen("window://focus", 11);
    const uint32_t blur = listeners.listen("window://blur", 12);
    listeners.listen("window://focus", 13);
    EXPECT_NE(focus, blur);
    EXPECT_EQ(listeners.handlers("window://focus"), (std::vector<uint32_t>{11, 13}));
    EXPECT_FALSE(listeners.unlisten("window://blur", focus));  // id of another event
    EXPECT_TRUE(listeners.unlisten("window://focus", focus));
    EXPECT_FALSE(listeners.unlisten("window://focus", focus));
    EXPECT_EQ(listeners.handlers("window://focus"), (std::vector<uint32_t>{13}));
    // The blur listener is still registered here, because the attempt to remove it used the wrong
    // id; only clear takes it away.
    listeners.clear();
    EXPECT_TRUE(listeners.handlers("window://blur").empty());
}

}  // namespace
