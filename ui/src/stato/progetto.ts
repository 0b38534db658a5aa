import { create } from "zustand";

export type StatoDataDiStato = "bozza" | "provvisorio" | "finale";
export type ModoBaseEv = "bac_senza_contingency" | "bac_con_contingency";

export interface InfoApertura {
  projectName: string;
  percorso: string;
  statusDate: string;
  dataInizio: string | null;
  dataFinePrevista: string | null;
}

export interface StatoProgetto {
  projectName: string;
  percorso: string | null;
  dataInizio: string | null;
  dataFinePrevista: string | null;
  statusDate: string;
  statusDateState: string;
  snapshotId: number | null;
  perimetro: string;
  scopeId: number | null;
  baseline: string;
  baselineId: number | null;
  evBaseMode: ModoBaseEv;
  attoreId: number | null;
  userName: string;
  userRole: string;
  userRuoli: string[];
  anomalyCount: number;
  /** Rows changed since the last saved version; null until the first count of the open project. */
  modificheNonSalvate: number | null;
  notificationCount: number;
  coveragePct: number | null;
  planSynced: boolean;
  planSyncHash: string | null;
  saved: boolean;

  impostaProgetto: (info: InfoApertura) => void;
  setSnapshot: (id: number | null, statusDate: string, state?: string) => void;
  setScope: (id: number | null, nome: string) => void;
  setBaseline: (id: number | null, nome: string) => void;
  setEvBaseMode: (modo: ModoBaseEv) => void;
  setAttore: (id: number | null, nome?: string, ruoli?: string[]) => void;
  setAnomalyCount: (n: number) => void;
  setModificheNonSalvate: (n: number) => void;
  /** The share of the budgeted baseline cost that the latest progress covers, in percent; null until known. */
  setCoveragePct: (n: number | null) => void;
}

export const NESSUN_PROGETTO = "No project open";
export const INTERO_PROGETTO = "Whole project";
export const BASELINE_INIZIALE = "Startup";

// What one opening of a project owns: every opening starts these afresh, so nobody stays signed in across files.
const PER_APERTURA = {
  statusDateState: "bozza",
  snapshotId: null,
  perimetro: INTERO_PROGETTO,
  scopeId: null,
  baseline: BASELINE_INIZIALE,
  baselineId: null,
  attoreId: null,
  userName: "—",
  userRole: "—",
  userRuoli: [] as string[],
  anomalyCount: 0,
  modificheNonSalvate: null,
  coveragePct: null,
} satisfies Partial<StatoProgetto>;

/** Which project is open, who is signed in and what the screens look at. In memory: every window starts empty. */
export const storeProgetto = create<StatoProgetto>()((set) => ({
  projectName: NESSUN_PROGETTO,
  percorso: null,
  dataInizio: null,
  dataFinePrevista: null,
  statusDate: "—",
  evBaseMode: "bac_senza_contingency",
  notificationCount: 0,
  planSynced: true,
  planSyncHash: null,
  saved: true,
  ...PER_APERTURA,

  impostaProgetto: (info) =>
    set({
      projectName: info.projectName,
      percorso: info.percorso,
      statusDate: info.statusDate,
      dataInizio: info.dataInizio,
      dataFinePrevista: info.dataFinePrevista,
      ...PER_APERTURA,
      userRuoli: [],
    }),
  setSnapshot: (id, statusDate, state) =>
    set(state === undefined ? { snapshotId: id, statusDate } : { snapshotId: id, statusDate, statusDateState: state }),
  setScope: (id, nome) => set({ scopeId: id, perimetro: nome }),
  setBaseline: (id, nome) => set({ baselineId: id, baseline: nome }),
  setEvBaseMode: (modo) => set({ evBaseMode: modo }),
  setAttore: (id, nome, ruoli) =>
    set(
      id === null
        ? { attoreId: null, userName: "—", userRole: "—", userRuoli: [] }
        : { attoreId: id, userName: nome ?? "—", userRuoli: [...(ruoli ?? [])], userRole: (ruoli ?? []).join(" / ") },
    ),
  setAnomalyCount: (n) => set({ anomalyCount: n }),
  setModificheNonSalvate: (n) => set({ modificheNonSalvate: n }),
  setCoveragePct: (n) => set({ coveragePct: n }),
}));
