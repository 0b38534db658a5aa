#pragma once
// The data-quality register and the final-snapshot gate.
#include "app/comandi/dispatcher.h"
#include "app/comandi/record.h"
#include "evm-db/evm/problemi.h"

using ArgsElencoProblemi = SoloPercorso;
using ArgsConteggioProblemi = SoloPercorso;
struct ArgsRicalcolaProblemi {
  std::string percorso;
  std::optional<int64_t> snapshot_id;
  std::string source;
  std::vector<NuovoProblema> problemi;
};
struct ArgsAccettaProblema {
  std::string percorso;
  std::optional<int64_t> attore_id;
  int64_t id = 0;
  std::string motivo;
};
struct ArgsRiapriProblema {
  std::string percorso;
  int64_t id = 0;
};
struct ArgsMarcaSnapshotFinale {
  std::string percorso;
  std::optional<int64_t> attore_id;
  int64_t snapshot_id = 0;
  std::optional<std::string> motivo_override;
};

[[nodiscard]] Result<ArgsRicalcolaProblemi> decodifica(const LettoreArgomenti&, std::type_identity<ArgsRicalcolaProblemi>);
[[nodiscard]] Result<ArgsAccettaProblema> decodifica(const LettoreArgomenti&, std::type_identity<ArgsAccettaProblema>);
[[nodiscard]] Result<ArgsRiapriProblema> decodifica(const LettoreArgomenti&, std::type_identity<ArgsRiapriProblema>);
[[nodiscard]] Result<ArgsMarcaSnapshotFinale> decodifica(const LettoreArgomenti&,
                                                         std::type_identity<ArgsMarcaSnapshotFinale>);

[[nodiscard]] Result<TestoJson> elenco_problemi(const ArgsElencoProblemi&);
[[nodiscard]] Result<Json> conteggio_problemi(const ArgsConteggioProblemi&);
[[nodiscard]] Result<Json> ricalcola_problemi(const ArgsRicalcolaProblemi&);
[[nodiscard]] Result<Json> accetta_problema(const ArgsAccettaProblema&);
[[nodiscard]] Result<Json> riapri_problema(const ArgsRiapriProblema&);
[[nodiscard]] Result<Json> marca_snapshot_finale(const ArgsMarcaSnapshotFinale&);

[[nodiscard]] Json problema_json(const ProblemaQualita& p);
