// The editor of one document: title bar with save status and exports, the fields, the layout panel, the markdown
// editor and the live preview. One instance per selected document, discarded when another is selected.
import { useDeferredValue, useEffect, useMemo, useState } from "react";
import { DropdownMenu, Dialog } from "radix-ui";
import { MoreHorizontal, Save } from "lucide-react";
import { Button, ConSuggerimento, DialogoEliminazione, MessaggioSchermata, stileCampo, unisciClassi } from "@/componenti";
import { EditorMarkdown } from "@/markdown";
import { eseguiAzione, invocaComando, mostraErrore, notifica } from "@/ponte/comandi";
import { dialogoSalva } from "@/ponte/shell";
import { htmlAnteprima } from "@/documenti/anteprima";
import { modelloStampa, nomeFileExport, segnapostoCreazione, valoriSegnaposto, type ContestoDocumenti } from "@/documenti/segnaposto";
import { nuovaChiaveUtente, storeDocumentazione, tuttiITemplate } from "@/documenti/store";
import { SALTO_PAGINA, TEMPLATE_PREDEFINITI } from "@/documenti/template";
import { CATEGORIE, STATI_DOCUMENTO, datiDaCompleto, type DatiDocumento, type DocumentoCompleto } from "@/documenti/tipi";
import { AiutoSegnaposto, EditorFirme, FrameAnteprima, SceltaLogo, scriviFile } from "./comuni";
import { ETICHETTE_SALVATAGGIO, usaSalvataggio } from "./usaSalvataggio";

export function EditorDocumento({
  percorso,
  id,
  attoreId,
  contesto,
  onCambiato,
  onEliminato,
  onSeleziona,
}: {
  percorso: string;
  id: number;
  attoreId: number | null;
  contesto: ContestoDocumenti;
  onCambiato: () => void;
  onEliminato: () => void;
  onSeleziona: (id: number) => void;
}) {
  const [caricato, setCaricato] = useState<DatiDocumento | null>(null);
  useEffect(() => {
    let valido = true;
    invocaComando<DocumentoCompleto>(percorso, "documento_dettaglio", { id })
      .then((d) => valido && setCaricato(datiDaCompleto(d)))
      .catch((e) => valido && mostraErrore("Document not loaded", e));
    return () => {
      valido = false;
    };
  }, [percorso, id]);
  if (!caricato) return <MessaggioSchermata messaggio="Loading…" />;
  return (
    <EditorCaricato
      key={id}
      percorso={percorso}
      id={id}
      attoreId={attoreId}
      iniziale={caricato}
      contesto={contesto}
      onCambiato={onCambiato}
      onEliminato={onEliminato}
      onSeleziona={onSeleziona}
    />
  );
}

