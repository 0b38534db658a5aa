// The import log: every finding of the preview as a CSV file.
import { testoCsv } from "@/componenti/csv";
import { dialogoSalva } from "@/ponte/shell";
import { comandoGrezzo, eseguiAzione, mostraErrore } from "@/ponte/comandi";
import type { AvvisoWorkbook } from "./tipi";

const INTESTAZIONI = ["Severity", "Sheet", "Cell", "Code", "Message", "Suggestion"] as const;

// Texts come from the workbook being checked, which anyone may write: the shared CSV writer neutralises a value a
// spreadsheet would run.
export { neutralizzaCella } from "@/componenti/csv";

export function testoLogImport(avvisi: readonly AvvisoWorkbook[]): string {
  return testoCsv(
    INTESTAZIONI,
    avvisi.map((a) => [a.gravita, a.foglio, a.cella, a.codice, a.messaggio, a.suggerimento]),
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
