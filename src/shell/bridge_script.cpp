/*
 * Builds the strings that carry calls between the page and the host. A call from the page posts
 * its command, its arguments as JSON, long byte arrays as Base64, the call key and two callback
 * ids. The host's answer has the form encode_reply gives it: its id picks the ok or the err
 * callback, which settles the promise and drops the other one. Apart from replies, callback_script
 * runs a callback by its id, and the page ignores it unless the key equals the one that
 * bridge_script put into the page, so both need the same key.
 */
#include "shell/bridge_script.h"

#include <array>
#include <cstdio>

#include "common/os.h"

namespace shell {
namespace {

// The bridge. Calls go to the message handler captured at start, so the page cannot swap it;
// each call carries the key and the ids of its two one-shot callbacks; the host's reply names
// the callback to run.
constexpr std::string_view kScript = R"JS((function () {
  "use strict";
  if (window.__QUIROVANA_IPC__) return;
  const KEY = "@KEY@";
  const handler = window.webkit.messageHandlers["@HANDLER@"];
  const post = handler.postMessage.bind(handler);
  const callbacks = new Map();
  const randomId = () => {
    const buffer = new Uint32Array(1);
    do { crypto.getRandomValues(buffer); } while (buffer[0] === 0 || callbacks.has(buffer[0]));
    return buffer[0];
  };
  function transformCallback(fn, once) {
    const id = randomId();
    callbacks.set(id, { fn: fn, once: !!once });
    return id;
  }
  function unregisterCallback(id) { callbacks.delete(id); }
  function runCallback(id, payload) {
    const entry = callbacks.get(id);
    if (!entry) return;
    if (entry.once) callbacks.delete(id);
    entry.fn(payload);
  }
  // A long array of byte values (a photo's bytes) travels beside the JSON text in Base64: about
  // 1.3 characters a byte instead of 3.5, and nothing to parse per element on the host, which
  // puts the bytes back under their key as a byte string.
  const BYTES_MIN = 4096;
  // The array's bytes, or undefined when it is no long array of byte values. One pass checks and
  // copies, so the encoding below works on a typed array.
  function byteArray(value) {
    if (!Array.isArray(value) || value.length < BYTES_MIN) return undefined;
    const bytes = new Uint8Array(value.length);
    for (let i = 0; i < value.length; ++i) {
      const x = value[i];
      if (typeof x !== "number" || (x & 255) !== x) return undefined;
      bytes[i] = x;
    }
    return bytes;
  }
  // btoa over chunks of a multiple of 3 bytes, joined once: no megabyte-long string is built
  // piece by piece and no chunk needs padding but the last.
  const BASE64_CHUNK = 3 * 8192;
  function base64(bytes) {
    const parts = [];
    for (let i = 0; i < bytes.length; i += BASE64_CHUNK) {
      parts.push(btoa(String.fromCharCode.apply(null, bytes.subarray(i, i + BASE64_CHUNK))));
    }
    return parts.join("");
  }
  function separateBytes(args) {
    if (args === null || typeof args !== "object" || Array.isArray(args) ||
        typeof args.toJSON === "function") return { args: args, bytes: undefined };
    let plain = args;
    let bytes;
    for (const name of Object.keys(args)) {
      const value = byteArray(args[name]);
      if (value === undefined) continue;
      if (bytes === undefined) { bytes = {}; plain = Object.assign({}, args); }
      bytes[name] = base64(value);
      plain[name] = null;
    }
    return { args: plain, bytes: bytes };
  }
  function invoke(cmd, args) {
    return new Promise(function (resolve, reject) {
      const ok = transformCallback(function (v) { callbacks.delete(err); resolve(v); }, true);
      const err = transformCallback(function (e) { callbacks.delete(ok); reject(e); }, true);
      const message = { key: KEY, cmd: String(cmd), args: "", ok: ok, err: err };
      try {
        const parts = separateBytes(args === undefined ? {} : args);
        message.args = JSON.stringify(parts.args);
        if (parts.bytes !== undefined) message.bytes = parts.bytes;
      } catch (e) { runCallback(err, String(e)); return; }
      post(message).then(function (reply) {
        const space = reply.indexOf(" ");
        runCallback(Number(reply.slice(0, space)), JSON.parse(reply.slice(space + 1)));
      }, function (e) { runCallback(err, String(e && e.message !== undefined ? e.message : e)); });
    });
  }
  Object.defineProperty(window, "__QUIROVANA_IPC__", {
    value: Object.freeze({
      invoke: invoke,
      transformCallback: transformCallback,
      unregisterCallback: unregisterCallback,
      __runCallback: function (key, id, payload) { if (key === KEY) runCallback(id, payload); },
    }),
    writable: false,
    configurable: false,
    enumerable: false,
  });
})();
)JS";

// Replaces each occurrence from left to right, in place. The search resumes behind the inserted
// text, so a replacement that itself contains `from` is not replaced again and the loop ends.
// `from` must not be empty, since an empty text is found at every position.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
    for (size_t pos = text.find(from); pos != std::string::npos;
         pos = text.find(from, pos + to.size())) {
        text.replace(pos, from.size(), to);
    }
}

}  // namespace

std::string new_call_key() {
    std::array<uint8_t, 16> bytes{};
    os::random_bytes(bytes);
    std::string hex;
    for (unsigned char b : bytes) {
        // Two digits and the terminating zero that snprintf writes.
        char pair[3];
        // The zero padding keeps every byte at two digits, so 16 bytes give 32 characters: the
        // value 10 becomes "0a", not "a".
        std::snprintf(pair, sizeof pair, "%02x", b);
        hex += pair;
    }
    return hex;
}

std::string bridge_script(std::string_view key) {
    std::string script(kScript);
    // The key lands unescaped inside a double-quoted JavaScript string, so it must hold no quote,
    // backslash or line break; the hex digits of new_call_key meet this.
    replace_all(script, "@KEY@", key);
    replace_all(script, "@HANDLER@", kMessageHandlerName);
    return script;
}

// The key "ab", the id 7 and the payload null give window.__QUIROVANA_IPC__.__runCallback("ab", 7,
// null); and the key must again need no escaping.
std::string callback_script(std::string_view key, uint32_t callback_id,
                            std::string_view payload_json) {
    std::string script = "window.__QUIROVANA_IPC__.__runCallback(\"";
    script += key;
    script += "\", ";
    script += std::to_string(callback_id);
    script += ", ";
    // The payload goes in as a JavaScript expression, not as a quoted string, so the callback
    // receives the value itself. It must be complete JSON: a syntax error would keep the whole
    // script from running.
    script += payload_json;
    script += ");";
    return script;
}

// The page splits the reply at its first space. A decimal id holds none, so spaces in the payload
// do no harm: 12 and {"a": 1} give 12 {"a": 1}, read back as the id 12 and the object.
std::string encode_reply(uint32_t callback_id, std::string_view payload_json) {
    std::string reply = std::to_string(callback_id);
    // Makes room for the id, the space and the payload at once, so a long payload is copied in
    // without growing the string again.
    reply.reserve(reply.size() + 1 + payload_json.size());
    reply += ' ';
    reply += payload_json;
    return reply;
}

}  // namespace shell
