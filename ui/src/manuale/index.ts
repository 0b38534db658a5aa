// The application's own help: the user manual, the EVM glossary and the About page.
export { MANUALE, CAPITOLI, ancoraTitolo } from "./manuale";
export { GLOSSARIO_EVM, voceGlossario, type VoceGlossario, type SiglaEvm } from "./glossario";
export { SiglaGlossario } from "./SiglaGlossario";
export { SchermataGuida } from "./SchermataGuida";
export { SchermataAbout } from "./SchermataAbout";
