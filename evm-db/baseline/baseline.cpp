/*
 * Stores a project's budget baselines in SQLite and reads them back. Reading pairs one shared
 * column list with one positional row reader. The two writers take a Transaction they never use:
 * the parameter obliges the caller to hold one open, because each writes its row first and the
 * synchronisation mark after it, so a failed mark must be undone by rolling back. Errors travel as
 * results carrying an Italian message.
 */
#include "evm-db/baseline/baseline.h"

#include <cmath>

#include "base/data_ora.h"
#include "base/testo.h"
#include "evm-db/colonne.h"
#include "evm-db/identita.h"
#include "evm-db/righe.h"
#include "evm-db/sqlite.h"
#include "evm-db/sync/commit_log.h"

// The comparison alone would let positive infinity through; NaN and negative amounts fail either
// way.
bool importo_non_negativo(double v) { return std::isfinite(v) && v >= 0; }

Result<RigaBaseline> leggi_riga_baseline(const Statement& st) {
  RigaBaseline b;
  auto letta = leggi_colonne(st, 0, b.id, b.nome, b.tipo, b.creata_il, b.bloccata, b.bac_diretto, b.bac_indiretto,
                             b.bac_contingency, b.bac_totale, b.archiviata, b.creata_da);
  if (!letta) return errore(letta.error());
  return b;
}

Result<std::vector<RigaBaseline>> elenco_baseline(Db& db, int64_t progetto_id) {
  auto st = db.prepare(std::string("SELECT ") + kColonneBaseline + " FROM baseline WHERE project_id = ?1 ORDER BY id");
  if (!st) return errore(st.error());
  st->bind_int64(1, progetto_id);
  return raccogli_righe(*st, leggi_riga_baseline);
}

Result<void> verifica_baseline_del_progetto(Db& db, int64_t progetto_id, int64_t id) {
  auto st = db.prepare("SELECT COUNT(*) FROM baseline WHERE id = ?1 AND project_id = ?2");
  if (!st) return errore(st.error());
  st->bind_int64(1, id);
  st->bind_int64(2, progetto_id);
  auto r = st->step();
  if (!r) return errore(r.error());
  // COUNT yields a row even when nothing matches, so a miss shows as zero; a baseline of another
  // project counts as a miss too.
  if (!*r || st->col_int64(0) == 0) return errore("baseline non trovata nel progetto");
  return {};
}

Result<int64_t> inserisci_baseline_budget(Db& db, Transaction&, int64_t progetto_id, std::string_view creata_da,
                                          const NuovaBaselineBudget& b) {
  const std::string nome(taglia_spazi(b.nome));
  if (nome.empty()) return errore("il nome della baseline è obbligatorio");
  if (b.tipo != "startup" && b.tipo != "stima" && b.tipo != "altra") {
    return errore("tipo di baseline non valido: " + b.tipo);
  }
  if (!importo_non_negativo(b.bac_indiretto)) return errore("il BAC indiretto deve essere un importo positivo o zero");
  if (!importo_non_negativo(b.bac_contingency)) return errore("la contingency deve essere un importo positivo o zero");

  auto somma = db.prepare("SELECT COALESCE(SUM(bac), 0) FROM wbs WHERE project_id = ?1");
  if (!somma) return errore(somma.error());
  somma->bind_int64(1, progetto_id);
  auto r = somma->step();
  if (!r) return errore(r.error());
  const double diretto = *r ? somma->col_double(0) : 0.0;
  // SUM skips nodes without a budget and COALESCE turns no sum at all into 0, which is refused
  // here. Budgets of 1000, 2500 and one unset give 3500; with 350 indirect and 150 contingency the
  // total is 4000.
  if (!(diretto > 0)) return errore("assegna prima un budget ai nodi WBS");
  const double totale = diretto + b.bac_indiretto + b.bac_contingency;

  auto ins = db.prepare(
      "INSERT INTO baseline (project_id, name, kind, created_at, locked, bac_direct, bac_indirect, bac_contingency, "
      "bac_total, created_by, global_uid) VALUES (?1, ?2, ?3, ?4, 1, ?5, ?6, ?7, ?8, ?9, ?10)");
  if (!ins) return errore(ins.error());
  ins->bind_int64(1, progetto_id);
  ins->bind_text(2, nome);
  ins->bind_text(3, b.tipo);
  ins->bind_text(4, adesso_iso());
  ins->bind_double(5, diretto);
  ins->bind_double(6, b.bac_indiretto);
  ins->bind_double(7, b.bac_contingency);
  ins->bind_double(8, totale);
  ins->bind_text(9, creata_da);
  ins->bind_text(10, identita::nuovo_global_uid());
  auto e = ins->execute();
  if (!e) return errore(e.error());
  // Read before marking, since another insert on this connection would replace the value.
  const int64_t id = db.last_insert_rowid();
  auto m = marca_entita_per_comando(db, "baseline", id);
  if (!m) return errore(m.error());
  return id;
}

Result<void> segna_baseline_archiviata(Db& db, Transaction&, int64_t progetto_id, int64_t id) {
  // The archiviata = 0 condition makes a second archiving touch no row, so the change count below
  // covers an unknown id, another project's id and a repeat alike. That count must be read before
  // any further write.
  auto st = db.prepare("UPDATE baseline SET archiviata = 1 WHERE id = ?1 AND project_id = ?2 AND archiviata = 0");
  if (!st) return errore(st.error());
  st->bind_int64(1, id);
  st->bind_int64(2, progetto_id);
  auto e = st->execute();
  if (!e) return errore(e.error());
  if (db.changes() == 0) return errore("baseline non trovata o già archiviata");
  return marca_entita_per_comando(db, "baseline", id);
}
