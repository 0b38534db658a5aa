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
#include "formati/numeri.h"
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
  std::string nome;  // the sheet's name
};

[[nodiscard]] std::optional<IntestazioneRilevata> rileva_intestazione(const RigheTabella& righe);
// The header texts of the recognised columns, as written in the file.
[[nodiscard]] std::vector<std::string> colonne_rilevate(const RigheTabella& righe);
// `note` (in row order): a recognised cell among them stays empty, with a warning naming its row and column.
// Warnings number the rows from 1, the first of `righe` being row 1.
[[nodiscard]] Result<ListePiano> leggi_tabella(const RigheTabella& righe, std::span<const NotaCella> note = {});

// The table reader row by row, each task, resource and assignment going to the receiver as soon as its row is read.
// It asks the CSV reader for the text of the recognised columns only, each within the bound of its field
// (base/piano_importato.h), so that the rows of a file of any size cost what one row holds. After the last row,
// `concludi` answers the columns the file carries or leggi_tabella's error; a text over its bound is
// "riga N: testo oltre M byte nella colonna «…»", a name over it is cut with a warning.
class LetturaTabella : public RicevitoreCsv {
 public:
  // `note`: the cells of the rows to come that hold no value (`NotaCella`, in row order, rows counted from the first
  // record); they must outlive the reading.
  explicit LetturaTabella(RicevitorePiano& ricevitore, std::span<const NotaCella> note = {})
      : r_(ricevitore), note_(note) {}
  [[nodiscard]] std::size_t da_tenere(std::size_t colonna) const override;
  void record(std::span<const std::string> celle) override;
  [[nodiscard]] Result<ColonnePiano> concludi();

 private:
  void leggi_riga(std::span<const std::string> riga);
  [[nodiscard]] bool fuori_misura(std::size_t colonna, std::string_view testo, std::size_t massimo);
  void leggi_predecessori(std::string_view testo, TaskImportato& t);
  // The value of a number read from a cell of column `tipo`, warned when the text is not taken as written; `unita`
  // names what the value counts.
  [[nodiscard]] std::optional<double> numero(std::string_view testo, TipoColonna tipo, const NumeroLetto& n,
                                             std::string_view unita = {});
  // A date, warned when the text is none.
  [[nodiscard]] std::optional<std::string> data(std::string_view testo, TipoColonna tipo);
  // A duration in days (hours when the text names them, 8 to a day).
  [[nodiscard]] std::optional<double> giorni(std::string_view testo, TipoColonna tipo);
  // The number of the row being read, the one warnings print: records of a CSV file counted from 1 (blank lines are
  // no records), rows of a sheet counted from the first row of its used range.
  [[nodiscard]] std::size_t riga_corrente() const { return righe_; }
  void leggi_risorse(std::string_view testo, const std::string& uid_task);
  // The notes of row `indice` (from 0), its cells that stay empty added to `vuote`.
  [[nodiscard]] std::span<const NotaCella> note_della_riga(std::size_t indice, std::vector<std::size_t>& vuote);
  void avvisa_note(std::size_t n, std::span<const NotaCella> note);
  [[nodiscard]] std::optional<TipoColonna> tipo_colonna(std::size_t colonna) const;
  // The header text of a recognised column, trimmed, as the file writes it.
  [[nodiscard]] std::string_view intestazione(TipoColonna tipo) const;

  RicevitorePiano& r_;
  std::span<const NotaCella> note_;  // those of the rows not yet read
  std::size_t righe_ = 0;  // rows read
  std::optional<IntestazioneRilevata> h_;
  std::vector<std::string> intestazioni_;  // the header text of each recognised column, in h_'s order
  std::vector<std::size_t> da_tenere_;     // by column: the bytes a row's cell is read to, 0 for the others
  std::unordered_set<std::string> risorse_;
  AvvisiRaggruppati avvisi_;
  std::string errore_;
  bool ha_task_ = false;
  std::optional<double> completamento_massimo_;  // the largest completion read
};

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
