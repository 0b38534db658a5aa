import { useState, type KeyboardEvent } from "react";
import { CampoNumero } from "@/formati/CampoNumero";
import { testoDaNumero } from "@/formati/numeroDigitato";
import { Check, ChevronDown, ChevronRight, Pencil, Save, Trash2, X } from "lucide-react";
import { BadgeStato, type StatoBadge } from "@/componenti/BadgeStato";
import { Button } from "@/componenti/Button";
import { unisciClassi } from "@/componenti/classi";
import { colonnaAzioniFissa, stileCampo } from "@/componenti/stili";
import { formatoEuroIntero, formatoNumero2, TRATTINO } from "@/formati/numeri";
import { lucePeggiore, type IndiciNodo, type RigaAlberoWbs } from "./alberoWbs";
import type { RigaWbs } from "./tipi";
import { ValoreConLuce } from "@/schermate/analisi";

export interface NodoInModifica {
  codice: string;
  nuovoCodice: string;
  nome: string;
}

const BADGE: Record<string, { stato: StatoBadge; label: string }> = {
  verde: { stato: "verde", label: "on track" },
  giallo: { stato: "giallo", label: "warning" },
  rosso: { stato: "rosso", label: "critical" },
  nd: { stato: "neutro", label: "n/a" },
};

const cella = "border-b px-2 py-1.5 align-middle";
const numero = `${cella} text-right tabular-num whitespace-nowrap`;

/**
 * Code and name stay in view while the table scrolls sideways to the figures: the code column has a fixed width so
 * the name knows where to stick. The cells need a ground of their own, or the figures show through.
 */
export const FISSA_CODICE = "sticky left-0 w-44 min-w-44 max-w-44 bg-card";
export const FISSA_NOME = "sticky left-44 min-w-48 max-w-72 bg-card shadow-[inset_-1px_0_0_hsl(var(--border))]";

/** A share of the budget in percent, or the dash when the node has no budget. */
export function quotaPercento(parte: number | undefined, bac: number | undefined): string {
  return parte !== undefined && bac !== undefined && bac > 0 ? `${formatoNumero2((parte / bac) * 100)}%` : TRATTINO;
}

/**
 * The budget field and its Save button; the screen remounts it whenever the node's code or budget changes. A field
 * marked `senzaBudget` is one the user was sent to fill in: its node holds tasks and has no budget.
 */
export function CellaBudgetWbs({
  nodo,
  onSalva,
  senzaBudget = false,
}: {
  nodo: RigaWbs;
  onSalva: (codice: string, testo: string) => void;
  senzaBudget?: boolean;
}) {
  const memorizzato = nodo.budget === null ? "" : testoDaNumero(nodo.budget);
  const [testo, setTesto] = useState(memorizzato);
  return (
    // The field and its Save button stay side by side, the reason under the field in the field's width.
    <div className="grid grid-cols-[8rem_auto] items-center justify-end gap-x-1">
      {/* The field says what is wrong with a figure (below 0, finer than a cent); Save still sends it, since this
          editor stands in no form: the core is the one that refuses a negative budget, in its words. */}
      <CampoNumero
        aria-label={`Budget for node ${nodo.codice}`}
        min={0}
        step={0.01}
        data-senza-budget={senzaBudget ? "" : undefined}
        title={senzaBudget ? "This node holds tasks and has no budget" : undefined}
        value={testo}
        onChange={setTesto}
        classeMotivo="col-start-1 row-start-2 text-left"
        // Without the spinner: in a field this narrow it covers the last figures of a large amount.
        className={unisciClassi(
          stileCampo,
          "col-start-1 row-start-1 h-7 w-32 text-right tabular-num [appearance:textfield] [&::-webkit-inner-spin-button]:appearance-none [&::-webkit-outer-spin-button]:appearance-none",
          senzaBudget && "border-semaforo-giallo ring-2 ring-semaforo-giallo/40",
        )}
      />
      <Button size="sm" variant="outline" className="col-start-2 row-start-1" disabled={testo === memorizzato} onClick={() => onSalva(nodo.codice, testo)}>
        <Save />
        Save
      </Button>
    </div>
  );
}

