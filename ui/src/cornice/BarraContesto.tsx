import { useEffect, type ReactNode } from "react";
import { DropdownMenu } from "radix-ui";
import { ChevronDown } from "lucide-react";
import { useShallow } from "zustand/react/shallow";
import { storeProgetto } from "@/stato/progetto";
import { storeVersioneDati } from "@/stato/versioneDati";
import { usaComando, usaPercorso } from "@/ponte/hooks";
import { BadgeStato, type StatoBadge } from "@/componenti/BadgeStato";
import { ConSuggerimento } from "@/componenti/Tooltip";
import { unisciClassi } from "@/componenti/classi";
import { usaBaselineContesto } from "./baselineContesto";

export interface RigaSnapshot {
  id: number;
  statusDate: string;
  label: string | null;
  state: string;
}
export interface RigaPerimetro {
  id: number;
  nome: string;
}

/** The state badge of the status date. */
export function badgeDataDiStato(stato: string): { stato: StatoBadge; label: string } {
  if (stato === "provvisorio") return { stato: "provvisorio", label: "Provisional" };
  if (stato === "finale") return { stato: "verde", label: "Final" };
  return { stato: "neutro", label: "Draft" };
}

/** The text of a snapshot entry: its date, and " — label" when it has one. */
export function testoSnapshot(s: Pick<RigaSnapshot, "statusDate" | "label">): string {
  return s.label ? `${s.statusDate} — ${s.label}` : s.statusDate;
}

export function VoceSelettore({ marcata, onSelect, children }: { marcata: boolean; onSelect: () => void; children: ReactNode }) {
  return (
    <DropdownMenu.Item
      onSelect={onSelect}
      className={unisciClassi(
        "flex min-h-8 items-center rounded-sm px-2 py-1 text-sm outline-none data-[highlighted]:bg-accent data-[highlighted]:text-accent-foreground",
        marcata && "font-semibold",
      )}
    >
      {children}
    </DropdownMenu.Item>
  );
}

export function SelettoreContesto({ label, valore, children }: { label: string; valore: string; children: ReactNode }) {
  return (
    <DropdownMenu.Root modal={false}>
      <DropdownMenu.Trigger className="inline-flex h-7 max-w-72 items-center gap-1.5 rounded-md px-2 text-[13px] outline-none hover:bg-accent focus-visible:ring-2 focus-visible:ring-ring data-[state=open]:bg-accent">
        <span className="text-muted-foreground">{label}</span>
        <span className="truncate font-medium">{valore}</span>
        <ChevronDown className="size-3.5 shrink-0 text-muted-foreground" />
      </DropdownMenu.Trigger>
      <DropdownMenu.Portal>
        <DropdownMenu.Content
          align="start"
          sideOffset={4}
          className="z-50 max-h-[60vh] min-w-48 overflow-y-auto rounded-md border bg-popover p-1 text-popover-foreground shadow-lg"
        >
          {children}
        </DropdownMenu.Content>
      </DropdownMenu.Portal>
    </DropdownMenu.Root>
  );
}

function RigaMuta({ children }: { children: ReactNode }) {
  return <div className="px-2 py-1.5 text-xs text-muted-foreground">{children}</div>;
}

