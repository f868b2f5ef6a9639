import { cleanup, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Client } from "../../common/api";
import { installFakeBridge, removeFakeBridge, type FakeBridge } from "../../test/fakeBridge";
import { ToastProvider } from "../../common/toast/ToastProvider";
import ClientsView, { type ClientsViewProps } from "./ClientsView";
import { filterClients, rowWindow, CARD_HEIGHT, GRID_GAP } from "./search";

const client = (id: string, name: string, phone: string, extra: Partial<Client> = {}): Client => ({
  id,
  name,
  phone,
  birthday: null,
  notes: null,
  created_at: null,
  ...extra,
});

const CLIENTS = [
  client("c1", "Ana Souza", "(11) 98888-7777", { notes: "Prefere tesoura", created_at: "2026-03-07T10:00:00-03:00" }),
  client("c2", "bruno lima", "11 97777 6666"),
  client("c3", "Carla Dias", "1198888"),
];

describe("filterClients", () => {
  it.each([
    ["", ["c1", "c2", "c3"]],
    ["BRUNO", ["c2"]],
    ["souza", ["c1"]],
    ["98888", ["c1", "c3"]],
    ["(11)", ["c1"]],
    ["11 9", ["c2"]],
    ["119777", []],
    ["Zé", []],
  ])("%j shows %j", (search, ids) => {
    expect(filterClients(CLIENTS, search).map((c) => c.id)).toEqual(ids);
  });
});

describe("rowWindow", () => {
  const pitch = CARD_HEIGHT + GRID_GAP;
  it("keeps the whole grid's height and draws the rows near the viewport", () => {
    const rows = rowWindow(10_000, 3, 100 * pitch, 800, 0);
    expect(rows.totalRows).toBe(3334);
    expect(rows.totalHeight).toBe(3334 * CARD_HEIGHT + 3333 * GRID_GAP);
    expect(rows.firstRow).toBeLessThanOrEqual(100);
    expect(rows.endRow).toBeGreaterThanOrEqual(100 + Math.ceil(800 / pitch));
    expect(rows.endRow - rows.firstRow).toBeLessThan(20);
  });
  it("starts at the top and stops at the last row", () => {
    expect(rowWindow(7, 3, 0, 10_000, 200)).toMatchObject({ firstRow: 0, endRow: 3, totalRows: 3 });
    expect(rowWindow(0, 2, 0, 500, 0)).toMatchObject({ firstRow: 0, endRow: 0, totalHeight: 0 });
  });
});

let bridge: FakeBridge;
beforeEach(() => {
  bridge = installFakeBridge({
    create_client: (a) => client("new-id", String(a.name), String(a.phone), { birthday: a.birthday as string | null, notes: a.notes as string | null }),
  });
});
afterEach(() => removeFakeBridge());

function show(overrides: Partial<ClientsViewProps> = {}) {
  const props: ClientsViewProps = {
    clients: CLIENTS,
    onSelectClient: vi.fn(),
    onRefreshClients: vi.fn(),
    showNewClientModalDirectly: false,
    onCloseNewClientModalDirectly: vi.fn(),
    ...overrides,
  };
  const view = render(
    <ToastProvider>
      <ClientsView {...props} />
    </ToastProvider>,
  );
  const rerender = (next: Partial<ClientsViewProps>) => {
    Object.assign(props, next);
    view.rerender(
      <ToastProvider>
        <ClientsView {...props} />
      </ToastProvider>,
    );
  };
  return { props, rerender };
}

const cardNames = () => screen.queryAllByTestId("client-card").map((c) => c.querySelector("h3")?.textContent);
const search = () => screen.getByPlaceholderText("Buscar por Nome ou Telefone...");