function EditorCaricato({
  percorso,
  id,
  attoreId,
  iniziale,
  contesto,
  onCambiato,
  onEliminato,
  onSeleziona,
}: {
  percorso: string;
  id: number;
  attoreId: number | null;
  iniziale: DatiDocumento;
  contesto: ContestoDocumenti;
  onCambiato: () => void;
  onEliminato: () => void;
  onSeleziona: (id: number) => void;
}) {
  const salva = async (dati: DatiDocumento) => {
    try {
      await invocaComando(percorso, "documento_salva", { id, dati });
      onCambiato();
      return true;
    } catch (e) {
      mostraErrore("Document not saved", e);
      return false;
    }
  };
  const { dati, setDati, stato, salvaOra, elimina } = usaSalvataggio(iniziale, salva);
  const [esportazione, setEsportazione] = useState<"docx" | "pdf" | null>(null);
  const [pannello, setPannello] = useState(false);
  const [dialogo, setDialogo] = useState<"elimina" | "applica" | "template" | null>(null);
  const carta = storeDocumentazione((s) => s.cartaIntestata);

  useEffect(() => {
    const tasto = (e: KeyboardEvent) => {
      if ((e.ctrlKey || e.metaKey) && e.key.toLowerCase() === "s") {
        e.preventDefault();
        void salvaOra();
      }
    };
    window.addEventListener("keydown", tasto);
    return () => window.removeEventListener("keydown", tasto);
  }, [salvaOra]);

  const differiti = useDeferredValue(dati);
  const anteprima = useMemo(() => htmlAnteprima(modelloStampa(differiti, valoriSegnaposto(differiti, contesto))), [differiti, contesto]);
  const campo = <K extends keyof DatiDocumento>(k: K) => (v: DatiDocumento[K]) => setDati((d) => ({ ...d, [k]: v }));

  const esporta = async (tipo: "docx" | "pdf") => {
    const file = await dialogoSalva({
      title: tipo === "docx" ? "Export DOCX" : "Export PDF",
      defaultPath: `${nomeFileExport(dati)}.${tipo}`,
      filters: [tipo === "docx" ? { name: "Word document", extensions: ["docx"] } : { name: "PDF", extensions: ["pdf"] }],
      confirmOverwrite: true,
    });
    if (!file) return;
    setEsportazione(tipo);
    try {
      const m = modelloStampa(dati, valoriSegnaposto(dati, contesto));
      const base64 = tipo === "docx" ? await (await import("@/documenti/docx")).costruisciDocx(m) : await (await import("@/documenti/pdf")).costruisciPdf(m);
      await scriviFile(file, base64);
      notifica(tipo === "docx" ? "DOCX exported" : "PDF exported", file);
    } catch (e) {
      mostraErrore(tipo === "docx" ? "DOCX export failed" : "PDF export failed", e);
    } finally {
      setEsportazione(null);
    }
  };

  const duplica = async () => {
    if (!(await salvaOra())) return;
    try {
      const nuovo = await invocaComando<number>(percorso, "documento_duplica", { attoreId, id });
      notifica("Document duplicated");
      onCambiato();
      onSeleziona(nuovo);
    } catch (e) {
      mostraErrore("Document not duplicated", e);
    }
  };

  const categorie = CATEGORIE.some((c) => c.id === dati.category) ? CATEGORIE : [{ id: dati.category, label: dati.category }, ...CATEGORIE];

  return (
    <div className="flex h-full min-h-0 flex-col">
      <div className="flex flex-wrap items-center gap-2 border-b px-3 py-2">
        <input aria-label="Title" value={dati.title} onChange={(e) => campo("title")(e.target.value)} className={unisciClassi(stileCampo, "min-w-48 flex-1 text-sm font-semibold")} />
        <span data-testid="stato-salvataggio" className={unisciClassi("text-xs", stato === "errore" ? "text-destructive" : "text-muted-foreground")}>
          {ETICHETTE_SALVATAGGIO[stato]}
        </span>
        <ConSuggerimento testo="Save (Ctrl+S)">
          <Button type="button" size="sm" variant="outline" onClick={() => void salvaOra()}>
            <Save aria-hidden />
            Save
          </Button>
        </ConSuggerimento>
        <Button type="button" size="sm" variant="outline" disabled={esportazione !== null} onClick={() => void esporta("docx")}>
          {esportazione === "docx" ? "Exporting…" : "DOCX"}
        </Button>
        <Button type="button" size="sm" variant="outline" disabled={esportazione !== null} onClick={() => void esporta("pdf")}>
          {esportazione === "pdf" ? "Exporting…" : "PDF"}
        </Button>
        <DropdownMenu.Root>
          <DropdownMenu.Trigger asChild>
            <Button type="button" size="icon" variant="ghost" aria-label="More actions">
              <MoreHorizontal aria-hidden />
            </Button>
          </DropdownMenu.Trigger>
          <DropdownMenu.Portal>
            <DropdownMenu.Content align="end" className="z-50 min-w-48 rounded-md border bg-popover p-1 text-sm shadow-md">
              {[
                ["Apply a template…", () => setDialogo("applica")],
                ["Save as my template…", () => setDialogo("template")],
                ["Duplicate", () => void duplica()],
                ["Delete…", () => setDialogo("elimina")],
              ].map(([t, f]) => (
                <DropdownMenu.Item key={t as string} onSelect={f as () => void} className="cursor-default rounded px-2 py-1 outline-none data-[highlighted]:bg-accent">
                  {t as string}
                </DropdownMenu.Item>
              ))}
            </DropdownMenu.Content>
          </DropdownMenu.Portal>
        </DropdownMenu.Root>
      </div>
      <div className="flex flex-wrap items-end gap-3 border-b px-3 py-2 text-xs">
        <label className="flex flex-col gap-1">
          <span>Document number</span>
          <input value={dati.docCode ?? ""} onChange={(e) => campo("docCode")(e.target.value === "" ? null : e.target.value)} className={unisciClassi(stileCampo, "w-32")} />
        </label>
        <label className="flex flex-col gap-1">
          <span>Revision</span>
          <input value={dati.revision} onChange={(e) => campo("revision")(e.target.value)} className={unisciClassi(stileCampo, "w-16")} />
        </label>
        <label className="flex flex-col gap-1">
          <span>Category</span>
          <select value={dati.category} onChange={(e) => campo("category")(e.target.value)} className={unisciClassi(stileCampo, "w-56")}>
            {categorie.map((c) => (
              <option key={c.id} value={c.id}>
                {c.label}
              </option>
            ))}
          </select>
        </label>
        <label className="flex flex-col gap-1">
          <span>Status</span>
          <select value={dati.state} onChange={(e) => campo("state")(e.target.value)} className={unisciClassi(stileCampo, "w-32")}>
            {STATI_DOCUMENTO.map((s) => (
              <option key={s.id} value={s.id}>
                {s.label}
              </option>
            ))}
          </select>
        </label>
        <label className="flex items-center gap-2 pb-1">
          <input type="checkbox" checked={pannello} onChange={(e) => setPannello(e.target.checked)} />
          <span>Logo, header, signatures, footer</span>
        </label>
      </div>
      {pannello && (
        <div className="max-h-[45%] overflow-auto border-b px-3 py-2">
          <PannelloImpaginazione dati={dati} setDati={setDati} logoCarta={carta.logoDataUrl} intestazioneCarta={carta.intestazione} pieCarta={carta.piePagina} />
        </div>
      )}
      <div className="grid min-h-0 flex-1 grid-cols-2 gap-2 p-2">
        <EditorMarkdown valore={dati.bodyMd} onChange={campo("bodyMd")} saltoPagina={SALTO_PAGINA} placeholder="Write the document in markdown…" />
        <FrameAnteprima titolo="Document preview" html={anteprima} />
      </div>
      <DialogoEliminazione
        aperto={dialogo === "elimina"}
        onOpenChange={(a) => setDialogo(a ? "elimina" : null)}
        titolo="Delete document"
        descrizione={`"${dati.title}" will be deleted from the project. It stays in the version history until the next version is saved.`}
        onConferma={() =>
          void elimina(() => eseguiAzione("Document not deleted", () => invocaComando(percorso, "documento_elimina", { id }), "Document deleted")).then(
            (ok) => ok && onEliminato(),
          )
        }
      />
      {dialogo === "applica" && <DialogoApplica contesto={contesto} onChiudi={() => setDialogo(null)} setDati={setDati} />}
      {dialogo === "template" && <DialogoSalvaTemplate dati={dati} onChiudi={() => setDialogo(null)} />}
    </div>
  );
}

