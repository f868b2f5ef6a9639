// The shell's own checks on the page's calls: key, origin, capability; and the bridge script.
#include <gtest/gtest.h>

#include <optional>

#include "config/app_config.h"
#include "host/dispatch.h"
#include "shell/bridge_script.h"
#include "shell/call_router.h"
#include "shell/event_listeners.h"
#include "test_support.h"

namespace {

using shell::CallRouter;
using shell::IncomingCall;

class CallRouterTest : public testing_support::DataFolderTest {
  protected:
    void SetUp() override {
        DataFolderTest::SetUp();
        testing_support::manage_copy(states_, state_);
        router_.add_operation("dialog|open",
                              [this](const nlohmann::json& args, host::Responder respond) {
                                  ++operations_run_;
                                  respond(host::Reply{true, args.dump()});
                              });
    }

    // Routes one call; returns the answer, or nullopt when the call was left unanswered.
    std::optional<host::Reply> route(std::optional<std::string> key, std::string command,
                                     std::string args = "{}", bool own_origin = true) {
        std::optional<host::Reply> answer;
        int answers = 0;
        const bool answered =
            router_.route(IncomingCall{std::move(key), std::move(command), args, own_origin},
                          [&](host::Reply reply) {
                              ++answers;
                              answer = std::move(reply);
                          });
        EXPECT_EQ(answered, answers == 1);
        EXPECT_LE(answers, 1);
        return answer;
    }

    static std::string error_text(const std::optional<host::Reply>& reply) {
        if (!reply || reply->ok) return "<no error>";
        return nlohmann::json::parse(reply->json).get<std::string>();
    }

