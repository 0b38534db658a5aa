// The markdown editing kit: toolbar rules, the editors built on them and the safe preview.
export { MARCATORI, applicaMarcatore, inserisciBlocco, appiattisciNota, type Marcatore, type EsitoModifica } from "./marcatori";
export { usaEditorMarkdown } from "./usaEditorMarkdown";
export { BarraMarkdown } from "./BarraMarkdown";
export { AnteprimaMarkdown } from "./AnteprimaMarkdown";
export { CorpoMarkdown, Collegamento } from "./CorpoMarkdown";
export { CampoMarkdown } from "./CampoMarkdown";
export { EditorMarkdownEsteso } from "./EditorMarkdownEsteso";
export { PulsanteNota } from "./PulsanteNota";
export { EditorMarkdown } from "./EditorMarkdown";

// The screens of several areas know these editors by other names; the names lead to the same components.
export { PulsanteNota as CampoNota } from "./PulsanteNota";
export { EditorMarkdownEsteso as FinestraNota } from "./EditorMarkdownEsteso";
export { CampoMarkdown as CasellaMarkdown } from "./CampoMarkdown";
