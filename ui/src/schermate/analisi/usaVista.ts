import { useEffect, useMemo, useState } from "react";
import { useShallow } from "zustand/react/shallow";
import { misura, segna } from "@/formati/tempi";
import { mostraErrore } from "@/ponte/comandi";
import { usaComandoConArgomenti, usaVersioneDati } from "@/ponte/hooks";
import { storeProgetto } from "@/stato/progetto";
import { caricaMonitoraggio, dopoIlDisegno } from "./caricoMonitoraggio";
import {
  codicePerimetro,
  conIdSnapshot,
  costruisciVistaMonitoraggio,
  costruisciVistaMonitoraggioAPezzi,
  coperturaBac,
  filtraPerimetro,
  puntoSelezionato,
  type DatiMonitoraggio,
  type EvmPoint,
  type MonitoringView,
  type PerimetroElenco,
  type SnapshotInfo,
} from "./vistaMonitoraggio";

/**
 * `dati_monitoraggio`, each snapshot with its id. When the reply carries no ids, `snapshot_elenco` supplies them;
 * it is not loaded at all while the reply has them.
 */
export function usaDatiMonitoraggio(percorso: string | null): DatiMonitoraggio | null {
  const dati = usaRispostaMonitoraggio(percorso);
  const servonoId = dati !== null && !dati.snapshot.every((s) => typeof s.id === "number");
  const [elenco] = usaComandoConArgomenti<SnapshotInfo[]>("snapshot_elenco", percorso, servonoId ? {} : null);
  return useMemo(() => (dati === null ? null : conIdSnapshot(dati, servonoId ? elenco : null)), [dati, elenco, servonoId]);
}

/**
 * The `dati_monitoraggio` reply as it came, shared by every mounted screen (one load per project and data version)
 * and asked for only once the screen's own lists are on screen. Null until then; a failure is shown as a notice.
 */
export function usaRispostaMonitoraggio(percorso: string | null): DatiMonitoraggio | null {
  const versione = usaVersioneDati();
  // The reply is kept with the project and data version it belongs to: after a refresh the older reply is not shown,
  // nor acted on (Recalculate would store findings of data that has changed), while the newer one loads.
  const [risposta, setRisposta] = useState<{ percorso: string; versione: number; dati: DatiMonitoraggio } | null>(null);
  useEffect(() => {
    if (!percorso) return;
    let attuale = true;
    void (async () => {
      await dopoIlDisegno();
      if (!attuale) return;
      try {
        const dati = await caricaMonitoraggio(percorso);
        if (attuale) setRisposta({ percorso, versione, dati });
      } catch (e) {
        if (attuale) mostraErrore("Loading failed (dati_monitoraggio)", e);
      }
    })();
    return () => {
      attuale = false;
    };
  }, [percorso, versione]);
  return risposta !== null && risposta.percorso === percorso && risposta.versione === versione ? risposta.dati : null;
}

interface BaseVista {
  vista: MonitoringView;
  copertura: number;
}

interface VoceVista {
  valore: BaseVista | null;
  promessa: Promise<BaseVista> | null;
}

/** Snapshots per piece of the series: about a fifth of a second of work at 50,000 tasks. */
const SNAPSHOT_PER_PEZZO = 10;

// The series of a reply and scope, computed once whichever screen asks first: each screen used to compute its own
// on mount, seconds of work at 50,000 tasks.
const vistePerDati = new WeakMap<DatiMonitoraggio, Map<string | null, VoceVista>>();

function voceVista(dati: DatiMonitoraggio, codice: string | null): VoceVista {
  let perCodice = vistePerDati.get(dati);
  if (!perCodice) {
    perCodice = new Map();
    vistePerDati.set(dati, perCodice);
  }
  let voce = perCodice.get(codice);
  if (!voce) {
    voce = { valore: null, promessa: null };
    perCodice.set(codice, voce);
  }
  return voce;
}

