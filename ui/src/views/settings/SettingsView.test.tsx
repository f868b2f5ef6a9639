import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge, removeFakeBridge, type FakeBridge } from "../../test/fakeBridge";
import { ToastProvider } from "../../common/toast/ToastProvider";
import SettingsView from "./SettingsView";

const reload = vi.hoisted(() => vi.fn());
vi.mock("./reloadPage", () => ({ reloadPage: reload }));

const ZIP_FILTERS = [{ name: "Arquivos Zip", extensions: ["zip"] }];
const SAVE_DIALOG = "shell:dialog|save";
const OPEN_DIALOG = "shell:dialog|open";

const NO_AUTOMATIC_BACKUP = { folder: null, running: false, last_run: null, local_count: 0, folder_count: null, archives: [] };

let bridge: FakeBridge;

function show() {
  render(
    <ToastProvider>
      <SettingsView />
    </ToastProvider>,
  );
}

beforeEach(() => {
  reload.mockReset();
  bridge = installFakeBridge({
    get_business_hours: () => ["09:00", "20:00"],
    save_business_hours: () => null,
    [SAVE_DIALOG]: () => "/media/pendrive/copia.zip",
    [OPEN_DIALOG]: () => "/media/pendrive/copia.zip",
    export_backup_to_path: (a) => a.targetPath,
    import_backup_from_path: () => "Backup restaurado com sucesso.",
    get_automatic_backup: () => NO_AUTOMATIC_BACKUP,
  });
});
afterEach(() => {
  removeFakeBridge();
  vi.restoreAllMocks();
  vi.unstubAllEnvs();
  vi.useRealTimers();
});

const exportButton = () => screen.getByRole("button", { name: "Exportar Backup (.zip)" });
const importButton = () => screen.getByRole("button", { name: "Importar Backup (.zip)" });
const argsOf = (cmd: string) => bridge.calls.filter((c) => c.cmd === cmd).map((c) => c.args);
/** The calls after the ones the view makes by itself when shown. */
const backupCalls = () =>
  bridge.calls.map((c) => c.cmd).filter((c) => c !== "get_business_hours" && c !== "get_automatic_backup");

/** The status column's box (toasts share the role, so it is found inside its panel). */
function backupStatus() {
  return document.querySelector("[data-success]") as HTMLElement | null;
}

describe("SettingsView hours", () => {
  it("loads the hours into the form and saves them as the fields hold them", async () => {
    show();
    expect(screen.getByText("Carregando horários...")).toBeInTheDocument();
    expect(await screen.findByLabelText("Hora de Abertura")).toHaveValue("09:00");
    expect(screen.getByLabelText("Hora de Fechamento")).toHaveValue("20:00");

    fireEvent.change(screen.getByLabelText("Hora de Abertura"), { target: { value: "07:45" } });
    fireEvent.change(screen.getByLabelText("Hora de Fechamento"), { target: { value: "07:50" } });
    await userEvent.click(screen.getByRole("button", { name: "Salvar Horários" }));

    expect(await screen.findByText("Configurações de horários salvas com sucesso!")).toBeInTheDocument();
    expect(argsOf("save_business_hours")).toEqual([{ opening: "07:45", closing: "07:50" }]);
    expect(screen.getByLabelText("Hora de Abertura")).toHaveValue("07:45");
  });

  it.each([
    ["closing before opening", "19:00", "08:00"],
    ["closing equal to opening", "09:00", "09:00"],
    ["closing at midnight", "09:00", "00:00"],
  ])("refuses %s, sending nothing and keeping the fields", async (_case, opening, closing) => {
    show();
    fireEvent.change(await screen.findByLabelText("Hora de Abertura"), { target: { value: opening } });
    fireEvent.change(screen.getByLabelText("Hora de Fechamento"), { target: { value: closing } });
    await userEvent.click(screen.getByRole("button", { name: "Salvar Horários" }));

    expect(await screen.findByText("A hora de fechamento deve ser posterior à hora de abertura.")).toBeInTheDocument();
    expect(argsOf("save_business_hours")).toEqual([]);
    expect(screen.getByLabelText("Hora de Fechamento")).toHaveValue(closing);
  });

  it("keeps the defaults after a failed load, and saves them", async () => {
    const consoleError = vi.spyOn(console, "error").mockImplementation(() => {});
    bridge.handle("get_business_hours", () => {
      throw "no such table: settings";
    });
    show();
    expect(await screen.findByText("Erro ao carregar horários de funcionamento.")).toBeInTheDocument();
    expect(consoleError).toHaveBeenCalled();
    expect(screen.getByLabelText("Hora de Abertura")).toHaveValue("08:00");
    await userEvent.click(screen.getByRole("button", { name: "Salvar Horários" }));
    await waitFor(() => expect(argsOf("save_business_hours")).toEqual([{ opening: "08:00", closing: "19:00" }]));
  });

  it("shows a failed save with the fallback for an empty text", async () => {
    bridge.handle("save_business_hours", () => {
      throw "";
    });
    show();
    await userEvent.click(await screen.findByRole("button", { name: "Salvar Horários" }));
    expect(await screen.findByText("Erro ao salvar horários.")).toBeInTheDocument();
    expect(screen.getByLabelText("Hora de Fechamento")).toHaveValue("20:00");
  });
});

