import { useMemo, useRef, useState, type FormEvent } from "react";
import { numeroDaTesto } from "@/formati/numeroDigitato";
import { Dialog } from "radix-ui";
import { Archive, Lock } from "lucide-react";
import { Button } from "@/componenti/Button";
import { CampoTesto } from "@/componenti/CampoTesto";
import { CampoEtichettato, Sezione } from "@/componenti/Sezione";
import { allineatoAiCampi, stileCampo } from "@/componenti/stili";
import { moduloAccettabile } from "@/componenti/validazione";
import { formatoEuroIntero, TRATTINO } from "@/formati/numeri";
import { GrigliaDati, TABELLE_GRIGLIA, type ColonnaGriglia } from "@/griglia";
import { eseguiAzione, invocaComando } from "@/ponte/comandi";
import { ETICHETTE_TIPO_BASELINE, etichetta, totaleAnnunciato } from "./calcoli";
import type { ContestoBaseline } from "./SchermataBaselineCr";
import type { RigaBaseline } from "./tipi";

type RigaGriglia = Omit<RigaBaseline, "id"> & { id: string; baselineId: number };

const importo = (chiave: "bacDiretto" | "bacIndiretto" | "bacContingency" | "bacTotale", header: string): ColonnaGriglia<RigaGriglia> => ({
  id: chiave,
  accessorKey: chiave,
  header,
  size: 130,
  meta: { align: "right" },
  cell: ({ row }) => formatoEuroIntero(row.original[chiave]),
});

function colonne(puoGestire: boolean, archivia: (id: number) => void): ColonnaGriglia<RigaGriglia>[] {
  return [
    { id: "nome", accessorKey: "nome", header: "Name", size: 180 },
    { id: "tipo", accessorKey: "tipo", header: "Type", size: 100, cell: ({ row }) => etichetta(ETICHETTE_TIPO_BASELINE, row.original.tipo) },
    { id: "creataIl", accessorKey: "creataIl", header: "Created on", size: 110, cell: ({ row }) => row.original.creataIl.slice(0, 10) },
    { id: "creataDa", accessorKey: "creataDa", header: "Created by", size: 130, cell: ({ row }) => row.original.creataDa ?? TRATTINO },
    {
      id: "bloccata",
      accessorKey: "bloccata",
      header: "Locked",
      size: 100,
      cell: ({ row }) =>
        row.original.bloccata ? (
          <span className="inline-flex items-center gap-1">
            <Lock className="size-3.5" aria-hidden />
            locked
          </span>
        ) : (
          "editable"
        ),
    },
    importo("bacDiretto", "Direct BAC"),
    importo("bacIndiretto", "Indirect BAC"),
    importo("bacContingency", "Contingency"),
    importo("bacTotale", "Total BAC"),
    {
      id: "azioni",
      header: "",
      // Wide enough for the whole button, icon and label, with the cell's padding.
      size: 120,
      enableSorting: false,
      enableColumnFilter: false,
      meta: { filterable: false },
      cell: ({ row }) => (
        <Button type="button" size="sm" variant="ghost" disabled={!puoGestire} onClick={() => archivia(row.original.baselineId)}>
          <Archive />
          Archive
        </Button>
      ),
    },
  ];
}

