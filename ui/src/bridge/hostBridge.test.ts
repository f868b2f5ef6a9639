import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeTransport, removeFakeBridge } from "../test/fakeBridge";
import { createBridge, type HostChannels } from "./hostBridge";
import { BYTES_HEADER, BYTES_MIN, FAILURE_STATUS, KEY_HEADER, LARGE_CALL, LENGTH_HEADER, PHOTO_PATH, SCHEME_ORIGIN } from "./protocol";

afterEach(() => removeFakeBridge());

const longBytes = (last = 255) => [...new Array<number>(BYTES_MIN - 1).fill(7), last];

describe("calls through the fake host", () => {
  it("answer alike whether they travel as a message or on the scheme", async () => {
    const bridge = installFakeTransport({
      echo: (args) => args,
      refuse: () => {
        throw "Cliente não encontrado.";
      },
    });
    const ipc = window.__QUIROVANA_IPC__!;
    const padding = "ç".repeat(LARGE_CALL);
    const cases: [string, Record<string, unknown>][] = [
      ["echo", { name: "Ana Souza", notes: null, services: ["Corte", "Barba"], amount: 10.5 }],
      ["refuse", { clientId: "c1" }],
      ["missing", {}],
    ];
    for (const [cmd, args] of cases) {
      const small = await ipc.invoke(cmd, args).then((value) => ({ value }), (error: unknown) => ({ error }));
      const large = await ipc.invoke(cmd, { ...args, padding }).then((value) => ({ value }), (error: unknown) => ({ error }));
      if ("value" in large) delete (large.value as Record<string, unknown>).padding;
      expect(large, cmd).toEqual(small);
    }
    expect(bridge.calls.filter((c) => c.cmd === "echo").map((c) => c.args.padding)).toEqual([undefined, padding]);
  });

  it("carries long byte arrays as bytes and gives them to the host as the arrays they were", async () => {
    const bridge = installFakeTransport({ process_and_save_photo: (args) => (args.imageBytes as number[]).length });
    const ipc = window.__QUIROVANA_IPC__!;
    const photo = longBytes();
    await expect(ipc.invoke("process_and_save_photo", { clientId: "c1", imageBytes: photo, styleName: "Degradê" })).resolves.toBe(BYTES_MIN);
    // A value that is no byte keeps the array in the JSON text, where the host judges each element.
    await expect(ipc.invoke("process_and_save_photo", { imageBytes: longBytes(256) })).resolves.toBe(BYTES_MIN);
    expect(bridge.calls[0].args).toEqual({ clientId: "c1", imageBytes: photo, styleName: "Degradê" });
    expect((bridge.calls[1].args.imageBytes as number[])[BYTES_MIN - 1]).toBe(256);
  });

  it("fetches a large reply by its ticket and runs the callback the message named", async () => {
    const notes = "Prefere tesoura 🙂 ".repeat(LARGE_CALL / 8);
    installFakeTransport({ get_clients: () => [{ id: "c1", notes }], fail_large: () => Promise.reject(notes) });
    const ipc = window.__QUIROVANA_IPC__!;
    await expect(ipc.invoke("get_clients")).resolves.toEqual([{ id: "c1", notes }]);
    await expect(ipc.invoke("fail_large")).rejects.toBe(notes);
  });

  it("rejects with the reason when the arguments cannot be written as JSON", async () => {
    installFakeTransport({ echo: (args) => args });
    await expect(window.__QUIROVANA_IPC__!.invoke("echo", { amount: 10n })).rejects.toMatch(/BigInt/);
  });
});

// Records what page code sees through every hook it can set after the bridge has started.
function hookThePage(seen: unknown[]): () => void {
  // Stores by index: the hooks below include Array.prototype.push itself.
  const keep = (...values: unknown[]) => values.forEach((value) => (seen[seen.length] = value));
  const restore: (() => void)[] = [];
  const names = ["key", "cmd", "args", "ok", "err", "bytes", "headers", "body", "method", "signal", "credentials", "mode", "window", "toJSON", "then"];
  for (const name of names) {
    Object.defineProperty(Object.prototype, name, {
      configurable: true,
      get() {
        keep(this);
        return undefined;
      },
      set(value) {
        keep(this, value);
        Object.defineProperty(this, name, { value, writable: true, enumerable: true, configurable: true });
      },
    });
    restore.push(() => delete (Object.prototype as Record<string, unknown>)[name]);
  }
  const wrap = (owner: object, name: string) => {
    const original = (owner as Record<string, (...a: unknown[]) => unknown>)[name];
    (owner as Record<string, unknown>)[name] = function (this: unknown, ...args: unknown[]) {
      keep(this, ...args);
      return original.apply(this, args);
    };
    restore.push(() => ((owner as Record<string, unknown>)[name] = original));
  };
  wrap(JSON, "stringify");
  wrap(JSON, "parse");
  wrap(Object, "assign");
  wrap(Object, "create");
  wrap(Object, "keys");
  wrap(Promise.prototype, "then");
  wrap(Array.prototype, "push");
  wrap(Map.prototype, "set");
  wrap(Set.prototype, "add");
  wrap(TextEncoder.prototype, "encode");
  wrap(Uint8Array.prototype, "set");
  wrap(window, "fetch");
  wrap(window, "encodeURIComponent");
  return () => restore.reverse().forEach((undo) => undo());
}

function holdsKey(value: unknown, key: string, visited = new Set<unknown>()): boolean {
  if (typeof value === "string") return value.includes(key);
  if (value === null || (typeof value !== "object" && typeof value !== "function") || visited.has(value)) return false;
  visited.add(value);
  if (value instanceof Uint8Array) return new TextDecoder().decode(value).includes(key);
  return Reflect.ownKeys(value).some((name) => {
    const property = Object.getOwnPropertyDescriptor(value, name);
    return property !== undefined && "value" in property && holdsKey(property.value, key, visited);
  });
}

