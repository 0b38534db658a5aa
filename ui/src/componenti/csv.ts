import { dialogoSalva } from "@/ponte/shell";
import { comandoGrezzo, eseguiAzione, mostraErrore } from "@/ponte/comandi";

const BOM = "\uFEFF";

function valoreCsv(v: string | null | undefined): string {
  return `"${(v ?? "").replaceAll('"', '""')}"`;
}

/**
 * The one CSV form of every export: byte-order mark, an unquoted header, each value quoted with inner quotes
 * doubled, lines ended by a line feed (the last one too). Values go out as the screen gives them.
 */
export function testoCsv(intestazioni: readonly string[], righe: readonly (readonly (string | null | undefined)[])[]): string {
  let testo = BOM + intestazioni.join(",") + "\n";
  for (const riga of righe) testo += riga.map(valoreCsv).join(",") + "\n";
  return testo;
}

/**
 * Asks where to save, then writes the CSV file through the core. `salva_testo` refuses to replace a file, so the
 * dialog does not ask about replacing one: picking an existing file ends in the core's own message.
 */
export async function esportaCsv(
  titoloDialogo: string,
  nomePredefinito: string,
  intestazioni: readonly string[],
  righe: readonly (readonly (string | null | undefined)[])[],
): Promise<void> {
  let percorso: string | null;
  try {
    percorso = await dialogoSalva({
      title: titoloDialogo,
      defaultPath: nomePredefinito,
      filters: [{ name: "CSV", extensions: ["csv"] }],
    });
  } catch (e) {
    mostraErrore("Export failed", e);
    return;
  }
  if (percorso === null) return;
  const contenuto = testoCsv(intestazioni, righe);
  const scelto = percorso;
  await eseguiAzione("Export failed", () => comandoGrezzo("salva_testo", { percorso: scelto, contenuto }));
}
