// The baseline, change-request, reserve and cost-governance screens.
export { SchermataBaselineCr } from "./SchermataBaselineCr";
export { SchermataBufferRiserve } from "./SchermataBufferRiserve";
export { SchermataGovernanceCosti } from "./SchermataGovernanceCosti";
