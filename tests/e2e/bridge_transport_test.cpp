// Calls through the real bridge: replies and refusals as the page receives them, event listeners,
// and the two ways calls travel: small ones as script messages, large ones (long byte arrays, long
// texts) as bodies on the page's own scheme, and large replies fetched there. Both answer alike,
// with the same texts and the same key rules.
#include <fstream>
#include <iterator>

#include "fixture.h"

namespace e2e {
namespace {

class BridgeTransportTest : public AppTest {
  protected:
    Json must(const BridgeOutcome& outcome, const std::string& what) {
        EXPECT_TRUE(outcome.ok) << what << ": " << outcome.value.dump();
        return outcome.value;
    }

    // The outcome ({ok, value}) of a call whose `key` holds `count - 1` copies of `value` and
    // then `last`: long arrays go beside the text, short ones inside it.
    Json call_with_array(const std::string& command, const Json& args, const std::string& key,
                         int count, int value, int last) {
        return web_->execute_async(R"JS(
            const [command, args, key, count, value, last] = arguments;
            const done = arguments[arguments.length - 1];
            args[key] = new Array(count - 1).fill(value).concat([last]);
            window.__QUIROVANA_IPC__.invoke(command, args)
                .then((v) => done({ ok: true, value: v }), (e) => done({ ok: false, value: e }));
        )JS",
                                   Json::array({command, args, key, count, value, last}));
    }
};

TEST_F(BridgeTransportTest, CommandRepliesArriveAsJson) {
    const BridgeOutcome created =
        web_->invoke("create_user", {{"name", "Ana"}, {"pin", "1234"}, {"role", "admin"}});
    ASSERT_TRUE(created.ok) << created.value.dump();
    EXPECT_EQ(created.value["name"], "Ana");
    EXPECT_EQ(created.value["role"], "admin");
    EXPECT_TRUE(created.value["avatar_url"].is_null());

    const BridgeOutcome users = web_->invoke("get_users");
    ASSERT_TRUE(users.ok) << users.value.dump();
    ASSERT_EQ(users.value.size(), 1u);
    EXPECT_EQ(users.value[0]["id"], created.value["id"]);
}

// Each refusal reaches the page as the exact text, and nothing runs.
TEST_F(BridgeTransportTest, RefusalsReachThePageAsTheirText) {
    struct Case {
        std::string command;
        Json args;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"create_user",
         {{"pin", "1234"}, {"role", "admin"}},
         "invalid args `name` for command `create_user`: command create_user missing required "
         "key name"},
        {"get_user", Json::object(), "Command get_user not found"},
        {"Get_users", Json::object(), "Command Get_users not found"},
        {"shell:fs|write_file",
         {{"path", "/tmp/x"}},
         "Command shell:fs|write_file not allowed by ACL"},
        {"shell:app|name", Json::object(), "Command shell:app|name not found"},
        {"shell:event|listen",
         {{"event", "window://focus"}},
         "invalid args `handler` for command `shell:event|listen`: expected an unsigned 32-bit "
         "integer"},
    };
    for (const Case& c : cases) {
        const BridgeOutcome outcome = web_->invoke(c.command, c.args);
        EXPECT_FALSE(outcome.ok) << c.command;
        EXPECT_EQ(outcome.value, c.text) << c.command;
    }
    EXPECT_EQ(web_->invoke("get_users").value.size(), 0u);
}

TEST_F(BridgeTransportTest, EventListenersAreRegisteredAndRemoved) {
    const Json ids = web_->execute_async(R"JS(
        const done = arguments[arguments.length - 1];
        const ipc = window.__QUIROVANA_IPC__;
        const handler = ipc.transformCallback(() => {});
        ipc.invoke("shell:event|listen", { event: "window://focus", handler })
          .then((id) => ipc.invoke("shell:event|unlisten", { event: "window://focus", eventId: id })
                           .then((r) => done([id, r])), (e) => done(["error", e]));
    )JS");
    ASSERT_TRUE(ids[0].is_number_unsigned()) << ids.dump();
    EXPECT_TRUE(ids[1].is_null());
}

