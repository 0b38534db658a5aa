#pragma once
// Scopes: named parts of the project, each a WBS subtree with the tasks that lay in it when the scope was made.
// The task list is copied once and never re-resolved; the core filters nothing by scope.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/risultato.h"

class Db;
class Statement;

struct RigaPerimetro {
  int64_t id = 0;
  std::string nome;
  std::optional<std::string> codice_wbs;    // the "wbs" member of the rule, when the rule has one
  int64_t task = 0;                          // the scope's task rows as they are now
  std::optional<std::string> proprietario;  // the owner's display name
};

// True when the node `codice_nodo` lies in the subtree of `radice`: the code itself, or the code followed by "."
// and more, byte for byte. "A" never takes "a.1", "1" never takes "10", and "_" or "%" are plain characters.
[[nodiscard]] bool nel_sottoalbero_wbs(std::string_view codice_nodo, std::string_view radice);

// Creates a scope over the WBS subtree of `codice_wbs` (name and code trimmed), owned by the user whose identifier
// is `proprietario_uid` (taken as given; none or empty: no owner), and copies the subtree's non-summary tasks
// into it. Scope, task rows and change mark are written in one transaction: a failure leaves none of them.
// Answers the new scope's id.
[[nodiscard]] Result<int64_t> inserisci_perimetro(Db& db, int64_t progetto_id, std::string_view nome,
                                                  std::string_view codice_wbs,
                                                  const std::optional<std::string>& proprietario_uid);

// "s" is the scope, "u" its owner (left-joined).
inline constexpr const char* kColonneRigaPerimetro =
    "s.id, s.name, s.rule_json, (SELECT count(*) FROM scope_task t WHERE t.scope_id = s.id), u.display_name";
[[nodiscard]] RigaPerimetro riga_perimetro(const Statement& st);

// The project's scopes by name in byte order (equal names by id).
[[nodiscard]] Result<std::vector<RigaPerimetro>> elenca_perimetri(Db& db, int64_t progetto_id);

// The WBS code of a scope's rule: the string member "wbs" of a JSON object, else none (a rule of another kind, or
// a text that is not JSON, lists without a code).
[[nodiscard]] std::optional<std::string> codice_wbs_della_regola(std::string_view rule_json);
