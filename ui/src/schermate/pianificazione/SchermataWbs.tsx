import { useEffect, useMemo, useRef, useState, type FormEvent, type KeyboardEvent } from "react";
import { Plus } from "lucide-react";
import { Button } from "@/componenti/Button";
import { CampoEtichettato, MessaggioSchermata, Sezione } from "@/componenti/Sezione";
import { colonnaAzioniFissa, stileCampo, stileIntestazioneTabella } from "@/componenti/stili";
import { usaMarginiScorrimento } from "@/componenti/margini";
import { unisciClassi } from "@/componenti/classi";
import { formatoEuroIntero } from "@/formati/numeri";
import { eseguiAzione, invocaComando, mostraErrore } from "@/ponte/comandi";
import { usaComando, usaPercorso } from "@/ponte/hooks";
import { dialogoChiedi } from "@/ponte/shell";
import { storeLayout } from "@/stato/layout";
import {
  codicePadre,
  contaSottonodi,
  costruisciAlberoWbs,
  espansiPredefiniti,
  righeWbsMostrate,
  type IndiciNodo,
} from "./alberoWbs";
import { leggiCellaNumero } from "./letturaNumeri";
import { nodiRichiesti, nodiRichiestiMostrati } from "./richiestaWbs";
import { FISSA_CODICE, FISSA_NOME, RigaTabellaWbs, type NodoInModifica } from "./RigaTabellaWbs";
import type { RigaWbs } from "./tipi";
import { indiciPerNodoWbs, inPerimetroWbs, ValoreConLuce } from "@/schermate/analisi";
import { usaContestoEvm } from "./usaContestoEvm";

const INTESTAZIONI = ["Code", "Name", "BAC", "PV", "EV", "AC", "CV", "SV", "CPI", "SPI", "EAC", "VAC", "% plan", "% actual", "Coverage", "Task", ""];

/** The question before a deletion, naming the sub-nodes that go with the node. */
export function domandaEliminazioneWbs(nodo: RigaWbs, sottonodi: number): string {
  const coda = sottonodi > 0 ? ` and its ${sottonodi} sub-node(s)` : "";
  return `Delete WBS node ${nodo.codice} "${nodo.nome}"${coda}? Linked tasks are kept but detached from the WBS.`;
}

function FormNuovoNodo({ percorso, ricarica }: { percorso: string; ricarica: () => Promise<void> }) {
  const [codice, setCodice] = useState("");
  const [nome, setNome] = useState("");
  const aggiungi = async (e: FormEvent) => {
    e.preventDefault();
    const fatto = await eseguiAzione("WBS node not created", () => invocaComando(percorso, "crea_wbs", { codice, nome }));
    if (!fatto) return;
    setCodice("");
    setNome("");
    await ricarica();
  };
  return (
    <form onSubmit={aggiungi} className="grid max-w-3xl grid-cols-1 items-end gap-3 sm:grid-cols-[12rem_1fr_auto]">
      <CampoEtichettato etichetta="Code (e.g. 1.2 under 1)">
        <input required type="text" value={codice} onChange={(e) => setCodice(e.target.value)} className={stileCampo} />
      </CampoEtichettato>
      <CampoEtichettato etichetta="Name">
        <input required type="text" value={nome} onChange={(e) => setNome(e.target.value)} className={stileCampo} />
      </CampoEtichettato>
      <Button type="submit">
        <Plus />
        Add
      </Button>
    </form>
  );
}

