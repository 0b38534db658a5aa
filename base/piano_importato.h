#pragma once
// The in-memory plan that every plan-import command works on: the tasks, links, resources and assignments of a
// plan file, the warnings that reading gave, the file's format and hash. The readers of outside files fill it, the
// project database writes it into a project or compares a project with it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct LegameImportato {
  std::string pred_uid;
  std::string type;  // "FS", "SS", "FF", "SF"
  int64_t lag_minutes = 0;
};

struct TaskImportato {
  std::string uid;
  std::string name;
  std::optional<std::string> wbs;
  bool is_summary = false, is_milestone = false, is_critical = false;
  std::optional<std::string> start, finish, actual_start, actual_finish;
  std::optional<double> duration_days, float_days, pct_complete, work_hours, cost;
  std::vector<LegameImportato> predecessors;
};

struct RisorsaImportata {
  std::string uid;
  std::string name;
  std::optional<std::string> type;  // "lavoro", "materiale", "costo"
  std::optional<double> std_rate, overtime_rate, cost_per_use;
};

struct AssegnazioneImportata {
  std::string task_uid;
  std::string resource_uid;
  double units = 1.0;
};

// The scheduling fields a file carries at all: a table's recognised columns, the elements an MSPDI file's tasks
// hold. A re-synchronisation overwrites a field the file carries, an empty cell clearing it, and leaves the
// project's value where the file has no such column.
struct ColonnePiano {
  bool start = true, finish = true, float_days = true, is_critical = true;
};

// What a reader gives: the four lists.
struct ListePiano {
  std::vector<TaskImportato> tasks;
  std::vector<RisorsaImportata> resources;
  std::vector<AssegnazioneImportata> assignments;
  std::vector<std::string> warnings;
  ColonnePiano colonne;
};

struct PianoImportato : ListePiano {
  std::string source_type;  // "xml_mspdi", "csv", "excel"
  std::string import_kind;  // "piano_xml", "piano_csv", "piano_excel"
  std::string file_hash;    // SHA-256, 64 lower-case hex digits
};

// The longest text a field of an imported plan may hold, in bytes, far above what real plans write (MS Project keeps
// a name within 255 characters): a name beyond it is cut there with a warning; any other text (a UID, a WBS code, a
// date, a number) refuses the file, since cut it would name or say something else. Counted on the text as the file
// writes it, before trimming, so that a reader need keep no more than this of any field.
inline constexpr std::size_t kMassimoTestoPiano = 4096;
// A table's predecessors or resources cell, a list of such texts.
inline constexpr std::size_t kMassimoElencoPiano = 1u << 20;

// `testo` cut to at most `massimo` bytes, at the start of a UTF-8 sequence.
inline void tronca_utf8(std::string& testo, std::size_t massimo) {
  if (testo.size() <= massimo) return;
  std::size_t n = massimo;
  while (n > 0 && (static_cast<unsigned char>(testo[n]) & 0xC0) == 0x80) --n;
  testo.resize(n);
}
