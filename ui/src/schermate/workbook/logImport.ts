// The import log: every finding of the preview as a CSV file.
import { testoCsv } from "@/componenti/csv";
import { dialogoSalva } from "@/ponte/shell";
import { comandoGrezzo, eseguiAzione, mostraErrore } from "@/ponte/comandi";
import type { AvvisoWorkbook } from "./tipi";

const INTESTAZIONI = ["Severity", "Sheet", "Cell", "Code", "Message", "Suggestion"] as const;

/**
 * A value that a spreadsheet would take for a formula (it begins with "=", "+", "-" or "@") gets a leading
 * apostrophe, so opening the log runs nothing: texts come from the workbook being checked, which anyone may write.
 */
export function neutralizzaCella(v: string): string {
  return /^[=+\-@]/.test(v) ? `'${v}` : v;
}

export function testoLogImport(avvisi: readonly AvvisoWorkbook[]): string {
  return testoCsv(
    INTESTAZIONI,
    avvisi.map((a) => [a.gravita, a.foglio, a.cella, a.codice, a.messaggio, a.suggerimento].map(neutralizzaCella)),
  );
}

export async function esportaLogImport(avvisi: readonly AvvisoWorkbook[]): Promise<void> {
  let percorso: string | null;
  try {
    percorso = await dialogoSalva({
      title: "Export import log",
      defaultPath: "log-importazione.csv",
      filters: [{ name: "CSV", extensions: ["csv"] }],
    });
  } catch (e) {
    mostraErrore("Export failed", e);
    return;
  }
  if (percorso === null) return;
  const scelto = percorso;
  const contenuto = testoLogImport(avvisi);
  await eseguiAzione("Export failed", () => comandoGrezzo("salva_testo", { percorso: scelto, contenuto }));
}
