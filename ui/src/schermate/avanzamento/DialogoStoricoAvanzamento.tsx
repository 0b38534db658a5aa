import { useCallback, useEffect, useRef, useState } from "react";
import { Dialog } from "radix-ui";
import { Download, Paperclip, Trash2, X } from "lucide-react";
import { Button } from "@/componenti";
import { formatoData, formatoDataOra, formatoEuroIntero, formatoNumero2 } from "@/formati";
import { CorpoMarkdown } from "@/markdown";
import { invocaComando, mostraErrore } from "@/ponte/comandi";
import { usaVersioneDati } from "@/ponte/hooks";
import { dialogoApri, dialogoSalva } from "@/ponte/shell";
import {
  ETICHETTE_STATO_VOCE,
  etichettaDa,
  formatoDimensione,
  type AllegatoInfo,
  type VoceStoricoTask,
} from "./avanzamento";

interface Storico {
  voci: VoceStoricoTask[];
  allegati: Map<number, AllegatoInfo[]>;
}

function Cifra({ etichetta, valore }: { etichetta: string; valore: string }) {
  return (
    <div>
      <div className="text-[10px] font-medium tracking-wider text-muted-foreground uppercase">{etichetta}</div>
      <div className="text-sm tabular-num">{valore}</div>
    </div>
  );
}

/** Every progress entry of one task, with notes, reasons and attachments, which can be added, saved and removed. */
export function DialogoStoricoAvanzamento({
  percorso,
  uid,
  nome,
  onClose,
}: {
  percorso: string;
  uid: string;
  nome: string;
  onClose: () => void;
}) {
  const versione = usaVersioneDati();
  const [storico, setStorico] = useState<Storico | null>(null);
  const ultimo = useRef(0);

  // Entries and their attachments arrive together; a newer load, or closing the dialog, voids an older one.
  const carica = useCallback(async () => {
    const numero = ++ultimo.current;
    try {
      const voci = await invocaComando<VoceStoricoTask[]>(percorso, "storico_avanzamento", { uid });
      const elenchi = await Promise.all(
        voci.map((v) => invocaComando<AllegatoInfo[]>(percorso, "allegati_elenco", { voceId: v.id })),
      );
      if (numero !== ultimo.current) return;
      setStorico({ voci, allegati: new Map(voci.map((v, i) => [v.id, elenchi[i] ?? []])) });
    } catch (e) {
      if (numero === ultimo.current) mostraErrore("History not available", e);
    }
  }, [percorso, uid]);

  useEffect(() => {
    void carica();
    return () => {
      ultimo.current++;
    };
  }, [carica, versione]);

  const allega = async (voceId: number) => {
    let file: string | null;
    try {
      file = await dialogoApri({ title: "Attach file", multiple: false, directory: false });
      if (file === null) return;
      await invocaComando(percorso, "allegato_aggiungi", { voceId, percorsoFile: file });
    } catch (e) {
      mostraErrore("Attachment not added", e);
      return;
    }
    await carica();
  };

  const scarica = async (a: AllegatoInfo) => {
    try {
      const destinazione = await dialogoSalva({ title: "Save attachment", defaultPath: a.nomeFile, confirmOverwrite: true });
      if (destinazione === null) return;
      await invocaComando(percorso, "allegato_salva", { allegatoId: a.id, percorsoDestinazione: destinazione });
    } catch (e) {
      mostraErrore("Download failed", e);
    }
  };

  const rimuovi = async (a: AllegatoInfo) => {
    try {
      await invocaComando(percorso, "allegato_rimuovi", { allegatoId: a.id });
    } catch (e) {
      mostraErrore("Removal failed", e);
      return;
    }
    await carica();
  };

  return (
    <Dialog.Root open onOpenChange={(aperto) => !aperto && onClose()}>
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 z-50 bg-black/40" />
        <Dialog.Content
          aria-describedby={undefined}
          className="fixed top-1/2 left-1/2 z-50 flex max-h-[85vh] w-[min(760px,95vw)] -translate-x-1/2 -translate-y-1/2 flex-col rounded-lg border border-border-strong bg-card text-card-foreground shadow-lg"
        >
          <div className="flex items-center justify-between gap-3 border-b px-4 py-2.5">
            <Dialog.Title className="truncate text-sm font-semibold">
              Progress history — {uid} {nome}
            </Dialog.Title>
            <Dialog.Close asChild>
              <Button type="button" size="sm" variant="ghost">
                <X aria-hidden="true" />
                Close
              </Button>
            </Dialog.Close>
          </div>
          <div className="min-h-0 flex-1 space-y-3 overflow-y-auto p-4">
            {storico === null ? (
              <p className="text-sm text-muted-foreground">Loading…</p>
            ) : storico.voci.length === 0 ? (
              <p className="text-sm text-muted-foreground">No progress entry recorded yet for this task.</p>
            ) : (
              storico.voci.map((v) => (
                <div key={v.id} data-voce={v.id} className="rounded-md border p-3">
                  <div className="flex items-center justify-between gap-2 text-xs text-muted-foreground">
                    <span>
                      Status date <strong className="text-foreground">{formatoData(v.statusDate)}</strong> · recorded{" "}
                      {formatoDataOra(v.registratoIl)} · {etichettaDa(ETICHETTE_STATO_VOCE, v.stato)}
                    </span>
                    <Button type="button" size="sm" variant="outline" onClick={() => void allega(v.id)}>
                      <Paperclip aria-hidden="true" /> Attach file…
                    </Button>
                  </div>
                  <div className="mt-2 grid grid-cols-5 gap-3">
                    <Cifra etichetta="%" valore={formatoNumero2(v.pct)} />
                    <Cifra etichetta="Actual start" valore={formatoData(v.inizioEffettivo)} />
                    <Cifra etichetta="Actual finish" valore={formatoData(v.fineEffettiva)} />
                    <Cifra etichetta="AC" valore={formatoEuroIntero(v.ac)} />
                    <Cifra etichetta="Actual hours" valore={formatoNumero2(v.ore)} />
                  </div>
                  {v.notaAutore && (
                    <div className="mt-2">
                      <div className="text-[10px] font-medium tracking-wider text-muted-foreground uppercase">Note</div>
                      <div className="markdown-corpo text-sm">
                        <CorpoMarkdown testo={v.notaAutore} />
                      </div>
                    </div>
                  )}
                  {v.notaRifiuto && <p className="mt-2 text-sm text-semaforo-rosso">Rejection reason: {v.notaRifiuto}</p>}
                  {(storico.allegati.get(v.id) ?? []).map((a) => (
                    <div key={a.id} className="mt-2 flex items-center gap-2 text-sm">
                      <Paperclip className="size-3.5 shrink-0 text-muted-foreground" aria-hidden="true" />
                      <span className="truncate">
                        {a.nomeFile} ({formatoDimensione(a.dimensione)})
                      </span>
                      <div className="ml-auto flex gap-1">
                        <Button type="button" size="sm" variant="ghost" onClick={() => void scarica(a)}>
                          <Download aria-hidden="true" />
                          Download
                        </Button>
                        <Button type="button" size="sm" variant="ghost" onClick={() => void rimuovi(a)}>
                          <Trash2 aria-hidden="true" />
                          Remove
                        </Button>
                      </div>
                    </div>
                  ))}
                </div>
              ))
            )}
          </div>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
