import { useCallback, useEffect, useRef, useState } from "react";
import { invocaComando, mostraErrore } from "./comandi";
import { storeProgetto } from "@/stato/progetto";
import { storeVersioneDati } from "@/stato/versioneDati";

/** The open project's path, as a subscription. */
export function usaPercorso(): string | null {
  return storeProgetto((s) => s.percorso);
}

/** The data version, as a subscription. */
export function usaVersioneDati(): number {
  return storeVersioneDati((s) => s.versione);
}

function titoloCaricamento(nome: string): string {
  return `Loading failed (${nome})`;
}

interface Risposta<T> {
  percorso: string;
  dati: T;
  /** The data is a long list's first page, the rest still on its way. */
  pagina?: boolean;
}

/**
 * `primaPagina`: for a list command that takes `limite` and then answers { righe, totale }. When the screen has
 * nothing of this project to show yet, the first rows are asked for first; on a long list (more than
 * `LISTA_LUNGA` rows) they are shown while the whole list is read and handed over, which on a 50,000-task plan takes
 * seconds against a few tens of milliseconds for the page. A shorter list is shown whole, at once, with no page in
 * between; a page that holds every row is the list itself. A reload of a list already shown keeps it until the new
 * one is there.
 */
export interface OpzioniCaricamento {
  primaPagina?: number;
}

/** A first page of a long list: more rows than the tallest window shows at once. */
export const RIGHE_PRIMA_PAGINA = 100;
/** Past this many rows a list's first page is worth showing on its own: the whole list takes a while to come. */
export const LISTA_LUNGA = 2000;

interface Pagina<T> {
  righe: T;
  totale: number;
}

/** Resolves once a frame has been drawn since the call (a task after it, so that the frame is on its way). */
function dopoUnFotogramma(): Promise<void> {
  return new Promise((risolvi) => {
    if (typeof requestAnimationFrame === "function") requestAnimationFrame(() => setTimeout(risolvi, 0));
    else setTimeout(risolvi, 0);
  });
}

/**
 * The loader shared by both hooks. Each load, from an effect or from `ricarica`, takes a new number; only the
 * newest one may store its answer or show its error, so a slow answer for an older project, older arguments or an
 * earlier refresh is dropped. The answer is kept with the path it belongs to, and the hook hands out nothing when
 * the path has changed since: one project's data is never shown under another, not even for one render.
 */
function usaCaricatore<T>(
  nome: string,
  percorso: string | null,
  argomenti: object | null,
  testoArgomenti: string | null,
  pronto: boolean,
  primaPagina: number | undefined,
): [T | null, () => Promise<void>, boolean] {
  const versione = usaVersioneDati();
  const [risposta, setRisposta] = useState<Risposta<T> | null>(null);
  const ultimo = useRef(0);
  const montato = useRef(true);
  const argomentiRef = useRef(argomenti);
  argomentiRef.current = argomenti;
  const percorsoMostrato = useRef<string | null>(null);
  percorsoMostrato.current = risposta?.percorso ?? null;
  const dopoIlCommit = useRef<(() => void)[]>([]);
  useEffect(() => {
    for (const avvisa of dopoIlCommit.current.splice(0)) avvisa();
  }, [risposta]);

  const carica = useCallback(async (): Promise<void> => {
    if (!percorso || !pronto) return;
    const numero = ++ultimo.current;
    const valida = () => montato.current && numero === ultimo.current;
    if (primaPagina !== undefined && percorsoMostrato.current !== percorso) {
      try {
        const pagina = await invocaComando<Pagina<T>>(percorso, nome, { ...argomentiRef.current, limite: primaPagina });
        if (!valida()) return;
        const righe = Array.isArray(pagina.righe) ? pagina.righe.length : 0;
        if (righe >= pagina.totale) {
          setRisposta({ percorso, dati: pagina.righe });
          return;
        }
        if (pagina.totale > LISTA_LUNGA) {
          const mostrata = new Promise<void>((r) => dopoIlCommit.current.push(r));
          setRisposta({ percorso, dati: pagina.righe, pagina: true });
          // The core answers one command at a time on the window's own thread, which also puts the page's frames on
          // screen: asked for at once, the whole list would hold the page's rows off screen until it was read. It
          // is asked for once the rows are in the page and a frame with them has been drawn.
          await mostrata;
          await dopoUnFotogramma();
          if (!valida()) return;
        }
      } catch {
        // The whole list is asked for next, and its failure is the one shown.
      }
    }
    try {
      const dati = await invocaComando<T>(percorso, nome, argomentiRef.current ?? {});
      if (valida()) setRisposta({ percorso, dati });
    } catch (e) {
      if (valida()) mostraErrore(titoloCaricamento(nome), e);
    }
    // testoArgomenti stands for the arguments (read through the ref): a new object with the same JSON text is the
    // same load.
  }, [nome, percorso, testoArgomenti, pronto, primaPagina]);

  useEffect(() => {
    montato.current = true;
    void carica();
    return () => {
      // Voids the load in flight: a newer one, or none after unmount.
      ultimo.current++;
    };
  }, [carica, versione]);

  useEffect(
    () => () => {
      montato.current = false;
    },
    [],
  );

  const mostrata = risposta !== null && risposta.percorso === percorso ? risposta : null;
  return [mostrata?.dati ?? null, carica, mostrata !== null && mostrata.pagina !== true];
}

/** Loads a command whose only argument is the project path; reloads when the project or the data version change. */
export function usaComando<T = unknown>(
  nome: string,
  percorso: string | null,
  opzioni: OpzioniCaricamento = {},
): [T | null, () => Promise<void>] {
  const [dati, ricarica] = usaCaricatore<T>(nome, percorso, {}, "{}", true, opzioni.primaPagina);
  return [dati, ricarica];
}

/**
 * The same for a long list loaded with its first page first: `intera` tells whether what is shown is the whole
 * list (a reload keeps it so) or still only its first page, so that a screen can leave what it needs later until the
 * rows it shows have all come.
 */
export function usaElencoAPagine<T = unknown>(
  nome: string,
  percorso: string | null,
  primaPagina: number = RIGHE_PRIMA_PAGINA,
): { dati: T | null; ricarica: () => Promise<void>; intera: boolean } {
  const [dati, ricarica, intera] = usaCaricatore<T>(nome, percorso, {}, "{}", true, primaPagina);
  return { dati, ricarica, intera };
}

/**
 * The same for a command with further arguments, compared by their JSON text; null or undefined arguments mean the
 * screen is not ready to load yet.
 */
export function usaComandoConArgomenti<T = unknown>(
  nome: string,
  percorso: string | null,
  argomenti: object | null | undefined,
  opzioni: OpzioniCaricamento = {},
): [T | null, () => Promise<void>] {
  const testo = argomenti === null || argomenti === undefined ? null : JSON.stringify(argomenti);
  const [dati, ricarica] = usaCaricatore<T>(nome, percorso, argomenti ?? null, testo, testo !== null, opzioni.primaPagina);
  return [dati, ricarica];
}
