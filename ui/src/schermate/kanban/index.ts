export { SchermataKanban } from "./SchermataKanban";
