#pragma once
// The one way to read the in-memory plan (base/piano_importato.h) from a file: the format follows the file's
// extension (MSPDI XML, CSV, spreadsheet), the bytes are hashed, and costs given in cents are detected. Nothing here
// touches a project file.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/piano_importato.h"
#include "base/risultato.h"

class RicevitoreCsv;

// Receives the records of a plan as a reader reads them, and the warnings in the order they arise.
class RicevitorePiano {
 public:
  virtual ~RicevitorePiano() = default;
  virtual void task(TaskImportato&& t) = 0;
  virtual void risorsa(RisorsaImportata&& r) = 0;
  virtual void assegnazione(AssegnazioneImportata&& a) = 0;
  virtual void avviso(std::string testo) = 0;
};

// The four lists of a whole plan, as a reader hands them over; `Ricevitore` is the reader's receiver type.
template <class Ricevitore>
class Raccolta : public Ricevitore {
 public:
  ListePiano liste;
  void task(TaskImportato&& t) override { liste.tasks.push_back(std::move(t)); }
  void risorsa(RisorsaImportata&& r) override { liste.resources.push_back(std::move(r)); }
  void assegnazione(AssegnazioneImportata&& a) override { liste.assignments.push_back(std::move(a)); }
  void avviso(std::string testo) override { liste.warnings.push_back(std::move(testo)); }
};
using RaccoltaPiano = Raccolta<RicevitorePiano>;

// The extension of the path's last component, ASCII-lower-cased; empty when there is none.
[[nodiscard]] std::string estensione_file(std::string_view percorso);
// The last component of a path ("/" or "\" separated); empty when it is not valid UTF-8.
[[nodiscard]] std::string nome_file(std::string_view percorso);

// The plan file in pieces of at most 64 KiB, handed to `pezzo` in order until it answers false or the file ends:
// the one place where plan files are opened and read, through the core's reading road (file/lettura.h), so a FIFO
// or a folder is refused at once and a file beyond `massimo` before a byte is read. A system error is
// "lettura del file: " and the system's text.
[[nodiscard]] Result<bool> scorri_file(const std::string& percorso, uint64_t massimo,
                                       const std::function<bool(std::string_view)>& pezzo);
// Whole-file read within kMassimoPiano, with scorri_file's errors.
[[nodiscard]] Result<std::string> leggi_file_intero(const std::string& percorso);

[[nodiscard]] std::string sha256_esadecimale(std::string_view byte);

[[nodiscard]] Result<PianoImportato> leggi_piano(const std::string& percorso);

// What a preview shows of a plan: leggi_piano's counts, warnings and the sum of the costs of the tasks that are not
// summaries (after the cost-scale check; none when no such task has a cost). An MSPDI or CSV file is streamed and
// none of its records kept; leggi_piano's errors, the file's hash left out.
struct SintesiPiano {
  std::size_t tasks = 0, resources = 0, assignments = 0;
  std::vector<std::string> warnings;
  std::optional<double> bac;
};
[[nodiscard]] Result<SintesiPiano> sintesi_piano(const std::string& percorso);

// What inspection shows of a CSV plan: the number of its records and the header texts of the recognised columns
// (none without a header among the first rows). Read in pieces, keeping nothing of the rows but the header's
// texts; the errors of leggi_piano's file reading and of the CSV reader.
struct EsameCsv {
  std::size_t righe = 0;
  std::vector<std::string> colonne;
};
[[nodiscard]] Result<EsameCsv> esamina_csv(const std::string& percorso);

// The records of a CSV plan handed to `ricevitore` as they are split, with leggi_piano's errors: the file is read
// twice (the encoding and the delimiter depend on bytes that may come last), and refused with "lettura del file: il
// file è cambiato durante la lettura" when the two readings differ. Answers the number of records.
[[nodiscard]] Result<std::size_t> scorri_csv(const std::string& percorso, RicevitoreCsv& ricevitore);

// The number of tasks of an MSPDI file, with leggi_piano's errors, streamed and keeping nothing of the records.
[[nodiscard]] Result<std::size_t> conta_task_mspdi(const std::string& percorso);

void correggi_scala_costi(PianoImportato& piano);

[[nodiscard]] bool testo_utf8_valido(std::string_view s);