/** The series of a reply restricted to a scope, computed at once (or taken from the shared cache). */
export function vistaCondivisa(dati: DatiMonitoraggio, codice: string | null): BaseVista {
  const voce = voceVista(dati, codice);
  if (voce.valore === null) {
    const filtrati = filtraPerimetro(dati, codice);
    voce.valore = misura(`EVM series of ${filtrati.task.length} tasks, ${filtrati.snapshot.length} snapshots`, () => ({
      vista: costruisciVistaMonitoraggio(filtrati),
      copertura: coperturaBac(filtrati, codice),
    }));
  }
  return voce.valore;
}

const pausa = () => new Promise<void>((r) => setTimeout(r, 0));

/** The same, computed a few snapshots at a time with the page free in between; shared while it runs. */
export function vistaCondivisaAPezzi(dati: DatiMonitoraggio, codice: string | null): Promise<BaseVista> {
  const voce = voceVista(dati, codice);
  if (voce.valore !== null) return Promise.resolve(voce.valore);
  if (voce.promessa === null) {
    const filtrati = filtraPerimetro(dati, codice);
    const t0 = performance.now();
    voce.promessa = costruisciVistaMonitoraggioAPezzi(filtrati, SNAPSHOT_PER_PEZZO, pausa).then((vista) => {
      const base = { vista, copertura: coperturaBac(filtrati, codice) };
      segna(`EVM series of ${filtrati.task.length} tasks in pieces, done after ${(performance.now() - t0).toFixed(1)} ms`);
      voce.valore = base;
      return base;
    });
    // A refused date fails the series: the next screen that asks tries again and meets the same refusal.
    voce.promessa.catch(() => {
      voce.promessa = null;
    });
  }
  return voce.promessa;
}

export interface VistaAnalisi {
  vista: MonitoringView;
  copertura: number;
  punto: EvmPoint | undefined;
  indicePunto: number | null;
}

/** The context bar's selection: scope and snapshot. */
export function usaSelezione() {
  return storeProgetto(
    useShallow((s) => ({
      scopeId: s.scopeId,
      snapshotId: s.snapshotId,
      statusDate: s.statusDate,
      dataInizio: s.dataInizio,
      dataFinePrevista: s.dataFinePrevista,
    })),
  );
}

/**
 * The view of the chosen scope with its coverage and the point of the chosen snapshot. The view is rebuilt only
 * when the reply or the scope changes; the point also when the snapshot choice changes.
 */
export function usaVistaAnalisi(
  dati: DatiMonitoraggio | null,
  perimetri: readonly PerimetroElenco[] | null,
): VistaAnalisi | null {
  const sel = usaSelezione();
  const codice = codicePerimetro(perimetri, sel.scopeId);
  const [calcolata, setCalcolata] = useState<{ dati: DatiMonitoraggio; codice: string | null; base: BaseVista } | null>(null);
  useEffect(() => {
    if (dati === null) return;
    let attuale = true;
    vistaCondivisaAPezzi(dati, codice).then(
      (base) => attuale && setCalcolata({ dati, codice, base }),
      (e: unknown) => attuale && mostraErrore("EVM series not computed", e instanceof Error ? e.message : e),
    );
    return () => {
      attuale = false;
    };
  }, [dati, codice]);
  // A series another screen has already computed is used in this very render.
  const giaPronta = dati === null ? null : voceVista(dati, codice).valore;
  const base = giaPronta ?? (calcolata !== null && calcolata.dati === dati && calcolata.codice === codice ? calcolata.base : null);
  return useMemo(() => {
    if (base === null) return null;
    const punto = puntoSelezionato(base.vista, { snapshotId: sel.snapshotId, statusDate: sel.statusDate });
    const indice = punto ? base.vista.punti.indexOf(punto) : -1;
    return { ...base, punto, indicePunto: indice < 0 ? null : indice };
  }, [base, sel.snapshotId, sel.statusDate]);
}
