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

[[nodiscard]] Result<ArgsEsportaWorkbook> decodifica(const LettoreArgomenti&, std::type_identity<ArgsEsportaWorkbook>);

[[nodiscard]] Result<Json> input_workbook(const ArgsInputWorkbook&);
[[nodiscard]] Result<Json> esporta_workbook(const ArgsEsportaWorkbook&);
