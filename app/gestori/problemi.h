/*
 * Declares the arguments and handlers for data-quality problems and for marking a snapshot final.
 * Each argument struct is paired with a dichiarazione overload, chosen by type through
 * std::type_identity, that ties the JSON keys to its members. A field added to a struct must also
 * be added to its declaration, or no request key will be tied to it.
 */
#pragma once
// The data-quality register and the final-snapshot gate.
#include "app/comandi/dispatcher.h"
#include "app/comandi/record.h"
#include "evm-db/evm/problemi.h"

using ArgsElencoProblemi = SoloPercorso;
using ArgsConteggioProblemi = SoloPercorso;
// One recomputation carries its whole list of findings, all under the same source and the same
// snapshot, which may be absent.
struct ArgsRicalcolaProblemi {
  std::string percorso;
  std::optional<int64_t> snapshot_id;
  std::string source;
  std::vector<NuovoProblema> problemi;
};
inline auto dichiarazione(std::type_identity<ArgsRicalcolaProblemi>) {
  using A = ArgsRicalcolaProblemi;
  // The nested problems are read as records, so NuovoProblema needs a description of its own
  // fields.
  return dichiara("ArgsRicalcolaProblemi", campo("percorso", &A::percorso, tipo::testo),
                  campo("snapshotId", &A::snapshot_id, tipo::intero_opz),
                  campo("source", &A::source, tipo::testo),
                  campo("problemi", &A::problemi, tipo::lista_record<NuovoProblema>));
}
struct ArgsAccettaProblema {
  std::string percorso;
  // The actor may be absent, while the problem and the reason are declared as plain values.
  std::optional<int64_t> attore_id;
  int64_t id = 0;
  std::string motivo;
};
inline auto dichiarazione(std::type_identity<ArgsAccettaProblema>) {
  using A = ArgsAccettaProblema;
  return dichiara("ArgsAccettaProblema", campo("percorso", &A::percorso, tipo::testo),
                  campo("attoreId", &A::attore_id, tipo::intero_opz),
                  campo("id", &A::id, tipo::intero),
                  campo("motivo", &A::motivo, tipo::testo));
}
struct ArgsRiapriProblema {
  std::string percorso;
  // The 0 is only the member's starting value; the key is declared as a plain integer, not an
  // optional one.
  int64_t id = 0;
};
inline auto dichiarazione(std::type_identity<ArgsRiapriProblema>) {
  using A = ArgsRiapriProblema;
  return dichiara("ArgsRiapriProblema", campo("percorso", &A::percorso, tipo::testo),
                  campo("id", &A::id, tipo::intero));
}
struct ArgsMarcaSnapshotFinale {
  std::string percorso;
  std::optional<int64_t> attore_id;
  int64_t snapshot_id = 0;
  // Optional, so a snapshot can be marked without giving a reason; the empty value is passed on as
  // it is.
  std::optional<std::string> motivo_override;
};
inline auto dichiarazione(std::type_identity<ArgsMarcaSnapshotFinale>) {
  using A = ArgsMarcaSnapshotFinale;
  return dichiara("ArgsMarcaSnapshotFinale", campo("percorso", &A::percorso, tipo::testo),
                  campo("attoreId", &A::attore_id, tipo::intero_opz),
                  campo("snapshotId", &A::snapshot_id, tipo::intero),
                  campo("motivoOverride", &A::motivo_override, tipo::testo_opz));
}


// Returns JSON already written as text, while the other handlers return a Json value.
[[nodiscard]] Result<TestoJson> elenco_problemi(const ArgsElencoProblemi&);
[[nodiscard]] Result<Json> conteggio_problemi(const ArgsConteggioProblemi&);
[[nodiscard]] Result<Json> ricalcola_problemi(const ArgsRicalcolaProblemi&);
[[nodiscard]] Result<Json> accetta_problema(const ArgsAccettaProblema&);
[[nodiscard]] Result<Json> riapri_problema(const ArgsRiapriProblema&);
[[nodiscard]] Result<Json> marca_snapshot_finale(const ArgsMarcaSnapshotFinale&);

[[nodiscard]] Json problema_json(const ProblemaQualita& p);
