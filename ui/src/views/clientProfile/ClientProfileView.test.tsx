import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ClientProfile, User, Visit, VisitPhoto } from "../../common/api";
import { installFakeBridge, removeFakeBridge, type FakeBridge } from "../../test/fakeBridge";
import { ToastProvider } from "../../common/toast/ToastProvider";
import ClientProfileView from "./ClientProfileView";
import PhotoUploadModal from "./PhotoUploadModal";
import { byteArray, resolvePhotoUrl, whatsappUrl } from "./profile";

// jsdom's Blob has no arrayBuffer(); the web view's has. Read through FileReader instead here.
if (!Blob.prototype.arrayBuffer) {
  Blob.prototype.arrayBuffer = function (this: Blob) {
    return new Promise<ArrayBuffer>((resolve, reject) => {
      const reader = new FileReader();
      reader.onload = () => resolve(reader.result as ArrayBuffer);
      reader.onerror = () => reject(reader.error);
      reader.readAsArrayBuffer(this);
    });
  };
}

const USER: User = { id: "u1", name: "Lumo", role: "admin", avatar_url: null, service_commissions: null, show_in_agenda: 1 };

const visit = (id: string, extra: Partial<Visit> = {}): Visit => ({
  id,
  client_id: "c1",
  client_name: "Ana Souza",
  user_id: "u1",
  barber_name: "Lumo",
  visit_date: "2026-03-07T09:05:00-03:00",
  services: '["Corte","Barba"]',
  total_amount: 50,
  payment_method: "pix",
  notes: null,
  tip_amount: 10,
  commission_amount: 25,
  services_detailed: "[]",
  ...extra,
});

const photo = (id: string, extra: Partial<VisitPhoto> = {}): VisitPhoto => ({
  id,
  visit_id: "v1",
  client_id: "c1",
  file_path: `data:image/webp;base64,${id}`,
  style_name: null,
  tools_used: null,
  products_used: null,
  created_at: "2026-03-07T10:00:00-03:00",
  ...extra,
});

const profile = (extra: Partial<ClientProfile> = {}): ClientProfile => ({
  client: { id: "c1", name: "Ana Souza", phone: "(11) 98888-7777", birthday: "1990-03-07", notes: null, created_at: null },
  visits: [],
  photos: [],
  ...extra,
});

describe("profile rules", () => {
  it.each([
    [null, ""],
    ["", ""],
    ["data:image/webp;base64,AAA", "data:image/webp;base64,AAA"],
    ["http://x/a.png", "http://x/a.png"],
    ["https://x/a.png", "https://x/a.png"],
    ["/home/u/medias/a b.webp", "asset://localhost/%2Fhome%2Fu%2Fmedias%2Fa%20b.webp"],
  ])("resolvePhotoUrl(%j) is %j", (value, url) => expect(resolvePhotoUrl(value)).toBe(url));

  it("the WhatsApp address carries 55 and the digits alone, and the encoded invitation", () => {
    const url = new URL(whatsappUrl({ name: "Ana Souza", phone: "(11) 98888-7777" }));
    expect(url.pathname).toBe("/send");
    expect(url.searchParams.get("phone")).toBe("5511988887777");
    expect(url.searchParams.get("text")).toBe(
      "Olá Ana Souza! Faz tempo que não nos vemos na barbearia. Que tal agendar um corte para essa semana? Estaremos abertos das 9h às 20h. Aguardo você!",
    );
    expect(whatsappUrl({ name: "A", phone: "1" })).toContain("&text=Ol%C3%A1%20A!%20Faz");
  });


  it("turns a file's bytes into numbers 0 to 255", () => {
    expect(byteArray(new Uint8Array([0, 127, 255]).buffer)).toEqual([0, 127, 255]);
  });
});

let bridge: FakeBridge;
let onBack: ReturnType<typeof vi.fn>;
let reply: ClientProfile;
// jsdom makes no object URLs: these stand in, each holding its Blob until it is revoked.
const objectUrls = new Map<string, Blob>();

beforeEach(() => {
  reply = profile();
  bridge = installFakeBridge({ get_client_profile: () => reply });
  onBack = vi.fn();
  objectUrls.clear();
  let made = 0;
  URL.createObjectURL = (blob: Blob) => {
    const url = `blob:quirovana://localhost/${++made}`;
    objectUrls.set(url, blob);
    return url;
  };
  URL.revokeObjectURL = (url: string) => void objectUrls.delete(url);
});

