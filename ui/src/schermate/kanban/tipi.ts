// The records of the Kanban commands, as the core answers them.

export interface LavagnaKanban {
  id: number;
  nome: string;
}

export interface ColonnaKanban {
  id: number;
  nome: string;
  posizione: number;
  isDone: boolean;
  colore: string | null;
  wipLimit: number | null;
}

export interface SottotaskKanban {
  id: number;
  taskUid: string;
  taskNome: string;
  colonnaId: number;
  nome: string;
  puntiEffort: number;
  posizione: number;
  colore: string | null;
  numeroNote: number;
}

export interface RiepilogoEffortTask {
  taskUid: string;
  taskNome: string;
  puntiTotali: number;
  puntiCompletati: number;
}

export interface NotaSottotask {
  id: number;
  contenuto: string;
  creatoDaNome: string | null;
  creatoIl: string;
  modificatoIl: string | null;
}

/** The fields of `task_evm_elenco` that the board reads. */
export interface TaskKanban {
  uid: string;
  nome: string;
  riepilogo: boolean;
  kanbanBoardId: number | null;
  kanbanBoardNome: string | null;
}
