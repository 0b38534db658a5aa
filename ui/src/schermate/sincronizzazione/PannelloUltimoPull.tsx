import { Sezione } from "@/componenti/Sezione";
import { chiaveRiga, type EsitoPull } from "./modello";
import { testoRimozione, testoRinumerazione } from "./testi";

/** Whether the last pull left anything to tell beyond its notice. */
export const haDaDire = (e: EsitoPull | null): e is EsitoPull =>
  !!e && (e.rinumerati?.length ?? 0) + (e.rimosse?.length ?? 0) + (e.nonApplicate?.length ?? 0) > 0;

/** What the last pull did to this copy's own rows, and the incoming rows it did not apply. */
export function PannelloUltimoPull({ esito }: { esito: EsitoPull }) {
  const rinumerati = esito.rinumerati ?? [];
  const rimosse = esito.rimosse ?? [];
  const nonApplicate = esito.nonApplicate ?? [];
  return (
    <Sezione titolo="Last pull">
      <div className="flex flex-col gap-3 text-sm" data-testid="ultimo-pull">
        {rinumerati.length > 0 && (
          <ul className="list-disc pl-5" data-testid="rinumerati">
            {rinumerati.map((r) => (
              <li key={`${chiaveRiga(r)}:${r.campo}`}>{testoRinumerazione(r)}</li>
            ))}
          </ul>
        )}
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
