import { useId } from "react";
import { Lock } from "lucide-react";
import { BadgeStato } from "@/componenti/BadgeStato";
import { Button } from "@/componenti/Button";
import { unisciClassi } from "@/componenti/classi";
import { nomeCampo, nomeRiga } from "./etichette";
import {
  chiaveConflitto,
  chiaveRiga,
  escludibile,
  valoreVisibile,
  type Conflitto,
  type Lato,
  type RigaAnteprima,
  type RigaNominata,
} from "./modello";
import {
  motivoNonEscludibile,
  spiegazioneEliminaVsModifica,
  testoChiaveNaturale,
  testoContenuto,
  testoEliminaVsModifica,
} from "./testi";

/**
 * A value of the preview as it travels: a dash for none, yes or no, an object as its JSON, anything else as plain
 * text ("2026-03-10", "9000"), so what is compared and chosen is the figure itself. A reference's value is a global
 * id; the row it names is its tooltip.
 */
function Valore({ valore, riferimento, className }: { valore: unknown; riferimento?: RigaNominata; className?: string }) {
  return (
    <span className={className} title={riferimento ? nomeRiga(riferimento) : undefined}>
      {valoreVisibile(valore)}
    </span>
  );
}

function Descrizione({ c }: { c: Conflitto }) {
  const t = c.tipo;
  switch (t.tipo) {
    case "campoDiverso":
      return (
        <span>
          Field <span className="font-medium">{nomeCampo(c.entity, t.campo)}</span>: mine{" "}
          <Valore className="font-medium" valore={t.valoreMio} riferimento={t.riferimentoMio} /> vs theirs{" "}
          <Valore className="font-medium" valore={t.valoreLoro} riferimento={t.riferimentoLoro} />
        </span>
      );
    case "eliminaVsModifica":
      return <span>{testoEliminaVsModifica(t)}</span>;
    case "rigaIntera":
      return <span>Overlapping fields: {t.campiSovrapposti.map((f) => nomeCampo(c.entity, f)).join(", ")}</span>;
    case "chiaveNaturale":
      return <span>{testoChiaveNaturale({ ...c, tipo: t })}</span>;
  }
}

type Scelta = { scelte: ReadonlyMap<string, Lato>; onScegli: (chiave: string, lato: Lato) => void };

/** The conflicts of one row, each with its description and the two sides to choose from. */
function ElencoConflitti({ conflitti, scelte, onScegli }: { conflitti: Conflitto[] } & Scelta) {
  return conflitti.map((c) => {
    const k = chiaveConflitto(c);
    const scelta = scelte.get(k);
    return (
      <div key={k} className="py-1" data-conflitto={k}>
        <div className="flex flex-wrap items-center justify-between gap-2">
          <Descrizione c={c} />
          <div className="flex gap-1">
            <Button size="sm" variant={scelta === "mio" ? "default" : "outline"} onClick={() => onScegli(k, "mio")}>
              Keep mine
            </Button>
            <Button size="sm" variant={scelta === "loro" ? "default" : "outline"} onClick={() => onScegli(k, "loro")}>
              Keep theirs
            </Button>
          </div>
        </div>
        {c.tipo.tipo === "eliminaVsModifica" && (
          <p className="mt-1 text-muted-foreground">{spiegazioneEliminaVsModifica(c.tipo, c.daRipartenza)}</p>
        )}
      </div>
    );
  });
}

/** The deletion conflicts that list this row among the rows under the deleted one. */
function conflittiSopra(riga: RigaAnteprima, conflitti: Conflitto[]) {
  const chiave = chiaveRiga(riga);
  return conflitti.flatMap((c) =>
    c.tipo.tipo === "eliminaVsModifica" && c.tipo.dipendenti?.some((d) => chiaveRiga(d) === chiave)
      ? [{ c, latoElimina: c.tipo.latoElimina }]
      : [],
  );
}