describe("ClientsView", () => {
  it("shows a card per client with its notes and registration date, and opens a profile on click", async () => {
    const { props } = show();
    expect(cardNames()).toEqual(["Ana Souza", "bruno lima", "Carla Dias"]);
    const first = screen.getAllByTestId("client-card")[0];
    expect(first).toHaveTextContent('"Prefere tesoura"');
    expect(first).toHaveTextContent("Registrado em: 07/03/2026");
    expect(screen.getAllByTestId("client-card")[1]).toHaveTextContent(/Registrado em:\s*Ver Perfil/);
    await userEvent.click(screen.getByText("Carla Dias"));
    expect(props.onSelectClient).toHaveBeenCalledWith("c3");
  });

  it.each([
    ["ANA", ["Ana Souza"]],
    ["98888", ["Ana Souza", "Carla Dias"]],
    ["(11) 9", ["Ana Souza"]],
  ])("search %j shows %j", async (text, names) => {
    show();
    await userEvent.type(search(), text);
    expect(cardNames()).toEqual(names);
  });

  it("shows the same empty box with no client and with no match", async () => {
    show({ clients: [] });
    expect(screen.getByText("Nenhum cliente cadastrado.")).toBeInTheDocument();
    cleanup();
    show();
    await userEvent.type(search(), "ninguém");
    expect(cardNames()).toEqual([]);
    expect(screen.getByText("Nenhum cliente cadastrado.")).toBeInTheDocument();
  });

  it("registers a client and opens its profile at once", async () => {
    const { props } = show();
    await userEvent.click(screen.getByRole("button", { name: /Novo Cliente/ }));
    await userEvent.type(screen.getByLabelText("Nome Completo"), "Davi Reis");
    await userEvent.type(screen.getByLabelText("WhatsApp / Telefone"), "(11) 90000-0000");
    await userEvent.click(screen.getByRole("button", { name: "Cadastrar Cliente" }));
    await waitFor(() => expect(props.onSelectClient).toHaveBeenCalledWith("new-id"));
    expect(bridge.calls.find((c) => c.cmd === "create_client")?.args).toEqual({
      name: "Davi Reis",
      phone: "(11) 90000-0000",
      birthday: null,
      notes: null,
    });
    expect(props.onRefreshClients).toHaveBeenCalledTimes(1);
    expect(props.onCloseNewClientModalDirectly).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(await screen.findByText("Cliente cadastrado com sucesso!")).toBeInTheDocument();
  });

  it("a refused registration keeps the form open with everything typed", async () => {
    bridge.handle("create_client", () => {
      throw "database is locked";
    });
    const { props } = show();
    await userEvent.click(screen.getByRole("button", { name: /Novo Cliente/ }));
    await userEvent.type(screen.getByLabelText("Nome Completo"), "Davi Reis");
    await userEvent.type(screen.getByLabelText("WhatsApp / Telefone"), "1234");
    await userEvent.type(screen.getByLabelText("Observações Iniciais"), "Nota");
    await userEvent.click(screen.getByRole("button", { name: "Cadastrar Cliente" }));
    expect(await screen.findByText("database is locked")).toBeInTheDocument();
    expect(screen.getByRole("dialog")).toBeInTheDocument();
    expect(screen.getByLabelText("Nome Completo")).toHaveValue("Davi Reis");
    expect(screen.getByLabelText("Observações Iniciais")).toHaveValue("Nota");
    expect(props.onSelectClient).not.toHaveBeenCalled();
  });

  it("the shortcut's flag opens the form, and opens it again after a close", async () => {
    const { props, rerender } = show({ showNewClientModalDirectly: true });
    expect(screen.getByRole("dialog", { name: "Cadastrar Novo Cliente" })).toBeInTheDocument();
    await userEvent.type(screen.getByLabelText("Nome Completo"), "Meio");
    await userEvent.click(screen.getByRole("button", { name: "Fechar" }));
    expect(props.onCloseNewClientModalDirectly).toHaveBeenCalledTimes(1);
    rerender({ showNewClientModalDirectly: false });
    expect(screen.queryByRole("dialog")).toBeNull();
    rerender({ showNewClientModalDirectly: true });
    expect(screen.getByRole("dialog")).toBeInTheDocument();
    expect(screen.getByLabelText("Nome Completo")).toHaveValue("Meio");
  });
});
