import { useState, type ReactNode } from "react";
import { Download, FolderOpen, RotateCcw, Save, TriangleAlert, Upload } from "lucide-react";
import { Button } from "@/componenti/Button";
import { MessaggioSchermata, Sezione } from "@/componenti/Sezione";
import { formatoDataOra } from "@/formati/numeri";
import { eseguiAzione, invocaComando, mostraErrore, notifica } from "@/ponte/comandi";
import { usaComando, usaPercorso } from "@/ponte/hooks";
import { dialogoApri } from "@/ponte/shell";
import { storeVersioneDati } from "@/stato/versioneDati";
import { etichettaSalva, titoloSalvataggio, type EsitoVersione } from "@/schermate/versioni/confronto";
import {
  argomentiApplica,
  avvisoNonSalvatePrimaDelPull,
  avvisoSceltaMancante,
  chiaveRiga,
  chiedeRipartenza,
  conflittiFuoriAnteprima,
  promemoriaNonSalvate,
  riepilogoAnteprima,
  sceltaCompleta,
  type AnteprimaPull,
  type EsitoPull,
  type EsitoRipartenza,
  type EsitoPush,
  type Lato,
  type StatoSync,
} from "./modello";
import { haDaDire, haDaDireRipartenza, PannelloUltimaRipartenza, PannelloUltimoPull } from "./PannelloUltimoPull";
import { ConflittiFuoriAnteprima, RigaPreview } from "./RigaPreview";
import { notificaPull, notificaPush, notificaRipartenza, notificaSoloScelte } from "./testi";
import { storeUltimoPull, usaUltimaRipartenza, usaUltimoPull } from "./ultimoPull";

function Cifra({ etichetta, children }: { etichetta: string; children: ReactNode }) {
  return (
    <div>
      <div className="text-xs text-muted-foreground">{etichetta}</div>
      <div className="text-sm font-medium tabular-num">{children}</div>
    </div>
  );
}