function PannelloImpaginazione({
  dati,
  setDati,
  logoCarta,
  intestazioneCarta,
  pieCarta,
}: {
  dati: DatiDocumento;
  setDati: (f: (d: DatiDocumento) => DatiDocumento) => void;
  logoCarta: string | null;
  intestazioneCarta: string;
  pieCarta: string;
}) {
  const imposta = (campi: Partial<DatiDocumento>) => setDati((d) => ({ ...d, ...campi }));
  return (
    <div className="grid grid-cols-[auto_1fr] gap-4 text-xs">
      <div className="flex flex-col gap-2">
        <SceltaLogo logo={dati.logoDataUrl} onScelto={(u) => imposta({ logoDataUrl: u })} />
        {dati.logoDataUrl && (
          <Button type="button" size="sm" variant="ghost" onClick={() => imposta({ logoDataUrl: null })}>
            Remove logo
          </Button>
        )}
        <label className="flex items-center gap-1">
          <input type="checkbox" checked={dati.showLogo} onChange={(e) => imposta({ showLogo: e.target.checked })} />
          Show logo in the header
        </label>
        {logoCarta && logoCarta !== dati.logoDataUrl && (
          <Button type="button" size="sm" variant="outline" onClick={() => imposta({ logoDataUrl: logoCarta })}>
            Use letterhead logo
          </Button>
        )}
      </div>
      <div className="flex flex-col gap-2">
        <div className="grid grid-cols-2 gap-2">
          <label className="flex flex-col gap-1">
            <span>Header (markdown; each line is a line)</span>
            <textarea rows={3} value={dati.headerText} onChange={(e) => imposta({ headerText: e.target.value })} className={unisciClassi(stileCampo, "h-auto py-1")} />
          </label>
          <label className="flex flex-col gap-1">
            <span>Footer</span>
            <textarea rows={2} value={dati.footerText} onChange={(e) => imposta({ footerText: e.target.value })} className={unisciClassi(stileCampo, "h-auto py-1")} />
          </label>
        </div>
        <div className="flex items-center gap-3">
          <Button type="button" size="sm" variant="outline" onClick={() => imposta({ headerText: intestazioneCarta, footerText: pieCarta })}>
            Reset header and footer to the letterhead
          </Button>
          <AiutoSegnaposto />
        </div>
        <EditorFirme
          firme={dati.signatures}
          posizione={dati.signaturesPosition}
          onFirme={(f) => imposta({ signatures: f })}
          onPosizione={(p) => imposta({ signaturesPosition: p })}
        />
      </div>
    </div>
  );
}

