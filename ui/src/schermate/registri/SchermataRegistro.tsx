import { useMemo, useState, type FormEvent } from "react";
import { Check, Download, Play, Plus, RotateCcw, ShieldCheck, Trash2 } from "lucide-react";
import {
  BadgeStato,
  Button,
  CampoEtichettato,
  DialogoEliminazione,
  MessaggioSchermata,
  Riquadro,
  Sezione,
  esportaCsv,
  stileCampo,
  unisciClassi,
  type StatoBadge,
} from "@/componenti";
import { CampoData, formatoData } from "@/formati";
import { eseguiAzione, invocaComando } from "@/ponte/comandi";
import { usaComando, usaPercorso } from "@/ponte/hooks";
import { storeProgetto } from "@/stato/progetto";
import { useShallow } from "zustand/react/shallow";
import { Tabella, Td, Th } from "@/schermate/analisi/Tabella";
import {
  ETICHETTE_STATO_VOCE,
  contaStati,
  etichetta,
  filtraPerStato,
  puoVerificare,
  testoOpzionale,
} from "./registri";
import type { UtenteElenco } from "./tipi";

/** What tells the punch list screen from the open point screen; everything else is this one pattern. */
export interface ConfigRegistro<R> {
  screenId: string;
  prefisso: "punch_list" | "open_point";
  senzaProgetto: string;
  nessunaVoce: string;
  /** "Severity" or "Priority": header, select caption, labels, colours (by value) and the form's default. */
  classe: {
    titolo: string;
    chiave: "gravita" | "priorita";
    etichette: Readonly<Record<string, string>>;
    colori: Readonly<Record<string, string>>;
    iniziale: string;
    di: (r: R) => string;
  };
  /** The punch list's free category; absent for open points. */
  categoria?: (r: R) => string | null;
  titoloNuova: string;
  erroreCreazione: string;
  successoCreazione: string;
  titoloElimina: string;
  titoloEsporta: string;
  nomeFile: string;
  intestazioniCsv: readonly string[];
  righeCsv: (voci: readonly R[]) => string[][];
}

interface VoceBase {
  id: number;
  taskUid: string | null;
  taskNome: string | null;
  description: string;
  ownerNome: string | null;
  dueDate: string | null;
  state: string;
}

const FILTRI: readonly { valore: string; etichetta: string }[] = [
  { valore: "", etichetta: "All" },
  ...Object.entries(ETICHETTE_STATO_VOCE).map(([valore, e]) => ({ valore, etichetta: e })),
];

const BADGE: Readonly<Record<string, StatoBadge>> = { open: "giallo", in_progress: "neutro", closed: "verde" };

interface Modulo {
  descrizione: string;
  taskUid: string;
  categoria: string;
  classe: string;
  ownerUid: string;
  scadenza: string;
}