describe("SettingsView export", () => {
  it("suggests a name from the UTC date, with the zip filter", async () => {
    vi.stubEnv("TZ", "America/Sao_Paulo");
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(new Date(2025, 2, 10, 22, 30));
    let options: unknown;
    bridge.handle(SAVE_DIALOG, (a) => {
      options = a.options;
      return null;
    });
    show();
    await userEvent.click(exportButton());
    await waitFor(() => expect(options).toBeDefined());
    // The options arrive as the host sees them, a JSON copy; the wrapper's own test checks they are frozen.
    expect(options).toEqual({ filters: ZIP_FILTERS, defaultPath: "backup_vendrask_20250311.zip" });
  });

  it("shows the saved path on its own line in the green box", async () => {
    show();
    await userEvent.click(exportButton());
    await waitFor(() => expect(backupStatus()).not.toBeNull());
    expect(argsOf("export_backup_to_path")).toEqual([{ targetPath: "/media/pendrive/copia.zip" }]);
    const box = backupStatus() as HTMLElement;
    expect(box).toHaveAttribute("data-success", "true");
    expect(box.textContent).toContain("Exportado com Sucesso");
    expect(box.querySelector("p:last-child")?.textContent).toBe("Backup exportado com sucesso!\nSalvo em: /media/pendrive/copia.zip");
  });

  it.each([
    ["the command", "export_backup_to_path", "Falha ao criar arquivo ZIP: Permission denied"],
    ["the dialog", SAVE_DIALOG, "dialog failed"],
  ] as const)("shows a failure of %s in the red box", async (_, cmd, text) => {
    bridge.handle(cmd, () => {
      throw text;
    });
    show();
    await userEvent.click(exportButton());
    await waitFor(() => expect(backupStatus()).not.toBeNull());
    const box = backupStatus() as HTMLElement;
    expect(box).toHaveAttribute("data-success", "false");
    expect(box.textContent).toContain("Falha na Operação");
    expect(box.textContent).toContain(`Falha ao exportar backup: ${text}`);
    expect(exportButton()).toBeEnabled();
  });

  it("disables both buttons while it runs, the box red with 'Processando...'", async () => {
    let finish: (path: string) => void = () => {};
    bridge.handle("export_backup_to_path", () => new Promise((resolve) => (finish = resolve)));
    show();
    await userEvent.click(exportButton());
    await waitFor(() => expect(exportButton()).toBeDisabled());
    expect(importButton()).toBeDisabled();
    const box = backupStatus() as HTMLElement;
    expect(box).toHaveAttribute("data-success", "false");
    expect(box.textContent).toBe("Processando...Gerando arquivo de backup compactado...");
    await act(async () => finish("/tmp/b.zip"));
    await waitFor(() => expect(exportButton()).toBeEnabled());
  });
});

