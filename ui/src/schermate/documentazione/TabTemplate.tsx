// The Templates tab: the user's templates (editable, exportable) and the built-in ones (read-only, copyable).
import { useMemo, useState } from "react";
import { Download, Plus, Trash2, Upload } from "lucide-react";
import { Button, ConSuggerimento, DialogoEliminazione, stileCampo, unisciClassi } from "@/componenti";
import { mostraErrore, notifica } from "@/ponte/comandi";
import { comandoGrezzo, dialogoApri, dialogoSalva } from "@/ponte/shell";
import { EditorMarkdown } from "@/markdown";
import { htmlAnteprima } from "@/documenti/anteprima";
import { datiNuovoDocumento, modelloStampa, valoriSegnaposto, type ContestoDocumenti } from "@/documenti/segnaposto";
import { NOME_FILE_TEMPLATE, leggiFileTemplate, nuovaChiaveUtente, storeDocumentazione, testoFileTemplate } from "@/documenti/store";
import { SALTO_PAGINA, TEMPLATE_PREDEFINITI, TEMPLATE_VUOTO, type TemplateDocumento } from "@/documenti/template";
import { CATEGORIE, etichettaCategoria } from "@/documenti/tipi";
import { AiutoSegnaposto, EditorFirme, FrameAnteprima, base64Utf8, scriviFile } from "./comuni";

export function anteprimaTemplate(t: TemplateDocumento, contesto: ContestoDocumenti): string {
  const carta = storeDocumentazione.getState().cartaIntestata;
  const d = datiNuovoDocumento(t, carta, contesto, t.titolo, `${t.prefissoCodice}-001`, "0");
  return htmlAnteprima(modelloStampa(d, valoriSegnaposto(d, contesto)));
}

export function TabTemplate({ contesto }: { contesto: ContestoDocumenti }) {
  const personali = storeDocumentazione((s) => s.templatePersonali);
  const [chiave, setChiave] = useState(TEMPLATE_PREDEFINITI[0].chiave);
  const scelto = [...TEMPLATE_PREDEFINITI, ...personali].find((t) => t.chiave === chiave) ?? TEMPLATE_PREDEFINITI[0];

  const copia = (t: TemplateDocumento, nome: string, extra: Partial<TemplateDocumento> = {}) => {
    const nuovo = { ...t, firme: t.firme.map((f) => ({ ...f })), chiave: nuovaChiaveUtente(), nome, ...extra };
    storeDocumentazione.getState().salvaTemplate(nuovo);
    setChiave(nuovo.chiave);
    notifica("Template copied to My templates");
  };
  const esporta = async () => {
    if (personali.length === 0) {
      notifica("Nothing to export", "My templates is empty.");
      return;
    }
    const file = await dialogoSalva({ title: "Export my templates", defaultPath: NOME_FILE_TEMPLATE, filters: [{ name: "JSON", extensions: ["json"] }], confirmOverwrite: true });
    if (!file) return;
    try {
      await scriviFile(file, base64Utf8(testoFileTemplate(personali)));
      notifica(`${personali.length} template(s) exported`, file);
    } catch (e) {
      mostraErrore("Export failed", e);
    }
  };
  const importa = async () => {
    const file = await dialogoApri({ title: "Import templates", filters: [{ name: "JSON", extensions: ["json"] }] });
    if (!file) return;
    try {
      const testo = await comandoGrezzo<string>("leggi_testo", { percorso: file });
      const n = storeDocumentazione.getState().importaTemplate(leggiFileTemplate(testo));
      notifica(`${n} template(s) imported`);
    } catch (e) {
      mostraErrore("Import failed", e);
    }
  };

  const voce = (t: TemplateDocumento) => (
    <li key={t.chiave}>
      <button type="button" onClick={() => setChiave(t.chiave)} className={unisciClassi("flex w-full flex-col rounded px-2 py-1 text-left hover:bg-accent", t.chiave === chiave && "bg-accent")}>
        <span className="truncate text-sm">{t.nome}</span>
        <span className="truncate text-xs text-muted-foreground">{etichettaCategoria(t.categoria)}</span>
      </button>
    </li>
  );

  return (
    <div className="grid h-full min-h-0 grid-cols-[280px_1fr]">
      <div className="flex min-h-0 flex-col gap-2 border-r p-2">
        <div className="flex gap-1">
          <Button type="button" size="sm" onClick={() => copia(TEMPLATE_VUOTO, "New template", { descrizione: "", titolo: "New document" })}>
            <Plus aria-hidden />
            New
          </Button>
          <ConSuggerimento testo="Import templates from a JSON file">
            <Button type="button" size="sm" variant="outline" onClick={() => void importa()}>
              <Upload aria-hidden />
              Import
            </Button>
          </ConSuggerimento>
          <ConSuggerimento testo="Export My templates to a JSON file">
            <Button type="button" size="sm" variant="outline" onClick={() => void esporta()}>
              <Download aria-hidden />
              Export
            </Button>
          </ConSuggerimento>
        </div>
        <div className="min-h-0 flex-1 overflow-auto">
          <h3 className="px-2 pt-1 text-xs font-semibold uppercase text-muted-foreground">My templates</h3>
          {personali.length === 0 ? (
            <p className="px-2 text-xs text-muted-foreground">None yet: copy a built-in one, or save a document as template.</p>
          ) : (
            <ul>{personali.map(voce)}</ul>
          )}
          <h3 className="px-2 pt-3 text-xs font-semibold uppercase text-muted-foreground">Built-in</h3>
          <ul>{TEMPLATE_PREDEFINITI.map(voce)}</ul>
        </div>
      </div>
      {scelto.chiave.startsWith("builtin:") ? (
        <div className="flex min-h-0 flex-col gap-2 p-3">
          <div className="flex items-start justify-between gap-3">
            <div>
              <h2 className="text-sm font-semibold">{scelto.nome}</h2>
              <p className="text-xs text-muted-foreground">{scelto.descrizione} Built-in templates are read-only.</p>
            </div>
            <Button type="button" size="sm" variant="outline" onClick={() => copia(scelto, `${scelto.nome} (my copy)`)}>
              Copy to my templates
            </Button>
          </div>
          <div className="min-h-0 flex-1">
            <FrameAnteprima titolo="Template preview" html={anteprimaTemplate(scelto, contesto)} />
          </div>
        </div>
      ) : (
        <EditorTemplate key={scelto.chiave} iniziale={scelto} contesto={contesto} onEliminato={() => setChiave(TEMPLATE_PREDEFINITI[0].chiave)} />
      )}
    </div>
  );
}

