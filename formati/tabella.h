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

// A cell of a sheet whose text is no value for the plan: an error (#DIV/0!), a formula saved without its result, or
// a time or a duration (a date column cannot take it). Rows and columns are positions in the sheet's rows.
struct NotaCella {
  enum class Tipo { errore, senza_risultato, durata };
  std::size_t riga = 0, colonna = 0;
  Tipo tipo = Tipo::errore;
  std::string testo;  // the error's code
};

// A sheet's rows as texts, and its cells that need a word.
struct TabellaFoglio {
  RigheTabella righe;
  std::vector<NotaCella> note;
};

[[nodiscard]] std::optional<IntestazioneRilevata> rileva_intestazione(const RigheTabella& righe);
// The header texts of the recognised columns, as written in the file.
[[nodiscard]] std::vector<std::string> colonne_rilevate(const RigheTabella& righe);
// `note` (in row order): a recognised cell among them stays empty, with a warning naming its row and column.
[[nodiscard]] Result<ListePiano> leggi_tabella(const RigheTabella& righe, const std::vector<NotaCella>& note = {});

// The rows of a workbook's first sheet ("Excel non leggibile: …", "il workbook non contiene fogli",
// "foglio «…» non leggibile: …").
[[nodiscard]] Result<RigheTabella> leggi_xlsx(const std::string& percorso);
// The same, with the notes of its cells, for the plan import.
[[nodiscard]] Result<TabellaFoglio> leggi_xlsx_con_note(const std::string& percorso);
// The cells of a sheet that need a word, in row order.
[[nodiscard]] std::vector<NotaCella> note_foglio(const Foglio& foglio);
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
