#pragma once
// The in-memory plan that every plan-import command works on, and the one way to read it from a file: the
// format follows the file's extension (MSPDI XML, CSV, spreadsheet), the bytes are hashed, and costs given in
// cents are detected. Nothing here touches a project file.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formati/risultato.h"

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

// The extension of the path's last component, ASCII-lower-cased; empty when there is none.
[[nodiscard]] std::string estensione_file(std::string_view percorso);
// The last component of a path ("/" or "\" separated); empty when it is not valid UTF-8.
[[nodiscard]] std::string nome_file(std::string_view percorso);

// The plan file in pieces of at most 64 KiB, handed to `pezzo` in order until it answers false or the file ends:
// the one place where plan files are opened and read. The error is "lettura del file: " and the system's text.
[[nodiscard]] Result<bool> scorri_file(const std::string& percorso,
                                       const std::function<bool(std::string_view)>& pezzo);
// Whole-file read, with scorri_file's error.
[[nodiscard]] Result<std::string> leggi_file_intero(const std::string& percorso);

[[nodiscard]] std::string sha256_esadecimale(std::string_view byte);

[[nodiscard]] Result<PianoImportato> leggi_piano(const std::string& percorso);

// What a preview shows of a plan: leggi_piano's counts, warnings and the sum of the costs of the tasks that are not
// summaries (after the cost-scale check; none when no such task has a cost). An MSPDI file is streamed and none of
// its records kept; leggi_piano's errors, the file's hash left out.
struct SintesiPiano {
  std::size_t tasks = 0, resources = 0, assignments = 0;
  std::vector<std::string> warnings;
  std::optional<double> bac;
};
[[nodiscard]] Result<SintesiPiano> sintesi_piano(const std::string& percorso);

// The number of tasks of an MSPDI file, with leggi_piano's errors, streamed and keeping nothing of the records.
[[nodiscard]] Result<std::size_t> conta_task_mspdi(const std::string& percorso);

void correggi_scala_costi(PianoImportato& piano);

[[nodiscard]] bool testo_utf8_valido(std::string_view s);
