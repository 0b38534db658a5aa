// The Documents tab: the project's register on the left, the editor of the selected document on the right.
import { useMemo, useState } from "react";
import { Plus } from "lucide-react";
import { Button, MessaggioSchermata, stileCampo, unisciClassi } from "@/componenti";
import { invocaComando, mostraErrore, notifica } from "@/ponte/comandi";
import { usaComando } from "@/ponte/hooks";
import { datiNuovoDocumento, prossimoCodice, type ContestoDocumenti } from "@/documenti/segnaposto";
import { storeDocumentazione, tuttiITemplate } from "@/documenti/store";
import { TEMPLATE_PREDEFINITI } from "@/documenti/template";
import { CATEGORIE, etichettaStato, type RigaDocumento } from "@/documenti/tipi";
import { DialogoBase, EditorDocumento, SceltaTemplate } from "./EditorDocumento";

const confronto = new Intl.Collator(undefined, { numeric: true });

const COLORE_STATO: Record<string, string> = {
  draft: "bg-muted text-muted-foreground",
  in_review: "bg-amber-100 text-amber-800",
  approved: "bg-[#16a34a]/15 text-[#15803d]",
  obsolete: "bg-destructive/10 text-destructive line-through",
};

export function BadgeDocumento({ stato }: { stato: string }) {
  return <span className={unisciClassi("rounded px-1.5 py-0.5 text-[11px] font-medium", COLORE_STATO[stato] ?? "bg-muted")}>{etichettaStato(stato)}</span>;
}

export function filtraDocumenti(righe: readonly RigaDocumento[], ricerca: string, categoria: string): RigaDocumento[] {
  const q = ricerca.trim().toLowerCase();
  return righe
    .filter((r) => (categoria === "" || r.category === categoria) && (q === "" || r.title.toLowerCase().includes(q) || (r.docCode ?? "").toLowerCase().includes(q)))
    .sort((a, b) => confronto.compare(a.docCode ?? "~", b.docCode ?? "~") || confronto.compare(a.title, b.title));
}

export function TabDocumenti({ percorso, attoreId, contesto }: { percorso: string; attoreId: number | null; contesto: ContestoDocumenti }) {
  const [righe, ricarica] = usaComando<RigaDocumento[]>("documento_elenco", percorso);
  const [ricerca, setRicerca] = useState("");
  const [categoria, setCategoria] = useState("");
  const [selezionato, setSelezionato] = useState<number | null>(null);
  const [nuovo, setNuovo] = useState(false);
  const visibili = useMemo(() => filtraDocumenti(righe ?? [], ricerca, categoria), [righe, ricerca, categoria]);

  if (!righe) return <MessaggioSchermata messaggio="Loading…" />;
  return (
    <div className="grid h-full min-h-0 grid-cols-[300px_1fr]">
      <div className="flex min-h-0 flex-col gap-2 border-r p-2">
        <Button type="button" size="sm" onClick={() => setNuovo(true)}>
          <Plus aria-hidden />
          New document
        </Button>
        <input value={ricerca} onChange={(e) => setRicerca(e.target.value)} placeholder="Search title or number…" className={stileCampo} />
        <select aria-label="Category" value={categoria} onChange={(e) => setCategoria(e.target.value)} className={stileCampo}>
          <option value="">All categories</option>
          {CATEGORIE.map((c) => (
            <option key={c.id} value={c.id}>
              {c.label}
            </option>
          ))}
        </select>
        <ul className="min-h-0 flex-1 overflow-auto text-sm">
          {righe.length === 0 && <li className="p-2 text-xs text-muted-foreground">No document yet: create the first one from a template.</li>}
          {righe.length > 0 && visibili.length === 0 && <li className="p-2 text-xs text-muted-foreground">No document matches the filter.</li>}
          {visibili.map((r) => (
            <li key={r.id}>
              <button
                type="button"
                onClick={() => setSelezionato(r.id)}
                className={unisciClassi("flex w-full flex-col gap-0.5 rounded px-2 py-1.5 text-left hover:bg-accent", r.id === selezionato && "bg-accent")}
              >
                <span className="truncate font-medium">{r.title}</span>
                <span className="flex items-center justify-between gap-2 text-xs text-muted-foreground">
                  <span>
                    {r.docCode ?? "No number"} · Rev. {r.revision}
                  </span>
                  <BadgeDocumento stato={r.state} />
                </span>
              </button>
            </li>
          ))}
        </ul>
      </div>
      <div className="min-h-0">
        {selezionato === null ? (
          <MessaggioSchermata messaggio="Select a document on the left, or create a new one from a template." />
        ) : (
          <EditorDocumento
            key={selezionato}
            percorso={percorso}
            id={selezionato}
            attoreId={attoreId}
            contesto={contesto}
            onCambiato={() => void ricarica()}
            onEliminato={() => {
              setSelezionato(null);
              void ricarica();
            }}
            onSeleziona={setSelezionato}
          />
        )}
      </div>
      {nuovo && (
        <DialogoNuovo
          percorso={percorso}
          attoreId={attoreId}
          contesto={contesto}
          righe={righe}
          onChiudi={() => setNuovo(false)}
          onCreato={(id) => {
            setNuovo(false);
            void ricarica();
            setSelezionato(id);
          }}
        />
      )}
    </div>
  );
}