function EditorTemplate({ iniziale, contesto, onEliminato }: { iniziale: TemplateDocumento; contesto: ContestoDocumenti; onEliminato: () => void }) {
  const [t, setT] = useState(iniziale);
  const [pannello, setPannello] = useState(false);
  const [elimina, setElimina] = useState(false);
  const cambiato = JSON.stringify(t) !== JSON.stringify(iniziale);
  const anteprima = useMemo(() => anteprimaTemplate(t, contesto), [t, contesto]);
  const imposta = (campi: Partial<TemplateDocumento>) => setT((x) => ({ ...x, ...campi }));
  const salva = () => {
    if (t.nome.trim() === "") {
      mostraErrore("Template not saved", "The name is required.");
      return;
    }
    storeDocumentazione.getState().salvaTemplate({ ...t, nome: t.nome.trim() });
    notifica("Template saved");
  };
  return (
    <div className="flex min-h-0 flex-col">
      <div className="flex flex-wrap items-end gap-2 border-b p-2 text-xs">
        <label className="flex flex-col gap-1">
          <span>Name</span>
          <input value={t.nome} onChange={(e) => imposta({ nome: e.target.value })} className={unisciClassi(stileCampo, "w-56")} />
        </label>
        <label className="flex flex-col gap-1">
          <span>Category</span>
          <select value={t.categoria} onChange={(e) => imposta({ categoria: e.target.value })} className={unisciClassi(stileCampo, "w-48")}>
            {CATEGORIE.map((c) => (
              <option key={c.id} value={c.id}>
                {c.label}
              </option>
            ))}
          </select>
        </label>
        <label className="flex flex-col gap-1">
          <span>Default title</span>
          <input value={t.titolo} onChange={(e) => imposta({ titolo: e.target.value })} className={unisciClassi(stileCampo, "w-48")} />
        </label>
        <label className="flex flex-col gap-1">
          <span>Number prefix</span>
          <input value={t.prefissoCodice} onChange={(e) => imposta({ prefissoCodice: e.target.value.toUpperCase() })} className={unisciClassi(stileCampo, "w-20")} />
        </label>
        <label className="flex items-center gap-1 pb-1">
          <input type="checkbox" checked={pannello} onChange={(e) => setPannello(e.target.checked)} />
          Header, signatures, footer
        </label>
        <ConSuggerimento testo="Delete template">
          <Button type="button" size="icon" variant="ghost" aria-label="Delete template" onClick={() => setElimina(true)}>
            <Trash2 aria-hidden />
          </Button>
        </ConSuggerimento>
        <Button type="button" size="sm" disabled={!cambiato} onClick={salva}>
          {cambiato ? "Save template" : "Saved"}
        </Button>
        <label className="flex w-full flex-col gap-1">
          <span>Description</span>
          <input value={t.descrizione} onChange={(e) => imposta({ descrizione: e.target.value })} className={stileCampo} />
        </label>
      </div>
      {pannello && (
        <div className="flex max-h-[45%] flex-col gap-2 overflow-auto border-b p-2 text-xs">
          <div className="grid grid-cols-2 gap-2">
            <label className="flex flex-col gap-1">
              <span>Header (empty = letterhead's)</span>
              <textarea rows={3} value={t.intestazione ?? ""} onChange={(e) => imposta({ intestazione: e.target.value })} className={unisciClassi(stileCampo, "h-auto py-1")} />
            </label>
            <label className="flex flex-col gap-1">
              <span>Footer (empty = letterhead's)</span>
              <textarea rows={2} value={t.piePagina ?? ""} onChange={(e) => imposta({ piePagina: e.target.value })} className={unisciClassi(stileCampo, "h-auto py-1")} />
            </label>
          </div>
          <AiutoSegnaposto />
          <EditorFirme firme={t.firme} posizione={t.posizioneFirme} onFirme={(f) => imposta({ firme: f })} onPosizione={(p) => imposta({ posizioneFirme: p })} />
        </div>
      )}
      <div className="grid min-h-0 flex-1 grid-cols-2 gap-2 p-2">
        <EditorMarkdown valore={t.corpo} onChange={(v) => imposta({ corpo: v })} saltoPagina={SALTO_PAGINA} placeholder="Write the document in markdown…" />
        <FrameAnteprima titolo="Template preview" html={anteprima} />
      </div>
      <DialogoEliminazione
        aperto={elimina}
        onOpenChange={setElimina}
        titolo="Delete template"
        descrizione={`"${iniziale.nome}" will be removed from My templates. Documents already created from it are not affected.`}
        onConferma={() => {
          storeDocumentazione.getState().eliminaTemplate(iniziale.chiave);
          onEliminato();
        }}
      />
    </div>
  );
}
