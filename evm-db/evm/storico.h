#pragma once
// The progress history: every entry whatever its state, with its status date, values, notes and attachments.
// Read only. Progress is listed in percent (0..100).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/risultato.h"

class Db;
class Statement;

// The fields every history entry carries.
struct ValoriVoceStorico {
  int64_t id = 0;
  std::string status_date;
  std::string registrato_il;
  std::string stato;
  double pct = 0;
  std::optional<std::string> inizio_effettivo;
  std::optional<std::string> fine_effettiva;
  std::optional<double> ac;
  std::optional<double> ore;
  std::optional<std::string> nota_autore;
  std::optional<std::string> nota_rifiuto;
};

// One entry of a task's history, with the number of its attachments.
struct VoceStoricoTask {
  ValoriVoceStorico valori;
  int64_t allegati = 0;
};

// One entry of the project-wide lists, with its task and the names of its attachments (oldest first).
struct VoceAvanzamento {
  std::string task_uid;
  std::string task_nome;
  ValoriVoceStorico valori;
  std::vector<std::string> allegati;
};

inline constexpr const char* kColonneStoricoVoce =
    "pe.id, s.status_date, pe.entered_at, pe.state, pe.pct_complete, pe.actual_start, pe.actual_finish, "
    "pe.actual_cost, pe.actual_work_h, pe.author_note, pe.note, "
    "(SELECT COUNT(*) FROM progress_entry_attachment a WHERE a.progress_entry_id = pe.id)";
[[nodiscard]] Result<VoceStoricoTask> leggi_riga_storico_voce(const Statement& st);

inline constexpr const char* kColonneStoricoProgetto =
    "t.uid_source, t.name, pe.id, s.status_date, pe.entered_at, pe.state, pe.pct_complete, pe.actual_start, "
    "pe.actual_finish, pe.actual_cost, pe.actual_work_h, pe.author_note, pe.note";
[[nodiscard]] Result<VoceAvanzamento> leggi_riga_storico_progetto(const Statement& st);

// (integer, text) pairs of a bound statement's rows, in row order.
[[nodiscard]] Result<std::vector<std::pair<int64_t, std::string>>> raccogli_id_testo(Statement& st);

// The entries of the project's task with exactly this UID, newest first; empty when no task has it.
[[nodiscard]] Result<std::vector<VoceStoricoTask>> elenca_storico_task(Db& db, int64_t progetto_id, std::string_view uid);

// Every entry of the project, by task in task-list order and within a task oldest first.
[[nodiscard]] Result<std::vector<VoceAvanzamento>> elenca_storico_progetto(Db& db, int64_t progetto_id);

// The entries linked to no daily report whose UTC day (the first ten characters of the recording instant) lies
// between `da` and `a`, both included, compared as texts.
[[nodiscard]] Result<std::vector<VoceAvanzamento>> elenca_storico_senza_giorno(Db& db, int64_t progetto_id,
                                                                               std::string_view da, std::string_view a);
