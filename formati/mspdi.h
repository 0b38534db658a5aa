#pragma once
// The MSPDI reader: the text of a Microsoft Project XML export becomes the plan's tasks, resources and
// assignments. It reads the stream of XML events once, keeps only the record being read, and processes no DTD.
//
// The text may come whole (`leggi_mspdi`) or in pieces (`LetturaMspdi`), each record going to a receiver as soon
// as its closing tag is read: a caller that only counts or sums keeps nothing of the records, and the file need
// not be in memory.
//
// Days are the project's own working days (MinutesPerDay, 480 when the file gives none or an impossible value):
// durations, slack and lags alike are divided by it, so a one-day lag beside a five-day duration reads as one day
// on a 7.5-hour day too. A lag given as a percentage of its predecessor's duration becomes minutes of that
// duration once every task is known.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formati/piano.h"

// A lag resolved at the end of the file (one given as a percentage, or one read before an out-of-order
// MinutesPerDay): the link `legame` of the `task`-th task handed over, and its lag in minutes of a day of 480.
struct RitardoRisolto {
  std::size_t task = 0, legame = 0;
  int64_t lag_minutes = 0;
};

// What only the end of the file tells.
struct ChiusuraMspdi {
  // The working day in minutes, and how many tasks were handed over before the file gave it (with 480 minutes):
  // MinutesPerDay precedes the tasks in an export, so this is 0 unless the file is out of the usual order.
  double minuti_giorno = 480;
  std::size_t task_con_giornata_predefinita = 0;
  std::vector<RitardoRisolto> ritardi;
  ColonnePiano colonne;
};

// What a receiver reads of the records, so that the reader stores and converts no field that nobody reads. Every use
// still holds every field to its bound: a preview refuses what an import would, with the same sentence.
enum class UsoMspdi {
  piano,      // every field
  sintesi,    // what a preview counts and sums: task UID, name, summary flag, cost, work, duration and the links'
              // predecessors and lag formats; resource UID and standard rate; assignment task and resource
  conteggio,  // the task UID alone; lags given as percentages are not resolved and warn nothing
};

// Receives the records in the document order of their closing tags, and the warnings in the order they arise.
class RicevitoreMspdi : public RicevitorePiano {
 public:
  [[nodiscard]] virtual UsoMspdi uso() const { return UsoMspdi::piano; }
  virtual void chiudi(const ChiusuraMspdi&) {}
};

// The four lists of a whole plan.
class RaccoltaMspdi : public Raccolta<RicevitoreMspdi> {
 public:
  void chiudi(const ChiusuraMspdi& c) override;
};

class LettoreMspdi;

// A reading in pieces. `analizza` answers false from the first fault on; `concludi`, after the last piece, answers
// the number of tasks handed over or the reader's error sentence ("XML non valido: …", "entità XML non valida: …",
// "testo XML non valido: …", "nessun task trovato nel file XML: è un export di MS Project?").
class LetturaMspdi {
 public:
  explicit LetturaMspdi(RicevitoreMspdi& ricevitore);
  ~LetturaMspdi();
  LetturaMspdi(const LetturaMspdi&) = delete;
  LetturaMspdi& operator=(const LetturaMspdi&) = delete;

  bool analizza(std::string_view pezzo, bool ultimo);
  [[nodiscard]] Result<std::size_t> concludi();

 private:
  std::unique_ptr<LettoreMspdi> lettore_;
  bool inizio_ = true;  // a byte-order mark is skipped at the start of the text
  std::string bom_;     // the first bytes, held until they are known not to be a byte-order mark
};

[[nodiscard]] Result<ListePiano> leggi_mspdi(std::string_view testo);

// "PT8H30M0S" → 8.5 hours; none for anything that is not an hours/minutes/seconds duration.
[[nodiscard]] std::optional<double> durata_iso_in_ore(std::string_view testo);
