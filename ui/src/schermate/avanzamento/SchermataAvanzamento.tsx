import { useRef, useState } from "react";
import { Tooltip } from "radix-ui";
import { History, Info, Paperclip, Send, X } from "lucide-react";
import { Button, MessaggioSchermata, TooltipContent, stileCampo, unisciClassi } from "@/componenti";
import { moduloAccettabile } from "@/componenti/validazione";
import { CampoData } from "@/formati";
import { CampoNota } from "@/markdown";
import { mostraErrore } from "@/ponte/comandi";
import { usaComando, usaPercorso } from "@/ponte/hooks";
import { dialogoApri } from "@/ponte/shell";
import {
  COLONNA_AZIONI_FISSA,
  COLONNA_FISSA_1,
  COLONNA_FISSA_2,
  INTESTAZIONE_FISSA,
  Tabella,
  Td,
  Th,
} from "@/schermate/analisi/Tabella";

// A changed row is tinted; its cells kept in view have a ground of their own, so the tint is laid over it.
const TINTA_CAMBIATA = "bg-[linear-gradient(hsl(var(--semaforo-giallo)/0.1),hsl(var(--semaforo-giallo)/0.1))]";
import {
  ETICHETTE_ULTIMA_VOCE,
  etichettaDa,
  inviaProposta,
  moduloIniziale,
  nomeFile,
  segnapostoAc,
  suggerimentoAc,
  type AssegnazioneUnita,
  type ModuloRiga,
  type RigaAvanzamento,
  type RisorsaTariffa,
} from "./avanzamento";
import { DialogoStoricoAvanzamento } from "./DialogoStoricoAvanzamento";

function SpiegazioneOre() {
  return (
    <Tooltip.Root>
      <Tooltip.Trigger asChild>
        <button
          type="button"
          aria-label="How actual hours and AC work"
          className="ml-1 inline-flex rounded-sm align-middle outline-none focus-visible:ring-2 focus-visible:ring-ring"
        >
          <Info className="size-3.5" aria-hidden="true" />
        </button>
      </Tooltip.Trigger>
      <TooltipContent side="bottom" className="max-w-96 space-y-1.5 p-3 text-xs font-normal tracking-normal normal-case">
        <p className="font-semibold">Actual hours and AC</p>
        <p>These are the task&apos;s cumulative work hours up to the status date.</p>
        <p>
          If you don&apos;t enter AC by hand, the system calculates it: <strong>AC = hours × average rate</strong>.
        </p>
        <p>
          The average rate is weighted by the units of the resources assigned to the task: Σ(units × rate) ÷ Σ units. For
          each resource, the verified real hourly cost is used if available, otherwise the imported rate.
        </p>
        <p>
          Without hours or without resources assigned to the task, AC remains whatever was entered by hand (or zero). A
          manually entered value always takes precedence.
        </p>
        <p className="text-muted-foreground">The grey placeholder in the AC field shows the calculated value.</p>
      </TooltipContent>
    </Tooltip.Root>
  );
}

function SceltaFile({ uid, file, onChange }: { uid: string; file: string | null; onChange: (f: string | null) => void }) {
  const scegli = async () => {
    try {
      const scelto = await dialogoApri({ title: "Attach file", multiple: false, directory: false });
      if (scelto !== null) onChange(scelto);
    } catch (e) {
      mostraErrore("Attachment not added", e);
    }
  };
  if (file !== null) {
    return (
      <div className="mt-0.5 flex items-center gap-1 px-1.5 text-xs">
        <Paperclip className="size-3 shrink-0" aria-hidden="true" />
        <span className="truncate" title={file}>
          {nomeFile(file)}
        </span>
        <button
          type="button"
          aria-label="Remove chosen attachment"
          onClick={() => onChange(null)}
          className="rounded-sm p-0.5 outline-none hover:bg-accent focus-visible:ring-2 focus-visible:ring-ring"
        >
          <X className="size-3" aria-hidden="true" />
        </button>
      </div>
    );
  }
  return (
    <button
      type="button"
      data-allega={uid}
      onClick={() => void scegli()}
      className="mt-0.5 inline-flex items-center rounded-sm px-1.5 text-xs text-muted-foreground outline-none hover:text-foreground focus-visible:ring-2 focus-visible:ring-ring"
    >
      <Paperclip className="size-3" aria-hidden="true" /> Attach file…
    </button>
  );
}