function FormNuovaVoce<R>({ config, utenti, onCreata }: { config: ConfigRegistro<R>; utenti: UtenteElenco[]; onCreata: () => Promise<void> }) {
  const percorso = usaPercorso();
  const attoreId = storeProgetto((s) => s.attoreId);
  const iniziale: Modulo = { descrizione: "", taskUid: "", categoria: "", classe: config.classe.iniziale, ownerUid: "", scadenza: "" };
  const [m, setM] = useState<Modulo>(iniziale);
  // The date field keeps its own text: a new key empties it with the rest of the form.
  const [chiaveData, setChiaveData] = useState(0);
  const con = (campo: keyof Modulo) => (v: string) => setM((x) => ({ ...x, [campo]: v }));

  const crea = async (e: FormEvent) => {
    e.preventDefault();
    if (!percorso) return;
    const args: Record<string, unknown> = {
      attoreId,
      descrizione: m.descrizione,
      taskUid: testoOpzionale(m.taskUid),
    };
    if (config.categoria) args.categoria = testoOpzionale(m.categoria);
    args[config.classe.chiave] = m.classe;
    args.ownerUid = m.ownerUid === "" ? null : m.ownerUid;
    args.scadenza = m.scadenza === "" ? null : m.scadenza;
    const ok = await eseguiAzione(
      config.erroreCreazione,
      () => invocaComando(percorso, `${config.prefisso}_crea`, args),
      config.successoCreazione,
    );
    if (!ok) return;
    setM(iniziale);
    setChiaveData((k) => k + 1);
    await onCreata();
  };

  return (
    <form
      onSubmit={(e) => void crea(e)}
      className={unisciClassi("grid grid-cols-1 items-end gap-3", config.categoria ? "md:grid-cols-6" : "md:grid-cols-5")}
    >
      <CampoEtichettato etichetta="Description">
        <input required type="text" value={m.descrizione} onChange={(e) => con("descrizione")(e.target.value)} className={stileCampo} />
      </CampoEtichettato>
      <CampoEtichettato etichetta="Task UID (optional)">
        <input type="text" value={m.taskUid} onChange={(e) => con("taskUid")(e.target.value)} className={stileCampo} />
      </CampoEtichettato>
      {config.categoria && (
        <CampoEtichettato etichetta="Category (optional)">
          <input type="text" value={m.categoria} onChange={(e) => con("categoria")(e.target.value)} className={stileCampo} />
        </CampoEtichettato>
      )}
      <CampoEtichettato etichetta={config.classe.titolo}>
        <select value={m.classe} onChange={(e) => con("classe")(e.target.value)} className={stileCampo}>
          {Object.entries(config.classe.etichette).map(([v, e]) => (
            <option key={v} value={v}>
              {e}
            </option>
          ))}
        </select>
      </CampoEtichettato>
      <CampoEtichettato etichetta="Owner (optional)">
        <select value={m.ownerUid} onChange={(e) => con("ownerUid")(e.target.value)} className={stileCampo}>
          <option value="">— none —</option>
          {utenti.map((u) => (
            <option key={u.uid} value={u.uid}>
              {u.nome}
            </option>
          ))}
        </select>
      </CampoEtichettato>
      <CampoEtichettato etichetta="Due date (optional)">
        <CampoData key={chiaveData} value={m.scadenza} onChange={con("scadenza")} />
      </CampoEtichettato>
      <Button type="submit" className={config.categoria ? "md:col-span-6 md:justify-self-start" : "md:col-span-5 md:justify-self-start"}>
        <Plus aria-hidden="true" />
        {config.titoloNuova}
      </Button>
    </form>
  );
}