/** The active baselines, their archiving, and the lock of a new budget baseline behind a confirmation. */
export function SchedaBaseline({ ctx }: { ctx: ContestoBaseline }) {
  const { percorso, attoreId, puoGestire, governance, ricarica } = ctx;
  const [nome, setNome] = useState("");
  const [tipo, setTipo] = useState("startup");
  const [indiretto, setIndiretto] = useState("0");
  const [contingency, setContingency] = useState("0");
  const [conferma, setConferma] = useState(false);

  const attive = useMemo(
    () => governance.baseline.filter((b) => !b.archiviata).map((b) => ({ ...b, id: String(b.id), baselineId: b.id })),
    [governance.baseline],
  );
  const archiviate = governance.baseline.length - attive.length;

  const archivia = async (id: number) => {
    const fatto = await eseguiAzione(
      "Baseline not archived",
      () => invocaComando(percorso, "archivia_baseline", { attoreId, id }),
      "Baseline archived",
    );
    if (fatto) await ricarica();
  };
  // The columns stay stable while the grid lives; the archive action reads the latest context through the ref.
  const attuale = useRef(archivia);
  attuale.current = archivia;
  const cols = useMemo(() => colonne(puoGestire, (id) => void attuale.current(id)), [puoGestire]);

  const blocca = async () => {
    const fatto = await eseguiAzione(
      "Baseline not created",
      () =>
        invocaComando(percorso, "blocca_baseline_budget", {
          attoreId,
          nome,
          tipo,
          // A figure typed that reads as no number is refused here, never sent as 0.
          bacIndiretto: numeroDaTesto(indiretto, 0, "Indirect BAC (€)"),
          bacContingency: numeroDaTesto(contingency, 0, "Contingency (€)"),
        }),
      "Budget baseline locked",
    );
    if (!fatto) return;
    setNome("");
    setTipo("startup");
    setIndiretto("0");
    setContingency("0");
    await ricarica();
  };

  // The form's own checks (a name, amounts from 0 in cents) come before the dialog: a refused figure never reaches
  // "Confirm lock".
  const invia = (e: FormEvent<HTMLFormElement>) => {
    e.preventDefault();
    if (!moduloAccettabile(e.currentTarget, "Baseline not created")) return;
    setConferma(true);
  };

  return (
    <div className="flex flex-col">
      <div className="h-[420px] p-4">
        <GrigliaDati<RigaGriglia> {...TABELLE_GRIGLIA.baseline} columns={cols} data={attive} />
      </div>
      {archiviate > 0 && (
        <p className="px-4 pb-3 text-xs text-muted-foreground">
          {archiviate} archived baseline(s): they remain in the database with their date and content.
        </p>
      )}
      <Sezione titolo="Lock a new budget baseline">
        <form noValidate onSubmit={invia} className="grid grid-cols-1 items-start gap-3 md:grid-cols-5">
          <CampoTesto etichetta="Baseline name" required type="text" disabled={!puoGestire} value={nome} onChange={setNome} />
          <CampoEtichettato etichetta="Type">
            <select disabled={!puoGestire} value={tipo} onChange={(e) => setTipo(e.target.value)} className={stileCampo}>
              <option value="startup">Startup</option>
              <option value="stima">Estimate</option>
              <option value="altra">Other</option>
            </select>
          </CampoEtichettato>
          <CampoTesto
            etichetta="Indirect BAC (€)"
            numerico
            type="number"
            min={0}
            step={0.01}
            disabled={!puoGestire}
            value={indiretto}
            onChange={setIndiretto}
          />
          <CampoTesto
            etichetta="Contingency (€)"
            numerico
            type="number"
            min={0}
            step={0.01}
            disabled={!puoGestire}
            value={contingency}
            onChange={setContingency}
          />
          <Button type="submit" disabled={!puoGestire} className={allineatoAiCampi}>
            <Lock />
            Lock baseline
          </Button>
        </form>
        <p className="mt-3 text-xs text-muted-foreground">
          Direct BAC is computed from the WBS budget: {formatoEuroIntero(governance.budgetTotale)}.
        </p>
      </Sezione>
      <Dialog.Root open={conferma} onOpenChange={setConferma}>
        <Dialog.Portal>
          <Dialog.Overlay className="fixed inset-0 z-50 bg-black/40" />
          <Dialog.Content className="fixed top-1/2 left-1/2 z-50 w-[min(460px,90vw)] -translate-x-1/2 -translate-y-1/2 rounded-lg border border-border-strong bg-card p-4 text-card-foreground shadow-lg">
            <Dialog.Title className="text-sm font-semibold">Confirm baseline lock</Dialog.Title>
            <Dialog.Description className="mt-2 text-sm text-muted-foreground">
              "{nome}" will be locked with total BAC {formatoEuroIntero(totaleAnnunciato(governance.budgetTotale, indiretto, contingency))}. A
              locked baseline is immutable: changing it afterwards requires an approved change request.
            </Dialog.Description>
            <div className="mt-4 flex justify-end gap-2">
              <Button type="button" variant="outline" onClick={() => setConferma(false)}>
                Cancel
              </Button>
              <Button
                type="button"
                onClick={() => {
                  setConferma(false);
                  void blocca();
                }}
              >
                Confirm lock
              </Button>
            </div>
          </Dialog.Content>
        </Dialog.Portal>
      </Dialog.Root>
    </div>
  );
}
