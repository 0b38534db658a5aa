import { BadgeStato } from "@/componenti/BadgeStato";
import { Button } from "@/componenti/Button";
import { unisciClassi } from "@/componenti/classi";
import { chiaveConflitto, chiaveRiga, valoreVisibile, type Conflitto, type Lato, type RigaAnteprima } from "./modello";

function Descrizione({ c }: { c: Conflitto }) {
  switch (c.tipo.tipo) {
    case "campoDiverso":
      return (
        <span>
          Field <span className="font-medium">{c.tipo.campo}</span>: mine{" "}
          <span className="font-medium">{valoreVisibile(c.tipo.valoreMio)}</span> vs theirs{" "}
          <span className="font-medium">{valoreVisibile(c.tipo.valoreLoro)}</span>
        </span>
      );
    case "eliminaVsModifica":
      return (
        <span>{c.tipo.latoElimina === "mio" ? "You deleted this, they modified it" : "They deleted this, you modified it"}</span>
      );
    case "rigaIntera":
      return <span>Overlapping fields: {c.tipo.campiSovrapposti.join(", ")}</span>;
    case "chiaveNaturale":
      return (
        <span>
          Same <span className="font-medium">{c.tipo.campi.join(", ")}</span> as a row made here (#
          {c.tipo.globalUidLocale.slice(0, 8)}): keeping theirs removes yours; keeping yours leaves theirs for a later pull
        </span>
      );
  }
}

/** One incoming entity of the preview: include checkbox, badges, changed fields and its conflicts. */
export function RigaPreview({
  riga,
  conflitti,
  esclusi,
  scelte,
  onAlterna,
  onScegli,
}: {
  riga: RigaAnteprima;
  conflitti: Conflitto[];
  esclusi: ReadonlySet<string>;
  scelte: ReadonlyMap<string, Lato>;
  onAlterna: (chiave: string) => void;
  onScegli: (chiave: string, lato: Lato) => void;
}) {
  const chiave = chiaveRiga(riga);
  const escluso = esclusi.has(chiave);
  const breve = riga.entityGlobalUid.slice(0, 8);
  const suoi = conflitti.filter((c) => chiaveRiga(c) === chiave);
  return (
    <div
      data-testid={`riga-${chiave}`}
      className={unisciClassi("rounded-md border p-3", riga.inConflitto && "bg-cell-conflitto/60 border-cell-conflitto-border")}
    >
      <div className="flex flex-wrap items-center gap-2">
        <input
          type="checkbox"
          checked={!escluso}
          onChange={() => onAlterna(chiave)}
          aria-label={`Include ${riga.entity} ${breve} in this pull`}
        />
        <span className={unisciClassi("text-sm font-medium", escluso && "text-muted-foreground line-through")}>
          {riga.entity}
        </span>
        <span className="text-xs text-muted-foreground">#{breve}</span>
        {riga.eNuova && <BadgeStato stato="verde" label="New" />}
        {riga.eliminata && <BadgeStato stato="rosso" label="Deleted" />}
        {riga.inConflitto && <BadgeStato stato="conflitto" label="Conflict" />}
        {escluso && <BadgeStato stato="neutro" label="Excluded" />}
        {riga.entity === "progress_entry" && <BadgeStato stato="giallo" label="Not applied: progress stays local" />}
      </div>
      {!riga.eliminata && riga.campi.length > 0 && (
        <ul className={unisciClassi("mt-2 space-y-0.5 pl-6 text-xs", escluso && "opacity-50")}>
          {riga.campi.map((c) => (
            <li key={c.campo}>
              <span className="font-medium">{c.campo}</span>: {valoreVisibile(c.valorePrima)} → {valoreVisibile(c.valoreDopo)}
            </li>
          ))}
        </ul>
      )}
      {suoi.length > 0 && (
        <div className="mt-2 border-t pt-2 pl-6 text-xs">
          {escluso ? (
            <p className="text-muted-foreground">Excluded from this pull — your local value is kept, no need to choose a side.</p>
          ) : (
            suoi.map((c) => {
              const k = chiaveConflitto(c);
              const scelta = scelte.get(k);
              return (
                <div key={k} className="flex flex-wrap items-center justify-between gap-2 py-1">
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
              );
            })
          )}
        </div>
      )}
    </div>
  );
}
