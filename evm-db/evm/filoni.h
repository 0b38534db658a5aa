#pragma once
// Workstreams (filoni) of a programme and the gates between them. Neither travels between copies of a project, and
// a task's workstream link is dropped from change packages, so nothing here leaves a change record.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/risultato.h"

class Db;
class Statement;

struct Filone {
  int64_t id = 0;
  std::string nome;
  std::string tipo;
  std::string metodo_misura;
  std::optional<double> planned_unit_value;
  bool scope_variabile = false;
};

inline constexpr const char* kColonneFilone = "id, name, kind, measure_method, planned_unit_value, variable_scope";
[[nodiscard]] Result<Filone> leggi_filone(const Statement& st);

// By name, plain text order.
[[nodiscard]] Result<std::vector<Filone>> elenca_filoni(Db& db, int64_t progetto_id);

struct NuovoFilone {
  std::string nome;
  std::string tipo;
  std::string metodo_misura;
  std::optional<double> planned_unit_value;
  bool scope_variabile = false;
};

// Checks in order (name, kind, method, unit value, a free name) and answers the new id. The name is stored trimmed.
[[nodiscard]] Result<int64_t> inserisci_filone(Db& db, int64_t progetto_id, const NuovoFilone& nuovo);

// Sets (or with none clears) the workstream of the project's task with exactly this UID.
[[nodiscard]] Result<void> collega_task_a_filone(Db& db, int64_t progetto_id, std::string_view task_uid,
                                                 std::optional<int64_t> filone_id);

struct Gate {
  int64_t id = 0;
  int64_t da_filone_id = 0;
  std::string da_filone;
  int64_t a_filone_id = 0;
  std::string a_filone;
  std::optional<std::string> descrizione;
  std::optional<std::string> data_gate;
  double buffer_giorni = 0;
};

inline constexpr const char* kColonneGate =
    "g.id, g.from_workstream_id, da.name, g.to_workstream_id, a.name, g.description, g.due_date, g.buffer_days";
[[nodiscard]] Result<Gate> leggi_gate(const Statement& st);

// Gates with a due date first, by its text, then the others; ties by id.
[[nodiscard]] Result<std::vector<Gate>> elenca_gate(Db& db, int64_t progetto_id);

struct NuovoGate {
  int64_t da_filone_id = 0;
  int64_t a_filone_id = 0;
  std::optional<std::string> descrizione;
  std::optional<std::string> data_gate;
  double buffer_giorni = 0;
};

// The due date is read in any spelling `interpreta_data` accepts and stored as "YYYY-MM-DD", since the programme
// checks compute with it; an empty text is no date.
[[nodiscard]] Result<int64_t> inserisci_gate(Db& db, int64_t progetto_id, const NuovoGate& nuovo);