function DialogoNuovo({
  percorso,
  attoreId,
  contesto,
  righe,
  onChiudi,
  onCreato,
}: {
  percorso: string;
  attoreId: number | null;
  contesto: ContestoDocumenti;
  righe: RigaDocumento[];
  onChiudi: () => void;
  onCreato: (id: number) => void;
}) {
  const personali = storeDocumentazione((s) => s.templatePersonali);
  const carta = storeDocumentazione((s) => s.cartaIntestata);
  const [chiave, setChiave] = useState(TEMPLATE_PREDEFINITI[0].chiave);
  const t = tuttiITemplate(personali).find((x) => x.chiave === chiave) ?? TEMPLATE_PREDEFINITI[0];
  const [titolo, setTitolo] = useState(t.titolo);
  const [codice, setCodice] = useState(prossimoCodice(t.prefissoCodice, righe));
  const [revisione, setRevisione] = useState("0");
  const crea = async () => {
    try {
      const id = await invocaComando<number>(percorso, "documento_crea", {
        attoreId,
        dati: datiNuovoDocumento(t, carta, contesto, titolo, codice, revisione),
      });
      notifica("Document created");
      onCreato(id);
    } catch (e) {
      mostraErrore("Document not created", e);
    }
  };
  return (
    <DialogoBase titolo="New document" onChiudi={onChiudi}>
      <label className="flex flex-col gap-1 text-xs font-medium">
        <span>Template</span>
        <SceltaTemplate
          chiave={chiave}
          onChiave={(k) => {
            setChiave(k);
            const n = tuttiITemplate(personali).find((x) => x.chiave === k);
            if (n) {
              setTitolo(n.titolo);
              setCodice(prossimoCodice(n.prefissoCodice, righe));
            }
          }}
        />
      </label>
      <p className="text-xs text-muted-foreground">{t.descrizione}</p>
      <label className="flex flex-col gap-1 text-xs font-medium">
        <span>Title</span>
        <input autoFocus value={titolo} onChange={(e) => setTitolo(e.target.value)} className={stileCampo} />
      </label>
      <div className="grid grid-cols-2 gap-2">
        <label className="flex flex-col gap-1 text-xs font-medium">
          <span>Document number</span>
          <input placeholder="e.g. FAT-001" value={codice} onChange={(e) => setCodice(e.target.value)} className={stileCampo} />
        </label>
        <label className="flex flex-col gap-1 text-xs font-medium">
          <span>Revision</span>
          <input value={revisione} onChange={(e) => setRevisione(e.target.value)} className={stileCampo} />
        </label>
      </div>
      <p className="text-xs text-muted-foreground">
        Logo, header and footer come from the letterhead ({carta.azienda || "company name not set"}); you can change them per document afterwards.
      </p>
      <div className="flex justify-end gap-2">
        <Button type="button" variant="outline" onClick={onChiudi}>
          Cancel
        </Button>
        <Button type="button" disabled={titolo.trim() === ""} onClick={() => void crea()}>
          Create
        </Button>
      </div>
    </DialogoBase>
  );
}
