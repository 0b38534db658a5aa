/*
 * Declares the workstream and gate commands with the arguments they take. The creation structs
 * wrap the record that the database layer inserts, yet their `dichiarazione` overloads present its
 * members as flat fields beside `percorso`, so a caller sends no nested object. The list commands
 * return TestoJson, text already written, and the others return a Json value.
 */
#pragma once
// Workstreams and the gates between them.
#include "app/comandi/dispatcher.h"
#include "evm-db/evm/filoni.h"

using ArgsElencoFiloni = SoloPercorso;
struct ArgsCreaFilone {
  std::string percorso;
  // Handed whole to inserisci_filone, so a new property needs a member in NuovoFilone and a
  // `campo` entry below.
  NuovoFilone filone;
};
inline auto dichiarazione(std::type_identity<ArgsCreaFilone>) {
  using A = ArgsCreaFilone;
  // The entries with two member pointers go through the outer member to the inner one: "nome"
  // lands in filone.nome, not in a member of the args struct itself.
  return dichiara("ArgsCreaFilone", campo("percorso", &A::percorso, tipo::testo),
                  campo("nome", &A::filone, &NuovoFilone::nome, tipo::testo),
                  campo("tipo", &A::filone, &NuovoFilone::tipo, tipo::testo),
                  campo("metodoMisura", &A::filone, &NuovoFilone::metodo_misura, tipo::testo),
                  campo("plannedUnitValue", &A::filone, &NuovoFilone::planned_unit_value, tipo::numero_opz),
                  campo("scopeVariabile", &A::filone, &NuovoFilone::scope_variabile, tipo::flag));
}
struct ArgsAssegnaTaskAFilone {
  std::string percorso;
  std::string task_uid;
  // Optional, so no workstream at all is distinct from an id of 0.
  std::optional<int64_t> filone_id;
};
inline auto dichiarazione(std::type_identity<ArgsAssegnaTaskAFilone>) {
  using A = ArgsAssegnaTaskAFilone;
  return dichiara("ArgsAssegnaTaskAFilone", campo("percorso", &A::percorso, tipo::testo),
                  campo("taskUid", &A::task_uid, tipo::testo),
                  campo("filoneId", &A::filone_id, tipo::intero_opz));
}
using ArgsElencoGate = SoloPercorso;
struct ArgsCreaGate {
  std::string percorso;
  NuovoGate gate;
};
inline auto dichiarazione(std::type_identity<ArgsCreaGate>) {
  using A = ArgsCreaGate;
  // The two ends are required-type integers, while description and date may be empty. The date is
  // bound as text, with no parsing at this level, and the buffer is bound as a number, not as an
  // integer.
  return dichiara("ArgsCreaGate", campo("percorso", &A::percorso, tipo::testo),
                  campo("daFiloneId", &A::gate, &NuovoGate::da_filone_id, tipo::intero),
                  campo("aFiloneId", &A::gate, &NuovoGate::a_filone_id, tipo::intero),
                  campo("descrizione", &A::gate, &NuovoGate::descrizione, tipo::testo_opz),
                  campo("dataGate", &A::gate, &NuovoGate::data_gate, tipo::testo_opz),
                  campo("bufferGiorni", &A::gate, &NuovoGate::buffer_giorni, tipo::numero));
}


[[nodiscard]] Result<TestoJson> elenco_filoni(const ArgsElencoFiloni&);
[[nodiscard]] Result<Json> crea_filone(const ArgsCreaFilone&);
[[nodiscard]] Result<Json> assegna_task_a_filone(const ArgsAssegnaTaskAFilone&);
[[nodiscard]] Result<TestoJson> elenco_gate(const ArgsElencoGate&);
[[nodiscard]] Result<Json> crea_gate(const ArgsCreaGate&);

// Built from the same field templates as the list commands, so one record has the same fields in
// either form.
[[nodiscard]] Json filone_json(const Filone& f);
[[nodiscard]] Json gate_json(const Gate& g);
