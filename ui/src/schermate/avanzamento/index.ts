// The progress life cycle on screen: proposals, their approval, and each task's history.
export { SchermataAvanzamento } from "./SchermataAvanzamento";
export { SchermataApprovazioni } from "./SchermataApprovazioni";
export { DialogoStoricoAvanzamento } from "./DialogoStoricoAvanzamento";