    const std::string key_ = shell::new_call_key();
    app::StateRegistry states_;
    int operations_run_ = 0;
    CallRouter router_{key_, host::dispatch_command, states_, config::capability_grants};
};

TEST_F(CallRouterTest, AGoodCallReachesTheCommandTable) {
    const auto reply = route(key_, "create_user", R"({"name":"Ana","pin":"1234","role":"admin"})");
    ASSERT_TRUE(reply && reply->ok) << error_text(reply);
    EXPECT_EQ(nlohmann::json::parse(reply->json)["name"], "Ana");
    EXPECT_EQ(count("users"), 1);
}

TEST_F(CallRouterTest, RefusedCallsRunNothing) {
    const std::string args = R"({"name":"Ana","pin":"1234","role":"admin"})";
    EXPECT_EQ(error_text(route(std::nullopt, "create_user", args)), shell::kMissingKeyText);
    EXPECT_FALSE(route(std::string(32, '0'), "create_user", args).has_value());
    EXPECT_FALSE(route(key_ + "0", "create_user", args).has_value());
    EXPECT_FALSE(route("", "create_user", args).has_value());
    EXPECT_EQ(error_text(route(key_, "create_user", args, false)),
              "Command create_user not allowed by ACL");
    EXPECT_EQ(error_text(route(key_, "shell:dialog|open", "{}", false)),
              "Command shell:dialog|open not allowed by ACL");
    EXPECT_EQ(count("users"), 0);
    EXPECT_EQ(operations_run_, 0);
}

TEST_F(CallRouterTest, FacilityCallsFollowTheCapability) {
    const auto opened = route(key_, "shell:dialog|open", R"({"options":{}})");
    ASSERT_TRUE(opened && opened->ok);
    EXPECT_EQ(operations_run_, 1);
    // Granted, but this shell has no such operation.
    EXPECT_EQ(error_text(route(key_, "shell:window|title")),
              "Command shell:window|title not found");
    // Not granted: writing files, closing windows, unknown families.
    for (const char* name : {"shell:fs|write_file", "shell:window|close", "shell:shell|execute",
                             "shell:dialog|opens", "shell:"}) {
        EXPECT_EQ(error_text(route(key_, name)),
                  std::string("Command ") + name + " not allowed by ACL");
    }
    EXPECT_EQ(operations_run_, 1);
}

TEST_F(CallRouterTest, UnknownCommandsAndBadJson) {
    EXPECT_EQ(error_text(route(key_, "get_user")), "Command get_user not found");
    EXPECT_FALSE(route(key_, "get_users", "{not json").value().ok);
    const auto empty = route(key_, "get_users", "");
    ASSERT_TRUE(empty && empty->ok);
    EXPECT_EQ(empty->json, "[]");
}

// The bridge sends long byte arrays beside the JSON text in Base64; they reach the command as a
// byte string, which the argument readers take as the array, and anything else runs nothing.
TEST_F(CallRouterTest, ByteArgumentsSentBesideTheTextReplaceTheirKeys) {
    auto route_bytes = [&](const std::string& command, const std::string& args,
                           std::vector<std::pair<std::string, std::string>> bytes) {
        std::optional<host::Reply> answer;
        router_.route(IncomingCall{key_, command, args, true, std::move(bytes)},
                      [&](host::Reply reply) { answer = std::move(reply); });
        return answer;
    };
    const struct {
        std::string base64;
        std::vector<uint8_t> bytes;
    } good[] = {
        {"AAEC/w==", {0, 1, 2, 255}},
        {"AAEC", {0, 1, 2}},
        {"AAECAwQ=", {0, 1, 2, 3, 4}},
        {"", {}},
    };
    for (const auto& c : good) {
        const auto reply = route_bytes("shell:dialog|open", R"({"name":"x","imageBytes":null})",
                                       {{"imageBytes", c.base64}});
        ASSERT_TRUE(reply && reply->ok) << c.base64 << ": " << error_text(reply);
        const nlohmann::json expected = {{"name", "x"},
                                         {"imageBytes", nlohmann::json::binary(c.bytes)}};
        EXPECT_EQ(reply->json, expected.dump()) << c.base64;
    }
    EXPECT_EQ(operations_run_, 4);

    for (const char* bad : {"AAE", "AA=C", "A===", "AAEC\n", "@@@@", "AAEC====", "AA-_"}) {
        EXPECT_EQ(error_text(route_bytes("shell:dialog|open", "{}", {{"imageBytes", bad}})),
                  "IPC call refused: the bytes of `imageBytes` are not Base64")
            << bad;
    }
    EXPECT_EQ(error_text(route_bytes("shell:dialog|open", "[1]", {{"imageBytes", "AAEC"}})),
              "IPC call refused: byte arguments without an object");
    EXPECT_EQ(operations_run_, 4);

    // A command reads them as it reads the array itself.
    const std::string args = R"({"clientId":"c","visitId":"v","imageBytes":)";
    const auto beside =
        route_bytes("process_and_save_photo", args + "null}", {{"imageBytes", "R0lGODlh"}});
    const auto inside = route(key_, "process_and_save_photo", args + "[71,73,70,56,57,97]}");
    EXPECT_EQ(error_text(beside), error_text(inside));
    EXPECT_EQ(error_text(inside).rfind("Erro ao decodificar a imagem: ", 0), 0u)
        << error_text(inside);
}

TEST(Capability, GrantsTheListedOperationsOnly) {
    const auto& ops = config::capability().operations;
    EXPECT_EQ(ops.size(), 105u);
    for (std::string_view op : ops) {
        EXPECT_NE(op.find('|'), std::string_view::npos) << op;  // no empty or malformed entry
    }
    for (const char* granted : {"dialog|open", "dialog|save", "event|listen", "event|unlisten",
                                "opener|open_url", "fs|read_file"}) {
        EXPECT_TRUE(config::capability_grants(granted)) << granted;
    }
    for (const char* refused :
         {"fs|write_file", "fs|remove", "fs|rename", "fs|copy_file", "fs|truncate", "window|close",
          "window|set_size", "shell|spawn", "process|exit", "webview|create_webview"}) {
        EXPECT_FALSE(config::capability_grants(refused)) << refused;
    }
}

TEST(CallKey, Is128RandomBitsInHex) {
    const std::string a = shell::new_call_key(), b = shell::new_call_key();
    EXPECT_EQ(a.size(), 32u);
    EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(a, b);
}

TEST(BridgeScript, KeepsTheKeyInItsClosure) {
    const std::string script = shell::bridge_script("0123456789abcdef0123456789abcdef");
    EXPECT_NE(script.find("const KEY = \"0123456789abcdef0123456789abcdef\";"), std::string::npos);
    EXPECT_NE(script.find("messageHandlers[\"quirovana\"]"), std::string::npos);
    EXPECT_EQ(script.find("@KEY@"), std::string::npos);
    EXPECT_EQ(script.find("window.KEY"), std::string::npos);
    EXPECT_EQ(shell::encode_reply(42, "{\"a\":1}"), "42 {\"a\":1}");
    EXPECT_EQ(shell::callback_script("k", 7, "null"),
              "window.__QUIROVANA_IPC__.__runCallback(\"k\", 7, null);");
}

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
    listeners.clear();
    EXPECT_TRUE(listeners.handlers("window://blur").empty());
}

}  // namespace
