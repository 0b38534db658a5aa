// The page's side of the desktop shell: the raw command call over the bridge, and thin wrappers for the shell's
// own services (dialogs, links, windows). Service calls carry names of the form "shell:…", which the shell routes
// to its services itself; they never reach the core's command dispatcher.

import { misura, segna } from "@/formati/tempi";
import { leggiCorpoRisposta, type TempiCorpo } from "./corpoRisposta";

type GestoreMessaggi = { postMessage(messaggio: unknown): Promise<unknown> };

declare global {
  interface Window {
    webkit?: { messageHandlers?: { core?: GestoreMessaggi } };
  }
}

function ponte(): GestoreMessaggi | undefined {
  return typeof window !== "undefined" ? window.webkit?.messageHandlers?.core : undefined;
}

/** True inside the desktop shell, false in a plain browser. */
export function nellaShell(): boolean {
  return ponte() !== undefined;
}

let chiamateInVolo = 0;

/** How many calls are waiting for their answer: the core answers them one at a time, in the order sent. */
export function inVolo(): number {
  return chiamateInVolo;
}

/** Sends one call over the bridge; resolves with what the shell answered, or rejects with the core's sentence. */
async function invia(nome: string, argomenti: object): Promise<unknown> {
  const p = ponte();
  if (!p) throw "Orvana's desktop shell is not available in this browser.";
  let testo: unknown;
  chiamateInVolo++;
  const t0 = performance.now();
  try {
    testo = await p.postMessage({ cmd: nome, args: argomenti });
  } catch (e) {
    // The shell rejects with an Error whose message is the core's sentence; callers get the sentence itself.
    throw e instanceof Error ? e.message : String(e);
  } finally {
    chiamateInVolo--;
  }
  segna(`${nome}: answered in ${(performance.now() - t0).toFixed(1)} ms, sent at ${t0.toFixed(1)} ms`);
  return testo;
}

/** Sends one call over the bridge; the promise resolves with the parsed JSON reply or rejects with the sentence. */
async function chiama<T>(nome: string, argomenti: object): Promise<T> {
  const testo = await invia(nome, argomenti);
  const daPrendere = rispostaDaPrendere(testo);
  if (daPrendere !== null) return rispostaDifferita<T>(nome, daPrendere);
  const risposta = String(testo);
  return misura(`${nome}: parse of ${risposta.length} characters`, () => JSON.parse(risposta) as T);
}

/** A reply not read yet: its JSON text, or the address of a large reply with whether it comes gzip-compressed. */
export type SorgenteRisposta = { testo: string } | RispostaDaPrendere;

/**
 * Runs a command and hands back its reply unread, for a worker to fetch, inflate and parse away from the page's
 * thread (a large reply can be fetched once, by whoever asks first).
 */
export async function comandoSenzaLettura(nome: string, argomenti: object = {}): Promise<SorgenteRisposta> {
  const testo = await invia(nome, argomenti);
  return rispostaDaPrendere(testo) ?? { testo: String(testo) };
}

/**
 * A large reply does not come back as text: the shell answers { risposta: "app://localhost/__risposta/<token>",
 * gzip } and keeps the bytes for one fetch of that address, gzip-compressed when `gzip` is true. A script-message
 * string of tens of megabytes takes seconds to cross; the compressed body a tenth of that. A worker fetches and
 * inflates it, so that the page's thread only decodes and parses the text.
 */
export interface RispostaDaPrendere {
  indirizzo: string;
  gzip: boolean;
}

function rispostaDaPrendere(testo: unknown): RispostaDaPrendere | null {
  if (typeof testo !== "object" || testo === null) return null;
  const { risposta, gzip } = testo as { risposta?: unknown; gzip?: unknown };
  if (typeof risposta !== "string" || !risposta.startsWith("app://localhost/__risposta/")) return null;
  return { indirizzo: risposta, gzip: gzip === true };
}

type Corpo = { corpo: Uint8Array; tempi: TempiCorpo };
type EsitoLettore = ({ id: number } & Corpo) | { id: number; errore: string };

interface LettoreRisposte {
  worker: Worker;
  attese: Map<number, { risposta: RispostaDaPrendere; risolvi: (c: Corpo) => void; rifiuta: (e: Error) => void }>;
  prossimo: number;
}

// null: not tried yet; false: no worker here (a plain test environment, or its script would not start).
let lettore: LettoreRisposte | false | null = null;

function avviaLettore(): LettoreRisposte | false {
  if (lettore !== null) return lettore;
  if (typeof Worker === "undefined" || !nellaShell()) return (lettore = false);
  try {
    const worker = new Worker(new URL("./lettoreRisposte.worker.ts", import.meta.url), { type: "module" });
    const l: LettoreRisposte = { worker, attese: new Map(), prossimo: 1 };
    worker.onmessage = (e: MessageEvent<EsitoLettore>) => {
      const attesa = l.attese.get(e.data.id);
      if (!attesa) return;
      l.attese.delete(e.data.id);
      if ("errore" in e.data) attesa.rifiuta(new Error(e.data.errore));
      else attesa.risolvi(e.data);
    };
    // A worker whose script never ran fetched nothing: its replies are still there for the page to take.
    worker.onerror = () => {
      lettore = false;
      worker.terminate();
      for (const a of l.attese.values()) leggiCorpoRisposta(a.risposta.indirizzo, a.risposta.gzip).then(a.risolvi, a.rifiuta);
      l.attese.clear();
    };
    return (lettore = l);
  } catch {
    return (lettore = false);
  }
}

