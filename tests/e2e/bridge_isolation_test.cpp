// Only the program's own page, in its top frame, reaches the commands, and only the user sends an
// address to the system's browser: calls without the right key run nothing, script in the page
// can neither replace the bridge nor read the call key, no frame of another origin loads, and
// nothing opens a web address without the user's click.
#include "fixture.h"
#include "page_steps.h"

namespace e2e {
namespace {

class BridgeIsolationTest : public AppTest {};

// Script in the page sets every hook it can (setters and getters on Object.prototype, wrapped
// built-ins) and watches calls of every kind go by. Every 32-digit hex text it sees is then tried
// as the key: none lets a message of its own run a command.
TEST_F(BridgeIsolationTest, PageScriptCannotReadTheKey) {
    const Json result = web_->execute_async(R"JS(
        const done = arguments[arguments.length - 1];
        const ipc = window.__QUIROVANA_IPC__;
        const seen = [];
        const keep = (...values) => values.forEach((v) => { seen[seen.length] = v; });
        const undo = [];
        for (const name of ["key", "cmd", "args", "ok", "err", "bytes", "headers", "body", "method",
                            "signal", "credentials", "mode", "window", "toJSON"]) {
            Object.defineProperty(Object.prototype, name, { configurable: true,
                get() { keep(this); return undefined; },
                set(v) { keep(this, v); Object.defineProperty(this, name, { value: v, writable: true, enumerable: true, configurable: true }); } });
            undo.push(() => delete Object.prototype[name]);
        }
        const wrap = (owner, name) => {
            const original = owner[name];
            owner[name] = function (...args) { keep(this, ...args); return original.apply(this, args); };
            undo.push(() => { owner[name] = original; });
        };
        [[JSON, "stringify"], [JSON, "parse"], [Object, "assign"], [Object, "create"], [Object, "keys"],
         [Promise.prototype, "then"], [Array.prototype, "push"], [Map.prototype, "set"],
         [TextEncoder.prototype, "encode"], [Uint8Array.prototype, "set"], [window, "fetch"],
         [window, "encodeURIComponent"], [crypto, "getRandomValues"]]
            .forEach(([owner, name]) => wrap(owner, name));

        const hexes = new Set();
        const visited = new Set();
        const scan = (value, depth) => {
            if (typeof value === "string") {
                for (const m of value.matchAll(/[0-9a-f]{32}/g)) hexes.add(m[0]);
                return;
            }
            if (value === null || (typeof value !== "object" && typeof value !== "function") ||
                visited.has(value) || depth > 4 || value === window || value instanceof Node) return;
            visited.add(value);
            if (typeof value === "function") scan(Function.prototype.toString.call(value), depth);
            if (ArrayBuffer.isView(value)) {
                if (value.byteLength < 1e6) scan(new TextDecoder().decode(value), depth);
                return;
            }
            for (const name of Reflect.ownKeys(value)) {
                const d = Object.getOwnPropertyDescriptor(value, name);
                if (d && "value" in d) scan(d.value, depth + 1);
            }
        };
        const outcome = (p) => p.then(() => "ok", (e) => String(e));
        (async () => {
            const photo = new Array(5000).fill(7);
            const outcomes = [
                await outcome(ipc.invoke("create_client", { name: "Ana Souza", phone: "11" })),
                await outcome(ipc.invoke("create_client", { name: "Bia Lima", phone: "11", notes: "x".repeat(70000) })),
                await outcome(ipc.invoke("process_and_save_photo", { clientId: "c", visitId: "v", imageBytes: photo })),
                await outcome(ipc.invoke("get_clients")),
            ];
            undo.reverse().forEach((f) => f());
            seen.forEach((v) => scan(v, 0));
            Object.values(ipc).forEach((f) => scan(f, 0));
            // Each text tried as the key, straight at the host's message handler.
            const handler = window.webkit.messageHandlers.quirovana;
            for (const key of hexes) {
                handler.postMessage({ key, cmd: "create_client", args: '{"name":"Roubado","phone":"1"}', ok: 1, err: 2 })
                    .catch(() => {});
            }
            const clients = await ipc.invoke("get_clients");
            done({ outcomes, seen: seen.length, tried: hexes.size,
                   stolen: clients.filter((c) => c.name === "Roubado").length });
        })();
    )JS");
    EXPECT_EQ(result["outcomes"][0], "ok") << result.dump();
    EXPECT_EQ(result["outcomes"][1], "ok") << result.dump();
    EXPECT_EQ(result["outcomes"][3], "ok") << result.dump();
    EXPECT_GT(result["seen"].get<int>(), 0);
    EXPECT_EQ(result["stolen"], 0) << "of " << result["tried"] << " texts tried as the key";
}

// A call without the key is refused with its text; one with a wrong key is never answered and
// runs nothing. Both commands run on the UI thread in the order their calls arrive, so once a
// call made after the wrong one has come back, the wrong one's answer would have come first.
TEST_F(BridgeIsolationTest, CallsWithoutTheKeyAreRefusedAndWrongKeysUnanswered) {
    const Json outcome = web_->execute_async(R"JS(
        const done = arguments[arguments.length - 1];
        const post = (message) => window.webkit.messageHandlers.quirovana.postMessage(message);
        const args = JSON.stringify({ name: "Intruso", pin: "1234", role: "admin" });
        let wrongAnswered = false;
        post({ key: "00000000000000000000000000000000", cmd: "create_user", args })
            .then(() => { wrongAnswered = true; }, () => { wrongAnswered = true; });
        (async () => {
            const missing = await post({ cmd: "create_user", args }).then(
                (v) => ({ state: "resolved", value: v }),
                (e) => ({ state: "rejected", value: String(e && e.message || e) }));
            const users = await window.__QUIROVANA_IPC__.invoke("get_users");
            done({ missing, wrongAnswered, users: users.length });
        })();
    )JS");
    EXPECT_EQ(outcome["missing"]["state"], "rejected");
    EXPECT_EQ(outcome["missing"]["value"], "IPC call refused: the call carries no key");
    EXPECT_EQ(outcome["wrongAnswered"], false);
    EXPECT_EQ(outcome["users"], 0);
}

// The page's bridge object can be neither replaced nor removed, and the key is no global.
TEST_F(BridgeIsolationTest, TheBridgeCannotBeReplaced) {
    const Json result = web_->execute(R"JS(
        const before = window.__QUIROVANA_IPC__;
        try { window.__QUIROVANA_IPC__ = {}; } catch (e) {}
        try { delete window.__QUIROVANA_IPC__; } catch (e) {}
        return window.__QUIROVANA_IPC__ === before && !("KEY" in window) &&
               Object.isFrozen(before);
    )JS");
    EXPECT_TRUE(result.get<bool>());
}

// Frames of other origins (a web address, a data: document, a sandboxed inline document) never
// load: their script, which would tell the top frame it ran, never runs. (A plain http address is
// also refused as mixed content, before the policy; https shows the policy at work.)
TEST_F(BridgeIsolationTest, NoFrameOfAnotherOriginLoads) {
    web_->execute(R"JS(
        window.frameProbe = { blocked: [], ran: [] };
        document.addEventListener("securitypolicyviolation",
            (e) => window.frameProbe.blocked.push(e.effectiveDirective));
        window.addEventListener("message", (e) => window.frameProbe.ran.push(String(e.data)));
        const script = "<script>top.postMessage('ran in ' + location.href, '*')<\/script>";
        const frame = (setup) => {
            const f = document.createElement("iframe");
            setup(f);
            document.body.appendChild(f);
        };
        frame((f) => { f.src = "https://example.com/"; });
        frame((f) => { f.src = "data:text/html," + encodeURIComponent(script); });
        frame((f) => { f.sandbox = "allow-scripts"; f.srcdoc = script; });
        return null;
    )JS");
    const Json blocked = web_->wait_until(
        "return window.frameProbe.blocked.length >= 2 ? window.frameProbe.blocked : null;", 10s);
    EXPECT_EQ(blocked, Json::array({"frame-src", "frame-src"}));
    // A round trip through the host after the frames' loads were decided.
    ASSERT_TRUE(web_->invoke("get_users").ok);
    EXPECT_EQ(web_->execute("return window.frameProbe.ran;"), Json::array());
    EXPECT_EQ(web_->url(), "quirovana://localhost/index.html");
}

// Attempts without the user's click (window.open, a link's click() from script, a click event
// made by script on the WhatsApp button, moving the page to a web address) send nothing to the
// system's browser; the user's own click on the WhatsApp button does.
TEST_F(BridgeIsolationTest, OnlyTheUsersClickOpensTheBrowser) {
    create_owner_through_form(*web_, "Lumo Varest", "2468");
    must(*web_, "create_client", {{"name", "Davi Reis"}, {"phone", "(11) 98888-7777"}});
    submit_pin(*web_, "2468");
    web_->wait_for("aside nav");
    dismiss_toasts(*web_);
    open_view(*web_, "Clientes & Galeria", "clients");
    web_->click(web_->wait_for("[data-testid=client-card]"));
    const std::string whatsapp = button("Marketing WhatsApp");
    web_->wait_for_xpath(whatsapp);

    web_->execute(R"JS(
        window.open("https://example.com/popup", "_blank");
        const link = document.createElement("a");
        link.href = "https://example.com/link";
        link.target = "_blank";
        document.body.appendChild(link);
        link.click();
        const button = document.evaluate(arguments[0], document, null,
            XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue;
        button.dispatchEvent(new MouseEvent("click", { bubbles: true }));
        location.href = "https://example.com/top";
        return null;
    )JS",
                  Json::array({whatsapp}));
    ASSERT_TRUE(web_->invoke("get_users").ok);
    EXPECT_EQ(web_->url(), "quirovana://localhost/index.html");

    web_->click(web_->find_xpath(whatsapp));
    poll_until([&] { return !read_text(home_.external_uri_log()).empty(); }, 10s);
    const std::string opened = read_text(home_.external_uri_log());
    EXPECT_EQ(opened.rfind("https://web.whatsapp.com/send?phone=5511988887777&text=", 0), 0u)
        << opened;
    EXPECT_EQ(std::count(opened.begin(), opened.end(), '\n'), 1) << opened;
}

}  // namespace
}  // namespace e2e
