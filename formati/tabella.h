#pragma once
// The table reader of plan import: rows of cell texts (from a CSV file or a spreadsheet's first sheet) become the
// plan's tasks, links, resources and assignments. The header is the first of the first 10 rows that names a task
// name column; columns are recognised by their header text in Italian or English.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/avvisi.h"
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

// The header is looked for among the first rows only; a cell longer than kMassimoIntestazione bytes names no column.
inline constexpr std::size_t kRigheIntestazione = 10;
inline constexpr std::size_t kMassimoIntestazione = 256;

// The recognised columns of one row (`indice` from 0), when it names a task name column.
[[nodiscard]] std::optional<IntestazioneRilevata> intestazione_della_riga(std::span<const std::string> riga,
                                                                         std::size_t indice);
[[nodiscard]] std::optional<IntestazioneRilevata> rileva_intestazione(const RigheTabella& righe);
// The header texts of the recognised columns, as written in the file.
[[nodiscard]] std::vector<std::string> colonne_rilevate(const RigheTabella& righe);
[[nodiscard]] Result<ListePiano> leggi_tabella(const RigheTabella& righe);

// The table reader row by row, each task, resource and assignment going to the receiver as soon as its row is read.
// It asks the CSV reader for the text of the recognised columns only, each within the bound of its field
// (base/piano_importato.h), so that the rows of a file of any size cost what one row holds. After the last row,
// `concludi` answers the columns the file carries or leggi_tabella's error; a text over its bound is
// "riga N: testo oltre M byte nella colonna «…»", a name over it is cut with a warning.
class LetturaTabella : public RicevitoreCsv {
 public:
  explicit LetturaTabella(RicevitorePiano& ricevitore) : r_(ricevitore) {}
  [[nodiscard]] std::size_t da_tenere(std::size_t colonna) const override;
  void record(std::span<const std::string> celle) override;
  [[nodiscard]] Result<ColonnePiano> concludi();

 private:
  void leggi_riga(std::span<const std::string> riga);
  [[nodiscard]] bool fuori_misura(std::size_t colonna, std::string_view testo, std::size_t massimo);
  void leggi_predecessori(std::string_view testo, TaskImportato& t);
  void leggi_risorse(std::string_view testo, const std::string& uid_task);

  RicevitorePiano& r_;
  std::size_t righe_ = 0;  // rows read
  std::optional<IntestazioneRilevata> h_;
  std::vector<std::string> intestazioni_;  // the header text of each recognised column, in h_'s order
  std::vector<std::size_t> da_tenere_;     // by column: the bytes a row's cell is read to, 0 for the others
  std::unordered_set<std::string> risorse_;
  AvvisiRaggruppati avvisi_;
  std::string errore_;
  bool ha_task_ = false;
};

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
