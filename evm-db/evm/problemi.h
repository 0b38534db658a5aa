#pragma once
// The data-quality register: the findings of a family of checks stored as issues that can be accepted, resolved
// and reopened, and the gate that lets a status snapshot become final only without open critical issues.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/risultato.h"

class Db;
class Statement;

// One finding as a check reports it. Links are named as users see them (task UID, WBS code) and resolved here.
struct Riscontro {
  std::string code;
  std::string severity;
  std::string category;
  std::optional<std::string> task_uid;
  std::optional<std::string> wbs_codice;
  std::optional<int64_t> scope_id;
  std::string message;
  std::optional<std::string> suggestion;
};

struct ProblemaQualita {
  int64_t id = 0;
  std::optional<int64_t> snapshot_id;
  std::string code;
  std::string severity;
  std::string category;
  std::optional<std::string> task_uid;
  std::optional<std::string> wbs_codice;
  std::optional<int64_t> scope_id;
  std::string message;
  std::optional<std::string> suggestion;
  std::string state;
  std::optional<std::string> accepted_by;
  std::optional<std::string> accepted_reason;
  std::optional<std::string> accepted_at;
  std::optional<std::string> resolved_at;
  std::string source;
  std::string created_at;
};

// "i" is the issue, "t" its task and "w" its WBS node, both left-joined.
inline constexpr const char* kColonneProblema =
    "i.id, i.snapshot_id, i.code, i.severity, i.category, t.uid_source, w.code, i.scope_id, i.message, "
    "i.suggestion, i.state, i.accepted_by, i.accepted_reason, i.accepted_at, i.resolved_at, i.source, i.created_at";
[[nodiscard]] Result<ProblemaQualita> leggi_problema(const Statement& st);

// Every issue of the project, of every source, snapshot and state, newest first.
[[nodiscard]] Result<std::vector<ProblemaQualita>> elenca_problemi(Db& db, int64_t progetto_id);

struct ConteggioProblemi {
  int64_t critici = 0;
  int64_t avvisi = 0;
  int64_t info = 0;
};

// The project's open issues by severity.
[[nodiscard]] Result<ConteggioProblemi> conta_problemi(Db& db, int64_t progetto_id);

struct EsitoRicalcolo {
  int64_t nuove = 0;
  int64_t riaperte = 0;
  int64_t risolte = 0;
  bool operator==(const EsitoRicalcolo&) const = default;
};

// Reconciles the register with the complete list of what one source finds now for one snapshot (none = the
// issues without snapshot): inserts what is new, refreshes the texts of what is still reported (an accepted issue
// stays accepted), reopens what had been resolved and comes back, resolves what is no longer reported. Issues of
// other sources and snapshots are never touched. The vocabularies are checked before anything is written; the
// rest runs in one transaction.
//
// Findings that share a key (code, task link, WBS link) are matched one to one with the stored issues of that key,
// oldest first, so a list sent twice answers {0, 0, 0} and changes no row.
[[nodiscard]] Result<EsitoRicalcolo> ricalcola_anomalie(Db& db, int64_t progetto_id, std::optional<int64_t> snapshot_id,
                                                        std::string_view source, const std::vector<Riscontro>& riscontri);

// An accepted or resolved issue back to open, its acceptance and resolution cleared.
[[nodiscard]] Result<void> riapri_anomalia(Db& db, int64_t progetto_id, int64_t problema_id);

// Accepts an open issue for an actor holding "supervisore" or "coordinatore_piano", with a reason.
[[nodiscard]] Result<void> accetta_anomalia(Db& db, int64_t progetto_id, std::optional<int64_t> attore_id,
                                            int64_t problema_id, std::string_view motivo);

// Marks a snapshot of the project final. With open critical issues on it, only a plan coordinator can, and only
// with a reason, which is recorded with the coordinator's name.
[[nodiscard]] Result<void> marca_finale_snapshot(Db& db, int64_t progetto_id, std::optional<int64_t> attore_id,
                                                 int64_t snapshot_id, const std::optional<std::string>& motivo);
