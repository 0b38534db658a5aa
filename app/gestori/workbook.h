#pragma once
// The workbook commands: the project's stored workbook inputs (`input_workbook`) and the export of a project as the
// program's workbook with the engine's values (`esporta_workbook`); reading, checking, importing and updating from
// a workbook file are in workbook_import.h.
#include "app/comandi/dispatcher.h"
#include "app/comandi/record.h"

using ArgsInputWorkbook = SoloPercorso;

struct ArgsEsportaWorkbook {
  std::string percorso;
  std::string destinazione;
  CacheExport cache;
  OpzioniEsportazione opzioni;
};
inline auto dichiarazione(std::type_identity<ArgsEsportaWorkbook>) {
  using A = ArgsEsportaWorkbook;
  return dichiara("ArgsEsportaWorkbook", campo("percorso", &A::percorso, tipo::testo),
                  campo("destinazione", &A::destinazione, tipo::testo),
                  campo("cache", &A::cache, tipo::record<CacheExport>),
                  campo("opzioni", &A::opzioni, tipo::record<OpzioniEsportazione>));
}


[[nodiscard]] Result<TestoJson> input_workbook(const ArgsInputWorkbook&);
[[nodiscard]] Result<Json> esporta_workbook(ArgsEsportaWorkbook&&);
