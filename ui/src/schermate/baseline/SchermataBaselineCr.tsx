import { Tabs } from "radix-ui";
import { Users } from "lucide-react";
import { Button } from "@/componenti/Button";
import { storeLayout } from "@/stato/layout";
import { useShallow } from "zustand/react/shallow";
import { MessaggioSchermata } from "@/componenti/Sezione";
import { unisciClassi } from "@/componenti/classi";
import { usaComando, usaPercorso } from "@/ponte/hooks";
import { storeProgetto } from "@/stato/progetto";
import { RUOLO_COORDINATORE } from "./calcoli";
import { SchedaBaseline } from "./SchedaBaseline";
import { SchedaChangeRequest } from "./SchedaChangeRequest";
import { SchedaConfrontoBaseline } from "./SchedaConfrontoBaseline";
import { SchedaScopeBaseline } from "./SchedaScopeBaseline";
import type { DatiGovernance } from "./tipi";

const SCHEDE = [
  { valore: "baseline", etichetta: "Baseline" },
  { valore: "confronto", etichetta: "Comparison" },
  { valore: "change-request", etichetta: "Change request" },
  { valore: "scope", etichetta: "Scope" },
] as const;

const stileScheda =
  "relative h-9 px-4 text-sm font-medium text-muted-foreground outline-none hover:text-foreground focus-visible:ring-2 focus-visible:ring-inset focus-visible:ring-ring data-[state=active]:text-foreground data-[state=active]:after:absolute data-[state=active]:after:inset-x-2 data-[state=active]:after:bottom-0 data-[state=active]:after:h-0.5 data-[state=active]:after:bg-primary";

export const TESTO_SOLA_LETTURA =
  "Read-only: management actions on this screen (lock/archive a baseline, decide a change request, edit scope) require the plan coordinator role. Sign in as a user with that role to manage them.";
/** Where the role comes from, for whoever can give it and for whoever must ask for it. */
export const TESTO_RUOLO_AMMINISTRATORE =
  "As administrator you give the role on the User scopes screen: under Users, create a user with the role Plan coordinator, then sign in as that user.";
export const TESTO_RUOLO_ALTRI = "An administrator gives the role on the User scopes screen.";

/** What every tab needs of the screen: the project, the signed-in user and the shared governance load. */
export interface ContestoBaseline {
  percorso: string;
  attoreId: number | null;
  puoGestire: boolean;
  governance: DatiGovernance;
  ricarica: () => Promise<void>;
}

/**
 * Baselines and change requests: four tabs over one load of the governance summary, all mounted at once, so the
 * comparison and the scope list load as soon as their choices exist and every action refreshes all four.
 */
export function SchermataBaselineCr() {
  const percorso = usaPercorso();
  const { attoreId, userName, userRuoli } = storeProgetto(
    useShallow((s) => ({ attoreId: s.attoreId, userName: s.userName, userRuoli: s.userRuoli })),
  );
  const [governance, ricarica] = usaComando<DatiGovernance>("governance", percorso);
  if (!percorso) return <MessaggioSchermata messaggio="Open or create a project for baseline and change requests." />;
  if (!governance) return <MessaggioSchermata messaggio="Loading…" />;
  const ctx: ContestoBaseline = {
    percorso,
    attoreId,
    puoGestire: userRuoli.includes(RUOLO_COORDINATORE),
    governance,
    ricarica,
  };
  return (
    <Tabs.Root defaultValue="baseline" className="flex min-h-full flex-col bg-card" data-schermata="baseline-cr">
      <Tabs.List aria-label="Baseline and change requests" className="flex border-b border-border-strong bg-zona-contesto px-2">
        {SCHEDE.map((s) => (
          <Tabs.Trigger key={s.valore} value={s.valore} className={stileScheda}>
            {s.etichetta}
          </Tabs.Trigger>
        ))}
      </Tabs.List>
      {!ctx.puoGestire && (
        <div role="note" className="flex flex-wrap items-center gap-x-3 gap-y-1 border-b bg-semaforo-giallo/10 px-4 py-2 text-xs text-foreground">
          <p>
            <span>{TESTO_SOLA_LETTURA}</span>{" "}
            <span>{userRuoli.includes("amministratore") ? TESTO_RUOLO_AMMINISTRATORE : TESTO_RUOLO_ALTRI}</span>
          </p>
          {userRuoli.includes("amministratore") && (
            <Button
              type="button"
              size="sm"
              variant="outline"
              onClick={() => storeLayout.getState().openScreen("perimetri-utenti", "User scopes")}
            >
              <Users aria-hidden="true" />
              Open User scopes
            </Button>
          )}
        </div>
      )}
      {SCHEDE.map((s) => (
        <Tabs.Content key={s.valore} value={s.valore} forceMount className={unisciClassi("data-[state=inactive]:hidden")}>
          {s.valore === "baseline" ? (
            <SchedaBaseline ctx={ctx} />
          ) : s.valore === "confronto" ? (
            <SchedaConfrontoBaseline ctx={ctx} />
          ) : s.valore === "change-request" ? (
            <SchedaChangeRequest ctx={ctx} userName={userName} />
          ) : (
            <SchedaScopeBaseline ctx={ctx} />
          )}
        </Tabs.Content>
      ))}
    </Tabs.Root>
  );
}
