#pragma once
// The project's calendars: list, create, choose the default, recompute task durations with the default. Calendars
// are not synchronised rows and get no dirty marks; the tasks whose durations change do.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/risultato.h"

class Db;
class Statement;
class Transaction;

struct RigaCalendario {
  int64_t id = 0;
  std::string nome;
  bool predefinito = false;
  int64_t maschera = 31;
  std::vector<std::string> festivi;  // non-working exception dates, ascending
};

inline constexpr const char* kColonneCalendario = "id, name, is_default, working_days_mask";
// Reads the four columns; `festivi` is filled by the list.
[[nodiscard]] Result<RigaCalendario> leggi_riga_calendario(const Statement& st);

[[nodiscard]] Result<std::vector<RigaCalendario>> elenca_calendari(Db& db, int64_t progetto_id);

// Checks the name (trimmed), the mask (1..127) and every holiday (lenient dates, duplicates dropped, sorted)
// before writing. The first calendar of a project without a default becomes its default. Answers the new id.
[[nodiscard]] Result<int64_t> inserisci_calendario(Db& db, Transaction& tx, int64_t progetto_id, std::string_view nome,
                                                   int64_t maschera, const std::vector<std::string>& festivi);

[[nodiscard]] Result<void> rendi_calendario_predefinito(Db& db, Transaction& tx, int64_t progetto_id,
                                                          int64_t calendario_id);

// Every non-summary task with both planned dates gets the count of working days between them; answers how many.
// No propagation or roll-up follows, and no task is marked: the durations follow from the calendar, which is local
// to each copy.
[[nodiscard]] Result<int64_t> ricalcola_durate_task(Db& db, Transaction& tx, int64_t progetto_id);