function corpoDi(risposta: RispostaDaPrendere): Promise<Corpo> {
  const l = avviaLettore();
  if (!l) return leggiCorpoRisposta(risposta.indirizzo, risposta.gzip);
  return new Promise((risolvi, rifiuta) => {
    const id = l.prossimo++;
    l.attese.set(id, { risposta, risolvi, rifiuta });
    l.worker.postMessage({ id, ...risposta });
  });
}

async function rispostaDifferita<T>(nome: string, risposta: RispostaDaPrendere): Promise<T> {
  const t0 = performance.now();
  let corpo: Uint8Array;
  try {
    const letto = await corpoDi(risposta);
    corpo = letto.corpo;
    const { byte, presoMs, inflatoMs } = letto.tempi;
    segna(
      `${nome}: ${byte} bytes fetched in ${presoMs.toFixed(1)} ms, inflated in ${inflatoMs.toFixed(1)} ms; on the page after ${(performance.now() - t0).toFixed(1)} ms`,
    );
  } catch (e) {
    throw `The reply of ${nome} could not be read (${e instanceof Error ? e.message : String(e)}).`;
  }
  const testo = misura(`${nome}: decoded`, () => new TextDecoder().decode(corpo));
  return misura(`${nome}: parse of ${testo.length} characters`, () => JSON.parse(testo) as T);
}

/** The raw command call: the core's dispatcher runs `nome` with the object's keys as its arguments. */
export function comandoGrezzo<T = unknown>(nome: string, argomenti: object = {}): Promise<T> {
  return chiama<T>(nome, argomenti);
}

/**
 * Under WebDriver (only a shell started with --automation lets a driver in, and only then is navigator.webdriver
 * true) the native file dialogs are out of the driver's reach: a test queues its answers, a path or null for
 * "cancelled", in window.__orvanaRisposteDialoghi, and each file dialog takes the first one instead of opening.
 */
function rispostaDiProva(): { path: string | null } | undefined {
  if (typeof navigator === "undefined" || !navigator.webdriver) return undefined;
  const coda = (window as { __orvanaRisposteDialoghi?: unknown }).__orvanaRisposteDialoghi;
  if (!Array.isArray(coda) || coda.length === 0) return undefined;
  const risposta: unknown = coda.shift();
  return { path: typeof risposta === "string" ? risposta : null };
}

export interface FiltroFile {
  name: string;
  extensions: string[];
}

/**
 * Save dialog: the chosen full path, or null when cancelled. The core's writers refuse to replace a file, so the
 * dialog does not ask "replace?" unless a caller says `confirmOverwrite: true`: a yes there would only lead to the
 * core's refusal.
 */
export function dialogoSalva(opzioni: {
  title?: string;
  defaultPath?: string;
  filters?: FiltroFile[];
  confirmOverwrite?: boolean;
}): Promise<string | null> {
  const prova = rispostaDiProva();
  if (prova) return Promise.resolve(prova.path);
  return chiama<{ path: string | null }>("shell:dialogo.salva", { confirmOverwrite: false, ...opzioni }).then(
    (r) => r.path,
  );
}

/** Open dialog: the chosen full path, or null when cancelled. */
export function dialogoApri(opzioni: {
  title?: string;
  multiple?: boolean;
  directory?: boolean;
  filters?: FiltroFile[];
}): Promise<string | null> {
  const prova = rispostaDiProva();
  if (prova) return Promise.resolve(prova.path);
  return chiama<{ path: string | null }>("shell:dialogo.apri", opzioni).then((r) => r.path);
}

export type TipoDialogo = "info" | "warning" | "error";

/** A question with OK and cancel (Yes and No without labels): true when OK was chosen. */
export function dialogoChiedi(
  messaggio: string,
  opzioni: { title?: string; kind?: TipoDialogo; okLabel?: string; cancelLabel?: string } = {},
): Promise<boolean> {
  return chiama<{ response: string }>("shell:dialogo.messaggio", {
    message: messaggio,
    title: opzioni.title,
    kind: opzioni.kind ?? "info",
    buttons: opzioni.okLabel || opzioni.cancelLabel ? "okCancel" : "yesNo",
    okLabel: opzioni.okLabel,
    cancelLabel: opzioni.cancelLabel,
  }).then((r) => r.response === "ok" || r.response === "yes");
}

/** A message box with one OK button. */
export function dialogoMessaggio(messaggio: string, opzioni: { title?: string; kind?: TipoDialogo } = {}): Promise<void> {
  return chiama<{ response: string }>("shell:dialogo.messaggio", {
    message: messaggio,
    title: opzioni.title,
    kind: opzioni.kind ?? "info",
    buttons: "ok",
  }).then(() => undefined);
}

/** Opens an http, https, mailto or tel address with the system's default handler. */
export function apriLink(url: string): Promise<void> {
  return chiama<null>("shell:link.apri", { url }).then(() => undefined);
}

export interface NuovaFinestra {
  /** "scheda-<screen id>-<ms>": the shell refuses any other label. */
  label: string;
  /** A page of the application, e.g. "index.html?screen=gantt&titolo=Gantt". */
  url: string;
  title: string;
  width: number;
  height: number;
}

/** Opens a detached window; rejects when the shell could not create it. */
export function creaFinestra(f: NuovaFinestra): Promise<void> {
  return chiama<null>("shell:finestra.crea", f).then(() => undefined);
}
