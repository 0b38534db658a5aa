import { useMemo } from "react";
import { useShallow } from "zustand/react/shallow";
import { usaComando, usaComandoConArgomenti } from "@/ponte/hooks";
import { storeProgetto } from "@/stato/progetto";
import {
  codicePerimetro,
  conIdSnapshot,
  costruisciVistaMonitoraggio,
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
  const [dati] = usaComando<DatiMonitoraggio>("dati_monitoraggio", percorso);
  const servonoId = dati !== null && !dati.snapshot.every((s) => typeof s.id === "number");
  const [elenco] = usaComandoConArgomenti<SnapshotInfo[]>("snapshot_elenco", percorso, servonoId ? {} : null);
  return useMemo(() => (dati === null ? null : conIdSnapshot(dati, servonoId ? elenco : null)), [dati, elenco, servonoId]);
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
  const base = useMemo(() => {
    if (dati === null) return null;
    const filtrati = filtraPerimetro(dati, codice);
    return { vista: costruisciVistaMonitoraggio(filtrati), copertura: coperturaBac(filtrati, codice) };
  }, [dati, codice]);
  return useMemo(() => {
    if (base === null) return null;
    const punto = puntoSelezionato(base.vista, { snapshotId: sel.snapshotId, statusDate: sel.statusDate });
    const indice = punto ? base.vista.punti.indexOf(punto) : -1;
    return { ...base, punto, indicePunto: indice < 0 ? null : indice };
  }, [base, sel.snapshotId, sel.statusDate]);
}