TEST_F(BridgeTransportTest, APhotosBytesArriveIntact) {
    const Json user = must(
        web_->invoke("create_user", {{"name", "Lumo Varest"}, {"pin", "2468"}, {"role", "admin"}}),
        "create_user");
    const Json client =
        must(web_->invoke("create_client", {{"name", "Brisel Quental"}, {"phone", "11999990000"}}),
             "create_client");
    must(web_->invoke("open_cash_register", {{"openedBy", user["id"]}, {"initialAmount", 50}}),
         "open_cash_register");
    const Json visit = must(web_->invoke("create_visit", {{"clientId", client["id"]},
                                                          {"userId", user["id"]},
                                                          {"services", {"Corte"}},
                                                          {"totalAmount", 40},
                                                          {"paymentMethod", "pix"},
                                                          {"tipAmount", 0},
                                                          {"commissionAmount", 16},
                                                          {"servicesDetailed", "Corte"}}),
                            "create_visit");
    ASSERT_TRUE(visit.contains("id")) << visit.dump();

    std::ifstream in(QUIROVANA_UI_DIST "/logo.png", std::ios::binary);
    const std::string png{std::istreambuf_iterator<char>(in), {}};
    // Long enough for the page to encode it in more than one chunk, with a padded end.
    ASSERT_GT(png.size(), 3u * 8192);
    ASSERT_NE(png.size() % 3, 0u);
    Json bytes = Json::array();
    for (unsigned char c : png) bytes.push_back(c);
    const Json photo = must(web_->invoke("process_and_save_photo", {{"clientId", client["id"]},
                                                                    {"visitId", visit["id"]},
                                                                    {"imageBytes", bytes},
                                                                    {"styleName", "Degradê"}}),
                            "process_and_save_photo");
    const auto file = home_.app_data() / "medias" /
                      (client["id"].get<std::string>() + "_" + visit["id"].get<std::string>() +
                       "_" + photo.get<std::string>() + ".webp");
    ASSERT_TRUE(std::filesystem::is_regular_file(file)) << file;
    const std::string head = read_text(file).substr(0, 12);
    EXPECT_EQ(head.substr(0, 4), "RIFF");
    EXPECT_EQ(head.substr(8, 4), "WEBP");
}

// A photo-sized argument (12 million byte values, about 40 MB of JSON) crosses the bridge.
TEST_F(BridgeTransportTest, LargeArgumentsCrossTheBridge) {
    const Json result = web_->execute_async(R"JS(
        const done = arguments[arguments.length - 1];
        const bytes = new Array(12000000).fill(200);
        window.__QUIROVANA_IPC__.invoke("create_user", { imageBytes: bytes, pin: "1", role: "x" })
            .then((v) => done(["resolved", v]), (e) => done(["rejected", e]));
    )JS",
                                            Json::array(), 60s);
    EXPECT_EQ(result[0], "rejected");
    EXPECT_EQ(result[1],
              "invalid args `name` for command `create_user`: command create_user "
              "missing required key name");
}

