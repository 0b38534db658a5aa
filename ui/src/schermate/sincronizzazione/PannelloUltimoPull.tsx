import { Sezione } from "@/componenti/Sezione";
import { chiaveConflitto, chiaveRiga, type EsitoPull, type EsitoRipartenza, type Rinumerazione } from "./modello";
import {
  testiPresaDalHub,
  testoDomandaRipartenza,
  testoRimozione,
  testoRinumerazione,
  testoRipartenza,
  testoUnione,
} from "./testi";

/** Whether the last pull left anything to tell beyond its notice. */
export const haDaDire = (e: EsitoPull | null): e is EsitoPull =>
  !!e && (e.rinumerati?.length ?? 0) + (e.rimosse?.length ?? 0) + (e.nonApplicate?.length ?? 0) > 0;

/**
 * Whether the last re-join settled any key of this copy's rows, left a field to ask, or took rows this copy had left
 * out of its pulls.
 */
export const haDaDireRipartenza = (e: EsitoRipartenza | null): e is EsitoRipartenza =>
  !!e &&
  (e.rinumerati?.length ?? 0) + (e.unite?.length ?? 0) + (e.domande?.length ?? 0) + (e.preseDalHub?.length ?? 0) > 0;

function Rinumerati({ righe }: { righe: Rinumerazione[] }) {
  if (righe.length === 0) return null;
  return (
    <ul className="list-disc pl-5" data-testid="rinumerati">
      {righe.map((r) => (
        <li key={`${chiaveRiga(r)}:${r.campo}`}>{testoRinumerazione(r)}</li>
      ))}
    </ul>
  );
}

/** What the last pull did to this copy's own rows, and the incoming rows it did not apply. */
export function PannelloUltimoPull({ esito }: { esito: EsitoPull }) {
  const rinumerati = esito.rinumerati ?? [];
  const rimosse = esito.rimosse ?? [];
  const nonApplicate = esito.nonApplicate ?? [];
  return (
    <Sezione titolo="Last pull">
      <div className="flex flex-col gap-3 text-sm" data-testid="ultimo-pull">
        <Rinumerati righe={rinumerati} />
        {rimosse.length > 0 && (
          <ul className="list-disc pl-5" data-testid="rimosse">
            {rimosse.map((r) => (
              <li key={chiaveRiga(r)}>{testoRimozione(r)}</li>
            ))}
          </ul>
        )}
        {nonApplicate.length > 0 && (
          <div data-testid="non-applicate">
            <div className="font-medium">
              {nonApplicate.length} incoming {nonApplicate.length === 1 ? "row was" : "rows were"} not applied in the last
              pull:
            </div>
            <ul className="mt-1 list-disc pl-5 text-muted-foreground">
              {nonApplicate.map((n) => (
                <li key={n}>{n}</li>
              ))}
            </ul>
          </div>
        )}
      </div>
    </Sezione>
  );
}

/**
 * What the last re-join did to the keys of this copy's rows that another copy had made too: the rows given the next
 * free number, and the records that became the hub's; the fields it left for the next pull preview to ask; and the
 * rows this copy had left out of its pulls that it took as the hub holds them.
 */
export function PannelloUltimaRipartenza({ esito }: { esito: EsitoRipartenza }) {
  const unite = esito.unite ?? [];
  const domande = esito.domande ?? [];
  const prese = (esito.preseDalHub ?? []).flatMap(testiPresaDalHub);
  return (
    <Sezione titolo="Last re-join">
      <div className="flex flex-col gap-3 text-sm" data-testid="ultima-ripartenza">
        <p className="text-muted-foreground">{testoRipartenza(esito)}</p>
        <Rinumerati righe={esito.rinumerati ?? []} />
        {unite.length > 0 && (
          <ul className="list-disc pl-5" data-testid="unite">
            {unite.map((r) => (
              <li key={chiaveRiga(r)}>{testoUnione(r)}</li>
            ))}
          </ul>
        )}
        {domande.length > 0 && (
          <ul className="list-disc pl-5" data-testid="domande-ripartenza">
            {domande.map((c) => (
              <li key={chiaveConflitto(c)}>{testoDomandaRipartenza(c)}</li>
            ))}
          </ul>
        )}
        {prese.length > 0 && (
          <ul className="list-disc pl-5" data-testid="prese-dal-hub">
            {prese.map((t) => (
              <li key={t}>{t}</li>
            ))}
          </ul>
        )}
        <p className="text-muted-foreground">
          Your previous file is kept as <span className="break-all">{esito.copiaPrecedente}</span>
        </p>
      </div>
    </Sezione>
  );
}
