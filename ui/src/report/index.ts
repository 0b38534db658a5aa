export { SchermataReport } from "./SchermataReport";
export { SchermataMasterReport } from "./SchermataMasterReport";
export { DialogoPlanning } from "./DialogoPlanning";
