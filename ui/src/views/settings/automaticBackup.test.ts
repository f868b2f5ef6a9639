import { describe, expect, it } from "vitest";
import type { AutomaticBackup } from "../../common/api";
import { restoreZoneAfterEach, setZone } from "../../test/timeZone";
import { formatRunTime, formatSize, keptCounts, lastRunSummary, NEVER_RAN, runFailed } from "./automaticBackup";

restoreZoneAfterEach();

const BACKUP: AutomaticBackup = {
  folder: null,
  running: false,
  last_run: null,
  local_count: 0,
  folder_count: null,
  archives: [],
};

describe("formatSize", () => {
  it.each([
    [0, "0 bytes"],
    [1023, "1023 bytes"],
    [1536, "1,5 KB"],
    [1024 * 1024 - 40, "1 MB"],
    [12.34 * 1024 * 1024, "12,3 MB"],
    [5 * 1024 ** 3, "5 GB"],
    [2048 * 1024 ** 3, "2.048 GB"],
  ])("%d bytes read %s", (bytes, text) => {
    expect(formatSize(bytes)).toBe(text);
  });
});

describe("the last run", () => {
  it("reads the run's local date and time in pt-BR, with the archive's size when one was written", () => {
    setZone("America/Sao_Paulo");
    const time = "2025-06-18T23:30:05.5-03:00";
    expect(formatRunTime(time)).toBe("18/06/2025 23:30");
    const written = { time, success: true, filepath: "/b.zip", size: 3 * 1024 * 1024, copy_path: null, failure: null };
    expect(lastRunSummary({ ...BACKUP, last_run: written })).toBe("18/06/2025 23:30 · 3 MB");
    const failed = { ...written, success: false, filepath: null, size: null, failure: "Disco cheio" };
    expect(lastRunSummary({ ...BACKUP, last_run: failed })).toBe("18/06/2025 23:30");
    expect(lastRunSummary(BACKUP)).toBe(NEVER_RAN);
  });

  it("says why a run could not start, with a text for an empty one", () => {
    expect(runFailed("Já existe um backup em execução no momento.")).toBe(
      "Falha ao fazer o backup: Já existe um backup em execução no momento.",
    );
    expect(runFailed("")).toBe("Falha ao fazer o backup: Erro desconhecido.");
  });
});

describe("keptCounts", () => {
  it.each([
    ["no folder chosen", { local_count: 1 }, "1 cópia neste computador"],
    ["a folder", { local_count: 3, folder: "/media/pen", folder_count: 2 }, "3 cópias neste computador · 2 cópias na pasta escolhida"],
    ["a folder that cannot be read", { local_count: 0, folder: "/media/pen" }, "0 cópias neste computador · pasta escolhida indisponível"],
  ])("%s", (_case, fields, text) => {
    expect(keptCounts({ ...BACKUP, ...fields })).toBe(text);
  });
});
