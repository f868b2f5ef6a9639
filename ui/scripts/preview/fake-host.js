// A stand-in for the native host, for looking at the built page in a plain browser.
// Scenes (?scene=): grid, owner (no profiles yet), wrong (refused PIN), main, profile.
(function () {
  const scene = new URLSearchParams(location.search).get("scene") || "grid";
  const users = scene === "owner" ? [] : [
    { id: "1", name: "Ana Souza", role: "admin", avatar_url: null, service_commissions: null, show_in_agenda: 1 },
    { id: "2", name: "Rui Lima", role: "barber", avatar_url: "avatar_lumo", service_commissions: null, show_in_agenda: 1 },
    { id: "3", name: "Brisel Quental", role: "barber", avatar_url: "avatar_vusco", service_commissions: null, show_in_agenda: 1 },
  ];
  let next = 1;
  window.__QUIROVANA_IPC__ = {
    async invoke(cmd, args) {
      switch (cmd) {
        case "get_users": return users;
        case "login_by_pin":
          if (args.pin === "1234") return users.find((u) => u.id === args.userId);
          throw "PIN incorreto. Acesso negado.";
        case "get_dashboard_metrics": return { visits_count: 3, total_revenue: 120, active_cash_open: true, cash_amount: 200 };
        case "get_clients": return [];
        case "shell:event|listen": return next++;
        default: throw "Command " + cmd + " not found";
      }
    },
    transformCallback() { return next++; },
    unregisterCallback() {},
  };
  const wait = (ms) => new Promise((r) => setTimeout(r, ms));
  const button = (text) => [...document.querySelectorAll("button")].find((b) => b.textContent.includes(text));
  function typeInto(input, value) {
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(input, value);
    input.dispatchEvent(new Event("input", { bubbles: true }));
  }
  async function until(find) {
    for (let i = 0; i < 100; i++) {
      const found = find();
      if (found) return found;
      await wait(50);
    }
    throw new Error("scene step not reached");
  }
  async function run() {
    await until(() => button("Novo Perfil"));
    if (scene === "grid" || scene === "owner") return;
    (await until(() => button("Ana Souza"))).click();
    typeInto(await until(() => document.getElementById("login-pin")), scene === "wrong" ? "9999" : "1234");
    button("Validar Acesso").click();
    if (scene === "wrong") return;
    await until(() => button("Sair da Sessão"));
    if (scene === "profile") document.querySelector('[title="Configurações do Perfil"]').click();
  }
  window.addEventListener("load", run);
})();
