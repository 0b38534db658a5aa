import { useMemo, useRef, useState, type FormEvent } from "react";
import { numeroDaTesto } from "@/formati/numeroDigitato";
import { Check, Plus, X } from "lucide-react";
import { Button } from "@/componenti/Button";
import { CampoTesto } from "@/componenti/CampoTesto";
import { Sezione } from "@/componenti/Sezione";
import { moduloAccettabile } from "@/componenti/validazione";
import { formatoEuroIntero, TRATTINO } from "@/formati/numeri";
import { GrigliaDati, TABELLE_GRIGLIA, type ColonnaGriglia } from "@/griglia";
import { eseguiAzione, invocaComando, mostraErrore } from "@/ponte/comandi";
import { ETICHETTE_STATO_CR, etichetta } from "./calcoli";
import type { ContestoBaseline } from "./SchermataBaselineCr";
import type { RigaChangeRequest } from "./tipi";

type RigaGriglia = Omit<RigaChangeRequest, "id"> & { id: string; crId: number };

interface Azioni {
  approva: (id: number) => void;
  rifiuta: (id: number) => void;
}

function colonne(puoGestire: boolean, azioni: Azioni): ColonnaGriglia<RigaGriglia>[] {
  return [
    { id: "crId", accessorKey: "crId", header: "#", size: 50 },
    { id: "richiestaIl", accessorKey: "richiestaIl", header: "Requested on", size: 110, cell: ({ row }) => row.original.richiestaIl.slice(0, 10) },
    { id: "richiestaDa", accessorKey: "richiestaDa", header: "Requester", size: 140, cell: ({ row }) => row.original.richiestaDa ?? TRATTINO },
    { id: "motivo", accessorKey: "motivo", header: "Reason", size: 200 },
    {
      id: "deltaCosto",
      accessorKey: "deltaCosto",
      header: "Δ cost",
      size: 110,
      meta: { align: "right" },
      cell: ({ row }) => formatoEuroIntero(row.original.deltaCosto),
    },
    {
      id: "deltaDurata",
      accessorKey: "deltaDurata",
      header: "Δ duration (d)",
      size: 110,
      meta: { align: "right" },
      cell: ({ row }) => row.original.deltaDurata ?? TRATTINO,
    },
    { id: "deltaScope", accessorKey: "deltaScope", header: "Δ scope", size: 160, cell: ({ row }) => row.original.deltaScope ?? TRATTINO },
    { id: "stato", accessorKey: "stato", header: "Status", size: 100, cell: ({ row }) => etichetta(ETICHETTE_STATO_CR, row.original.stato) },
    {
      id: "approvazione",
      header: "Decision",
      size: 200,
      enableSorting: false,
      enableColumnFilter: false,
      meta: { filterable: false },
      cell: ({ row }) => {
        const r = row.original;
        if (r.stato === "pending") {
          return (
            <span className="flex items-center gap-1">
              <Button type="button" size="sm" variant="outline" disabled={!puoGestire} onClick={() => azioni.approva(r.crId)}>
                <Check />
                Approve
              </Button>
              <Button type="button" size="sm" variant="ghost" disabled={!puoGestire} onClick={() => azioni.rifiuta(r.crId)}>
                <X />
                Reject
              </Button>
            </span>
          );
        }
        return r.approvataDa ? `${r.approvataDa} on ${(r.approvataIl ?? "").slice(0, 10)}` : TRATTINO;
      },
    },
  ];
}

/** The requests with their decisions, and the form to raise one, open to every user. */
export function SchedaChangeRequest({ ctx, userName }: { ctx: ContestoBaseline; userName: string }) {
  const { percorso, attoreId, puoGestire, governance, ricarica } = ctx;
  const richiedenteIniziale = userName === "—" ? "" : userName;
  const [richiedente, setRichiedente] = useState(richiedenteIniziale);
  const [motivo, setMotivo] = useState("");
  const [costo, setCosto] = useState("");
  const [durata, setDurata] = useState("");
  const [scope, setScope] = useState("");

  const righe = useMemo(
    () => governance.changeRequest.map((c) => ({ ...c, id: String(c.id), crId: c.id })),
    [governance.changeRequest],
  );

  const decidi = async (comando: "approva_change_request" | "rifiuta_change_request", id: number) => {
    if (!puoGestire) {
      mostraErrore(
        comando === "approva_change_request" ? "Approving requires the plan coordinator role" : "Rejecting requires the plan coordinator role",
      );
      return;
    }
    const fatto =
      comando === "approva_change_request"
        ? await eseguiAzione(
            "Approval failed",
            () => invocaComando(percorso, comando, { attoreId, id }),
            "Change request approved: new baseline created",
          )
        : await eseguiAzione("Rejection failed", () => invocaComando(percorso, comando, { attoreId, id }), "Change request rejected");
    if (fatto) await ricarica();
  };
  const attuale = useRef(decidi);
  attuale.current = decidi;
  const cols = useMemo(
    () =>
      colonne(puoGestire, {
        approva: (id) => void attuale.current("approva_change_request", id),
        rifiuta: (id) => void attuale.current("rifiuta_change_request", id),
      }),
    [puoGestire],
  );

  const invia = async (e: FormEvent<HTMLFormElement>) => {
    e.preventDefault();
    // Both texts present and the figures in their steps, before anything is sent.
    if (!moduloAccettabile(e.currentTarget, "Change request not created")) return;
    const fatto = await eseguiAzione(
      "Change request not created",
      () =>
        invocaComando(percorso, "crea_change_request", {
          richiedente,
          motivo,
          deltaCosto: numeroDaTesto(costo, null, "Δ cost (€)"),
          deltaDurata: numeroDaTesto(durata, null, "Δ duration (days)"),
          deltaScope: scope === "" ? null : scope,
        }),
      "Change request recorded",
    );
    if (!fatto) return;
    setRichiedente(richiedenteIniziale);
    setMotivo("");
    setCosto("");
    setDurata("");
    setScope("");
    await ricarica();
  };

  return (
    <div className="flex flex-col">
      <div className="h-[420px] p-4">
        <GrigliaDati<RigaGriglia> {...TABELLE_GRIGLIA["change-request"]} columns={cols} data={righe} />
      </div>
      <Sezione titolo="Request a change">
        <form noValidate onSubmit={(e) => void invia(e)} className="grid grid-cols-1 items-start gap-3 md:grid-cols-6">
          <CampoTesto etichetta="Requester" required type="text" value={richiedente} onChange={setRichiedente} />
          <div className="md:col-span-2">
            <CampoTesto etichetta="Reason" required type="text" value={motivo} onChange={setMotivo} />
          </div>
          <CampoTesto etichetta="Δ cost (€)" numerico type="number" step={0.01} value={costo} onChange={setCosto} />
          <CampoTesto etichetta="Δ duration (days)" numerico type="number" step={0.5} value={durata} onChange={setDurata} />
          <CampoTesto etichetta="Δ scope" type="text" value={scope} onChange={setScope} />
          <Button type="submit" className="md:col-start-6">
            <Plus />
            Request change
          </Button>
        </form>
      </Sezione>
    </div>
  );
}
