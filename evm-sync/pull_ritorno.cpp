#include "evm-sync/pull_ritorno.h"

#include <algorithm>

#include "evm-db/sqlite.h"
#include "evm-db/sync/commit_log.h"
#include "evm-db/sync/effetto_netto.h"
#include "evm-sync/trasporto.h"

namespace sincro {

// The rows deleted here whose other side was kept: the row and everything that went with it here, as the hub
// file has them, except what this copy deleted on its own (that deletion stands). Rows that stayed here with a
// reference emptied by the deletion get the reference back.
Result<void> RigheCheTornano::ripristina() {
  if (p_.ripristina.empty()) return {};
  std::set<Chiave> visti;
  auto& righe = righe_ripristino_;
  for (const auto& k : p_.ripristina) {
    auto con = andate_con(k);
    if (!con) return errore(con.error());
    andate_con_radice_ = std::move(*con);
    auto x = dal_file_hub(k, true, true, visti, righe);
    if (!x) return x;
    if (!hub_file_.conosce_righe_sotto(k)) senza_sotto_.push_back(k);
  }
  // A row brought back whose natural key (a field's name, a day's report) a row of this copy took meanwhile: the
  // user chose the other side's row, so this copy's gives way.
  for (const auto& r : righe) {
    const ChiaveNaturale* cn = chiave_naturale_di(r.entity);
    if (!cn || cn->numera || !r.after_json) continue;
    auto titolari = titolari_chiave(db_, cerca_, schema_, *cn, {r.entity, *r.entity_global_uid},
                                    Json::parse(*r.after_json));
    if (!titolari) return errore(titolari.error());
    for (const auto& g : *titolari) {
      if (a_.finale.count({r.entity, g})) continue;
      p_.cedi.push_back({r.entity, g});
      if (r.entity == "user_profile") p_.utenti_ceduti[{r.entity, g}] = *r.entity_global_uid;
      p_.toccate.insert({r.entity, g});
    }
  }
  return {};
}

// An answer "mine" to a re-join's question on a row this copy deleted records the row's deletion and, right after it,
// the deletion of every row the schema took with it; a version records a row's own rows before it. The deletions
// that follow the row's last pending deletion went with it, and are no deletion of this copy's own (only the rows
// under it on the hub are read from them).
Result<std::set<Chiave>> RigheCheTornano::andate_con(const Chiave& k) {
  std::set<Chiave> out;
  auto radice = db_.prepare(
      "SELECT local_seq FROM audit_log WHERE pushed_in_package IS NULL AND entity = ?1 AND action = 'elimina' "
      "AND json_extract(before_json, '$.global_uid') = ?2 ORDER BY local_seq DESC LIMIT 1");
  if (!radice) return errore(radice.error());
  radice->bind_text(1, k.first);
  radice->bind_text(2, k.second);
  auto r = radice->step();
  if (!r) return errore(r.error());
  if (!*r) return out;
  const int64_t seq = radice->col_int64(0);
  auto dopo = db_.prepare(
      "SELECT entity, json_extract(before_json, '$.global_uid'), action, pushed_in_package IS NULL "
      "FROM audit_log WHERE local_seq > ?1 ORDER BY local_seq");
  if (!dopo) return errore(dopo.error());
  dopo->bind_int64(1, seq);
  for (;;) {
    auto x = dopo->step();
    if (!x) return errore(x.error());
    if (!*x || dopo->col_text(2) != "elimina" || dopo->col_int64(3) == 0 || dopo->col_is_null(1)) {
      break;
    }
    out.insert({dopo->col_text(0), dopo->col_text(1)});
  }
  return out;
}

// One row as the hub file has it, brought back here with what it refers to and this copy lacks and, when
// `discendi`, with its own rows: a row this copy has already is only noted (its emptied references come back), one
// the incoming rows bring comes as they bring it, one this copy deleted on its own stays deleted (unless it is the
// `radice` whose deletion gives way). The rows to write are added to `righe`.
Result<void> RigheCheTornano::dal_file_hub(const Chiave& k, bool radice, bool discendi, std::set<Chiave>& visti,
                                     std::vector<RigaPackage>& righe) {
  // Skipped before it counts as seen: a row deleted here may be brought back as a root of its own later on.
  if (!radice && eliminata_in(a_.miei, k)) {
    // Gone with the row, it comes back as the hub has it, or as the incoming rows bring it, unless this pull asks
    // about its deletion on its own: then its own answer decides it.
    const bool chiesta = std::any_of(a_.conflitti.begin(), a_.conflitti.end(), [&](const Conflitto& c) {
      return c.tipo == TipoConflitto::elimina_vs_modifica && c.entity == k.first && c.entity_global_uid == k.second;
    });
    // Only a row under it went with it: a row it refers to that this copy deleted stays deleted.
    if (!discendi || !andate_con_radice_.count(k) || chiesta) return {};
    p_.eliminate_qui.erase(k);
  }
  if (!visti.insert(k).second) return {};
  auto riga = hub_file_.riga(k.first, k.second);
  if (!riga) return errore(riga.error());
  if (!*riga) return {};
  auto id = cerca_.rowid(k.first, k.second);
  if (!id) return errore(id.error());
  if (*id) {
    presenti_.emplace_back(k, **riga);
    return {};
  }
  // A row the incoming rows bring comes back as they bring it: the hub file may lag behind them (a push that
  // was killed after filing its package leaves it so until the next push).
  if (!a_.finale.count(k)) {
    RigaPackage r;
    r.entity = k.first;
    r.entity_global_uid = k.second;
    r.action = "crea";
    // Its number (UID, place on the board) comes back like this copy's own, once the incoming rows are in.
    Json dopo = **riga;
    if (auto col = colonna_numero(k.first); col && dopo.contains(*col)) {
      numeri_.push_back({k, *col, dopo[*col]});
      if (k.first == "task") dopo[*col] = "~rip~" + k.second;
      else dopo[*col] = -3000000000LL - static_cast<int64_t>(numeri_.size());
    }
    r.after_json = json_compatto(dopo);
    righe.push_back(std::move(r));
  }
  p_.toccate.insert(k);
  ripristinate_.insert(k);
  // What it refers to and this copy lacks comes back too, without its own rows.
  for (const auto& rif : schema_.riferimenti_di(k.first)) {
    auto v = (*riga)->find(std::string(rif.colonna));
    if (v == (*riga)->end() || !v->is_string()) continue;
    const Chiave su{std::string(rif.riferita), v->get<std::string>()};
    if (a_.finale.count(su)) continue;
    auto x = dal_file_hub(su, false, false, visti, righe);
    if (!x) return x;
  }
  if (!discendi) return {};
  auto figli = hub_file_.dipendenti(k.first, k.second);
  if (!figli) return errore(figli.error());
  for (const auto& f : *figli) {
    auto x = dal_file_hub(f, false, true, visti, righe);
    if (!x) return x;
  }
  return {};
}

// The rows this copy lacks that the incoming rows change without making them: rows that went here with a row
// deleted here whose deletion stands (a card with its column). When such a row arrives and is written, it has
// left what was deleted here (the card moved to another column): the hub keeps it after this copy's deletion
// reaches it, and with it the rows it holds there, which no incoming row brings.
// A row left out of an earlier pull and offered again is one of them even when its creation comes again with it:
// the rows under it came in that earlier pull, without it, and could not be written.
Result<void> RigheCheTornano::leggi() {
  std::set<Chiave> fatte;
  for (const auto& p : a_.hub.pacchetti) {
    for (const auto& r : p.firmato.package.righe) {
      if (r.entity_global_uid && r.action == "crea") fatte.insert({r.entity, *r.entity_global_uid});
    }
  }
  for (const auto& k : a_.ordine) {
    const auto& finale = a_.finale.at(k);
    if (!finale || fatte.count(k) || p_.esclusi.count(k) || a_.miei.count({k.first, k.second})) continue;
    auto id = cerca_.rowid(k.first, k.second);
    if (!id) return errore(id.error());
    if (!*id) tornano_.insert(k);
  }
  return {};
}

// The rows that those rows hold on the hub and this copy lacks, written from the hub file once the incoming rows
// are in, except what this copy deleted on its own.
Result<EsitoApplicazione> RigheCheTornano::figli(const std::vector<Chiave>& scritte,
                                                  const std::map<Chiave, CommitInAttesa>& commit_di) {
  std::set<Chiave> visti;
  std::vector<RigaPackage> righe;
  for (const auto& k : scritte) {
    if (!tornano_.count(k) || !visti.insert(k).second) continue;
    auto figli = hub_file_.dipendenti(k.first, k.second);
    if (!figli) return errore(figli.error());
    for (const auto& f : *figli) {
      if (p_.esclusi.count(f)) continue;
      auto x = dal_file_hub(f, false, true, visti, righe);
      if (!x) return errore(x.error());
    }
  }
  if (righe.empty()) return EsitoApplicazione{};
  OpzioniApplicazione opz;
  opz.eliminate = p_.eliminate_qui;
  opz.utenti_uniti = p_.utenti_uniti;
  for (const auto& [k, c] : commit_di) opz.proprie.insert(k);
  return applica_righe(db_, prepara_applicazione(std::move(righe)), opz);
}

// The references this copy's deletion emptied on rows that stayed, given back once the restored rows are in.
Result<void> RigheCheTornano::ricollega(std::vector<Chiave>& ricevute) {
  for (const auto& [k, riga] : presenti_) {
    for (const auto& rif : schema_.riferimenti_di(k.first)) {
      if (rif.azione != AllaCancellazione::annulla) continue;
      auto v = riga.find(std::string(rif.colonna));
      if (v == riga.end() || !v->is_string()) continue;
      if (!ripristinate_.count({std::string(rif.riferita), v->get<std::string>()})) continue;
      auto id = cerca_.rowid(rif.riferita, v->get<std::string>());
      if (!id) return errore(id.error());
      if (!*id) continue;
      auto st = db_.prepare("UPDATE \"" + k.first + "\" SET \"" + std::string(rif.colonna) +
                            "\" = ?1 WHERE global_uid = ?2 AND \"" + std::string(rif.colonna) + "\" IS NULL");
      if (!st) return errore(st.error());
      st->bind_int64(1, **id);
      st->bind_text(2, k.second);
      auto x = st->execute();
      if (!x) return errore(x.error());
      if (a_.miei.count({k.first, k.second})) p_.toccate.insert(k);
      else ricevute.push_back(k);
    }
  }
  return {};
}

// A row left out of an earlier pull and written now that the hub file no longer holds went away there without a
// deletion of its own, with a row it belonged to (a card's note when the card was deleted), while this copy kept
// that row: it comes back everywhere as the rows of a kept row do, sent as a new row.
Result<void> RigheCheTornano::riproposte_assenti_sul_hub(const std::vector<Chiave>& scritte,
                                                         const std::map<Chiave, CommitInAttesa>& commit_di,
                                                         std::set<Chiave>& senza_base,
                                                         std::map<Chiave, Json>& basi_dal_hub) {
  if (a_.righe_riproposte.empty()) return {};
  std::set<Chiave> riproposte;
  for (const auto& r : a_.righe_riproposte) {
    if (r.entity_global_uid) riproposte.insert({r.entity, *r.entity_global_uid});
  }
  for (const auto& k : scritte) {
    if (!riproposte.count(k)) continue;
    auto h = hub_file_.riga(k.first, k.second);
    if (!h) return errore(h.error());
    if (!*h) {
      p_.toccate.insert(k);
      senza_base.insert(k);
      continue;
    }
    auto x = rilega_a_righe_tenute(k, **h, commit_di, basi_dal_hub);
    if (!x) return x;
  }
  return {};
}

// A row left out whose link the hub emptied without a row saying so: a deletion there took the row it named (a
// task), and this copy kept that row against the deletion. Had the row not been left out it would have gone back
// with the kept row, linked; it goes back now, from the hub's row to this copy's.
Result<void> RigheCheTornano::rilega_a_righe_tenute(const Chiave& k, const Json& sul_hub,
                                                    const std::map<Chiave, CommitInAttesa>& commit_di,
                                                    std::map<Chiave, Json>& basi_dal_hub) {
  auto id = cerca_.rowid(k.first, k.second);
  if (!id) return errore(id.error());
  if (!*id) return {};
  auto qui = riga_completa(db_, k.first, **id);
  if (!qui) return errore(qui.error());
  if (!*qui) return {};
  bool rilegata = false;
  for (const auto& rif : schema_.riferimenti_di(k.first)) {
    if (rif.azione != AllaCancellazione::annulla) continue;
    const std::string col(rif.colonna);
    auto h = sul_hub.find(col);
    auto v = (*qui)->find(col);
    if (h == sul_hub.end() || !h->is_null() || v == (*qui)->end() || !v->is_number_integer()) continue;
    auto g = cerca_.global_uid(rif.riferita, v->get<int64_t>());
    if (!g) return errore(g.error());
    if (!*g) continue;
    // The row named must reach the hub as it stands here: held there already, or going out from this copy.
    const Chiave su{std::string(rif.riferita), **g};
    if (!commit_di.count(su) && std::find(p_.mantieni.begin(), p_.mantieni.end(), su) == p_.mantieni.end()) {
      auto la = hub_file_.riga(su.first, su.second);
      if (!la) return errore(la.error());
      if (!*la) continue;
    }
    rilegata = true;
  }
  if (!rilegata) return {};
  auto base = forma_.con_id_locali(k.first, sul_hub);
  if (!base) return errore(base.error());
  p_.toccate.insert(k);
  basi_dal_hub[k] = std::move(*base);
  return {};
}

// A row of this copy with changes not pushed yet, that the hub held when this copy last had it and holds no more
// although no incoming row deletes it: it went there with a row deleted on another copy (a card with the column it
// had left here). This copy's change brings it back there; it goes back whole, with the rows this copy holds under
// it (the card's notes, which went with it there), as a row kept against a deletion does.
Result<void> RigheCheTornano::proprie_assenti_sul_hub(const std::vector<Chiave>& tenute_qui, bool arrivano_eliminazioni,
                                                      const std::map<Chiave, CommitInAttesa>& commit_di,
                                                      const std::map<Chiave, std::optional<Json>>& base_nota) {
  // Held here against a deletion that took them there (a card moved here out of a column deleted there): they go
  // back whole, with what they hold.
  for (const auto& k : tenute_qui) {
    if (std::find(p_.mantieni.begin(), p_.mantieni.end(), k) == p_.mantieni.end()) p_.mantieni.push_back(k);
  }
  if (!arrivano_eliminazioni) return {};
  for (const auto& [k, c] : commit_di) {
    // An incoming row that changes it does not bring it back there: its change was written before the deletion
    // that took the row with it on the hub, and a change reaching the hub makes the row without what it held.
    const auto f = a_.finale.find(k);
    if ((f != a_.finale.end() && !f->second) || eliminata_in(a_.miei, k) || p_.esclusi.count(k)) continue;
    if (std::find(p_.mantieni.begin(), p_.mantieni.end(), k) != p_.mantieni.end()) continue;
    auto base = base_nota.find(k);
    if (base == base_nota.end() || !base->second) continue;
    auto id = cerca_.rowid(k.first, k.second);
    if (!id) return errore(id.error());
    if (!*id) continue;
    auto h = hub_file_.riga(k.first, k.second);
    if (!h) return errore(h.error());
    if (*h) continue;
    p_.mantieni.push_back(k);
  }
  return {};
}

}  // namespace sincro
