// The version history: this copy's saved versions and their field-by-field comparison.
export { SchermataCronologiaVersioni, ConfrontoCampi } from "./SchermataCronologiaVersioni";
