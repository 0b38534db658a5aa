#include "evm-db/sync/versioni.h"

#include <utility>

#include "evm-db/righe.h"
#include "evm-db/sqlite.h"
#include "evm-db/sync/commit_log.h"
#include "evm-db/sync/effetto_netto.h"

namespace {

struct Marca {
  std::string entita;
  int64_t id;
};

// In the order the rows were first marked: a mark's rowid grows with each new mark, and a mark removed by a save
// comes back with a new, higher rowid.
Result<std::vector<Marca>> leggi_marche(Db& db) {
  auto st = db.prepare("SELECT entity, entity_id FROM dirty_entity ORDER BY rowid");
  if (!st) return errore(st.error());
  return raccogli_righe(*st, [](const Statement& s) -> Result<Marca> { return Marca{s.col_text(0), s.col_int64(1)}; });
}

// The last committed state of a row. The planning model's predecessor commits are skipped: their sides hold the
// predecessor text, not the row.
class UltimoStato {
 public:
  static Result<UltimoStato> prepara(Db& db) {
    auto st = db.prepare(
        "SELECT after_json FROM audit_log WHERE entity = ?1 AND entity_id = ?2 "
        "AND NOT (entity = 'task' AND action = 'imposta_predecessori') ORDER BY local_seq DESC LIMIT 1");
    if (!st) return errore(st.error());
    return UltimoStato(std::move(*st));
  }

  Result<std::optional<Json>> leggi(const Marca& m) {
    st_.reset();
    st_.bind_text(1, m.entita);
    st_.bind_int64(2, m.id);
    auto r = st_.step();
    if (!r) return errore(r.error());
    if (!*r || st_.col_is_null(0)) return std::optional<Json>{};
    const std::string testo = st_.col_text(0);
    try {
      return std::optional<Json>(Json::parse(testo));
    } catch (const Json::parse_error& e) {
      return errore("il registro delle modifiche di «" + m.entita + "» " + std::to_string(m.id) +
                    " non è JSON valido (errore al byte " + std::to_string(e.byte) + ")");
    }
  }

 private:
  explicit UltimoStato(Statement st) : st_(std::move(st)) {}
  Statement st_;
};

// The foreign keys among the synchronised tables, read from the schema itself so that the order of a version
// follows every reference the file really has.
Result<RiferimentiTabelle> leggi_riferimenti(Db& db) {
  auto st = db.prepare("SELECT \"from\", \"table\" FROM pragma_foreign_key_list(?1)");
  if (!st) return errore(st.error());
  RiferimentiTabelle out;
  for (std::string_view tabella : kTabelleSyncabili) {
    st->reset();
    st->bind_text(1, tabella);
    auto& lista = out[std::string(tabella)];
    for (;;) {
      auto r = st->step();
      if (!r) return errore(r.error());
      if (!*r) break;
      std::string riferita = st->col_text(1);
      if (tabella_syncabile(riferita)) lista.emplace_back(st->col_text(0), std::move(riferita));
    }
  }
  return out;
}

}  // namespace

Result<EsitoVersione> crea_versione(Db& db) {
  auto tx = Transaction::begin(db);
  if (!tx) return errore(tx.error());

  auto marche = leggi_marche(db);
  if (!marche) return errore(marche.error());
  EsitoVersione esito;
  if (marche->empty()) return esito;  // nothing written: the transaction ends without a change

  auto ultimo = UltimoStato::prepara(db);
  if (!ultimo) return errore(ultimo.error());
  std::vector<RigaVersione> righe;
  for (const Marca& m : *marche) {
    auto dopo = riga_completa(db, m.entita, m.id);
    if (!dopo) return errore(dopo.error());
    auto prima = ultimo->leggi(m);
    if (!prima) return errore(prima.error());
    auto azione = effetto_netto(*prima, *dopo);
    if (!azione) {
      ++esito.entita_senza_modifiche_nette;
      continue;
    }
    righe.push_back(RigaVersione{m.entita, m.id, *azione, std::move(*prima), std::move(*dopo)});
  }

  auto riferimenti = leggi_riferimenti(db);
  if (!riferimenti) return errore(riferimenti.error());
  for (std::size_t i : ordina_righe_versione(righe, *riferimenti)) {
    const RigaVersione& r = righe[i];
    auto c = registra_commit(db, r.entita, r.entita_id, nome_azione(r.azione), r.prima, r.dopo);
    if (!c) return errore(c.error());
    ++esito.entita_versionate;
  }

  // Exactly the marks read above: none can have been added since, the transaction holding the write lock.
  auto del = db.prepare("DELETE FROM dirty_entity WHERE entity = ?1 AND entity_id = ?2");
  if (!del) return errore(del.error());
  for (const Marca& m : *marche) {
    del->reset();
    del->bind_text(1, m.entita);
    del->bind_int64(2, m.id);
    auto r = del->execute();
    if (!r) return errore(r.error());
  }

  auto k = tx->commit();
  if (!k) return errore(k.error());
  return esito;
}

Result<std::vector<VoceCronologia>> elenca_cronologia(Db& db, std::optional<int64_t> limite) {
  std::string sql =
      "SELECT id, local_seq, ts, user, entity, entity_id, action, before_json, after_json FROM audit_log "
      "ORDER BY local_seq DESC";
  if (limite) sql += " LIMIT ?1";
  auto st = db.prepare(sql);
  if (!st) return errore(st.error());
  if (limite) st->bind_int64(1, *limite);
  return raccogli_righe(*st, [](const Statement& s) -> Result<VoceCronologia> {
    return VoceCronologia{s.col_int64(0), s.col_int64(1), s.col_text(2),     s.col_text(3),    s.col_text(4),
                          s.col_int64(5), s.col_text(6),  s.col_opt_text(7), s.col_opt_text(8)};
  });
}

std::string frase_modifiche_non_salvate(int64_t n, const std::string& prima_di) {
  return (n == 1 ? std::string("c'è 1 modifica non salvata")
                 : "ci sono " + std::to_string(n) + " modifiche non salvate") +
         " in una versione: salva una versione " + prima_di;
}

Result<int64_t> conta_modifiche_non_salvate(Db& db) {
  auto st = db.prepare("SELECT COUNT(*) FROM dirty_entity");
  if (!st) return errore(st.error());
  auto r = st->step();
  if (!r) return errore(r.error());
  return st->col_int64(0);
}
