// Templates and letterhead belong to the user on this computer, not to the project: they live in local storage,
// the same in every project, and are never synchronised. Each document keeps its own copy of logo, header and
// footer, so a change here never rewrites existing documents.
import { create } from "zustand";
import { persist } from "zustand/middleware";
import { archivioLocale } from "@/stato/archivio";
import { fondiControllato, oggettoSemplice, testo } from "@/stato/persistenza";
import { logoValido } from "./html";
import { CARTA_PREDEFINITA, type CartaIntestata } from "./segnaposto";
import { TEMPLATE_PREDEFINITI, type TemplateDocumento } from "./template";

export const CHIAVE_DOCUMENTAZIONE = "orvana.documentazione";
export const FORMATO_FILE_TEMPLATE = "orvana.document-templates";
export const NOME_FILE_TEMPLATE = "orvana-templates.json";

export interface StatoDocumentazione {
  cartaIntestata: CartaIntestata;
  templatePersonali: TemplateDocumento[];
  impostaCartaIntestata: (campi: Partial<CartaIntestata>) => void;
  salvaTemplate: (t: TemplateDocumento) => void;
  eliminaTemplate: (chiave: string) => void;
  importaTemplate: (elenco: unknown[]) => number;
}

type Salvato = Pick<StatoDocumentazione, "cartaIntestata" | "templatePersonali">;

const confronto = new Intl.Collator(undefined);
export function ordinaTemplate(elenco: TemplateDocumento[]): TemplateDocumento[] {
  return [...elenco].sort((a, b) => confronto.compare(a.nome, b.nome));
}

export function nuovaChiaveUtente(): string {
  return `user:${crypto.randomUUID()}`;
}

/** A template as read from a file or from storage, or null when it fails the check. */
export function templateValido(x: unknown): TemplateDocumento | null {
  if (!oggettoSemplice(x)) return null;
  const { chiave, nome, corpo, categoria, firme, posizioneFirme } = x;
  if (typeof chiave !== "string" || typeof nome !== "string" || typeof corpo !== "string" || typeof categoria !== "string")
    return null;
  if (nome.trim() === "" || !Array.isArray(firme) || (posizioneFirme !== "start" && posizioneFirme !== "end")) return null;
  const t: TemplateDocumento = {
    chiave,
    nome,
    categoria,
    corpo,
    descrizione: testo(x.descrizione, ""),
    titolo: testo(x.titolo, ""),
    prefissoCodice: testo(x.prefissoCodice, ""),
    posizioneFirme,
    firme: firme
      .filter(oggettoSemplice)
      .map((f) => ({ role: testo(f.role, ""), name: testo(f.name, ""), date: testo(f.date, "") })),
  };
  if (typeof x.intestazione === "string") t.intestazione = x.intestazione;
  if (typeof x.piePagina === "string") t.piePagina = x.piePagina;
  return t;
}

function cartaValida(x: unknown, a: CartaIntestata): CartaIntestata {
  if (!oggettoSemplice(x)) return a;
  return {
    azienda: testo(x.azienda, a.azienda),
    logoDataUrl: logoValido(x.logoDataUrl as string) ? (x.logoDataUrl as string) : null,
    intestazione: testo(x.intestazione, a.intestazione),
    piePagina: testo(x.piePagina, a.piePagina),
  };
}

export const storeDocumentazione = create<StatoDocumentazione>()(
  persist(
    (set, get) => ({
      cartaIntestata: CARTA_PREDEFINITA,
      templatePersonali: [],
      impostaCartaIntestata: (campi) => set((s) => ({ cartaIntestata: { ...s.cartaIntestata, ...campi } })),
      salvaTemplate: (t) =>
        set((s) => ({ templatePersonali: ordinaTemplate([...s.templatePersonali.filter((x) => x.chiave !== t.chiave), t]) })),
      eliminaTemplate: (chiave) => set((s) => ({ templatePersonali: s.templatePersonali.filter((x) => x.chiave !== chiave) })),
      importaTemplate: (elenco) => {
        const accettati: TemplateDocumento[] = [];
        for (const e of elenco) {
          const t = templateValido(e);
          if (!t) continue;
          accettati.push(t.chiave.startsWith("user:") ? t : { ...t, chiave: nuovaChiaveUtente() });
        }
        const chiavi = new Set(accettati.map((t) => t.chiave));
        set({
          templatePersonali: ordinaTemplate([...get().templatePersonali.filter((t) => !chiavi.has(t.chiave)), ...accettati]),
        });
        return accettati.length;
      },
    }),
    {
      name: CHIAVE_DOCUMENTAZIONE,
      version: 0,
      storage: archivioLocale<Salvato>(),
      partialize: (s): Salvato => ({ cartaIntestata: s.cartaIntestata, templatePersonali: s.templatePersonali }),
      merge: (salvato, attuale) =>
        fondiControllato(salvato, attuale, (v, a) => ({
          cartaIntestata: cartaValida(v.cartaIntestata, a.cartaIntestata),
          templatePersonali: Array.isArray(v.templatePersonali)
            ? ordinaTemplate(
                v.templatePersonali
                  .map(templateValido)
                  .filter((t): t is TemplateDocumento => t !== null && t.chiave.startsWith("user:")),
              )
            : a.templatePersonali,
        })),
    },
  ),
);

/** Every template offered anywhere: the built-in ones in their order, then the user's sorted by name. */
export function tuttiITemplate(personali: readonly TemplateDocumento[]): TemplateDocumento[] {
  return [...TEMPLATE_PREDEFINITI, ...personali];
}

/** The templates file: UTF-8 JSON with two-space indentation. */
export function testoFileTemplate(personali: readonly TemplateDocumento[]): string {
  return JSON.stringify({ formato: FORMATO_FILE_TEMPLATE, versione: 1, template: personali }, null, 2);
}

/** The elements of a templates file; throws the failure's message. */
export function leggiFileTemplate(testoFile: string): unknown[] {
  let j: unknown;
  try {
    j = JSON.parse(testoFile);
  } catch (e) {
    throw e instanceof Error ? e.message : String(e);
  }
  if (!oggettoSemplice(j) || j.formato !== FORMATO_FILE_TEMPLATE || !Array.isArray(j.template)) {
    throw "not an Orvana template file";
  }
  return j.template;
}
