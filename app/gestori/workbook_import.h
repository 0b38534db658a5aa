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

struct ArgsAggiornaWorkbook {
  std::string origine;
  std::string progetto;
};

[[nodiscard]] Result<ArgsImportaWorkbook> decodifica(const LettoreArgomenti&, std::type_identity<ArgsImportaWorkbook>);
[[nodiscard]] Result<ArgsAggiornaWorkbook> decodifica(const LettoreArgomenti&,
                                                      std::type_identity<ArgsAggiornaWorkbook>);

[[nodiscard]] Result<Json> anteprima_workbook(const ArgsAnteprimaWorkbook&);
[[nodiscard]] Result<Json> importa_workbook(const ArgsImportaWorkbook&);
[[nodiscard]] Result<Json> aggiorna_workbook(const ArgsAggiornaWorkbook&);
