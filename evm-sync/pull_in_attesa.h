#pragma once
// This copy's pending commits in a pull: read before anything is written, then, after the application, the state
// each touched row has on the hub at the revision reached, and for each such row its pending commits withdrawn and,
// when it differs from the hub's row, one commit from the hub's row to this copy's in their place. What it keeps:
// this copy equals the hub at the revision reached plus its pending commits.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/risultato.h"
#include "evm-sync/analisi.h"
#include "evm-sync/applica.h"
#include "evm-sync/hub_lettura.h"
#include "evm-sync/pull.h"
#include "evm-sync/pull_piano.h"

class Db;

namespace sincro {

// The pending commits of one row of this copy, as the pull found them.
struct CommitInAttesa {
  std::vector<int64_t> seq;  // the row's pending commits
  int64_t id = 0;            // the local id they name
};

// What this copy knows of its own pending rows before anything is written.
struct StatoLocale {
  std::map<Chiave, CommitInAttesa> commit_di;                  // each pending row's commits
  std::map<Chiave, std::optional<Json>> base_nota;             // each pending row as the hub had it
  std::map<Chiave, std::map<std::string, Json>> fusioni;       // members this copy keeps on rows both changed
};

// Reads the pending commits of this copy's rows, the state each had on the hub before them and, for the touched rows
// the other side changed too, the members this copy keeps.
[[nodiscard]] Result<StatoLocale> leggi_stato_locale(Db& db, CercaRighe& cerca, const SchemaSync& schema,
                                                     const Analisi& a, Piano& p);

// Rows as the hub holds them (the incoming rows' final state or the hub file), with this file's ids for their
// references.
class FormaLocale {
 public:
  FormaLocale(CercaRighe& cerca, const SchemaSync& schema, HubInLettura& hub_file, const Analisi& a)
      : cerca_(cerca), schema_(schema), hub_file_(hub_file), a_(a) {}

  // An incoming row (references as global ids) with its references as this file's ids where it has the rows.
  [[nodiscard]] Result<Json> in_forma_locale(const Chiave& k);
  // The row as the incoming rows leave it or, when they do not write it, as the hub file holds it; none when the
  // hub does not hold it.
  [[nodiscard]] Result<std::optional<Json>> sul_hub_in_forma_locale(const Chiave& k);
  // The row as the hub file holds it; none when the hub file lacks it.
  [[nodiscard]] Result<std::optional<Json>> dal_file_hub(const Chiave& k);
  // The row as the hub file holds it or, when the hub file lacks it, as the incoming rows leave it.
  [[nodiscard]] Result<std::optional<Json>> come_la_tiene_il_hub(const Chiave& k);
  // A row in outgoing form with the references as this file's ids, empty where this file lacks the row.
  [[nodiscard]] Result<Json> con_id_locali(const std::string& tabella, Json out);

 private:
  CercaRighe& cerca_;
  const SchemaSync& schema_;
  HubInLettura& hub_file_;
  const Analisi& a_;
};

// The row and every row of this file under it (with `solo_a_cascata`, those the schema deletes with it).
[[nodiscard]] Result<std::vector<Chiave>> righe_sotto(Db& db, CercaRighe& cerca, const SchemaSync& schema,
                                                      const Chiave& radice, bool solo_a_cascata = false);

// Fills `basi` with the state on the hub of every touched row that the incoming rows wrote or the pull brought back.
[[nodiscard]] Result<void> fotografa_basi(Db& db, CercaRighe& cerca, FormaLocale& forma, const Analisi& a,
                                          const Piano& p, const std::set<Chiave>& ripristinate,
                                          const std::map<Chiave, Json>& basi_dal_hub,
                                          const std::vector<Chiave>& ricevute, const std::vector<Chiave>& saltate,
                                          std::map<Chiave, std::optional<Json>>& basi);

// Rewrites the pending commits of every row whose state here they no longer say; adds to `p.toccate` the rows it
// finds so, and to `rimosse` this copy's rows that went without a deletion of their own.
[[nodiscard]] Result<void> riscrivi_in_attesa(Db& db, CercaRighe& cerca, const SchemaSync& schema,
                                              HubInLettura& hub_file, const Analisi& a, FormaLocale& forma, Piano& p,
                                              const std::map<Chiave, CommitInAttesa>& commit_di,
                                              const std::map<Chiave, std::optional<Json>>& base_nota,
                                              const std::map<Chiave, std::optional<Json>>& basi,
                                              const std::set<Chiave>& senza_base_letti, const std::string& uid_pull,
                                              std::vector<RigaRimossa>& rimosse);

}  // namespace sincro