describe("the key", () => {
  const key = "0123456789abcdef0123456789abcdef";

  // A host that answers everything: small replies inline, large ones as a ticket. It records by
  // index, so that the page's hooks (Array.prototype.push among them) never see what it receives.
  function channels(sent: unknown[], urls: string[] = []): HostChannels {
    const large = JSON.stringify("x".repeat(LARGE_CALL));
    return {
      async post(message: object) {
        sent[sent.length] = message;
        const { ok, cmd } = message as { ok: number; cmd: string };
        return cmd === "large_reply" ? `${ok} @t1` : `${ok} {"id":"c1"}`;
      },
      async fetch(url: string, init: RequestInit) {
        sent[sent.length] = init;
        urls[urls.length] = url;
        if (url.startsWith(SCHEME_ORIGIN + PHOTO_PATH)) {
          return url.includes("missing") ? new Response('"Foto não encontrada."', { status: 404 }) : new Response(new Uint8Array([82, 73, 70, 70]));
        }
        return new Response(url.endsWith("/t1") ? large : '"Cliente não encontrado."', { status: url.endsWith("/t1") ? 200 : FAILURE_STATUS });
      },
    };
  }

  it("reaches the host with every call, and no hook the page sets after start ever sees it", async () => {
    const sent: unknown[] = [];
    const ipc = createBridge(key, channels(sent));
    const seen: unknown[] = [];
    const unhook = hookThePage(seen);
    const outcomes: unknown[] = [];
    try {
      for (const [cmd, args] of [
        ["create_client", { name: "Ana" }],
        ["large_reply", {}],
        ["process_and_save_photo", { clientId: "c1", imageBytes: longBytes() }],
        ["create_client", { notes: "x".repeat(LARGE_CALL) }],
      ] as const) {
        outcomes.push(await ipc.invoke(cmd, args).catch((e: unknown) => e));
      }
      outcomes.push(await ipc.photo(`${SCHEME_ORIGIN}${PHOTO_PATH}a.webp`, true).then((photo) => photo.size));
      const focus = vi.fn();
      ipc.__runCallback(key, ipc.transformCallback(focus), null);
      ipc.__runCallback("guess", ipc.transformCallback(focus), null);
      expect(focus).toHaveBeenCalledTimes(1);
    } finally {
      unhook();
    }
    expect(outcomes).toEqual([{ id: "c1" }, "x".repeat(LARGE_CALL), "Cliente não encontrado.", "Cliente não encontrado.", 4]);
    expect(seen.length).toBeGreaterThan(0);
    expect(seen.filter((value) => holdsKey(value, key))).toEqual([]);
    // Every message and every request carried it, in objects without a prototype.
    expect(sent).toHaveLength(6);
    for (const item of sent) {
      expect(Object.getPrototypeOf(item)).toBeNull();
      const headers = (item as RequestInit).headers as Record<string, string> | undefined;
      expect(headers === undefined ? (item as { key: string }).key : headers[KEY_HEADER]).toBe(key);
      if (headers !== undefined) expect(Object.getPrototypeOf(headers)).toBeNull();
    }
  });

  it("goes with the byte layout and the body's length on a call that carries bytes", async () => {
    const sent: unknown[] = [];
    const urls: string[] = [];
    const ipc = createBridge(key, channels(sent, urls));
    await ipc.invoke("process_and_save_photo", { clientId: "c1", imageBytes: longBytes(), "é x": longBytes(1) }).catch(() => {});
    const [url, init] = [urls[0], sent[0] as RequestInit];
    expect(url).toBe(`${SCHEME_ORIGIN}/ipc/process_and_save_photo`);
    expect((init.headers as Record<string, string>)[BYTES_HEADER]).toBe(`imageBytes=${BYTES_MIN},%C3%A9%20x=${BYTES_MIN}`);
    const body = init.body as Uint8Array;
    const text = '{"clientId":"c1","imageBytes":null,"é x":null}';
    expect(new TextDecoder().decode(body.subarray(0, body.length - 2 * BYTES_MIN))).toBe(text);
    expect(Array.from(body.subarray(body.length - 2 * BYTES_MIN))).toEqual([...longBytes(), ...longBytes(1)]);
    expect((init.headers as Record<string, string>)[LENGTH_HEADER]).toBe(String(body.length));
  });

  it("goes with a stored photo's load to its address on the scheme, and nowhere else", async () => {
    const sent: unknown[] = [];
    const urls: string[] = [];
    const ipc = createBridge(key, channels(sent, urls));
    const address = `${SCHEME_ORIGIN}${PHOTO_PATH}c1_v1_p1.webp`;
    await expect(ipc.photo(address, false).then((photo) => photo.size)).resolves.toBe(4);
    await expect(ipc.photo(address, true).then((photo) => photo.size)).resolves.toBe(4);
    await expect(ipc.photo(`${SCHEME_ORIGIN}${PHOTO_PATH}missing.webp`, false)).rejects.toBe("Foto não encontrada.");
    expect(urls).toEqual([address, `${address}?tile`, `${SCHEME_ORIGIN}${PHOTO_PATH}missing.webp`]);
    for (const elsewhere of ["https://example.com/photo/a.webp", `${SCHEME_ORIGIN}/ipc/get_users`, `${address}?tile`, "quirovana://localhost.example.com/photo/a"]) {
      await expect(ipc.photo(elsewhere, false), elsewhere).rejects.toMatch(/not a stored photo's address/);
    }
    expect(urls).toHaveLength(3);
    expect(sent.map((init) => (init as RequestInit).method)).toEqual(["GET", "GET", "GET"]);
  });
});
