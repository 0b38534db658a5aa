#pragma once
// Plan import: a quick look at a plan file, the preview of what an import brings in, the commit into a new
// project file and the re-synchronisation of a project with a newer export of its plan. The first two take the
// plan file's own path as `percorso`; nothing of them touches a project file.
#include <optional>
#include <string>

#include "app/comandi/dispatcher.h"
#include "app/comandi/record.h"

using ArgsInspectPlanFile = SoloPercorso;
using ArgsPreviewPlanImport = SoloPercorso;

struct ArgsCommitPlanImport {
  std::string origine;
  std::string destinazione;
  std::string nome;
  CommitOptions opzioni;
};
inline auto dichiarazione(std::type_identity<ArgsCommitPlanImport>) {
  using A = ArgsCommitPlanImport;
  return dichiara("ArgsCommitPlanImport", campo("origine", &A::origine, tipo::testo),
                  campo("destinazione", &A::destinazione, tipo::testo), campo("nome", &A::nome, tipo::testo),
                  campo("opzioni", &A::opzioni, tipo::record<CommitOptions>));
}

struct ArgsResyncPlan {
  std::string percorso;
  std::string origine;
  std::optional<std::string> data_di_stato;
};
inline auto dichiarazione(std::type_identity<ArgsResyncPlan>) {
  using A = ArgsResyncPlan;
  return dichiara("ArgsResyncPlan", campo("percorso", &A::percorso, tipo::testo),
                  campo("origine", &A::origine, tipo::testo), campo("dataDiStato", &A::data_di_stato, tipo::testo_opz));
}


[[nodiscard]] Result<Json> inspect_plan_file(const ArgsInspectPlanFile&);
[[nodiscard]] Result<Json> preview_plan_import(const ArgsPreviewPlanImport&);
[[nodiscard]] Result<Json> commit_plan_import(const ArgsCommitPlanImport&);
[[nodiscard]] Result<Json> resync_plan(const ArgsResyncPlan&);
