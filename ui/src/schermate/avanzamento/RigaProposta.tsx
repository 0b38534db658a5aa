// One row of the Progress screen. A row is drawn from its task, its form and the AC index alone, and is memoised on
// them: a keystroke changes one row's form, so only that row is drawn again, on a 10,000-row plan as on a small one.
import { memo } from "react";
import { History, Paperclip, Send, X } from "lucide-react";
import { Button, stileCampo, unisciClassi } from "@/componenti";
import { CampoData, CampoNumero } from "@/formati";
import { CampoNota } from "@/markdown";
import { mostraErrore } from "@/ponte/comandi";
import { dialogoApri } from "@/ponte/shell";
import { COLONNA_AZIONI_FISSA, COLONNA_FISSA_1, COLONNA_FISSA_2, Td } from "@/schermate/analisi/Tabella";
import {
  ETICHETTE_ULTIMA_VOCE,
  etichettaDa,
  moduloIniziale,
  nomeFile,
  segnapostoAc,
  suggerimentoDaIndice,
  type CampoModulo,
  type IndiceTariffe,
  type ModuloRiga,
  type RigaAvanzamento,
} from "./avanzamento";

// A changed row is tinted; its cells kept in view have a ground of their own, so the tint is laid over it.
const TINTA_CAMBIATA = "bg-[linear-gradient(hsl(var(--semaforo-giallo)/0.1),hsl(var(--semaforo-giallo)/0.1))]";

const campo = unisciClassi(stileCampo, "h-7 text-xs");

function SceltaFile({
  uid,
  file,
  bloccata,
  onChange,
}: {
  uid: string;
  file: string | null;
  bloccata: boolean;
  onChange: (f: string | null) => void;
}) {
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
          disabled={bloccata}
          onClick={() => onChange(null)}
          className="rounded-sm p-0.5 outline-none hover:bg-accent focus-visible:ring-2 focus-visible:ring-ring disabled:opacity-50"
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
      disabled={bloccata}
      onClick={() => void scegli()}
      className="mt-0.5 inline-flex items-center rounded-sm px-1.5 text-xs text-muted-foreground outline-none hover:text-foreground focus-visible:ring-2 focus-visible:ring-ring disabled:opacity-50"
    >
      <Paperclip className="size-3" aria-hidden="true" /> Attach file…
    </button>
  );
}

export interface AzioniRiga {
  cambia: (r: RigaAvanzamento, campo: CampoModulo, valore: string | null) => void;
  invia: (r: RigaAvanzamento) => void;
  storico: (uid: string) => void;
}

export interface RigaPropostaProps {
  r: RigaAvanzamento;
  /** The row's edits; undefined while it has none. */
  modifica: ModuloRiga | undefined;
  indice: IndiceTariffe | null;
  inInvio: boolean;
  azioni: AzioniRiga;
  /** The row's place among all rows, for the list that draws only the rows in view. */
  posizione: number;
  misura: (el: HTMLTableRowElement | null) => void;
}

export const RigaProposta = memo(function RigaProposta({ r, modifica, indice, inInvio, azioni, posizione, misura }: RigaPropostaProps) {
  const cambiata = modifica !== undefined;
  const m = modifica ?? moduloIniziale(r);
  const suggerito = suggerimentoDaIndice(r.uid, m.ore, indice);
  const cambia = azioni.cambia;
  return (
    <tr ref={misura} data-index={posizione} data-uid={r.uid} className={cambiata ? "bg-semaforo-giallo/10" : undefined}>
      <Td className={unisciClassi(COLONNA_FISSA_1, "z-[1] font-mono text-xs", cambiata && TINTA_CAMBIATA)}>{r.uid}</Td>
      <Td className={unisciClassi(COLONNA_FISSA_2, "z-[1] min-w-40", cambiata && TINTA_CAMBIATA)}>{r.nome}</Td>
      <Td destra>{Math.round(r.pct)} %</Td>
      <Td>
        <CampoNumero
          aria-label={`New % for ${r.uid}`}
          min={0}
          max={100}
          value={m.pct}
          disabled={inInvio}
          onChange={(v) => cambia(r, "pct", v)}
          className={unisciClassi(campo, "w-20 text-right")}
        />
      </Td>
      <Td>
        <CampoData
          aria-label={`Actual start for ${r.uid}`}
          value={m.inizio}
          disabled={inInvio}
          onChange={(v) => cambia(r, "inizio", v)}
          className="w-36"
        />
      </Td>
      <Td>
        <CampoData
          aria-label={`Actual finish for ${r.uid}`}
          value={m.fine}
          disabled={inInvio}
          onChange={(v) => cambia(r, "fine", v)}
          className="w-36"
        />
      </Td>
      <Td>
        <CampoNumero
          aria-label={`Actual hours for ${r.uid}`}
          min={0}
          step={0.5}
          value={m.ore}
          disabled={inInvio}
          onChange={(v) => cambia(r, "ore", v)}
          className={unisciClassi(campo, "w-16 text-right")}
        />
      </Td>
      <Td>
        <CampoNumero
          aria-label={`Cumulative AC for ${r.uid}`}
          min={0}
          step={0.01}
          placeholder={segnapostoAc(suggerito, r.ac)}
          value={m.ac}
          disabled={inInvio}
          onChange={(v) => cambia(r, "ac", v)}
          className={unisciClassi(campo, "w-28 text-right")}
        />
      </Td>
      <Td className="w-40 max-w-40">
        <CampoNota
          valore={m.nota}
          disabled={inInvio}
          onChange={(t) => cambia(r, "nota", t)}
          placeholder="Optional note…"
          etichetta={`Note for ${r.uid}`}
          titolo={`Note — ${r.uid} ${r.nome}`}
        />
        <SceltaFile uid={r.uid} file={m.fileAllegato} bloccata={inInvio} onChange={(f) => cambia(r, "fileAllegato", f)} />
      </Td>
      <Td className="text-xs">
        {r.statoUltimaVoce === null ? "—" : etichettaDa(ETICHETTE_ULTIMA_VOCE, r.statoUltimaVoce)}
        {r.statoUltimaVoce === "respinto" && r.notaUltimaVoce && <div className="text-semaforo-rosso">Reason: {r.notaUltimaVoce}</div>}
      </Td>
      {/* The row's actions stay at the right edge, in reach however far the fields are scrolled. */}
      <Td className={unisciClassi(COLONNA_AZIONI_FISSA, "z-[1]", cambiata && TINTA_CAMBIATA)}>
        <div className="flex items-center gap-1">
          <Button type="button" size="sm" disabled={!cambiata || inInvio} onClick={() => azioni.invia(r)}>
            <Send aria-hidden="true" />
            Submit for approval
          </Button>
          <Button type="button" size="sm" variant="ghost" onClick={() => azioni.storico(r.uid)}>
            <History aria-hidden="true" />
            History
          </Button>
        </div>
      </Td>
    </tr>
  );
});
