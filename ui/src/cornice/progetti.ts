// Creating and opening project files. Both end in impostaProgetto, which signs the user out, so the login page
// follows every opening, also of the file already open.
import { dialogoApri, dialogoSalva } from "@/ponte/shell";
import { avvisoFaseSuccessiva, comandoGrezzo, mostraErrore, nellaShell, notifica } from "@/ponte/comandi";
import { storeProgetto } from "@/stato/progetto";
import { storeVersioneDati } from "@/stato/versioneDati";

export interface InfoProgetto {
  percorso: string;
  nome: string;
  origine?: string | null;
  dataInizio: string | null;
  dataFinePrevista: string | null;
  dataDiStato: string | null;
}

const FILTRO_PROGETTO = [{ name: "EVM Project", extensions: ["evmproj"] }];

function ultimoComponente(percorso: string): string {
  return percorso.slice(Math.max(percorso.lastIndexOf("\\"), percorso.lastIndexOf("/")) + 1);
}

/** The file name without folders and without its last extension ("a.b.evmproj" → "a.b"). */
export function nomeDaPercorso(percorso: string): string {
  return ultimoComponente(percorso).replace(/\.[^.]+$/, "");
}

/**
 * The stem of a file chosen to import, the name proposed for its new project: without folders and without its last
 * extension, an empty one included ("plan." → "plan", so the proposal is never "plan..evmproj"). A name whose only
 * dot is its first character (".plan") has no extension.
 */
export function nomeBaseFile(percorso: string): string {
  const nome = ultimoComponente(percorso);
  const punto = nome.lastIndexOf(".");
  return punto > 0 && nome !== ".." ? nome.slice(0, punto) : nome;
}

export function applicaInfoProgetto(info: InfoProgetto): void {
  storeProgetto.getState().impostaProgetto({
    projectName: info.nome,
    percorso: info.percorso,
    statusDate: info.dataDiStato ?? "—",
    dataInizio: info.dataInizio,
    dataFinePrevista: info.dataFinePrevista,
  });
}

export async function nuovoProgetto(): Promise<void> {
  if (!nellaShell()) {
    avvisoFaseSuccessiva("New project…");
    return;
  }
  try {
    // nuovo_progetto refuses an existing file, so the dialog does not offer to replace one.
    const percorso = await dialogoSalva({
      title: "New project",
      defaultPath: "progetto.evmproj",
      filters: FILTRO_PROGETTO,
    });
    if (percorso === null) return;
    const info = await comandoGrezzo<InfoProgetto>("nuovo_progetto", { percorso, nome: nomeDaPercorso(percorso) });
    applicaInfoProgetto(info);
    notifica("Project created", info.percorso);
  } catch (e) {
    mostraErrore("Project creation failed", e);
  }
}

export async function apriProgetto(): Promise<void> {
  if (!nellaShell()) {
    avvisoFaseSuccessiva("Open project…");
    return;
  }
  try {
    const percorso = await dialogoApri({ title: "Open project", multiple: false, directory: false, filters: FILTRO_PROGETTO });
    if (percorso === null) return;
    const info = await comandoGrezzo<InfoProgetto>("apri_progetto", { percorso });
    applicaInfoProgetto(info);
    notifica("Project opened", info.nome);
  } catch (e) {
    mostraErrore("Project opening failed", e);
  }
}

/** The manual refresh: every mounted data hook loads again; the page itself is not reloaded. */
export function aggiornaDati(): void {
  storeVersioneDati.getState().aggiorna();
  notifica("Data refreshed");
}