const campo = unisciClassi(stileCampo, "h-7 text-xs");

/** Progress proposals, one editable row per work task; nothing counts until Approvals accepts it. */
export function SchermataAvanzamento() {
  const percorso = usaPercorso();
  const [righe, ricarica] = usaComando<RigaAvanzamento[]>("avanzamento_elenco", percorso);
  const [risorse] = usaComando<RisorsaTariffa[]>("risorse_elenco", percorso);
  const [assegnazioni] = usaComando<AssegnazioneUnita[]>("assegnazioni_elenco", percorso);
  const [modifiche, setModifiche] = useState<Record<string, ModuloRiga>>({});
  const [storicoUid, setStoricoUid] = useState<string | null>(null);
  const [inInvio, setInInvio] = useState<string | null>(null);
  // Empty: today. Kept for the whole screen, so a week's catch-up is entered against one status date.
  const [dataDiStato, setDataDiStato] = useState("");
  const moduloData = useRef<HTMLFormElement>(null);

  if (!percorso) return <MessaggioSchermata messaggio="Open or create a project to record progress." />;
  if (righe === null) return <MessaggioSchermata messaggio="Loading…" />;

  const cambia = (r: RigaAvanzamento, campo: keyof ModuloRiga, valore: string | null) =>
    setModifiche((m) => ({ ...m, [r.uid]: { ...(m[r.uid] ?? moduloIniziale(r)), [campo]: valore } }));

  const invia = async (r: RigaAvanzamento) => {
    const m = modifiche[r.uid];
    if (!m) return;
    // A status date that reads as no date would send the proposal to today's: it is refused, saying why.
    if (moduloData.current && !moduloAccettabile(moduloData.current, "Progress not recorded")) return;
    setInInvio(r.uid);
    try {
      const esito = await inviaProposta(
        percorso,
        r.uid,
        m,
        suggerimentoAc(r.uid, m.ore, risorse, assegnazioni),
        dataDiStato,
      );
      if (esito === "rifiutata") return;
      setModifiche(({ [r.uid]: _, ...resto }) => resto);
      await ricarica();
    } finally {
      setInInvio(null);
    }
  };

  const inStorico = storicoUid === null ? undefined : righe.find((r) => r.uid === storicoUid);

  return (
    <div className="flex h-full min-h-0 flex-col bg-card" data-schermata="avanzamento">
      <div className="flex flex-wrap items-center gap-x-6 gap-y-2 border-b bg-zona-contesto px-4 py-2">
        <p className="min-w-0 flex-1 text-xs text-muted-foreground">
          Every proposal goes to approval immediately; the current value changes only once it is approved. AC is
          calculated from actual hours if you don&apos;t enter it by hand (see the icon next to &quot;Actual
          hours&quot;).
        </p>
        <form ref={moduloData} noValidate onSubmit={(e) => e.preventDefault()} className="shrink-0">
          <label className="flex items-center gap-2 text-xs">
            <span className="font-medium">Status date</span>
            <CampoData
              aria-label="Status date of the proposals"
              value={dataDiStato}
              onChange={setDataDiStato}
              placeholder="Today"
              className="h-7 w-36"
            />
          </label>
        </form>
      </div>
      <div className="min-h-0 flex-1 p-3">
        <Tabella className="h-full">
          <thead>
            <tr>
              {/* UID and task stay in view while the row's fields scroll sideways in the table's frame. */}
              <Th className={unisciClassi(COLONNA_FISSA_1, INTESTAZIONE_FISSA)}>UID</Th>
              <Th className={unisciClassi(COLONNA_FISSA_2, INTESTAZIONE_FISSA)}>Task</Th>
              <Th destra>Current</Th>
              <Th>New %</Th>
              <Th>Actual start</Th>
              <Th>Actual finish</Th>
              <Th destra>
                Actual hours
                <SpiegazioneOre />
              </Th>
              <Th destra>Cumulative AC (€)</Th>
              <Th>Note</Th>
              <Th>Latest proposal status</Th>
              <Th className={unisciClassi(COLONNA_AZIONI_FISSA, INTESTAZIONE_FISSA)}>
                <span className="sr-only">Actions</span>
              </Th>
            </tr>
          </thead>
          <tbody>
            {righe.map((r) => {
              const cambiata = Object.hasOwn(modifiche, r.uid);
              const m = modifiche[r.uid] ?? moduloIniziale(r);
              const suggerito = suggerimentoAc(r.uid, m.ore, risorse, assegnazioni);
              return (
                <tr key={r.uid} data-uid={r.uid} className={cambiata ? "bg-semaforo-giallo/10" : undefined}>
                  <Td className={unisciClassi(COLONNA_FISSA_1, "z-[1] font-mono text-xs", cambiata && TINTA_CAMBIATA)}>{r.uid}</Td>
                  <Td className={unisciClassi(COLONNA_FISSA_2, "z-[1] min-w-40", cambiata && TINTA_CAMBIATA)}>{r.nome}</Td>
                  <Td destra>{Math.round(r.pct)} %</Td>
                  <Td>
                    <input
                      type="number"
                      min={0}
                      max={100}
                      aria-label={`New % for ${r.uid}`}
                      value={m.pct}
                      onChange={(e) => cambia(r, "pct", e.target.value)}
                      className={unisciClassi(campo, "w-20 text-right")}
                    />
                  </Td>
                  <Td>
                    <CampoData
                      aria-label={`Actual start for ${r.uid}`}
                      value={m.inizio}
                      onChange={(v) => cambia(r, "inizio", v)}
                      className="w-36"
                    />
                  </Td>
                  <Td>
                    <CampoData
                      aria-label={`Actual finish for ${r.uid}`}
                      value={m.fine}
                      onChange={(v) => cambia(r, "fine", v)}
                      className="w-36"
                    />
                  </Td>
                  <Td>
                    <input
                      type="number"
                      min={0}
                      step={0.5}
                      aria-label={`Actual hours for ${r.uid}`}
                      value={m.ore}
                      onChange={(e) => cambia(r, "ore", e.target.value)}
                      className={unisciClassi(campo, "w-16 text-right")}
                    />
                  </Td>
                  <Td>
                    <input
                      type="number"
                      min={0}
                      step={0.01}
                      aria-label={`Cumulative AC for ${r.uid}`}
                      placeholder={segnapostoAc(suggerito, r.ac)}
                      value={m.ac}
                      onChange={(e) => cambia(r, "ac", e.target.value)}
                      className={unisciClassi(campo, "w-28 text-right")}
                    />
                  </Td>
                  <Td className="w-40 max-w-40">
                    <CampoNota
                      valore={m.nota}
                      onChange={(t) => cambia(r, "nota", t)}
                      placeholder="Optional note…"
                      etichetta={`Note for ${r.uid}`}
                      titolo={`Note — ${r.uid} ${r.nome}`}
                    />
                    <SceltaFile uid={r.uid} file={m.fileAllegato} onChange={(f) => cambia(r, "fileAllegato", f)} />
                  </Td>
                  <Td className="text-xs">
                    {r.statoUltimaVoce === null ? "—" : etichettaDa(ETICHETTE_ULTIMA_VOCE, r.statoUltimaVoce)}
                    {r.statoUltimaVoce === "respinto" && r.notaUltimaVoce && (
                      <div className="text-semaforo-rosso">Reason: {r.notaUltimaVoce}</div>
                    )}
                  </Td>
                  {/* The row's actions stay at the right edge, in reach however far the fields are scrolled. */}
                  <Td className={unisciClassi(COLONNA_AZIONI_FISSA, "z-[1]", cambiata && TINTA_CAMBIATA)}>
                    <div className="flex items-center gap-1">
                      <Button
                        type="button"
                        size="sm"
                        disabled={!cambiata || inInvio === r.uid}
                        onClick={() => void invia(r)}
                      >
                        <Send aria-hidden="true" />
                        Submit for approval
                      </Button>
                      <Button type="button" size="sm" variant="ghost" onClick={() => setStoricoUid(r.uid)}>
                        <History aria-hidden="true" />
                        History
                      </Button>
                    </div>
                  </Td>
                </tr>
              );
            })}
          </tbody>
        </Tabella>
      </div>
      {storicoUid !== null && (
        <DialogoStoricoAvanzamento
          percorso={percorso}
          uid={storicoUid}
          nome={inStorico?.nome ?? storicoUid}
          onClose={() => setStoricoUid(null)}
        />
      )}
    </div>
  );
}