/** The selections the analysis screens and the reports follow: status date, scope, baseline and EV basis. */
export function BarraContesto() {
  const percorso = usaPercorso();
  const p = storeProgetto(
    useShallow((s) => ({
      statusDate: s.statusDate,
      statusDateState: s.statusDateState,
      snapshotId: s.snapshotId,
      perimetro: s.perimetro,
      scopeId: s.scopeId,
      baseline: s.baseline,
      baselineId: s.baselineId,
      evBaseMode: s.evBaseMode,
      setSnapshot: s.setSnapshot,
      setScope: s.setScope,
      setBaseline: s.setBaseline,
      setEvBaseMode: s.setEvBaseMode,
    })),
  );
  // The baselines reload themselves after every change and keep the chosen one's name true.
  const [baseline] = usaBaselineContesto(percorso);
  const [snapshot, ricaricaSnapshot] = usaComando<RigaSnapshot[]>("snapshot_elenco", percorso);
  const [perimetri, ricaricaPerimetri] = usaComando<RigaPerimetro[]>("perimetri_elenco", percorso);
  // A change made on any screen may add a status date (an approved progress) or a scope (User scopes): the lists are
  // read again, or they would offer only what the project had when it was opened.
  const modifiche = storeVersioneDati((s) => s.modifiche);
  useEffect(() => {
    if (modifiche === 0) return;
    void ricaricaSnapshot();
    void ricaricaPerimetri();
  }, [modifiche, ricaricaSnapshot, ricaricaPerimetri]);
  const primo = snapshot?.[0];
  // "Latest" follows the newest status date as it arrives, as the screens that show its figures do.
  const { snapshotId, statusDate, statusDateState, setSnapshot } = p;
  useEffect(() => {
    if (snapshotId !== null || primo === undefined) return;
    if (primo.statusDate !== statusDate || primo.state !== statusDateState) {
      setSnapshot(null, primo.statusDate, primo.state);
    }
  }, [snapshotId, primo, statusDate, statusDateState, setSnapshot]);
  if (!percorso) return null;

  const badge = badgeDataDiStato(p.statusDateState);
  const senza = p.evBaseMode === "bac_senza_contingency";

  return (
    <div className="flex min-h-9 shrink-0 flex-wrap items-center gap-x-2 gap-y-1 border-b bg-zona-contesto px-2 py-1">
      <SelettoreContesto label="Status date" valore={p.statusDate}>
        <VoceSelettore
          marcata={p.snapshotId === null}
          onSelect={() => p.setSnapshot(null, primo?.statusDate ?? "—", primo?.state)}
        >
          Latest
        </VoceSelettore>
        {snapshot && snapshot.length === 0 && <RigaMuta>No status date yet.</RigaMuta>}
        {(snapshot ?? []).map((s) => (
          <VoceSelettore key={s.id} marcata={s.id === p.snapshotId} onSelect={() => p.setSnapshot(s.id, s.statusDate, s.state)}>
            {testoSnapshot(s)}
          </VoceSelettore>
        ))}
      </SelettoreContesto>
      <BadgeStato stato={badge.stato} label={badge.label} />
      <div className="mx-1 h-4 w-px bg-border" aria-hidden="true" />
      <SelettoreContesto label="Scope" valore={p.perimetro}>
        <VoceSelettore marcata={p.scopeId === null} onSelect={() => p.setScope(null, "Whole project")}>
          Whole project
        </VoceSelettore>
        {(perimetri ?? []).map((s) => (
          <VoceSelettore key={s.id} marcata={s.id === p.scopeId} onSelect={() => p.setScope(s.id, s.nome)}>
            {s.nome}
          </VoceSelettore>
        ))}
      </SelettoreContesto>
      <div className="mx-1 h-4 w-px bg-border" aria-hidden="true" />
      <SelettoreContesto label="Baseline" valore={p.baseline}>
        {baseline && baseline.length === 0 && <RigaMuta>No baseline yet.</RigaMuta>}
        {(baseline ?? [])
          .filter((b) => !b.archiviata)
          .map((b) => (
            <VoceSelettore key={b.id} marcata={b.id === p.baselineId} onSelect={() => p.setBaseline(b.id, b.nome)}>
              {b.bloccata ? `${b.nome} 🔒` : b.nome}
            </VoceSelettore>
          ))}
      </SelettoreContesto>
      <div className="flex-1" />
      <ConSuggerimento
        testo="Toggles whether the workbook-derived EVM view (below the dashboard's native figures) bases its BAC on the direct WBS budget alone or includes the baseline's contingency reserve."
        lato="bottom"
      >
        <button
          type="button"
          onClick={() => p.setEvBaseMode(senza ? "bac_con_contingency" : "bac_senza_contingency")}
          className="h-6 rounded-full border px-2.5 text-xs text-muted-foreground outline-none hover:bg-accent hover:text-foreground focus-visible:ring-2 focus-visible:ring-ring"
        >
          Base EV: {senza ? "without contingency" : "with contingency"}
        </button>
      </ConSuggerimento>
    </div>
  );
}
