/*
 * Combines the fixed list of references in kRiferimentiSync with the ON DELETE actions that the
 * open database declares, so callers can ask what deleting a row does to the rows pointing at it.
 * SchemaSync::leggi does all the database reading and files each reference twice, by the table
 * holding the column and by the table it points to. The lookups then work from memory alone. The
 * natural keys are a separate constant table that needs no database.
 */
#include "evm-sync/schema_sync.h"

#include <algorithm>

#include "evm-db/sqlite.h"
#include "evm-sync/uscita.h"

namespace sincro {

Result<SchemaSync> SchemaSync::leggi(Db& db) {
  auto st = db.prepare("SELECT \"from\", on_delete FROM pragma_foreign_key_list(?1)");
  if (!st) return errore(st.error());
  SchemaSync s;
  std::map<std::pair<std::string, std::string>, AllaCancellazione> azioni;
  std::vector<std::string_view> tabelle;
  for (const auto& r : kRiferimentiSync) {
    if (std::find(tabelle.begin(), tabelle.end(), r.tabella) == tabelle.end()) tabelle.push_back(r.tabella);
  }
  for (std::string_view t : tabelle) {
    // One statement serves every table: SQLite refuses a new binding on a statement that has been
    // stepped and not reset.
    st->reset();
    st->bind_text(1, t);
    for (;;) {
      auto r = st->step();
      if (!r) return errore(r.error());
      if (!*r) break;
      const std::string azione = st->col_text(1);
      // Anything other than CASCADE or SET NULL blocks, so RESTRICT, NO ACTION and SET DEFAULT all
      // end as blocca.
      azioni[{std::string(t), st->col_text(0)}] = azione == "CASCADE"    ? AllaCancellazione::cascata
                                                 : azione == "SET NULL" ? AllaCancellazione::annulla
                                                                        : AllaCancellazione::blocca;
    }
  }
  for (const auto& r : kRiferimentiSync) {
    // A listed reference that the database declares no foreign key for stays in the result, as
    // blocca.
    RiferimentoSchema x{r.tabella, r.colonna, r.riferita, AllaCancellazione::blocca};
    auto it = azioni.find({std::string(r.tabella), std::string(r.colonna)});
    if (it != azioni.end()) x.azione = it->second;
    s.di_[std::string(r.tabella)].push_back(x);
    s.verso_[std::string(r.riferita)].push_back(x);
  }
  return s;
}

const std::vector<RiferimentoSchema>& SchemaSync::riferimenti_di(std::string_view tabella) const {
  // Static, because the caller receives a reference that must outlive this call.
  static const std::vector<RiferimentoSchema> kNessuno;
  auto it = di_.find(tabella);
  return it == di_.end() ? kNessuno : it->second;
}

const std::vector<RiferimentoSchema>& SchemaSync::riferimenti_verso(std::string_view riferita) const {
  static const std::vector<RiferimentoSchema> kNessuno;
  auto it = verso_.find(riferita);
  return it == verso_.end() ? kNessuno : it->second;
}

std::optional<RiferimentoSchema> SchemaSync::riferimento(std::string_view tabella, std::string_view colonna) const {
  for (const auto& r : riferimenti_di(tabella)) {
    if (r.colonna == colonna) return r;
  }
  return std::nullopt;
}

const std::vector<ChiaveNaturale>& chiavi_naturali() {
  static const std::vector<ChiaveNaturale> k{
      {"task", {"uid_source"}, true},
      {"kanban_column", {"board_id", "position"}, true},
      {"daily_report", {"report_date"}, false},
      {"daily_report_field_def", {"name"}, false},
      {"daily_report_field_value", {"daily_report_id", "field_id"}, false},
      {"user_profile", {"user_uid"}, false},
      // One scope row per node of a baseline: set on two copies, a person chooses which note stands.
      {"baseline_scope", {"baseline_id", "wbs_id"}, false},
  };
  return k;
}

// Returns the first match, so a second entry for the same table would never be found; null means
// the table has no natural key.
const ChiaveNaturale* chiave_naturale_di(std::string_view tabella) {
  for (const auto& k : chiavi_naturali()) {
    if (k.tabella == tabella) return &k;
  }
  return nullptr;
}

}  // namespace sincro