/** The type and text of the picture an image shows through an object URL. */
async function shownPicture(image: HTMLElement): Promise<{ type: string; text: string }> {
  const blob = objectUrls.get(image.getAttribute("src") ?? "");
  if (blob === undefined) return { type: "", text: "" };
  return { type: blob.type, text: new TextDecoder().decode(await blob.arrayBuffer()) };
}
afterEach(() => {
  removeFakeBridge();
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

function show() {
  return render(
    <ToastProvider>
      <ClientProfileView clientId="c1" currentUser={USER} onBack={onBack} />
    </ToastProvider>,
  );
}
const loaded = () => screen.findByText("Perfil do Cliente");
const calls = (cmd: string) => bridge.calls.filter((c) => c.cmd === cmd);

describe("ClientProfileView", () => {
  it.each([
    ["the command's text", () => Promise.reject("Cliente não encontrado."), "Cliente não encontrado."],
    ["the fallback for an empty text", () => Promise.reject(""), "Erro ao carregar perfil do cliente."],
  ])("shows %s and Voltar", async (_, handler, text) => {
    bridge.handle("get_client_profile", handler);
    show();
    expect(await screen.findByRole("alert")).toHaveTextContent(new RegExp(`^${text.replace(".", "\\.")}$`));
    await userEvent.click(screen.getByRole("button", { name: "Voltar" }));
    expect(onBack).toHaveBeenCalledTimes(1);
  });

  it("shows the client card, the birthday as DD/MM/YYYY and the tab counts", async () => {
    reply = profile({ visits: [visit("v2"), visit("v1")], photos: [photo("p1")] });
    show();
    expect(screen.getByText("Carregando perfil do cliente...")).toBeInTheDocument();
    await loaded();
    expect(calls("get_client_profile")[0].args).toEqual({ clientId: "c1" });
    expect(screen.getByText("AN")).toBeInTheDocument();
    expect(screen.getByText(/Aniversário:/)).toHaveTextContent("Aniversário: 07/03/1990");
    expect(screen.getByText("Sem observações cadastradas para este cliente.")).toBeInTheDocument();
    expect(screen.getByRole("tab", { name: /Galeria/ })).toHaveTextContent("Galeria de Cortes (1)");
    expect(screen.getByRole("tab", { name: /Histórico/ })).toHaveTextContent("Histórico de Visitas (2)");
  });

  // The fade starts with the click: the profile drawn once its reply is in (or the error) takes the
  // loading screen's element, so the fade runs on instead of starting over after the reply.
  it.each([
    ["the profile", () => profile(), () => loaded()],
    ["the error", () => Promise.reject("Cliente não encontrado."), () => screen.findByRole("alert")],
  ])("fades in once, from the loading screen on to %s", async (_, handler, drawn) => {
    bridge.handle("get_client_profile", handler);
    const { container } = show();
    const view = container.querySelector("[data-view=client-profile]");
    expect(view).toHaveClass("animate-fade-in");
    await drawn();
    expect(container.querySelector("[data-view=client-profile]")).toBe(view);
    expect(view).toHaveClass("animate-fade-in");
  });

  it("shows no birthday line without a birthday", async () => {
    reply = profile({ client: { ...profile().client, birthday: null } });
    show();
    await loaded();
    expect(screen.queryByText(/Aniversário/)).toBeNull();
  });

  it("lists the history with date and time, barber, chips and the amount with its method", async () => {
    reply = profile({ visits: [visit("v1", { barber_name: null, notes: "Pente 2", payment_method: "cash" })] });
    show();
    await loaded();
    await userEvent.click(screen.getByRole("tab", { name: /Histórico/ }));
    const panel = screen.getByTestId("visit-panel");
    const time = new Date("2026-03-07T09:05:00-03:00");
    const hhmm = `${String(time.getHours()).padStart(2, "0")}:${String(time.getMinutes()).padStart(2, "0")}`;
    expect(panel).toHaveTextContent(`${time.toLocaleDateString("pt-BR")} às ${hhmm}`);
    expect(panel).toHaveTextContent("Atendido por: Barbeiro");
    expect(within(panel).getByText("Corte")).toBeInTheDocument();
    expect(within(panel).getByText("Barba")).toBeInTheDocument();
    expect(panel).toHaveTextContent("Observação: Pente 2");
    expect(panel).toHaveTextContent("R$ 50.00 (cash)");
  });

  it("an empty gallery opens the photo modal for the newest visit", async () => {
    reply = profile({ visits: [visit("v-new"), visit("v-old")] });
    show();
    await loaded();
    await userEvent.click(screen.getByTestId("empty-gallery"));
    expect(screen.getByRole("dialog", { name: "Upload Estilo WhatsApp" })).toBeInTheDocument();
    expect(calls("create_visit")).toHaveLength(0);
    await uploadThrough("v-new");
  });

  it("without any visit creates the automatic visit, reloads, then opens the modal for it", async () => {
    bridge.handle("create_visit", () => {
      reply = profile({ visits: [visit("v-auto")] });
      return visit("v-auto");
    });
    show();
    await loaded();
    await userEvent.click(screen.getByTestId("empty-gallery"));
    await screen.findByRole("dialog", { name: "Upload Estilo WhatsApp" });
    expect(calls("create_visit")[0].args).toEqual({
      clientId: "c1",
      userId: "u1",
      services: ["Corte de Cabelo"],
      totalAmount: 0,
      paymentMethod: "cash",
      notes: "Visita gerada automaticamente para registro de foto.",
      tipAmount: 0,
      commissionAmount: 0,
      servicesDetailed: "[]",
    });
    expect(calls("get_client_profile")).toHaveLength(2);
    await uploadThrough("v-auto");
  });

  it("a refused automatic visit shows the alert with the error and no modal", async () => {
    const alert = vi.spyOn(window, "alert").mockImplementation(() => {});
    bridge.handle("create_visit", () => {
      throw "Não é possível registrar atendimento sem um caixa aberto. Abra o caixa primeiro.";
    });
    show();
    await loaded();
    await userEvent.click(screen.getByTestId("empty-gallery"));
    await waitFor(() =>
      expect(alert).toHaveBeenCalledWith(
        "Para registrar uma foto, o caixa diário precisa estar aberto (F5). Erro: Não é possível registrar atendimento sem um caixa aberto. Abra o caixa primeiro.",
      ),
    );
    expect(screen.getByText("Perfil do Cliente")).toBeInTheDocument();
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("with photos shows tiles in reply order, no upload control, and Anexar Foto attaches to that visit", async () => {
    reply = profile({ visits: [visit("v2"), visit("v1")], photos: [photo("p2", { style_name: "Mid Fade", tools_used: "Pente 1" }), photo("p1")] });
    show();
    await loaded();
    const tiles = screen.getAllByTestId("gallery-tile");
    expect(tiles.map((t) => t.querySelector("img")?.getAttribute("alt"))).toEqual(["Mid Fade", "Corte"]);
    expect(tiles[0].querySelector("img")).toHaveAttribute("loading", "lazy");
    expect(tiles[0]).toHaveTextContent("🛠️ Pente 1");
    expect(screen.queryByTestId("empty-gallery")).toBeNull();
    expect(screen.queryByText("Selecionar Foto do Computador")).toBeNull();
    await userEvent.click(screen.getByRole("tab", { name: /Histórico/ }));
    await userEvent.click(screen.getAllByRole("button", { name: /Anexar Foto/ })[1]);
    await uploadThrough("v1");
  });

  it("loads each stored photo through the bridge: tiles as their copies, the full-size view whole; a failed one shows no picture", async () => {
    const address = (name: string) => `quirovana://localhost/photo/${name}`;
    bridge.photos.set("p 2.webp", "P2");
    reply = profile({
      photos: [photo("p2", { file_path: address("p%202.webp"), style_name: "Mid Fade" }), photo("p1", { file_path: address("p1.webp") })],
    });
    const { unmount } = show();
    await loaded();
    const [served, failed] = screen.getAllByTestId("gallery-tile").map((tile) => tile.querySelector("img")!);
    await waitFor(() => expect(served).toHaveAttribute("src"));
    expect(await shownPicture(served)).toEqual({ type: "image/webp", text: "tile:P2" });
    expect(served).not.toHaveClass("invisible");
    // Fetched only near the screen already: the engine's lazy loading would hold it back again.
    expect(served).not.toHaveAttribute("loading");
    await waitFor(() => expect(failed).not.toHaveClass("invisible"));
    expect(failed).not.toHaveAttribute("src");
    expect(bridge.photoLoads).toEqual(["p%202.webp?tile", "p1.webp?tile"]);
    await userEvent.click(screen.getAllByTestId("gallery-tile")[0]);
    const box = screen.getByRole("dialog", { name: "Mid Fade" });
    await waitFor(() => expect(within(box).getByRole("img")).toHaveAttribute("src"));
    expect(await shownPicture(within(box).getByRole("img"))).toEqual({ type: "image/webp", text: "P2" });
    expect(bridge.photoLoads).toEqual(["p%202.webp?tile", "p1.webp?tile", "p%202.webp"]);
    // A profile left keeps none of its pictures, and its images (which live on until the page's
    // next collection) point at none.
    const shownImages = [served, within(box).getByRole("img")];
    unmount();
    expect(objectUrls.size).toBe(0);
    for (const image of shownImages) expect(image).not.toHaveAttribute("src");
  });

  it("asks for the first screen's tiles with the profile, and the others only as they come on screen", async () => {
    // Nothing comes on screen in this test.
    vi.stubGlobal("IntersectionObserver", class { observe() {} disconnect() {} });
    const names = Array.from({ length: 14 }, (_, i) => `p${i}.webp`);
    for (const name of names) bridge.photos.set(name, name);
    reply = profile({ photos: names.map((name) => photo(name, { file_path: `quirovana://localhost/photo/${name}` })) });
    show();
    await loaded();
    const images = screen.getAllByTestId("gallery-tile").map((tile) => tile.querySelector("img")!);
    // The first twelve come with the profile, drawn at once.
    for (const image of images.slice(0, 12)) expect(image).toHaveAttribute("src");
    expect(bridge.photoLoads).toEqual(names.slice(0, 12).map((name) => `${name}?tile`));
    expect(images[12]).not.toHaveAttribute("src");
  });

  it("the full-size view closes on the backdrop only", async () => {
    reply = profile({ photos: [photo("p1", { style_name: "Mid Fade", products_used: "Pomada" })] });
    show();
    await loaded();
    await userEvent.click(screen.getByTestId("gallery-tile"));
    const box = screen.getByRole("dialog", { name: "Mid Fade" });
    expect(box).toHaveTextContent("Produtos Utilizados");
    expect(box).toHaveTextContent("Cliente: Ana Souza");
    expect(box).not.toHaveTextContent("Técnicas / Pentes");
    await userEvent.click(within(box).getByRole("img"));
    await userEvent.click(within(box).getByText("Pomada"));
    expect(screen.getByRole("dialog", { name: "Mid Fade" })).toBeInTheDocument();
    await userEvent.click(screen.getByTestId("photo-viewer-backdrop"));
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("the WhatsApp button asks for a new window with the sender's address", async () => {
    const open = vi.spyOn(window, "open").mockImplementation(() => null);
    show();
    await loaded();
    await userEvent.click(screen.getByRole("button", { name: /Marketing WhatsApp/ }));
    expect(open).toHaveBeenCalledWith(whatsappUrl({ name: "Ana Souza", phone: "(11) 98888-7777" }), "_blank");
    expect(String(open.mock.calls[0][0])).toContain("phone=5511988887777&");
  });

  it("tells the user when the system could not open the conversation", async () => {
    show();
    await loaded();
    await waitFor(() => expect(bridge.listening("window://open-failed")).toBe(true));
    act(() => bridge.emit("window://open-failed", "https://web.whatsapp.com/send?phone=55119"));
    expect(await screen.findByText("O sistema não conseguiu abrir a conversa do WhatsApp.")).toBeInTheDocument();
  });
});

/** Chooses a file in the open modal, sends it and checks the visit it went to and the reload. */
async function uploadThrough(visitId: string) {
  bridge.handle("process_and_save_photo", () => "photo-id");
  const loadsBefore = calls("get_client_profile").length;
  await userEvent.upload(screen.getByTestId("photo-file"), new File([new Uint8Array([1, 2, 3])], "corte.jpg", { type: "image/jpeg" }));
  const send = screen.getByRole("button", { name: "Salvar na Galeria" });
  await waitFor(() => expect(send).toBeEnabled());
  await userEvent.click(send);
  await waitFor(() => expect(calls("process_and_save_photo")).toHaveLength(1));
  expect(calls("process_and_save_photo")[0].args).toMatchObject({ clientId: "c1", visitId, imageBytes: [1, 2, 3] });
  await waitFor(() => expect(calls("get_client_profile").length).toBe(loadsBefore + 1), { timeout: 3000 });
}

describe("PhotoUploadModal", () => {
  function showModal() {
    const onClose = vi.fn();
    const onSuccess = vi.fn();
    render(
      <ToastProvider>
        <PhotoUploadModal clientId="c1" visitId="v1" onClose={onClose} onSuccess={onSuccess} />
      </ToastProvider>,
    );
    return { onClose, onSuccess };
  }
  const choose = () =>
    userEvent.upload(screen.getByTestId("photo-file"), new File([new Uint8Array([255, 216, 255])], "foto.jpg", { type: "image/jpeg" }));

  it("sends the bytes and the texts, empty ones as null, then closes 1,500 ms after the toast", async () => {
    const { onClose, onSuccess } = showModal();
    expect(screen.getByRole("button", { name: "Salvar na Galeria" })).toBeDisabled();
    await choose();
    expect(screen.getByTestId("photo-drop-zone")).toHaveTextContent("Arquivo selecionado de: foto.jpg");
    await userEvent.type(screen.getByLabelText(/Estilo \/ Tipo de Corte/), "Mid Fade");
    bridge.handle("process_and_save_photo", () => "photo-9");
    vi.useFakeTimers({ shouldAdvanceTime: true });
    fireEvent.click(screen.getByRole("button", { name: "Salvar na Galeria" }));
    expect(await screen.findByText("Foto processada, compactada para WebP (800x800px) e salva com sucesso!")).toBeInTheDocument();
    expect(calls("process_and_save_photo")[0].args).toEqual({
      clientId: "c1",
      visitId: "v1",
      imageBytes: [255, 216, 255],
      styleName: "Mid Fade",
      toolsUsed: null,
      productsUsed: null,
    });
    act(() => vi.advanceTimersByTime(1400));
    expect(onSuccess).not.toHaveBeenCalled();
    act(() => vi.advanceTimersByTime(200));
    expect(onSuccess).toHaveBeenCalledWith("photo-9");
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it("a failed upload keeps the modal with the chosen file and the typed texts", async () => {
    const { onClose, onSuccess } = showModal();
    await choose();
    await userEvent.type(screen.getByLabelText(/Máquinas \/ Pentes/), "Pente 2");
    await userEvent.type(screen.getByLabelText(/Produtos Aplicados/), "Pomada");
    bridge.handle("process_and_save_photo", () => {
      throw "";
    });
    await userEvent.click(screen.getByRole("button", { name: "Salvar na Galeria" }));
    expect(await screen.findByText("Erro desconhecido ao processar foto.")).toBeInTheDocument();
    expect(screen.getByTestId("photo-drop-zone")).toHaveTextContent("foto.jpg");
    expect(screen.getByLabelText(/Máquinas \/ Pentes/)).toHaveValue("Pente 2");
    expect(screen.getByLabelText(/Produtos Aplicados/)).toHaveValue("Pomada");
    expect(screen.getByRole("button", { name: "Salvar na Galeria" })).toBeEnabled();
    expect(onClose).not.toHaveBeenCalled();
    expect(onSuccess).not.toHaveBeenCalled();
  });

  it("takes the first dropped file and highlights while dragging", async () => {
    showModal();
    const zone = screen.getByTestId("photo-drop-zone");
    fireEvent.dragOver(zone);
    expect(zone.className).toContain("border-primary ");
    fireEvent.dragLeave(zone);
    expect(zone.className).not.toContain("border-primary ");
    const file = new File([new Uint8Array([7])], "solta.png");
    fireEvent.drop(zone, { dataTransfer: { files: [file, new File([], "outra.png")] } });
    await waitFor(() => expect(zone).toHaveTextContent("Arquivo selecionado de: solta.png"));
  });
});