/** Synchronization: the shared hub folder, this copy's state against the hub, push, and the two-step pull. */
export function SchermataSincronizzazione() {
  const percorso = usaPercorso();
  const [stato, ricarica] = usaComando<StatoSync>("sync_stato", percorso);
  const [occupato, setOccupato] = useState(false);
  const [anteprima, setAnteprima] = useState<AnteprimaPull | null>(null);
  const [esclusi, setEsclusi] = useState<Set<string>>(new Set());
  const [scelte, setScelte] = useState<Map<string, Lato>>(new Map());
  // What the last apply renumbered, removed or did not apply, or what the last re-join renumbered and merged: kept
  // outside the screen until the next pull or re-join.
  const ultimoPull = usaUltimoPull(percorso);
  const ultimaRipartenza = usaUltimaRipartenza(percorso);
  // Set when Pull met changes not saved in a version: how many, said with the way to save them, instead of a
  // preview whose apply would be refused.
  const [nonSalvate, setNonSalvate] = useState(0);
  // The sentence of the last pull or preview when it named the re-join as the way on (a hub package this copy cannot
  // read, a hub moved or put back from a backup): the way on is offered under it.
  const [ripartenza, setRipartenza] = useState<string | null>(null);
  // The rows of the last push that the hub did not apply, likewise.
  const [nonApplicatePush, setNonApplicatePush] = useState<string[]>([]);

  if (!percorso) return <MessaggioSchermata messaggio="Open or create a project to configure synchronization." />;
  if (!stato) return <MessaggioSchermata messaggio="Loading…" />;

  const chiudiAnteprima = () => {
    setAnteprima(null);
    setEsclusi(new Set());
    setScelte(new Map());
  };

  const scegliCartella = async () => {
    const scelta = await dialogoApri({ title: "Choose shared sync folder", directory: true, multiple: false });
    if (typeof scelta !== "string" || scelta === "") return;
    setOccupato(true);
    setNonApplicatePush([]);
    const riuscito = await eseguiAzione(
      "Folder not configured",
      () => invocaComando(percorso, "sync_configura_hub", { cartella: scelta }),
      "Sync folder configured",
    );
    setOccupato(false);
    if (riuscito) await ricarica();
  };

  const push = async () => {
    setOccupato(true);
    setNonApplicatePush([]);
    try {
      const r = await invocaComando<EsitoPush>(percorso, "sync_push");
      notifica(notificaPush(r));
      setNonApplicatePush(r.nonApplicate ?? []);
    } catch (e) {
      mostraErrore("Push failed", e);
    }
    setOccupato(false);
    await ricarica();
  };

  const apriAnteprima = async () => {
    setOccupato(true);
    try {
      // The apply refuses changes not saved in a version: that is said now, before any side is chosen.
      const ora = await invocaComando<StatoSync>(percorso, "sync_stato");
      setNonSalvate(ora.modificheNonSalvate);
      if (ora.modificheNonSalvate > 0) {
        setOccupato(false);
        await ricarica();
        return;
      }
      const a = await invocaComando<AnteprimaPull>(percorso, "sync_anteprima_pull");
      setAnteprima(a);
      setEsclusi(new Set());
      setScelte(new Map());
      setRipartenza(null);
      setNonApplicatePush([]);
    } catch (e) {
      mostraErrore("Pull preview failed", e);
      setRipartenza(chiedeRipartenza(e) ? String(e) : null);
    }
    setOccupato(false);
  };

  const applica = async () => {
    if (!anteprima) return;
    setOccupato(true);
    try {
      const r = await invocaComando<EsitoPull>(percorso, "sync_applica_pull", argomentiApplica(anteprima, esclusi, scelte));
      const soloScelte = anteprima.pacchetti === 0 && anteprima.righe.length === 0 && anteprima.conflitti.length > 0;
      if (r.pacchettiApplicati > 0) notifica(notificaPull(r));
      else if (soloScelte) notifica(notificaSoloScelte(await commitInAttesa()));
      else notifica("Already up to date");
      if (r.pacchettiApplicati > 0) storeVersioneDati.getState().aggiorna();
      storeUltimoPull.getState().registra(percorso, r);
      chiudiAnteprima();
      setRipartenza(null);
    } catch (e) {
      mostraErrore("Pull failed", e);
      setRipartenza(chiedeRipartenza(e) ? String(e) : null);
    }
    setOccupato(false);
    await ricarica();
  };

  // What the next push would send, read after answers that may have written nothing (every side "theirs").
  const commitInAttesa = async () => {
    try {
      return (await invocaComando<StatoSync>(percorso, "sync_stato")).commitLocaliInAttesa;
    } catch {
      return stato.commitLocaliInAttesa;
    }
  };

  const salvaVersione = async () => {
    setOccupato(true);
    try {
      const esito = await invocaComando<EsitoVersione>(percorso, "salva_versione");
      notifica(titoloSalvataggio(esito));
      setNonSalvate(0);
    } catch (e) {
      mostraErrore("Save version failed", e);
    }
    setOccupato(false);
    await ricarica();
  };

  const riparti = async () => {
    setOccupato(true);
    try {
      const r = await invocaComando<EsitoRipartenza>(percorso, "sync_riparti_da_hub");
      notifica(notificaRipartenza(r), `Your previous file is kept as ${r.copiaPrecedente}`);
      storeVersioneDati.getState().aggiorna();
      storeUltimoPull.getState().registraRipartenza(percorso, r);
      setRipartenza(null);
    } catch (e) {
      mostraErrore("Re-join failed", e);
    }
    setOccupato(false);
    await ricarica();
  };

  const alterna = (chiave: string) =>
    setEsclusi((prima) => {
      const dopo = new Set(prima);
      if (dopo.has(chiave)) dopo.delete(chiave);
      else dopo.add(chiave);
      return dopo;
    });
  const scegli = (chiave: string, lato: Lato) => setScelte((prima) => new Map(prima).set(chiave, lato));

  const mancaScelta = anteprima !== null && !sceltaCompleta(anteprima, esclusi, scelte);
  const avvisoScelta = anteprima ? avvisoSceltaMancante(anteprima, esclusi, scelte) : null;
  const fuori = anteprima ? conflittiFuoriAnteprima(anteprima) : [];

  return (
    <div className="min-h-full bg-card">
      <Sezione
        titolo="Shared sync folder"
        azioni={
          <Button size="sm" variant="outline" disabled={occupato} onClick={() => void scegliCartella()}>
            <FolderOpen />
            {stato.hubConfigurato ? "Change folder…" : "Choose folder…"}
          </Button>
        }
      >
        {stato.hubConfigurato ? (
          <p className="text-sm">
            <span className="text-muted-foreground">Folder:</span> <span className="break-all">{stato.cartella}</span>
          </p>
        ) : (
          <p className="text-sm text-muted-foreground">
            No sync folder configured yet. Choose a folder on a shared drive (e.g. a NAS) — the first workstation to
            point at an empty folder becomes the hub, the others join it.
          </p>
        )}
      </Sezione>

      {stato.hubConfigurato && anteprima === null && (
        <Sezione titolo="Status">
          {stato.modificheNonSalvate > 0 && (
            <p className="mb-3 text-sm text-muted-foreground">{promemoriaNonSalvate(stato.modificheNonSalvate)}</p>
          )}
          <div className="grid grid-cols-2 gap-4 md:grid-cols-4">
            <Cifra etichetta="Local commits pending push">{stato.commitLocaliInAttesa}</Cifra>
            <Cifra etichetta="Known hub revision">{stato.revisioneNota ?? "—"}</Cifra>
            <Cifra etichetta="Current hub revision">
              {stato.revisioneHub ?? <span className="text-muted-foreground">unreachable</span>}
            </Cifra>
            <Cifra etichetta="Last push / pull">
              {formatoDataOra(stato.ultimoPush)} / {formatoDataOra(stato.ultimoPull)}
            </Cifra>
          </div>
          <div className="mt-4 flex gap-2">
            <Button disabled={occupato} onClick={() => void push()}>
              <Upload />
              Push
            </Button>
            <Button variant="secondary" disabled={occupato} onClick={() => void apriAnteprima()}>
              <Download />
              Pull
            </Button>
          </div>
        </Sezione>
      )}

      {stato.hubConfigurato && anteprima === null && nonSalvate > 0 && stato.modificheNonSalvate > 0 && (
        <Sezione titolo="Save a version before pulling">
          <div className="flex flex-wrap items-center justify-between gap-3" data-testid="pull-non-salvate">
            <p className="flex items-center gap-2 text-sm">
              <TriangleAlert className="size-4 shrink-0 text-semaforo-giallo" aria-hidden="true" />
              {avvisoNonSalvatePrimaDelPull(stato.modificheNonSalvate)}
            </p>
            <Button size="sm" disabled={occupato} onClick={() => void salvaVersione()}>
              <Save aria-hidden="true" />
              {etichettaSalva(stato.modificheNonSalvate)}
            </Button>
          </div>
        </Sezione>
      )}

      {stato.hubConfigurato && anteprima === null && ripartenza !== null && (
        <Sezione titolo="This copy cannot pull on from the hub">
          <p className="text-sm" data-testid="motivo-ripartenza">
            {ripartenza}
          </p>
          <p className="mt-2 text-sm text-muted-foreground">
            Re-join from the hub file, which holds everything the hub accepted: the copy is made anew from it, and the
            versions you saved and never pushed are carried over, ready to push. Save a version of your changes first.
            Your current file is kept beside the new one.
          </p>
          <div className="mt-3">
            <Button variant="outline" disabled={occupato} onClick={() => void riparti()}>
              <RotateCcw />
              Re-join from the hub file
            </Button>
          </div>
        </Sezione>
      )}

      {stato.hubConfigurato && anteprima === null && haDaDire(ultimoPull) && <PannelloUltimoPull esito={ultimoPull} />}
      {stato.hubConfigurato && anteprima === null && haDaDireRipartenza(ultimaRipartenza) && (
        <PannelloUltimaRipartenza esito={ultimaRipartenza} />
      )}

      {stato.hubConfigurato && anteprima === null && nonApplicatePush.length > 0 && (
        <Sezione titolo="Last push">
          <div className="text-sm" data-testid="push-non-applicate">
            <div className="font-medium">
              {nonApplicatePush.length} {nonApplicatePush.length === 1 ? "row" : "rows"} of this push{" "}
              {nonApplicatePush.length === 1 ? "was" : "were"} not applied by the hub and reach no other copy:
            </div>
            <ul className="mt-1 list-disc pl-5 text-muted-foreground">
              {nonApplicatePush.map((n) => (
                <li key={n}>{n}</li>
              ))}
            </ul>
          </div>
        </Sezione>
      )}

      {anteprima !== null && (
        <Sezione titolo="Pull preview">
          {anteprima.pacchetti === 0 && anteprima.righe.length === 0 && anteprima.conflitti.length === 0 ? (
            <div className="flex items-center justify-between gap-3">
              <p className="text-sm text-muted-foreground">Already up to date — nothing new to pull.</p>
              <Button size="sm" variant="outline" onClick={chiudiAnteprima}>
                Close
              </Button>
            </div>
          ) : (
            <div className="flex flex-col gap-3">
              <p className="text-sm text-muted-foreground">{riepilogoAnteprima(anteprima)}</p>
              {fuori.length > 0 && <ConflittiFuoriAnteprima conflitti={fuori} scelte={scelte} onScegli={scegli} />}
              {anteprima.righe.map((r) => (
                <RigaPreview
                  key={`${r.entity}:${r.entityGlobalUid}`}
                  riga={r}
                  conflitti={anteprima.conflitti}
                  esclusa={esclusi.has(chiaveRiga(r))}
                  scelte={scelte}
                  onAlterna={alterna}
                  onScegli={scegli}
                />
              ))}
              {avvisoScelta && (
                <p className="flex items-center gap-2 text-sm text-semaforo-giallo">
                  <TriangleAlert className="size-4" />
                  {avvisoScelta}
                </p>
              )}
              <div className="flex justify-end gap-2">
                <Button variant="outline" disabled={occupato} onClick={chiudiAnteprima}>
                  Cancel
                </Button>
                <Button disabled={occupato || mancaScelta} onClick={() => void applica()}>
                  Apply pull
                </Button>
              </div>
            </div>
          )}
        </Sezione>
      )}
    </div>
  );
}

