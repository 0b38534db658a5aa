#pragma once
// The work breakdown structure: nodes named by dotted codes. A node's parent is the node of its code up to the last
// "."; its descendants are the nodes whose code begins with its code followed by ".", compared byte for byte (so
// "A" never reaches "a.1", and "1_2" never "1x2.3").
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/risultato.h"

class Db;
class Statement;
class Transaction;

struct RigaWbs {
  int64_t id = 0;
  std::string codice;
  std::string nome;
  std::optional<std::string> genitore;  // the parent node's code
  int64_t task = 0;                     // non-summary tasks placed directly on the node
  std::optional<double> budget;
};

// "w" is the node, "g" its parent (left-joined).
inline constexpr const char* kColonneRigaWbs =
    "w.id, w.code, w.name, g.code, "
    "(SELECT count(*) FROM task t WHERE t.wbs_id = w.id AND t.is_summary = 0), w.bac";
[[nodiscard]] Result<RigaWbs> leggi_riga_wbs(const Statement& st);

// The project's nodes ordered by code as text.
[[nodiscard]] Result<std::vector<RigaWbs>> elenca_wbs(Db& db, int64_t progetto_id);

// The node with exactly this code, or none.
[[nodiscard]] Result<std::optional<int64_t>> id_wbs_per_codice(Db& db, int64_t progetto_id, std::string_view codice);

// True when `codice_nodo` lies under `codice`: it begins with `codice` followed by ".".
[[nodiscard]] bool sotto_codice(std::string_view codice_nodo, std::string_view codice);

// (id, code) of every node under `codice`, in id order.
[[nodiscard]] Result<std::vector<std::pair<int64_t, std::string>>> discendenti_wbs(Db& db, int64_t progetto_id,
                                                                                   std::string_view codice);

// `codice` and `nome` are trimmed here.
[[nodiscard]] Result<void> inserisci_wbs(Db& db, Transaction& tx, int64_t progetto_id, std::string_view codice,
                                         std::string_view nome);

// Renames the node `codice` (taken as given) and, when the trimmed `nuovo_codice` differs, moves it with its whole
// subtree to the new code. Only the node is marked dirty: its descendants follow it wherever its row arrives
// (`allinea_codici_wbs`).
[[nodiscard]] Result<void> ricodifica_wbs(Db& db, Transaction& tx, int64_t progetto_id, std::string_view codice,
                                          std::string_view nuovo_codice, std::string_view nome);

// Deletes the node `codice` (taken as given) with its subtree, unless a node of it is in a locked baseline's scope.
[[nodiscard]] Result<void> cancella_wbs(Db& db, Transaction& tx, int64_t progetto_id, std::string_view codice);

// Brings the codes of the given nodes, and of every node under them, in line with their parents: a node's code is
// its parent's code, ".", and the last segment of its own code; a top-level node keeps its code. A recode travels
// between copies as the moved node's row only, so every file that receives it recodes the subtree itself, also a
// child that another copy added under the old code meanwhile. Answers the ids whose code changed; writes no marks.
[[nodiscard]] Result<std::vector<int64_t>> allinea_codici_wbs(Db& db, int64_t progetto_id,
                                                              const std::vector<int64_t>& nodi);
