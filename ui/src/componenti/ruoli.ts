// Role and reserve-kind labels. Stored values stay Italian; screens show the English label, or the value itself for
// one outside the table (a file from a newer version may carry a role this one does not know).

export const RUOLI = ["project_engineer", "supervisore", "coordinatore_piano", "amministratore"] as const;
export type Ruolo = (typeof RUOLI)[number];

export const ETICHETTE_RUOLI: Record<string, string> = {
  project_engineer: "Project engineer",
  supervisore: "Supervisor",
  coordinatore_piano: "Plan coordinator",
  amministratore: "Administrator",
};

export function etichettaRuolo(ruolo: string): string {
  return Object.hasOwn(ETICHETTE_RUOLI, ruolo) ? ETICHETTE_RUOLI[ruolo] : ruolo;
}

export const TIPI_RISERVA = ["contingency", "management_reserve", "buffer_tempo"] as const;
export type TipoRiserva = (typeof TIPI_RISERVA)[number];

export const ETICHETTE_RISERVA: Record<string, string> = {
  contingency: "Contingency",
  management_reserve: "Management reserve",
  buffer_tempo: "Time buffer",
};

export function etichettaRiserva(tipo: string): string {
  return Object.hasOwn(ETICHETTE_RISERVA, tipo) ? ETICHETTE_RISERVA[tipo] : tipo;
}