// Each case sent short (inside the JSON text) and long (beside it) is refused with one text.
TEST_F(BridgeTransportTest, LongArraysAreJudgedAsShortOnesAre) {
    struct Case {
        std::string command;
        Json args;
        std::string key;
        int value;
        int last;
    };
    const std::vector<Case> cases = {
        // A value out of range keeps the array out of the byte form: per element refusal.
        {"process_and_save_photo", {{"clientId", "c"}, {"visitId", "v"}}, "imageBytes", 7, 256},
        // Bytes where texts are expected.
        {"create_visit",
         {{"clientId", "c"},
          {"userId", "u"},
          {"totalAmount", 1},
          {"paymentMethod", "pix"},
          {"tipAmount", 0},
          {"commissionAmount", 0},
          {"servicesDetailed", ""}},
         "services",
         7,
         7},
        // Bytes that are no image.
        {"process_and_save_photo", {{"clientId", "c"}, {"visitId", "v"}}, "imageBytes", 7, 7},
    };
    for (const Case& c : cases) {
        const Json short_one = call_with_array(c.command, c.args, c.key, 10, c.value, c.last);
        const Json long_one = call_with_array(c.command, c.args, c.key, 5000, c.value, c.last);
        EXPECT_EQ(short_one["ok"], false) << c.key << ": " << short_one.dump();
        EXPECT_EQ(long_one["value"], short_one["value"]) << c.key;
    }
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// Ids and time stamps differ between two runs of a create; the rest of an answer must not.
Json comparable(Json outcome) {
    if (outcome["value"].is_object()) {
        for (const char* key : {"id", "created_at", "updated_at"}) outcome["value"].erase(key);
    }
    return outcome;
}

// Each call made twice: as it is (a message), and with a long key that no command knows, which
// sends it on the scheme. The answers match; so do those of a large reply fetched by its ticket
// and the same reply in the body of a call on the scheme.
TEST_F(BridgeTransportTest, BothPathsAnswerAlike) {
    const std::vector<std::pair<std::string, Json>> cases = {
        {"create_user", {{"name", "Ana Souza"}, {"pin", "1234"}, {"role", "admin"}}},
        {"get_users", Json::object()},
        {"create_client", {{"phone", "(11) 99999-0000"}}},
        {"create_service",
         {{"name", "Corte"}, {"price", 10}, {"commissionRate", 40}, {"duration", 30.5}}},
        {"get_user", Json::object()},
        {"shell:fs|write_file", {{"path", "/tmp/x"}}},
        {"process_and_save_photo",
         {{"clientId", "c"}, {"visitId", "v"}, {"imageBytes", {1, 2, 256}}}},
        {"get_business_hours", Json::object()},
    };
    const std::string notes = [] {
        std::string text;
        while (text.size() < 200'000) text += "Prefere tesoura no topo, não usa gel 🙂. ";
        return text;
    }();
    const Json both = web_->execute_async(R"JS(
        const [cases, notes] = arguments;
        const done = arguments[arguments.length - 1];
        const ipc = window.__QUIROVANA_IPC__;
        const outcome = (p) => p.then((value) => ({ ok: true, value }), (value) => ({ ok: false, value }));
        const padding = "ç".repeat(70000);
        (async () => {
            const pairs = [];
            for (const [cmd, args] of cases) {
                pairs.push([await outcome(ipc.invoke(cmd, args)),
                            await outcome(ipc.invoke(cmd, { ...args, padding }))]);
            }
            await ipc.invoke("create_client", { name: "Carla Dias", phone: "11", notes });
            pairs.push([await outcome(ipc.invoke("get_clients")),
                        await outcome(ipc.invoke("get_clients", { padding }))]);
            done(pairs);
        })();
    )JS",
                                          Json::array({cases, notes}));
    ASSERT_EQ(both.size(), cases.size() + 1) << both.dump().substr(0, 2000);
    for (size_t i = 0; i < both.size(); ++i) {
        const std::string name = i < cases.size() ? cases[i].first : "get_clients (large)";
        EXPECT_EQ(comparable(both[i][1]), comparable(both[i][0])) << name;
    }
    EXPECT_EQ(both[0][0]["ok"], true) << both[0][0].dump();
    EXPECT_EQ(both[2][0]["value"],
              "invalid args `name` for command `create_client`: command create_client missing "
              "required key name");
    const Json& clients = both.back()[0];
    ASSERT_EQ(clients["ok"], true) << clients.dump().substr(0, 500);
    ASSERT_EQ(clients["value"].size(), 1u);
    EXPECT_EQ(clients["value"][0]["notes"], notes);
}

// On the scheme as in messages: a request without the key is refused with its text, one with a
// wrong key gets no reply (its load fails with nothing of the host in it, so that WebKit frees its
// body at once), and neither runs anything.
TEST_F(BridgeTransportTest, TheSchemeKeepsTheKeyRules) {
    const Json result = web_->execute_async(R"JS(
        const done = arguments[arguments.length - 1];
        const call = (path, headers) => fetch("quirovana://localhost" + path, {
            method: "POST", headers, body: JSON.stringify({ name: "Intruso", phone: "1" }) });
        const answer = (p) => p.then(async (r) => ({ status: r.status, body: await r.json() }),
                                     (e) => ({ failed: String(e) }));
        const wrongKey = { "Quirovana-Key": "0".repeat(32) };
        (async () => {
            const wrong = await answer(call("/ipc/create_client", wrongKey));
            const wrongTicket = await answer(call("/ipc-reply/" + "0".repeat(32), wrongKey));
            const missing = await answer(call("/ipc/create_client", {}));
            const ticket = await answer(call("/ipc-reply/" + "0".repeat(32), {}));
            const clients = await window.__QUIROVANA_IPC__.invoke("get_clients");
            done({ wrong, wrongTicket, missing, ticket, clients: clients.length });
        })();
    )JS");
    EXPECT_EQ(result["missing"]["status"], 400) << result.dump();
    EXPECT_EQ(result["missing"]["body"], "IPC call refused: the call carries no key");
    EXPECT_EQ(result["ticket"]["body"], "IPC call refused: the call carries no key");
    for (const char* wrong : {"wrong", "wrongTicket"}) {
        EXPECT_TRUE(result[wrong].contains("failed")) << wrong << ": " << result.dump();
        EXPECT_FALSE(result[wrong].contains("status")) << wrong;
    }
    EXPECT_EQ(result["clients"], 0);
}

// Bodies that WebKit cannot hand over as a stream (a Blob, a File, form data holding a file) once
// ended the program when read. Without the key, or with a wrong one, no body is read at all: each
// is refused (or gets no reply) like any other call, and the program goes on answering.
TEST_F(BridgeTransportTest, BodiesOfCallsWithoutTheKeyAreNeverRead) {
    const Json result = web_->execute_async(R"JS(
        const done = arguments[arguments.length - 1];
        const send = (headers, body) => fetch("quirovana://localhost/ipc/create_client",
                                              { method: "POST", headers, body })
            .then(async (r) => ({ status: r.status, body: await r.json() }), (e) => ({ failed: String(e) }));
        const bodies = () => {
            const form = new FormData();
            form.append("name", "Intruso");
            const withFile = new FormData();
            withFile.append("photo", new File(["x"], "x.webp"));
            return { blob: new Blob(["{}"]), file: new File(["{}"], "a.json"), emptyBlob: new Blob([]),
                     form, withFile };
        };
        (async () => {
            const refused = {};
            const wrong = {};
            for (const [name, body] of Object.entries(bodies())) {
                refused[name] = await send({}, body);
                wrong[name] = await send({ "Quirovana-Key": "0".repeat(32) }, body);
            }
            const clients = await window.__QUIROVANA_IPC__.invoke("get_clients");
            done({ refused, wrong, clients: clients.length });
        })();
    )JS");
    for (const char* body : {"blob", "file", "emptyBlob", "form", "withFile"}) {
        EXPECT_EQ(result["refused"][body]["status"], 400) << body << ": " << result.dump();
        EXPECT_EQ(result["refused"][body]["body"], "IPC call refused: the call carries no key")
            << body;
        // No reply: the load fails with nothing of the host in it.
        EXPECT_TRUE(result["wrong"][body].contains("failed")) << body << ": " << result.dump();
    }
    EXPECT_EQ(result["clients"], 0);
}

// A call's body is bounded: past 64 MiB the call is refused with a text the page can show, and
// a body without the key is refused without being read, however large.
TEST_F(BridgeTransportTest, LargeBodiesAreRefusedBeforeTheyAreRead) {
    const Json result = web_->execute_async(R"JS(
        const done = arguments[arguments.length - 1];
        const ipc = window.__QUIROVANA_IPC__;
        const outcome = (p) => p.then((v) => ({ ok: true, value: v }), (e) => ({ ok: false, value: e }));
        (async () => {
            const keyless = await fetch("quirovana://localhost/ipc/create_client",
                                        { method: "POST", body: new Uint8Array(128 << 20) })
                .then(async (r) => ({ status: r.status, body: await r.json() }), (e) => ({ failed: String(e) }));
            const over = await outcome(ipc.invoke("create_client", { name: "x".repeat(64 << 20), phone: "1" }));
            const within = await outcome(ipc.invoke("create_client", { name: "y".repeat(1 << 20), phone: "1" }));
            done({ keyless, over, within: within.ok && within.value.name.length });
        })();
    )JS");
    EXPECT_EQ(result["keyless"]["body"], "IPC call refused: the call carries no key")
        << result.dump().substr(0, 300);
    // Compared as a whole: a failure must not print the 64 MiB that came back instead.
    EXPECT_TRUE(result["over"] ==
                Json({{"ok", false},
                      {"value", "O envio passa do limite de 64 MiB. Escolha um arquivo menor."}}));
    EXPECT_EQ(result["within"], 1 << 20);
}

// Replies of 64 KiB or more wait under tickets for the page to fetch them; with many such calls in
// flight at once, every one arrives.
TEST_F(BridgeTransportTest, ManyLargeRepliesInFlightAllArrive) {
    const std::string notes(70 * 1024, 'n');
    must(web_->invoke("create_client", {{"name", "Vusco"}, {"phone", "1"}, {"notes", notes}}),
         "create_client");
    const Json result = web_->execute_async(R"JS(
        const done = arguments[arguments.length - 1];
        const calls = Array.from({ length: 64 }, () => window.__QUIROVANA_IPC__.invoke("get_clients")
            .then((clients) => clients[0].notes.length, (e) => String(e)));
        Promise.all(calls).then(done);
    )JS");
    ASSERT_EQ(result.size(), 64u);
    for (const Json& length : result) EXPECT_EQ(length, 70 * 1024) << length;
}

}  // namespace
}  // namespace e2e
