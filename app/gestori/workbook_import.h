#pragma once
// Reading a workbook file: the preview with its findings (`anteprima_workbook`), the import into a new project
// file (`importa_workbook`) and the update of an existing project's workbook inputs (`aggiorna_workbook`).
// Findings never stop an import: the page decides what to allow.
#include "app/comandi/dispatcher.h"

using ArgsAnteprimaWorkbook = SoloPercorso;

struct ArgsImportaWorkbook {
  std::string origine;
  std::string destinazione;
  std::string nome;
};
inline auto dichiarazione(std::type_identity<ArgsImportaWorkbook>) {
  using A = ArgsImportaWorkbook;
  return dichiara("ArgsImportaWorkbook", campo("origine", &A::origine, tipo::testo),
                  campo("destinazione", &A::destinazione, tipo::testo), campo("nome", &A::nome, tipo::testo));
}

struct ArgsAggiornaWorkbook {
  std::string origine;
  std::string progetto;
};
inline auto dichiarazione(std::type_identity<ArgsAggiornaWorkbook>) {
  using A = ArgsAggiornaWorkbook;
  return dichiara("ArgsAggiornaWorkbook", campo("origine", &A::origine, tipo::testo),
                  campo("progetto", &A::progetto, tipo::testo));
}


[[nodiscard]] Result<TestoJson> anteprima_workbook(const ArgsAnteprimaWorkbook&);
[[nodiscard]] Result<TestoJson> importa_workbook(const ArgsImportaWorkbook&);
[[nodiscard]] Result<TestoJson> aggiorna_workbook(const ArgsAggiornaWorkbook&);
