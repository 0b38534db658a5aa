import { dialogoSalva } from "@/ponte/shell";
import { comandoGrezzo, eseguiAzione, mostraErrore } from "@/ponte/comandi";

const BOM = "\uFEFF";

/**
 * A value that a spreadsheet would read as a formula (it begins with "=", "+", "-" or "@") gets a leading
 * apostrophe, so opening an export runs nothing that somebody typed into a name, a description or a workbook.
 */
export function neutralizzaCella(v: string | null | undefined): string {
  const t = v ?? "";
  return /^[=+\-@]/.test(t) ? `'${t}` : t;
}

function valoreCsv(v: string | null | undefined): string {
  return `"${neutralizzaCella(v).replaceAll('"', '""')}"`;
}

/**
 * The one CSV form of every export: byte-order mark, an unquoted header, each value quoted with inner quotes
 * doubled, lines ended by a line feed (the last one too). Values go out as the screen gives them, except that a
 * value a spreadsheet would run as a formula is neutralised (`neutralizzaCella`): every CSV the application writes
 * passes here.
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
