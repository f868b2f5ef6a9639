import { describe, expect, it } from "vitest";
import {
  exportFailed,
  exportSucceeded,
  EXPORT_RUNNING,
  RESTORE_CONFIRM,
  restoreFailed,
  restoreSucceeded,
  statusHeading,
  suggestedExportName,
} from "./backupStatus";

describe("suggestedExportName", () => {
  it("takes the UTC date, not the local one", () => {
    // 22:30 on 10 March, three hours west of UTC, is already 11 March in UTC.
    expect(suggestedExportName(new Date("2025-03-10T22:30:00-03:00"))).toBe("backup_vendrask_20250311.zip");
    expect(suggestedExportName(new Date("2025-03-10T20:59:59-03:00"))).toBe("backup_vendrask_20250310.zip");
  });
});

describe("status texts", () => {
  it("puts the saved path on a line of its own", () => {
    expect(exportSucceeded("/media/pendrive/b.zip").msg).toBe("Backup exportado com sucesso!\nSalvo em: /media/pendrive/b.zip");
  });

  it.each([
    ["an empty text", ""],
    ["no text at all", undefined],
    ["null", null],
  ])("replaces %s with 'Erro desconhecido.'", (_, error) => {
    expect(restoreFailed(error).msg).toBe("Falha ao restaurar backup: Erro desconhecido.");
    expect(exportFailed(error).msg).toBe("Falha ao exportar backup: Erro desconhecido.");
  });

  it("shows a command's text unchanged", () => {
    expect(restoreFailed("Arquivo ZIP inválido: Not a zip archive").msg).toBe(
      "Falha ao restaurar backup: Arquivo ZIP inválido: Not a zip archive",
    );
    expect(exportFailed(new Error("Permission denied")).msg).toBe("Falha ao exportar backup: Permission denied");
  });

  it("announces the reload after the restore's reply", () => {
    expect(restoreSucceeded("Backup restaurado com sucesso.")).toEqual({
      loading: false,
      success: true,
      msg: "Backup restaurado com sucesso. O aplicativo será recarregado em instantes.",
    });
  });

  it("heads the box by `success` alone once nothing runs", () => {
    expect(statusHeading(EXPORT_RUNNING)).toBe("Processando...");
    expect(statusHeading(restoreSucceeded("ok"))).toBe("Exportado com Sucesso");
    expect(statusHeading(restoreFailed("x"))).toBe("Falha na Operação");
  });

  it("asks for the restore with an empty line before the question", () => {
    expect(RESTORE_CONFIRM.split("\n")).toEqual([
      "PERIGO: Restaurar um backup substituirá completamente todos os seus dados atuais (clientes, serviços, histórico e fotos de cortes). Esta ação NÃO PODE ser desfeita.",
      "",
      "Deseja continuar mesmo assim?",
    ]);
  });
});