/** One register: tiles, toolbar with export and state filter, the items with their actions, the create form. */
export function SchermataRegistro<R extends VoceBase>({ config }: { config: ConfigRegistro<R> }) {
  const percorso = usaPercorso();
  const { attoreId, userRuoli } = storeProgetto(useShallow((s) => ({ attoreId: s.attoreId, userRuoli: s.userRuoli })));
  const [voci, ricarica] = usaComando<R[]>(`${config.prefisso}_elenco`, percorso);
  const [utenti] = usaComando<UtenteElenco[]>("utenti_elenco", percorso);
  const [filtro, setFiltro] = useState("");
  const [daEliminare, setDaEliminare] = useState<R | null>(null);
  const mostrate = useMemo(() => (voci === null ? [] : filtraPerStato(voci, filtro)), [voci, filtro]);

  if (!percorso) return <MessaggioSchermata messaggio={config.senzaProgetto} />;
  if (voci === null || utenti === null) return <MessaggioSchermata messaggio="Loading…" />;

  const conti = contaStati(voci);
  const verificatore = puoVerificare(userRuoli);
  const haCategoria = config.categoria !== undefined;

  const azione = async (comando: string, args: Record<string, unknown>) => {
    if (await eseguiAzione("Action failed", () => invocaComando(percorso, `${config.prefisso}_${comando}`, args))) {
      await ricarica();
    }
  };

  const esporta = () => esportaCsv(config.titoloEsporta, config.nomeFile, config.intestazioniCsv, config.righeCsv(mostrate));

  return (
    <div className="flex h-full min-h-0 flex-col overflow-auto bg-card" data-schermata={config.screenId}>
      <div className="space-y-3 border-b border-border-strong p-4">
        <div className="grid grid-cols-3 gap-3">
          <Riquadro etichetta="Open" valore={conti.open} />
          <Riquadro etichetta="In progress" valore={conti.inProgress} />
          <Riquadro etichetta="Closed (awaiting verification)" valore={conti.closed} />
        </div>
        <div className="flex flex-wrap items-center gap-2">
          <Button type="button" size="sm" variant="ghost" onClick={() => void esporta()}>
            <Download aria-hidden="true" />
            Export CSV
          </Button>
          <div className="mx-1 h-5 w-px bg-border" aria-hidden="true" />
          {FILTRI.map((f) => (
            <Button
              key={f.valore}
              type="button"
              size="sm"
              variant={filtro === f.valore ? "outline" : "ghost"}
              aria-pressed={filtro === f.valore}
              onClick={() => setFiltro(f.valore)}
            >
              {f.etichetta}
            </Button>
          ))}
        </div>
      </div>
      <div className="p-4">
        {mostrate.length === 0 ? (
          <MessaggioSchermata messaggio={config.nessunaVoce} />
        ) : (
          <Tabella className="max-h-[60vh]">
            <thead>
              <tr>
                <Th>{config.classe.titolo}</Th>
                <Th>Task</Th>
                <Th>Description</Th>
                {haCategoria && <Th>Category</Th>}
                <Th>Owner</Th>
                <Th>Due date</Th>
                <Th>State</Th>
                <Th>
                  <span className="sr-only">Actions</span>
                </Th>
              </tr>
            </thead>
            <tbody>
              {mostrate.map((v) => {
                const classe = config.classe.di(v);
                return (
                  <tr key={v.id} data-voce={v.id} className="hover:bg-accent/50">
                    <Td className={config.classe.colori[classe] ?? "text-muted-foreground"}>
                      {etichetta(config.classe.etichette, classe)}
                    </Td>
                    <Td>{v.taskUid ? `${v.taskUid} — ${v.taskNome ?? ""}` : "—"}</Td>
                    <Td className="min-w-52">{v.description}</Td>
                    {config.categoria && <Td className="text-muted-foreground">{config.categoria(v) ?? "—"}</Td>}
                    <Td>{v.ownerNome ?? "—"}</Td>
                    <Td className="whitespace-nowrap">{v.dueDate ? formatoData(v.dueDate) : "—"}</Td>
                    <Td>
                      <BadgeStato stato={BADGE[v.state] ?? "verde"} label={etichetta(ETICHETTE_STATO_VOCE, v.state)} />
                    </Td>
                    <Td>
                      <div className="flex items-center justify-end gap-1">
                        {v.state === "open" && (
                          <Button type="button" size="icon" variant="ghost" aria-label="Start" onClick={() => void azione("avvia", { id: v.id })}>
                            <Play aria-hidden="true" />
                          </Button>
                        )}
                        {(v.state === "open" || v.state === "in_progress") && (
                          <Button type="button" size="sm" variant="outline" onClick={() => void azione("chiudi", { id: v.id })}>
                            <Check aria-hidden="true" />
                            Close
                          </Button>
                        )}
                        {v.state === "closed" && verificatore && (
                          <Button
                            type="button"
                            size="sm"
                            variant="outline"
                            onClick={() => void azione("verifica", { id: v.id, attoreId })}
                          >
                            <ShieldCheck aria-hidden="true" />
                            Verify
                          </Button>
                        )}
                        {v.state !== "open" && (
                          <Button type="button" size="icon" variant="ghost" aria-label="Reopen" onClick={() => void azione("riapri", { id: v.id })}>
                            <RotateCcw aria-hidden="true" />
                          </Button>
                        )}
                        <Button type="button" size="icon" variant="ghost" aria-label="Delete" onClick={() => setDaEliminare(v)}>
                          <Trash2 aria-hidden="true" />
                        </Button>
                      </div>
                    </Td>
                  </tr>
                );
              })}
            </tbody>
          </Tabella>
        )}
      </div>
      <Sezione titolo={config.titoloNuova}>
        <FormNuovaVoce config={config} utenti={utenti} onCreata={ricarica} />
      </Sezione>
      <DialogoEliminazione
        aperto={daEliminare !== null}
        onOpenChange={(aperto) => {
          if (!aperto) setDaEliminare(null);
        }}
        titolo={config.titoloElimina}
        descrizione={`"${daEliminare?.description ?? ""}" will be permanently deleted. This cannot be undone.`}
        onConferma={() => {
          const v = daEliminare;
          if (v) void azione("elimina", { id: v.id });
        }}
      />
    </div>
  );
}
