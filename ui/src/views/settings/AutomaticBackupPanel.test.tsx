import { act, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { AutomaticBackup } from "../../common/api";
import { ToastProvider } from "../../common/toast/ToastProvider";
import { installFakeBridge, removeFakeBridge, type FakeBridge } from "../../test/fakeBridge";
import { restoreZoneAfterEach, setZone } from "../../test/timeZone";
import AutomaticBackupPanel from "./AutomaticBackupPanel";
import { RUNNING_POLL_MS } from "./automaticBackup";

const reload = vi.hoisted(() => vi.fn());
vi.mock("./reloadPage", () => ({ reloadPage: reload }));

restoreZoneAfterEach();

const OPEN_DIALOG = "shell:dialog|open";
const LOCAL = "/home/ana/.local/share/br.com.quirovana.app/backups/backup_quirovana_20250618_200000.zip";
const COPY = "/media/pen/backup_quirovana_20250618_200000.zip";
const OLDER = "/home/ana/.local/share/br.com.quirovana.app/backups/backup_quirovana_20250617_200000.zip";

const BACKED_UP: AutomaticBackup = {
  folder: "/media/pen",
  running: false,
  last_run: {
    time: "2025-06-18T20:00:00.25-03:00",
    success: true,
    filepath: LOCAL,
    size: 5 * 1024 * 1024,
    copy_path: COPY,
    failure: null,
  },
  local_count: 2,
  folder_count: 1,
  archives: [
    { filename: "backup_quirovana_20250618_200000.zip", filepath: LOCAL, place: "local", time: "2025-06-18T20:00:00-03:00", size: 5 * 1024 * 1024 },
    { filename: "backup_quirovana_20250618_200000.zip", filepath: COPY, place: "folder", time: "2025-06-18T20:00:00-03:00", size: 5 * 1024 * 1024 },
    { filename: "backup_quirovana_20250617_200000.zip", filepath: OLDER, place: "local", time: "2025-06-17T20:00:00-03:00", size: 4 * 1024 * 1024 },
  ],
};
const NOTHING_YET: AutomaticBackup = { folder: null, running: false, last_run: null, local_count: 0, folder_count: null, archives: [] };

let bridge: FakeBridge;

function show() {
  render(
    <ToastProvider>
      <AutomaticBackupPanel />
    </ToastProvider>,
  );
}

const panel = () => document.querySelector("[data-panel=automatic-backup]") as HTMLElement;
const lastRun = () => document.querySelector("[data-last-run]") as HTMLElement;
const argsOf = (cmd: string) => bridge.calls.filter((c) => c.cmd === cmd).map((c) => c.args);

beforeEach(() => {
  setZone("America/Sao_Paulo");
  reload.mockReset();
  bridge = installFakeBridge({
    get_automatic_backup: () => BACKED_UP,
    set_automatic_backup_folder: () => null,
    run_automatic_backup: () => BACKED_UP,
    [OPEN_DIALOG]: () => "/media/pendrive novo",
    import_backup_from_path: () => "Backup restaurado com sucesso.",
  });
});
afterEach(() => {
  removeFakeBridge();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe("AutomaticBackupPanel", () => {
  it("shows the last run, where it went, the counts and every kept archive, newest first", async () => {
    show();
    await screen.findByText("18/06/2025 20:00 · 5 MB");
    expect(lastRun()).toHaveTextContent(`Salvo em: ${LOCAL}`);
    expect(lastRun()).toHaveTextContent(`Cópia em: ${COPY}`);
    expect(lastRun()).toHaveTextContent("Guardadas: 2 cópias neste computador · 1 cópia na pasta escolhida");
    expect(within(panel()).getByText("/media/pen")).toBeInTheDocument();
    const rows = [...panel().querySelectorAll("[data-archives] li")].map((row) =>
      [...row.querySelectorAll("span")].map((cell) => cell.textContent),
    );
    expect(rows).toEqual([
      ["18/06/2025 20:00", "5 MB", "Neste computador"],
      ["18/06/2025 20:00", "5 MB", "Pasta escolhida"],
      ["17/06/2025 20:00", "4 MB", "Neste computador"],
    ]);
  });

  it("says a copy's failure and that nothing ran yet", async () => {
    const failed = {
      ...BACKED_UP,
      last_run: { ...BACKED_UP.last_run!, copy_path: null, failure: "A pasta de backup escolhida não foi encontrada: /media/pen." },
    };
    bridge.handle("get_automatic_backup", () => failed);
    show();
    expect(await screen.findByText("Falha: A pasta de backup escolhida não foi encontrada: /media/pen.")).toBeInTheDocument();
    expect(lastRun()).not.toHaveTextContent("Cópia em:");

    document.body.innerHTML = "";
    bridge.handle("get_automatic_backup", () => NOTHING_YET);
    show();
    expect(await screen.findByText("Nenhum backup automático foi feito ainda.")).toBeInTheDocument();
    expect(screen.getByText("Nenhum backup automático guardado.")).toBeInTheDocument();
    expect(screen.getByText(/^Nenhuma pasta escolhida\./)).toBeInTheDocument();
  });

  it("keeps the folder chosen in the native folder chooser, which opens at the current one", async () => {
    show();
    await screen.findByText("/media/pen");
    bridge.handle("get_automatic_backup", () => ({ ...BACKED_UP, folder: "/media/pendrive novo", folder_count: 0 }));
    await userEvent.click(screen.getByRole("button", { name: "Escolher pasta" }));
    expect(await screen.findByText("/media/pendrive novo")).toBeInTheDocument();
    expect(argsOf(OPEN_DIALOG)).toEqual([{ options: { title: "Escolher a pasta da segunda cópia", defaultPath: "/media/pen", directory: true, multiple: false } }]);
    expect(argsOf("set_automatic_backup_folder")).toEqual([{ folder: "/media/pendrive novo" }]);
  });

  it.each([
    ["a cancelled chooser changes nothing", () => null, undefined],
    [
      "a refused folder shows why",
      () => "/home/ana/.local/share/br.com.quirovana.app/backups",
      "Esta já é a pasta de backups do programa.",
    ],
  ])("%s", async (_case, answer, refusal) => {
    bridge.handle(OPEN_DIALOG, answer);
    if (refusal) {
      bridge.handle("set_automatic_backup_folder", () => {
        throw refusal;
      });
    }
    show();
    await screen.findByText("/media/pen");
    await userEvent.click(screen.getByRole("button", { name: "Escolher pasta" }));
    await waitFor(() => expect(argsOf(OPEN_DIALOG)).toHaveLength(1));
    if (refusal) expect(await screen.findByText(refusal)).toBeInTheDocument();
    else expect(argsOf("set_automatic_backup_folder")).toEqual([]);
    expect(within(panel()).getByText("/media/pen")).toBeInTheDocument();
  });

  it("runs a backup now, disabled while it runs, and shows its outcome", async () => {
    bridge.handle("get_automatic_backup", () => NOTHING_YET);
    let finish: (backup: AutomaticBackup) => void = () => {};
    bridge.handle("run_automatic_backup", () => new Promise((resolve) => (finish = resolve)));
    show();
    const button = await screen.findByRole("button", { name: "Fazer backup agora" });
    await userEvent.click(button);
    expect(button).toBeDisabled();
    expect(lastRun()).toHaveTextContent("Backup em andamento...");
    await act(async () => finish(BACKED_UP));
    expect(await screen.findByText("18/06/2025 20:00 · 5 MB")).toBeInTheDocument();
    expect(button).toBeEnabled();
    expect(lastRun()).not.toHaveTextContent("Backup em andamento...");
  });

  it("shows why a run was refused", async () => {
    bridge.handle("run_automatic_backup", () => {
      throw "Já existe um backup em execução no momento.";
    });
    show();
    await userEvent.click(await screen.findByRole("button", { name: "Fazer backup agora" }));
    expect(await screen.findByText("Falha ao fazer o backup: Já existe um backup em execução no momento.")).toBeInTheDocument();
  });

  it("follows a run started elsewhere until it ends", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    bridge.handle("get_automatic_backup", () => ({ ...NOTHING_YET, running: true }));
    show();
    expect(await screen.findByText("Backup em andamento...")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Fazer backup agora" })).toBeDisabled();
    bridge.handle("get_automatic_backup", () => BACKED_UP);
    await act(async () => vi.advanceTimersByTime(RUNNING_POLL_MS));
    expect(await screen.findByText("18/06/2025 20:00 · 5 MB")).toBeInTheDocument();
    expect(screen.queryByText("Backup em andamento...")).toBeNull();
    const loads = argsOf("get_automatic_backup").length;
    await act(async () => vi.advanceTimersByTime(3 * RUNNING_POLL_MS));
    expect(argsOf("get_automatic_backup")).toHaveLength(loads);
  });

  it("restores a kept archive through the restore's confirmation, then reloads the page", async () => {
    const confirm = vi.spyOn(window, "confirm").mockReturnValueOnce(false).mockReturnValue(true);
    vi.useFakeTimers({ shouldAdvanceTime: true });
    show();
    const restore = await screen.findByRole("button", { name: "Restaurar o backup de 18/06/2025 20:00 (Pasta escolhida)" });
    await userEvent.click(restore);
    expect(argsOf("import_backup_from_path")).toEqual([]);
    await userEvent.click(restore);
    await waitFor(() => expect(within(panel()).getByRole("status")).toHaveAttribute("data-success", "true"));
    expect(confirm.mock.calls[0][0]).toMatch(/^PERIGO: Restaurar um backup/);
    expect(argsOf("import_backup_from_path")).toEqual([{ zipPath: COPY }]);
    expect(within(panel()).getByRole("status")).toHaveTextContent(
      "Backup restaurado com sucesso. O aplicativo será recarregado em instantes.",
    );
    vi.useFakeTimers();
    act(() => vi.advanceTimersByTime(2500));
    expect(reload).toHaveBeenCalledTimes(1);
  });

  it("shows a failed restore in the red box and does not reload", async () => {
    vi.spyOn(window, "confirm").mockReturnValue(true);
    bridge.handle("import_backup_from_path", () => {
      throw "Arquivo ZIP inválido: Not a zip archive";
    });
    show();
    await userEvent.click(await screen.findByRole("button", { name: "Restaurar o backup de 17/06/2025 20:00 (Neste computador)" }));
    await waitFor(() => expect(within(panel()).getByRole("status")).toHaveAttribute("data-success", "false"));
    expect(within(panel()).getByRole("status")).toHaveTextContent("Falha ao restaurar backup: Arquivo ZIP inválido: Not a zip archive");
    expect(reload).not.toHaveBeenCalled();
  });

  it("says when the archives cannot be loaded", async () => {
    const consoleError = vi.spyOn(console, "error").mockImplementation(() => {});
    bridge.handle("get_automatic_backup", () => {
      throw "Permission denied";
    });
    show();
    expect(await screen.findByText("Não foi possível carregar os backups automáticos.")).toBeInTheDocument();
    expect(consoleError).toHaveBeenCalled();
    expect(screen.getByRole("button", { name: "Fazer backup agora" })).toBeDisabled();
  });
});
