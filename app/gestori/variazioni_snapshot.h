#pragma once
// The snapshots of the monitoring reply as what changed from one to the next. A large project's hundred weekly
// snapshots repeat, week after week, the same values for every task finished or not yet started: written whole, each
// as a UID, a progress and an AC per row, they were most of a reply of tens of megabytes that the page then had to
// read. Here each snapshot's `righe` names only what differs from the snapshot written before it:
//   {"posizione": [...], "pct": [...], "ac": [...], "tolte": [...]}
// `posizione` holds the tasks (by their position in the reply's `task` list) whose row is new or has another progress
// or AC, with their values beside them in `pct` and `ac`; `tolte` the tasks that had a row in the snapshot before and
// have none in this one. The first snapshot lists all its rows. A task's row stands as the last one it had: taking
// the snapshots in order, the rows of each are exactly those of the whole reply.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/comandi/scrittore_json.h"

class VariazioniSnapshot {
 public:
  // The next task of the reply's `task` list, in the list's order.
  void task(const std::string& uid);
  // A row of the snapshot being read; the row of a task not in the list is left out, as the page would drop it.
  void riga(const std::string& uid, double pct, double ac);
  // Writes the snapshot's `righe` object and makes it the one the next snapshot is compared with.
  void scrivi(ScrittoreJson& w);

 private:
  struct Righe {
    std::vector<uint8_t> presente;  // by position
    std::vector<double> pct, ac;    // by position
    std::vector<uint32_t> elenco;   // the positions present, in the order first read
  };
  std::vector<std::string> uid_;  // by position
  std::unordered_map<std::string, uint32_t> posizione_;
  uint32_t prossima_ = 0;  // the position after the last row's: a snapshot's rows mostly follow the list
  Righe prima_, ora_;
};
