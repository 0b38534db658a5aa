// The records of the document register as the web application holds them, and the vocabularies shown with them.

export interface Firma {
  role: string;
  name: string;
  date: string;
}

export type PosizioneFirme = "start" | "end";

/** The thirteen data fields that `documento_crea` and `documento_salva` take as `dati`. */
export interface DatiDocumento {
  title: string;
  docCode: string | null;
  revision: string;
  category: string;
  state: string;
  bodyMd: string;
  headerText: string;
  footerText: string;
  signatures: Firma[];
  signaturesPosition: PosizioneFirme;
  logoDataUrl: string | null;
  showLogo: boolean;
  templateKey: string | null;
}

/** One element of `documento_elenco`. */
export interface RigaDocumento {
  id: number;
  title: string;
  docCode: string | null;
  revision: string;
  category: string;
  state: string;
  templateKey: string | null;
  createdByNome: string | null;
  createdAt: string;
  updatedAt: string;
}

/** The reply of `documento_dettaglio`. */
export interface DocumentoCompleto extends DatiDocumento {
  id: number;
  createdByNome: string | null;
  createdAt: string;
  updatedAt: string;
}

export const CATEGORIE: readonly { id: string; label: string }[] = [
  { id: "meeting", label: "Meeting minutes" },
  { id: "urs", label: "URS — User Requirement Specification" },
  { id: "fds", label: "FDS — Functional Design Specification" },
  { id: "design", label: "HDS / SDS — Design Specification" },
  { id: "fat", label: "FAT — Factory Acceptance Test" },
  { id: "sat", label: "SAT — Site Acceptance Test" },
  { id: "qualification", label: "DQ / IQ / OQ / PQ — Qualification" },
  { id: "validation", label: "Validation plan / report" },
  { id: "risk", label: "Risk assessment" },
  { id: "traceability", label: "Traceability matrix" },
  { id: "change", label: "Change control" },
  { id: "deviation", label: "Deviation / CAPA" },
  { id: "other", label: "Other" },
];

/** A category's label; an id outside the vocabulary is shown as it is. */
export function etichettaCategoria(id: string): string {
  return CATEGORIE.find((c) => c.id === id)?.label ?? id;
}

export const STATI_DOCUMENTO: readonly { id: string; label: string }[] = [
  { id: "draft", label: "Draft" },
  { id: "in_review", label: "In review" },
  { id: "approved", label: "Approved" },
  { id: "obsolete", label: "Obsolete" },
];

export function etichettaStato(id: string): string {
  return STATI_DOCUMENTO.find((s) => s.id === id)?.label ?? id;
}

/** The document without the four identifying fields: what is sent back as `dati`. */
export function datiDaCompleto(d: DocumentoCompleto): DatiDocumento {
  return {
    title: d.title,
    docCode: d.docCode,
    revision: d.revision,
    category: d.category,
    state: d.state,
    bodyMd: d.bodyMd,
    headerText: d.headerText,
    footerText: d.footerText,
    signatures: d.signatures.map((f) => ({ role: f.role, name: f.name, date: f.date })),
    signaturesPosition: d.signaturesPosition,
    logoDataUrl: d.logoDataUrl,
    showLogo: d.showLogo,
    templateKey: d.templateKey,
  };
}
