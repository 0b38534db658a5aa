import { useState, type FormEvent } from "react";
import { Pencil, Plus, Trash2 } from "lucide-react";
import { Button } from "@/componenti/Button";
import { stileCampo } from "@/componenti/stili";
import { formatoData } from "@/formati";
import { eseguiAzione, invocaComando } from "@/ponte/comandi";
import { usaComandoConArgomenti } from "@/ponte/hooks";
import { storeProgetto } from "@/stato/progetto";
import { DialogoKanban } from "./DialogoKanban";
import type { NotaSottotask, SottotaskKanban } from "./tipi";

const stileArea = `${stileCampo} h-auto min-h-20 py-1.5`;

/** The card's running log of notes. Only one note is edited at a time. */
export function DialogoNoteSottotask({
  percorso,
  carta,
  onChiudi,
  onCambioConteggio,
}: {
  percorso: string;
  carta: SottotaskKanban;
  onChiudi: () => void;
  /** After an addition or a removal, which change the card's count. */
  onCambioConteggio: () => void;
}) {
  const attoreId = storeProgetto((s) => s.attoreId);
  const [note, ricarica] = usaComandoConArgomenti<NotaSottotask[]>("kanban_note_sottotask", percorso, { subtaskId: carta.id });
  const [nuova, setNuova] = useState("");
  const [inModifica, setInModifica] = useState<{ id: number; testo: string } | null>(null);

  const aggiungi = async (e: FormEvent) => {
    e.preventDefault();
    const ok = await eseguiAzione(
      "Note not added",
      () => invocaComando(percorso, "kanban_crea_nota_sottotask", { attoreId, subtaskId: carta.id, contenuto: nuova }),
      "Note added",
    );
    if (ok) {
      setNuova("");
      await ricarica();
      onCambioConteggio();
    }
  };

  const salva = async (e: FormEvent) => {
    e.preventDefault();
    if (!inModifica) return;
    const ok = await eseguiAzione(
      "Note not updated",
      () => invocaComando(percorso, "kanban_modifica_nota_sottotask", { id: inModifica.id, contenuto: inModifica.testo }),
      "Note updated",
    );
    if (ok) {
      setInModifica(null);
      await ricarica();
    }
  };

  const elimina = async (id: number) => {
    const ok = await eseguiAzione("Note not removed", () => invocaComando(percorso, "kanban_elimina_nota_sottotask", { id }), "Note removed");
    if (ok) {
      await ricarica();
      onCambioConteggio();
    }
  };

  return (
    <DialogoKanban titolo={`Notes — ${carta.nome}`} aperto onChiudi={onChiudi} larghezza="w-[min(560px,95vw)]">
      <div className="flex flex-col gap-3 p-4">
        {note === null ? (
          <p className="text-sm text-muted-foreground">Loading…</p>
        ) : note.length === 0 ? (
          <p className="text-sm text-muted-foreground">No note yet: add one below.</p>
        ) : (
          <ul className="flex flex-col gap-2">
            {note.map((n) => (
              <li key={n.id} className="rounded-md border bg-background p-2">
                {inModifica?.id === n.id ? (
                  <form onSubmit={salva} className="flex flex-col gap-1.5">
                    <textarea
                      required
                      autoFocus
                      aria-label="Note text"
                      value={inModifica.testo}
                      onChange={(e) => setInModifica({ id: n.id, testo: e.target.value })}
                      className={stileArea}
                    />
                    <div className="flex justify-end gap-1.5">
                      <Button type="button" size="sm" variant="outline" onClick={() => setInModifica(null)}>
                        Cancel
                      </Button>
                      <Button type="submit" size="sm">
                        Save
                      </Button>
                    </div>
                  </form>
                ) : (
                  <>
                    <p className="whitespace-pre-wrap break-words text-sm">{n.contenuto}</p>
                    <div className="mt-1 flex items-center justify-between gap-2 text-xs text-muted-foreground">
                      <span>
                        {n.creatoDaNome ?? "—"} · {formatoData(n.creatoIl)}
                        {n.modificatoIl !== null && " (edited)"}
                      </span>
                      <span className="flex">
                        <Button type="button" size="icon" variant="ghost" aria-label="Edit note" onClick={() => setInModifica({ id: n.id, testo: n.contenuto })}>
                          <Pencil />
                        </Button>
                        <Button type="button" size="icon" variant="ghost" aria-label="Delete note" onClick={() => void elimina(n.id)}>
                          <Trash2 />
                        </Button>
                      </span>
                    </div>
                  </>
                )}
              </li>
            ))}
          </ul>
        )}
        <form onSubmit={aggiungi} className="flex flex-col gap-1.5 border-t pt-3">
          <textarea required aria-label="New note" placeholder="New note…" value={nuova} onChange={(e) => setNuova(e.target.value)} className={stileArea} />
          <div className="flex justify-end">
            <Button type="submit" size="sm">
              <Plus /> Add note
            </Button>
          </div>
        </form>
      </div>
    </DialogoKanban>
  );
}
