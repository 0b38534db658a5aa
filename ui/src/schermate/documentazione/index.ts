export { SchermataDocumentazione } from "./SchermataDocumentazione";
