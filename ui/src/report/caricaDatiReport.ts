// Loads and assembles what the status report and the master report print. Every list comes through the data hook:
// a failed load shows its notice, and the report waits for it, rather than print without a section.
import { useEffect, useMemo, useState } from "react";
import { useShallow } from "zustand/react/shallow";
import type { DatiRiserve } from "@orvana/engine";
import { comandoGrezzo } from "@/ponte/comandi";
import { usaComando } from "@/ponte/hooks";
import { storeProgetto } from "@/stato/progetto";
import { usaBaselineContesto } from "@/cornice/baselineContesto";
import { usaDatiMonitoraggio, usaVistaAnalisi } from "@/schermate/analisi/usaVista";
import type { PerimetroElenco, SnapshotInfo } from "@/schermate/analisi/vistaMonitoraggio";
import type { ProblemaQualita } from "@/schermate/analisi/qualita";
import type { DatiReport, ProgrammaReport, VoceAvanzamento } from "./sezioni";

interface FiloneElenco {
  nome: string;
  tipo: string;
}

function usaVersioneApp(): string {
  const [v, setV] = useState("—");
  useEffect(() => {
    comandoGrezzo<string>("versione_app")
      .then((x) => setV(String(x)))
      .catch(() => setV("—"));
  }, []);
  return v;
}

export function usaDatiReport(percorso: string | null): DatiReport | null {
  const dati = usaDatiMonitoraggio(percorso);
  const [perimetri] = usaComando<PerimetroElenco[]>("perimetri_elenco", percorso);
  const [filoni] = usaComando<FiloneElenco[]>("elenco_filoni", percorso);
  const [problemi] = usaComando<ProblemaQualita[]>("elenco_problemi", percorso);
  const [storico] = usaComando<VoceAvanzamento[]>("storico_avanzamento_progetto", percorso);
  const [riserve] = usaComando<DatiRiserve>("riserve_dati", percorso);
  const [snapshot] = usaComando<SnapshotInfo[]>("snapshot_elenco", percorso);
  const versione = usaVersioneApp();
  // Keeps the baseline's name true where no context bar does it (a report in a window of its own).
  usaBaselineContesto(percorso);
  const vista = usaVistaAnalisi(dati, perimetri);
  const ctx = storeProgetto(
    useShallow((s) => ({
      projectName: s.projectName,
      statusDate: s.statusDate,
      statusDateState: s.statusDateState,
      snapshotId: s.snapshotId,
      perimetro: s.perimetro,
      baseline: s.baseline,
    })),
  );
  return useMemo(() => {
    if (!dati || !vista || !filoni || !problemi || !storico || !riserve || !snapshot) return null;
    const punto = vista.punto ?? vista.vista.punti[vista.vista.punti.length - 1] ?? null;
    // The chosen snapshot, else the newest (the list comes newest first): its state decides the banner.
    const scelto = snapshot.find((s) => s.id === ctx.snapshotId) ?? snapshot[0];
    const copertura = punto && vista.vista.bac > 0 ? punto.ev / vista.vista.bac : 0;
    let programma: ProgrammaReport | null = null;
    if (punto && filoni.length > 0) {
      const righe = filoni.map((f) => {
        const m = punto.perFiloneMisure[f.nome] ?? { bac: 0, pv: 0, ev: 0, ac: 0 };
        const e = punto.perFilone[f.nome];
        return { nome: f.nome, tipo: f.tipo, bac: m.bac, ev: m.ev, ac: m.ac, pv: m.pv, cpi: e?.cpi ?? null, spi: e?.spi ?? null, cpiLight: e?.cpiLight, spiLight: e?.spiLight };
      });
      const somma = (k: "bac" | "ev" | "ac" | "pv") => righe.reduce((t, r) => t + r[k], 0);
      programma = {
        filoni: righe,
        bac: somma("bac"),
        ev: somma("ev"),
        ac: somma("ac"),
        cpi: somma("ac") > 0 ? somma("ev") / somma("ac") : null,
        spi: somma("pv") > 0 ? somma("ev") / somma("pv") : null,
      };
    }
    return {
      nomeProgetto: ctx.projectName,
      statusDate: punto?.data ?? ctx.statusDate,
      statusDateState: scelto?.state ?? ctx.statusDateState,
      perimetro: ctx.perimetro,
      baseline: ctx.baseline,
      copertura,
      pctCompletatoBuffer: copertura * 100,
      versioneApp: versione,
      vista: vista.vista,
      testata: punto,
      riserve,
      programma,
      problemi,
      storicoAvanzamento: storico,
    };
  }, [dati, vista, filoni, problemi, storico, riserve, snapshot, versione, ctx]);
}
