// The site registers on screen: the daily report, the punch list and the open points.
export { SchermataDailyReport } from "./SchermataDailyReport";
export { SchermataOpenPoint, SchermataPunchList } from "./SchermateRegistri";