export function SchermataWbs() {
  const percorso = usaPercorso();
  const [nodi, ricarica] = usaComando<RigaWbs[]>("wbs_elenco", percorso);
  const { figure, punto, codicePerimetro } = usaContestoEvm(percorso);

  const [espansi, setEspansi] = useState<Set<string> | null>(null);
  const [livelloMassimo, setLivelloMassimo] = useState<number | null>(null);
  const [soloFuoriSoglia, setSoloFuoriSoglia] = useState(false);
  const [perScostamento, setPerScostamento] = useState(false);
  const [modifica, setModifica] = useState<NodoInModifica | null>(null);
  const righeDom = useRef(new Map<string, HTMLTableRowElement>());
  const margini = usaMarginiScorrimento<HTMLDivElement>();
  // The nodes another screen sent the user to: marked while they have no budget, the first one focused once shown.
  const [richiesti] = useState(() => nodiRichiesti());
  const insiemeRichiesti = useMemo(() => new Set(richiesti ?? []), [richiesti]);
  const richiestiMostrati = useRef(false);

  const visibili = useMemo(
    () => (nodi ?? []).filter((n) => codicePerimetro === null || inPerimetroWbs(n.codice, codicePerimetro)),
    [nodi, codicePerimetro],
  );
  const indici = useMemo(
    () => (punto ? indiciPerNodoWbs(punto, visibili.map((n) => n.codice)) : new Map<string, IndiciNodo>()),
    [punto, visibili],
  );
  const coperture = useMemo(() => {
    const m = new Map<string, number>();
    if (figure?.punto) for (const n of visibili) m.set(n.codice, figure.coperturaNodo(n.codice));
    return m;
  }, [figure, visibili]);
  const albero = useMemo(() => costruisciAlberoWbs(visibili), [visibili]);
  const aperti = useMemo(() => espansi ?? espansiPredefiniti(nodi ?? []), [espansi, nodi]);
  const righe = useMemo(
    () => righeWbsMostrate(albero, visibili, aperti, indici, { livelloMassimo, soloFuoriSoglia, perScostamento }),
    [albero, visibili, aperti, indici, livelloMassimo, soloFuoriSoglia, perScostamento],
  );

  useEffect(() => {
    if (richiesti === null || richiestiMostrati.current || righe.length === 0) return;
    richiestiMostrati.current = true;
    nodiRichiestiMostrati(richiesti);
    const primo = richiesti.map((c) => righeDom.current.get(c)).find((r) => r !== undefined);
    const campo = primo?.querySelector<HTMLInputElement>('input[aria-label^="Budget for node "]');
    if (!campo) return;
    campo.focus({ preventScroll: true });
    campo.scrollIntoView({ block: "center", inline: "nearest" });
  }, [richiesti, righe]);

  if (!percorso) return <MessaggioSchermata messaggio="Open or create a project to see the WBS." />;

  const cambiaEspanso = (codice: string, aperto: boolean) =>
    setEspansi((prima) => {
      const dopo = new Set(prima ?? aperti);
      if (aperto) dopo.add(codice);
      else dopo.delete(codice);
      return dopo;
    });

  const tasto = (e: KeyboardEvent<HTMLTableRowElement>, codice: string, haFigli: boolean) => {
    if (e.target !== e.currentTarget || (e.key !== "ArrowRight" && e.key !== "ArrowLeft")) return;
    e.preventDefault();
    const aperto = aperti.has(codice);
    if (e.key === "ArrowRight") {
      if (haFigli && !aperto && !perScostamento) cambiaEspanso(codice, true);
    } else if (haFigli && aperto && !perScostamento) {
      cambiaEspanso(codice, false);
    } else {
      const padre = codicePadre(codice);
      if (padre !== null) righeDom.current.get(padre)?.focus();
    }
  };

  const salvaBudget = async (codice: string, testo: string) => {
    const lettura = leggiCellaNumero(testo);
    if (lettura.tipo === "non-numero") {
      mostraErrore("Budget not saved", "Enter an amount in euros (e.g. 12500 or 12500,50), or clear the field.");
      return;
    }
    const budget = lettura.tipo === "vuota" ? null : lettura.valore;
    const fatto = await eseguiAzione(
      "Budget not saved",
      () => invocaComando(percorso, "imposta_budget_wbs", { codice, budget }),
      `Budget for ${codice} saved`,
    );
    if (fatto) await ricarica();
  };

  const salvaNodo = async () => {
    if (!modifica) return;
    const fatto = await eseguiAzione(
      "WBS node not saved",
      () => invocaComando(percorso, "modifica_wbs", modifica),
      `WBS node ${modifica.codice} saved`,
    );
    if (!fatto) return;
    setModifica(null);
    setEspansi(null);
    await ricarica();
  };

  const elimina = async (nodo: RigaWbs) => {
    const domanda = domandaEliminazioneWbs(nodo, contaSottonodi(nodo.codice, visibili));
    if (!(await dialogoChiedi(domanda, { title: "Delete WBS node", kind: "warning" }))) return;
    const fatto = await eseguiAzione(
      "WBS node not deleted",
      () => invocaComando(percorso, "elimina_wbs", { codice: nodo.codice }),
      `WBS node ${nodo.codice} deleted`,
    );
    if (!fatto) return;
    setEspansi(null);
    await ricarica();
  };

  const apriTask = () => storeLayout.getState().openScreen("task-risorse", "Tasks and resources");
  const numero = "border-t-2 border-border-strong px-2 py-2 text-right font-semibold tabular-num whitespace-nowrap";

  return (
    <div className="min-h-full bg-card">
      <Sezione
        titolo="Work breakdown structure (WBS)"
        azioni={
          <div className="flex flex-wrap items-center gap-4 text-xs font-medium whitespace-nowrap">
            <label className="inline-flex items-center gap-1.5 whitespace-nowrap">
              Max level
              <select
                value={livelloMassimo ?? ""}
                disabled={perScostamento}
                onChange={(e) => setLivelloMassimo(e.target.value === "" ? null : Number(e.target.value))}
                className={`${stileCampo} h-7 w-20`}
              >
                <option value="">All</option>
                {[1, 2, 3, 4, 5].map((l) => (
                  <option key={l} value={l}>
                    {l}
                  </option>
                ))}
              </select>
            </label>
            <label className="inline-flex items-center gap-1.5">
              <input type="checkbox" checked={soloFuoriSoglia} onChange={(e) => setSoloFuoriSoglia(e.target.checked)} className="size-3.5" />
              Off-threshold only
            </label>
            <label className="inline-flex items-center gap-1.5">
              <input type="checkbox" checked={perScostamento} onChange={(e) => setPerScostamento(e.target.checked)} className="size-3.5" />
              Sort by deviation
            </label>
          </div>
        }
      >
        {!nodi ? (
          <p className="text-sm text-muted-foreground">Loading…</p>
        ) : visibili.length === 0 ? (
          <p className="text-sm text-muted-foreground">No WBS node in the project.</p>
        ) : (
          <>
            {perScostamento && <p className="mb-2 text-xs text-muted-foreground">Sorted by deviation — hierarchy hidden.</p>}
            <div ref={margini} className="overflow-x-auto rounded-md border">
              <table className="w-full min-w-[1400px] border-collapse text-sm">
                <thead>
                  <tr>
                    {INTESTAZIONI.map((t, i) => (
                      <th
                        key={i}
                        className={unisciClassi(
                          stileIntestazioneTabella,
                          "z-10",
                          i >= 2 && "text-right",
                          i === 0 && unisciClassi(FISSA_CODICE, "z-20 bg-zona-schede"),
                          i === 1 && unisciClassi(FISSA_NOME, "z-20 bg-zona-schede"),
                          i === INTESTAZIONI.length - 1 && unisciClassi(colonnaAzioniFissa, "z-20 bg-zona-schede"),
                        )}
                      >
                        {t}
                      </th>
                    ))}
                  </tr>
                </thead>
                <tbody>
                  {righe.map((r) => (
                    <RigaTabellaWbs
                      key={r.nodo.codice}
                      riga={r}
                      espanso={aperti.has(r.nodo.codice)}
                      perScostamento={perScostamento}
                      indici={indici.get(r.nodo.codice)}
                      copertura={coperture.get(r.nodo.codice) ?? null}
                      senzaBudget={insiemeRichiesti.has(r.nodo.codice) && !((r.nodo.budget ?? 0) > 0)}
                      modifica={modifica?.codice === r.nodo.codice ? modifica : null}
                      onModifica={setModifica}
                      onToggle={() => cambiaEspanso(r.nodo.codice, !aperti.has(r.nodo.codice))}
                      onTasto={(e) => tasto(e, r.nodo.codice, r.haFigli)}
                      onApri={apriTask}
                      onSalvaBudget={(c, t) => void salvaBudget(c, t)}
                      onIniziaModifica={() => setModifica({ codice: r.nodo.codice, nuovoCodice: r.nodo.codice, nome: r.nodo.nome })}
                      onSalvaNodo={() => void salvaNodo()}
                      onAnnullaModifica={() => setModifica(null)}
                      onElimina={() => void elimina(r.nodo)}
                      registra={(el) => {
                        if (el) righeDom.current.set(r.nodo.codice, el);
                        else righeDom.current.delete(r.nodo.codice);
                      }}
                    />
                  ))}
                </tbody>
                {punto && figure && (
                  <tfoot>
                    <tr className="bg-zona-contesto">
                      <td colSpan={2} className="sticky left-0 z-[1] border-t-2 border-border-strong bg-zona-contesto px-2 py-2 font-semibold">
                        Total
                      </td>
                      <td className={numero}>{formatoEuroIntero(figure.bac)}</td>
                      <td className={numero}>{formatoEuroIntero(punto.pv)}</td>
                      <td className={numero}>{formatoEuroIntero(punto.ev)}</td>
                      <td className={numero}>{formatoEuroIntero(punto.ac)}</td>
                      <td className={numero}>{formatoEuroIntero(punto.evm.cv)}</td>
                      <td className={numero}>{formatoEuroIntero(punto.evm.sv)}</td>
                      <td className={numero}>
                        <ValoreConLuce valore={punto.evm.cpi} luce={punto.evm.cpiLight} />
                      </td>
                      <td className={numero}>
                        <ValoreConLuce valore={punto.evm.spi} luce={punto.evm.spiLight} />
                      </td>
                      <td className={numero}>{formatoEuroIntero(punto.evm.eac)}</td>
                      <td className={numero}>{formatoEuroIntero(punto.evm.vac)}</td>
                      <td colSpan={5} className="border-t-2 border-border-strong" />
                    </tr>
                  </tfoot>
                )}
              </table>
            </div>
          </>
        )}
      </Sezione>
      <Sezione titolo="New node">
        <FormNuovoNodo percorso={percorso} ricarica={ricarica} />
      </Sezione>
    </div>
  );
}