export function DialogoBase({ titolo, onChiudi, children }: { titolo: string; onChiudi: () => void; children: React.ReactNode }) {
  return (
    <Dialog.Root open onOpenChange={(a) => !a && onChiudi()}>
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 z-50 bg-black/40" />
        <Dialog.Content className="fixed top-1/2 left-1/2 z-50 flex w-[min(520px,92vw)] -translate-x-1/2 -translate-y-1/2 flex-col gap-3 rounded-lg border border-border-strong bg-card p-4 text-sm text-card-foreground shadow-lg">
          <Dialog.Title className="text-sm font-semibold">{titolo}</Dialog.Title>
          <Dialog.Description className="sr-only">{titolo}</Dialog.Description>
          {children}
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}

function SceltaTemplate({ chiave, onChiave }: { chiave: string; onChiave: (k: string) => void }) {
  const personali = storeDocumentazione((s) => s.templatePersonali);
  return (
    <select aria-label="Template" value={chiave} onChange={(e) => onChiave(e.target.value)} className={stileCampo}>
      <optgroup label="Built-in templates">
        {TEMPLATE_PREDEFINITI.map((t) => (
          <option key={t.chiave} value={t.chiave}>
            {t.nome}
          </option>
        ))}
      </optgroup>
      {personali.length > 0 && (
        <optgroup label="My templates">
          {personali.map((t) => (
            <option key={t.chiave} value={t.chiave}>
              {t.nome}
            </option>
          ))}
        </optgroup>
      )}
    </select>
  );
}
export { SceltaTemplate };

function DialogoApplica({
  contesto,
  onChiudi,
  setDati,
}: {
  contesto: ContestoDocumenti;
  onChiudi: () => void;
  setDati: (f: (d: DatiDocumento) => DatiDocumento) => void;
}) {
  const personali = storeDocumentazione((s) => s.templatePersonali);
  const [chiave, setChiave] = useState(TEMPLATE_PREDEFINITI[0].chiave);
  const t = tuttiITemplate(personali).find((x) => x.chiave === chiave) ?? TEMPLATE_PREDEFINITI[0];
  const sc = (s: string) => segnapostoCreazione(s, contesto);
  return (
    <DialogoBase titolo="Apply a template" onChiudi={onChiudi}>
      <SceltaTemplate chiave={chiave} onChiave={setChiave} />
      <p className="text-xs text-muted-foreground">{t.descrizione}</p>
      <p className="text-xs">
        The body text and the signature table of this document are replaced by the template's. Title, number, revision, status and logo stay as they are.
      </p>
      <div className="flex justify-end gap-2">
        <Button type="button" variant="outline" onClick={onChiudi}>
          Cancel
        </Button>
        <Button
          type="button"
          onClick={() => {
            setDati((d) => ({
              ...d,
              category: t.categoria,
              bodyMd: sc(t.corpo),
              signatures: t.firme.map((f) => ({ role: sc(f.role), name: sc(f.name), date: sc(f.date) })),
              signaturesPosition: t.posizioneFirme,
              headerText: t.intestazione ? sc(t.intestazione) : d.headerText,
              footerText: t.piePagina ? sc(t.piePagina) : d.footerText,
              templateKey: t.chiave,
            }));
            onChiudi();
          }}
        >
          Replace content
        </Button>
      </div>
    </DialogoBase>
  );
}

/** The prefix of a number made of letters, an optional "-" and optional digits; "DOC" for any other number. */
export function prefissoDaCodice(codice: string | null): string {
  const m = codice ? /^([A-Za-z]+)-?\d*$/.exec(codice) : null;
  return (m ? m[1] : "DOC").toUpperCase();
}

function DialogoSalvaTemplate({ dati, onChiudi }: { dati: DatiDocumento; onChiudi: () => void }) {
  const [nome, setNome] = useState(dati.title);
  const salva = () => {
    if (nome.trim() === "") return;
    storeDocumentazione.getState().salvaTemplate({
      chiave: nuovaChiaveUtente(),
      nome: nome.trim(),
      categoria: dati.category,
      descrizione: `Saved from ${dati.docCode || dati.title}`,
      titolo: dati.title,
      prefissoCodice: prefissoDaCodice(dati.docCode),
      posizioneFirme: dati.signaturesPosition,
      firme: dati.signatures.map((f) => ({ ...f })),
      corpo: dati.bodyMd,
      intestazione: dati.headerText,
      piePagina: dati.footerText,
    });
    notifica("Template saved", `"${nome.trim()}" is now in My templates.`);
    onChiudi();
  };
  return (
    <DialogoBase titolo="Save as my template" onChiudi={onChiudi}>
      <label className="flex flex-col gap-1 text-xs font-medium">
        <span>Template name</span>
        <input autoFocus value={nome} onChange={(e) => setNome(e.target.value)} onKeyDown={(e) => e.key === "Enter" && salva()} className={stileCampo} />
      </label>
      <div className="flex justify-end gap-2">
        <Button type="button" variant="outline" onClick={onChiudi}>
          Cancel
        </Button>
        <Button type="button" disabled={nome.trim() === ""} onClick={salva}>
          Save
        </Button>
      </div>
    </DialogoBase>
  );
}