describe("SettingsView restore", () => {
  it("asks with the danger text and an empty line, then opens one zip file", async () => {
    const confirm = vi.spyOn(window, "confirm").mockReturnValue(true);
    show();
    await userEvent.click(importButton());
    await waitFor(() => expect(argsOf("import_backup_from_path")).toEqual([{ zipPath: "/media/pendrive/copia.zip" }]));
    expect(confirm.mock.calls[0][0]).toMatch(/NÃO PODE ser desfeita\.\n\nDeseja continuar mesmo assim\?$/);
    expect(argsOf(OPEN_DIALOG)).toEqual([{ options: { filters: ZIP_FILTERS, multiple: false } }]);
  });

  it("announces the reload under 'Exportado com Sucesso' and reloads 2.5 s later", async () => {
    vi.spyOn(window, "confirm").mockReturnValue(true);
    vi.useFakeTimers({ shouldAdvanceTime: true });
    show();
    await userEvent.click(importButton());
    await waitFor(() => expect(backupStatus()).toHaveAttribute("data-success", "true"));
    const box = backupStatus() as HTMLElement;
    expect(box.textContent).toContain("Exportado com Sucesso");
    expect(box.textContent).toContain("Backup restaurado com sucesso. O aplicativo será recarregado em instantes.");

    vi.useFakeTimers();
    act(() => vi.advanceTimersByTime(2400));
    expect(reload).not.toHaveBeenCalled();
    act(() => vi.advanceTimersByTime(100));
    expect(reload).toHaveBeenCalledTimes(1);
  });

  it("shows a failure with an empty text as 'Erro desconhecido.' and does not reload", async () => {
    vi.spyOn(window, "confirm").mockReturnValue(true);
    bridge.handle("import_backup_from_path", () => {
      throw "";
    });
    vi.useFakeTimers({ shouldAdvanceTime: true });
    show();
    await userEvent.click(importButton());
    await waitFor(() => expect(backupStatus()).not.toBeNull());
    expect((backupStatus() as HTMLElement).textContent).toContain("Falha ao restaurar backup: Erro desconhecido.");
    act(() => vi.advanceTimersByTime(5000));
    expect(reload).not.toHaveBeenCalled();
    expect(importButton()).toBeEnabled();
  });
});

describe("SettingsView cancelled steps", () => {
  it.each([
    ["the save dialog", () => bridge.handle(SAVE_DIALOG, () => null), exportButton, [SAVE_DIALOG]],
    ["the open dialog", () => bridge.handle(OPEN_DIALOG, () => null), importButton, [OPEN_DIALOG]],
    ["the confirmation", () => {}, importButton, []],
  ])("leave the status and call no command when %s is cancelled", async (_, arrange, button, expected) => {
    vi.spyOn(window, "confirm").mockReturnValue(expected.length > 0);
    arrange();
    show();
    await screen.findByLabelText("Hora de Abertura");
    await userEvent.click(button());
    await act(async () => {});
    expect(backupCalls()).toEqual(expected);
    expect(backupStatus()).toBeNull();
    expect(screen.getByText("Nenhuma operação local realizada nesta sessão.")).toBeInTheDocument();
  });
});

describe("SettingsView notice", () => {
  it("marks its bold pieces and shows .zip in code type", () => {
    show();
    const bold = [...document.querySelectorAll("section strong")].map((e) => e.textContent);
    expect(bold).toEqual([
      "Quirovana",
      "100% local e offline",
      "exclusivamente",
      "Guarda e Segurança:",
      "Rotina de Backups:",
      "não temos acesso a qualquer servidor em nuvem para recuperar as suas informações",
      "Descarte e Privacidade:",
    ]);
    expect(document.querySelector("section code")?.textContent).toBe(".zip");
    expect(screen.getByText(/na tela da \*\*Agenda\*\*\.$/)).toBeInTheDocument();
    expect(screen.getByText(/exportando o arquivo/).textContent).toContain(
      "periódicas exportando o arquivo .zip acima e salvando-o em um local externo seguro",
    );
  });
});