/** One incoming entity of the preview: include checkbox, badges, changed fields and its conflicts. */
export function RigaPreview({
  riga,
  conflitti,
  esclusa,
  scelte,
  onAlterna,
  onScegli,
}: {
  riga: RigaAnteprima;
  conflitti: Conflitto[];
  /** Unticked: left out of the apply. */
  esclusa: boolean;
  onAlterna: (chiave: string) => void;
} & Scelta) {
  const idMotivo = useId();
  const chiave = chiaveRiga(riga);
  const libero = escludibile(riga, conflitti);
  const escluso = libero && esclusa;
  const nome = nomeRiga(riga);
  const suoi = conflitti.filter((c) => chiaveRiga(c) === chiave);
  const sopra = conflittiSopra(riga, conflitti);
  const motivo = libero ? undefined : motivoNonEscludibile(riga, conflitti);
  return (
    <div
      data-testid={`riga-${chiave}`}
      className={unisciClassi("rounded-md border p-3", riga.inConflitto && "bg-cell-conflitto/60 border-cell-conflitto-border")}
    >
      <div className="flex flex-wrap items-center gap-2">
        <span className="inline-flex items-center gap-1" title={motivo}>
          <input
            type="checkbox"
            checked={!escluso}
            disabled={!libero}
            onChange={() => onAlterna(chiave)}
            aria-label={`Include ${riga.entity} ${riga.entityGlobalUid.slice(0, 8)} in this pull`}
            aria-describedby={motivo ? idMotivo : undefined}
          />
          {motivo && <Lock aria-hidden className="size-3 text-muted-foreground" />}
        </span>
        {motivo && (
          <span id={idMotivo} className="sr-only">
            {motivo}
          </span>
        )}
        <span className={unisciClassi("text-sm font-medium", escluso && "text-muted-foreground line-through")}>{nome}</span>
        {riga.eNuova && <BadgeStato stato="verde" label="New" />}
        {riga.eliminata && <BadgeStato stato="rosso" label="Deleted" />}
        {riga.eliminata && riga.diQuestaCopia && <BadgeStato stato="neutro" label="Made on this copy" />}
        {riga.inConflitto && <BadgeStato stato="conflitto" label="Conflict" />}
        {escluso && <BadgeStato stato="neutro" label="Excluded" />}
        {riga.entity === "progress_entry" && <BadgeStato stato="giallo" label="Not applied: progress stays local" />}
      </div>
      {sopra.map(({ c, latoElimina }) => (
        <p key={chiaveRiga(c)} className="mt-1 pl-6 text-xs text-muted-foreground">
          Under {nomeRiga(c)}, which {latoElimina === "mio" ? "you" : "another copy"} deleted: what happens to it
          follows the side chosen for that conflict.
        </p>
      ))}
      {riga.eliminata && riga.contenuto && (
        <p className="mt-2 pl-6 text-xs text-muted-foreground" data-contenuto>
          {testoContenuto(riga.entity, riga.contenuto)}
        </p>
      )}
      {!riga.eliminata && riga.campi.length > 0 && (
        <ul className={unisciClassi("mt-2 space-y-0.5 pl-6 text-xs", escluso && "opacity-50")}>
          {riga.campi.map((c) => (
            <li key={c.campo}>
              <span className="font-medium">{nomeCampo(riga.entity, c.campo)}</span>:{" "}
              <Valore valore={c.valorePrima} riferimento={c.riferimentoPrima} /> →{" "}
              <Valore valore={c.valoreDopo} riferimento={c.riferimentoDopo} />
            </li>
          ))}
        </ul>
      )}
      {suoi.length > 0 && (
        <div className="mt-2 border-t pt-2 pl-6 text-xs">
          {escluso ? (
            <p className="text-muted-foreground">Excluded from this pull — your local value is kept, no need to choose a side.</p>
          ) : (
            <ElencoConflitti conflitti={suoi} scelte={scelte} onScegli={onScegli} />
          )}
        </div>
      )}
    </div>
  );
}

/**
 * The conflicts on rows the incoming rows do not bring (a row deleted here, under which another copy added a card),
 * one block per row. They cannot be left out: the pull needs a side for each.
 */
export function ConflittiFuoriAnteprima({ conflitti, scelte, onScegli }: { conflitti: Conflitto[] } & Scelta) {
  const perRiga = new Map<string, Conflitto[]>();
  for (const c of conflitti) perRiga.set(chiaveRiga(c), [...(perRiga.get(chiaveRiga(c)) ?? []), c]);
  return (
    <div className="flex flex-col gap-2" data-testid="conflitti-fuori-anteprima">
      <h3 className="text-sm font-medium">Conflicts on rows not in this pull</h3>
      {[...perRiga].map(([chiave, suoi]) => (
        <div key={chiave} data-testid={`riga-${chiave}`} className="rounded-md border border-cell-conflitto-border bg-cell-conflitto/60 p-3">
          <div className="flex flex-wrap items-center gap-2">
            <span className="text-sm font-medium">{nomeRiga(suoi[0]!)}</span>
            <BadgeStato stato="conflitto" label="Conflict" />
          </div>
          <div className="mt-2 border-t pt-2 pl-6 text-xs">
            <ElencoConflitti conflitti={suoi} scelte={scelte} onScegli={onScegli} />
          </div>
        </div>
      ))}
    </div>
  );
}