export function RigaTabellaWbs({
  riga,
  espanso,
  perScostamento,
  indici,
  copertura,
  senzaBudget = false,
  modifica,
  onModifica,
  onToggle,
  onTasto,
  onApri,
  onSalvaBudget,
  onIniziaModifica,
  onSalvaNodo,
  onAnnullaModifica,
  onElimina,
  registra,
}: {
  riga: RigaAlberoWbs;
  espanso: boolean;
  perScostamento: boolean;
  indici: IndiciNodo | undefined;
  copertura: number | null;
  senzaBudget?: boolean;
  modifica: NodoInModifica | null;
  onModifica: (m: NodoInModifica) => void;
  onToggle: () => void;
  onTasto: (e: KeyboardEvent<HTMLTableRowElement>) => void;
  onApri: () => void;
  onSalvaBudget: (codice: string, testo: string) => void;
  onIniziaModifica: () => void;
  onSalvaNodo: () => void;
  onAnnullaModifica: () => void;
  onElimina: () => void;
  registra: (el: HTMLTableRowElement | null) => void;
}) {
  const { nodo, profondita, haFigli } = riga;
  const input = indici?.input;
  const output = indici?.output;
  const luce = output ? lucePeggiore(output.cpiLight, output.spiLight) : "nd";
  const ferma = (e: React.SyntheticEvent) => e.stopPropagation();
  return (
    <tr
      ref={registra}
      tabIndex={0}
      data-codice={nodo.codice}
      onKeyDown={onTasto}
      onClick={onApri}
      className="cursor-default outline-none hover:bg-accent/50 focus-visible:bg-accent focus-visible:ring-2 focus-visible:ring-inset focus-visible:ring-ring"
    >
      <td className={unisciClassi(cella, FISSA_CODICE, "z-[1]")} onClick={modifica ? ferma : undefined}>
        <div className="flex items-center gap-1" style={{ paddingLeft: profondita * 16 }}>
          {haFigli && !perScostamento ? (
            <button
              type="button"
              aria-label={`${espanso ? "Collapse" : "Expand"} ${nodo.codice}`}
              onClick={(e) => {
                e.stopPropagation();
                onToggle();
              }}
              className="rounded-sm p-0.5 text-muted-foreground hover:bg-accent"
            >
              {espanso ? <ChevronDown className="size-4" /> : <ChevronRight className="size-4" />}
            </button>
          ) : (
            <span className="inline-block w-5" />
          )}
          {modifica ? (
            <input
              aria-label={`Code for node ${nodo.codice}`}
              value={modifica.nuovoCodice}
              onChange={(e) => onModifica({ ...modifica, nuovoCodice: e.target.value })}
              onKeyDown={ferma}
              className={unisciClassi(stileCampo, "h-7 w-24 tabular-num")}
            />
          ) : (
            <span className="font-medium tabular-num">{nodo.codice}</span>
          )}
        </div>
      </td>
      <td
        className={unisciClassi(cella, FISSA_NOME, "z-[1]", nodo.genitore === null && "font-semibold")}
        onClick={modifica ? ferma : undefined}
      >
        {modifica ? (
          <input
            autoFocus
            aria-label={`Name for node ${nodo.codice}`}
            value={modifica.nome}
            onChange={(e) => onModifica({ ...modifica, nome: e.target.value })}
            onKeyDown={(e) => {
              e.stopPropagation();
              if (e.key === "Enter") onSalvaNodo();
              else if (e.key === "Escape") onAnnullaModifica();
            }}
            className={unisciClassi(stileCampo, "h-7 min-w-48")}
          />
        ) : (
          nodo.nome
        )}
      </td>
      <td className={cella} onClick={ferma} onKeyDown={ferma}>
        <CellaBudgetWbs key={`${nodo.codice}|${nodo.budget}`} nodo={nodo} onSalva={onSalvaBudget} senzaBudget={senzaBudget} />
      </td>
      <td className={numero}>{formatoEuroIntero(input?.pv)}</td>
      <td className={numero}>{formatoEuroIntero(input?.ev)}</td>
      <td className={numero}>{formatoEuroIntero(input?.ac)}</td>
      <td className={numero}>{formatoEuroIntero(output?.cv)}</td>
      <td className={numero}>{formatoEuroIntero(output?.sv)}</td>
      <td className={numero}>{output ? <ValoreConLuce valore={output.cpi} luce={output.cpiLight} /> : TRATTINO}</td>
      <td className={numero}>{output ? <ValoreConLuce valore={output.spi} luce={output.spiLight} /> : TRATTINO}</td>
      <td className={numero}>{formatoEuroIntero(output?.eac)}</td>
      <td className={numero}>{formatoEuroIntero(output?.vac)}</td>
      <td className={numero}>{quotaPercento(input?.pv, input?.bac)}</td>
      <td className={numero}>{quotaPercento(input?.ev, input?.bac)}</td>
      <td className={numero}>{copertura === null ? TRATTINO : `${formatoNumero2(copertura * 100)}%`}</td>
      <td className={numero}>{nodo.task}</td>
      {/* The row's status and actions stay at the right edge, in reach however far the figures are scrolled. */}
      <td className={unisciClassi(cella, colonnaAzioniFissa, "z-[1]")} onClick={ferma} onKeyDown={ferma}>
        <div className="flex items-center justify-end gap-1 whitespace-nowrap">
          {modifica ? (
            <>
              <Button size="icon" variant="ghost" aria-label="Save node" title="Save node" onClick={onSalvaNodo}>
                <Check />
              </Button>
              <Button size="icon" variant="ghost" aria-label="Cancel edit" title="Cancel edit" onClick={onAnnullaModifica}>
                <X />
              </Button>
            </>
          ) : (
            <>
              {output && <BadgeStato stato={BADGE[luce].stato} label={BADGE[luce].label} />}
              <Button size="icon" variant="ghost" aria-label={`Edit ${nodo.codice}`} title={`Edit ${nodo.codice}`} onClick={onIniziaModifica}>
                <Pencil />
              </Button>
              <Button size="icon" variant="ghost" aria-label={`Delete ${nodo.codice}`} title={`Delete ${nodo.codice}`} onClick={onElimina}>
                <Trash2 />
              </Button>
            </>
          )}
        </div>
      </td>
    </tr>
  );
}
