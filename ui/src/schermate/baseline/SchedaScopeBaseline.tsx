import { useCallback, useMemo, useRef, useState } from "react";
import { Button } from "@/componenti/Button";
import { CampoEtichettato } from "@/componenti/Sezione";
import { unisciClassi } from "@/componenti/classi";
import { stileCampo } from "@/componenti/stili";
import { TRATTINO } from "@/formati/numeri";
import { GrigliaDati, TABELLE_GRIGLIA, tipoCellaScope, type ColonnaGriglia } from "@/griglia";
import { eseguiAzione, invocaComando } from "@/ponte/comandi";
import { usaComandoConArgomenti } from "@/ponte/hooks";
import type { ContestoBaseline } from "./SchermataBaselineCr";
import type { RigaScopeBaseline } from "./tipi";

type RigaGriglia = RigaScopeBaseline & { id: string };

function colonne(puoGestire: boolean, inverti: (r: RigaScopeBaseline) => void): ColonnaGriglia<RigaGriglia>[] {
  return [
    { id: "codice", accessorKey: "codice", header: "WBS", size: 90 },
    { id: "nome", accessorKey: "nome", header: "Name", size: 220 },
    {
      id: "incluso",
      accessorKey: "incluso",
      header: "Included",
      size: 110,
      enableColumnFilter: false,
      cell: ({ row }) => (
        <Button
          type="button"
          size="sm"
          variant={row.original.incluso ? "outline" : "ghost"}
          disabled={!puoGestire}
          aria-label={`${row.original.incluso ? "Included" : "Excluded"}: ${row.original.codice}`}
          onClick={() => inverti(row.original)}
        >
          {row.original.incluso ? "Included" : "Excluded"}
        </Button>
      ),
    },
    {
      id: "nota",
      accessorFn: (r) => r.nota ?? "",
      header: "Note",
      size: 260,
      // Only a plan coordinator edits the note in place; for the others it is plain text.
      meta: { editable: puoGestire, customDisplay: true },
      cell: ({ row }) => (row.original.nota ? row.original.nota : TRATTINO),
    },
  ];
}

/** The scope of one baseline, node by node: the inclusion toggle and the note. */
export function SchedaScopeBaseline({ ctx }: { ctx: ContestoBaseline }) {
  const { percorso, attoreId, puoGestire, governance } = ctx;
  const [scelta, setScelta] = useState("");
  const baselineId = scelta !== "" ? Number(scelta) : (governance.baseline[0]?.id ?? null);
  const [righe, ricarica] = usaComandoConArgomenti<RigaScopeBaseline[]>(
    "baseline_scope_elenco",
    percorso,
    baselineId === null ? null : { baselineId },
  );
  const dati = useMemo(() => (righe ?? []).map((r) => ({ ...r, id: String(r.wbsId) })), [righe]);

  const scrivi = async (wbsId: number, incluso: boolean, nota: string | null) => {
    if (!puoGestire || baselineId === null) return;
    const fatto = await eseguiAzione("Scope not updated", () =>
      invocaComando(percorso, "imposta_baseline_scope", { attoreId, baselineId, wbsId, incluso, nota }),
    );
    if (fatto) await ricarica();
  };
  const attuale = useRef(scrivi);
  attuale.current = scrivi;

  const cols = useMemo(
    () => colonne(puoGestire, (r) => void attuale.current(r.wbsId, !r.incluso, r.nota)),
    [puoGestire],
  );
  const righeRef = useRef(dati);
  righeRef.current = dati;
  const modifica = useCallback((rowId: string, colonna: string, testo: string) => {
    if (colonna !== "nota") return;
    const riga = righeRef.current.find((r) => r.id === rowId);
    if (riga) void attuale.current(riga.wbsId, riga.incluso, testo);
  }, []);

  return (
    <div className="flex flex-col gap-3 p-4">
      <CampoEtichettato etichetta="Baseline">
        <select
          value={baselineId === null ? "" : String(baselineId)}
          onChange={(e) => setScelta(e.target.value)}
          className={unisciClassi(stileCampo, "w-64")}
        >
          {governance.baseline.length === 0 ? (
            <option value="">No baseline yet</option>
          ) : (
            governance.baseline.map((b) => (
              <option key={b.id} value={String(b.id)}>
                {b.nome}
              </option>
            ))
          )}
        </select>
      </CampoEtichettato>
      <div className="h-[480px]">
        <GrigliaDati<RigaGriglia>
          {...TABELLE_GRIGLIA["baseline-scope"]}
          getCellKind={tipoCellaScope(puoGestire)}
          columns={cols}
          data={dati}
          onCellEdit={modifica}
        />
      </div>
    </div>
  );
}
