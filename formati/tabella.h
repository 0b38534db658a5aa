#pragma once
// The table reader of plan import: rows of cell texts (from a CSV file or a spreadsheet's first sheet) become the
// plan's tasks, links, resources and assignments. The header is the first of the first 10 rows that names a task
// name column; columns are recognised by their header text in Italian or English.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formati/csv.h"
#include "formati/foglio.h"
#include "formati/piano.h"

enum class TipoColonna {
  Uid, Nome, Wbs, Riepilogo, Milestone, Critico, Inizio, Fine, Durata, Predecessori,
  PercentualeCompletamento, InizioEffettivo, FineEffettiva, Risorse, Costo, Lavoro, MargineTotale,
};

struct IntestazioneRilevata {
  std::size_t riga = 0;
  std::vector<std::pair<TipoColonna, std::size_t>> colonne;
};

[[nodiscard]] std::optional<IntestazioneRilevata> rileva_intestazione(const RigheTabella& righe);
// The header texts of the recognised columns, as written in the file.
[[nodiscard]] std::vector<std::string> colonne_rilevate(const RigheTabella& righe);
[[nodiscard]] Result<ListePiano> leggi_tabella(const RigheTabella& righe);

// The rows of a workbook's first sheet ("Excel non leggibile: …", "il workbook non contiene fogli",
// "foglio «…» non leggibile: …").
[[nodiscard]] Result<RigheTabella> leggi_xlsx(const std::string& percorso);
// A sheet's rows as texts, each up to its last value; refused when that makes more than `massimo_celle` cells.
[[nodiscard]] Result<RigheTabella> righe_foglio(const Foglio& foglio, uint64_t massimo_celle);
// A sheet row's texts, up to its last value.
[[nodiscard]] std::vector<std::string> testi_riga_foglio(const RigaFoglio& riga);
[[nodiscard]] std::string testo_cella(const Cella& c);

[[nodiscard]] std::optional<double> numero_da_testo(std::string_view testo);
[[nodiscard]] std::optional<double> giorni_da_testo(std::string_view testo);
[[nodiscard]] bool flag_da_testo(std::string_view testo);
// Full lower-casing of the Latin letters a header may hold (ASCII, Latin-1, Latin Extended-A).
[[nodiscard]] std::string minuscole(std::string_view testo);
