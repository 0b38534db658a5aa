#include "evm-sync/pull_in_attesa.h"

#include <algorithm>

#include "evm-db/sqlite.h"
#include "evm-db/sync/commit_log.h"
#include "evm-db/sync/effetto_netto.h"
#include "evm-sync/trasporto.h"
#include "evm-sync/uscita.h"

namespace sincro {

// Everything this copy knows now of its own pending rows: the values it keeps where both sides changed a row,
// the first pending state of each row (the hub's, as this copy last had it) and the commits to withdraw.
Result<StatoLocale> leggi_stato_locale(Db& db, CercaRighe& cerca, const SchemaSync& schema, const Analisi& a,
                                       Piano& p) {
  StatoLocale out;
  for (const auto& r : a.hub.righe_locali) {
    if (!r.entity_global_uid) continue;
    auto& c = out.commit_di[{r.entity, *r.entity_global_uid}];
    c.seq.push_back(r.local_seq);
    c.id = r.entity_id;
  }
  auto prima = db.prepare("SELECT before_json FROM audit_log WHERE local_seq = ?1");
  if (!prima) return errore(prima.error());
  for (const auto& [k, c] : out.commit_di) {
    std::optional<Json> base;
    prima->reset();
    prima->bind_int64(1, *std::min_element(c.seq.begin(), c.seq.end()));
    auto r = prima->step();
    if (!r) return errore(r.error());
    if (*r && !prima->col_is_null(0)) {
      Json j = Json::parse(prima->col_text(0), nullptr, false);
      if (j.is_object()) base = std::move(j);
    }
    out.base_nota[k] = std::move(base);
  }
  // The members this copy changed on rows the other side changed too, read before anything is applied.
  for (const auto& k : p.toccate) {
    auto mio = a.miei.find({k.first, k.second});
    auto loro = a.loro.find({k.first, k.second});
    if (loro == a.loro.end() || loro->second.eliminata) continue;
    if (mio != a.miei.end() && mio->second.eliminata) continue;
    auto tenuti_k = p.tenuti.find(k);
    if (mio == a.miei.end() && (tenuti_k == p.tenuti.end() || tenuti_k->second.empty())) continue;
    if (p.esclusi.count(k)) continue;
    auto id = cerca.rowid(k.first, k.second);
    if (!id) return errore(id.error());
    if (!*id) continue;
    auto riga = riga_completa(db, k.first, **id);
    if (!riga) return errore(riga.error());
    if (!*riga) continue;
    const auto& tenuti = p.tenuti[k];
    const std::set<Chiave> mantenute(p.mantieni.begin(), p.mantieni.end());
    // This copy's pending members, and the members it keeps against rows that would take them back.
    std::set<std::string> propri(tenuti.begin(), tenuti.end());
    if (mio != a.miei.end()) {
      for (const auto& [campo, v] : mio->second.campi) propri.insert(campo);
    }
    for (const auto& campo : propri) {
      if (loro->second.campi.count(campo) && !tenuti.count(campo)) continue;  // resolved "theirs"
      if (campo == "password_hash" || colonna_locale(k.first, campo)) continue;
      if (!(*riga)->contains(campo)) continue;
      // A reference to a row the other side deleted (and the user let go) is not written back: it would point
      // nowhere. The row keeps the reference the incoming row gives it.
      if (auto rif = schema.riferimento(k.first, campo); rif && (**riga)[campo].is_number_integer()) {
        auto g = cerca.global_uid(rif->riferita, (**riga)[campo].get<int64_t>());
        if (!g) return errore(g.error());
        if (*g) {
          const Chiave su{std::string(rif->riferita), **g};
          auto f = a.finale.find(su);
          if (f != a.finale.end() && !f->second && !mantenute.count(su)) continue;
        }
      }
      out.fusioni[k][campo] = (**riga)[campo];
    }
  }
  return out;
}

// An incoming row (references as global ids) with its references as this file's ids where it has the rows.
Result<Json> FormaLocale::in_forma_locale(const Chiave& k) {
  auto f = a_.finale.find(k);
  if (f == a_.finale.end() || !f->second) return Json{{"global_uid", k.second}};
  return con_id_locali(k.first, *f->second);
}

// The row as the incoming rows leave it or, when they do not write it, as the hub file holds it, with this file's
// ids; none when the hub does not hold it.
Result<std::optional<Json>> FormaLocale::sul_hub_in_forma_locale(const Chiave& k) {
  auto f = a_.finale.find(k);
  if (f != a_.finale.end()) {
    if (!f->second) return std::optional<Json>{};
    auto r = con_id_locali(k.first, *f->second);
    if (!r) return errore(r.error());
    return std::optional<Json>(std::move(*r));
  }
  return dal_file_hub(k);
}

// The row as the hub file holds it, with this file's ids; none when the hub file lacks it.
Result<std::optional<Json>> FormaLocale::dal_file_hub(const Chiave& k) {
  auto h = hub_file_.riga(k.first, k.second);
  if (!h) return errore(h.error());
  if (!*h) return std::optional<Json>{};
  auto r = con_id_locali(k.first, **h);
  if (!r) return errore(r.error());
  return std::optional<Json>(std::move(*r));
}

// The row as the hub file holds it, with this file's ids: the hub applies the incoming rows under the same locks
// as this copy and refuses what this copy refuses. When the hub file lacks the row (a push killed after filing the
// package that makes it), the row as the incoming rows leave it.
Result<std::optional<Json>> FormaLocale::come_la_tiene_il_hub(const Chiave& k) {
  auto h = dal_file_hub(k);
  if (!h || *h) return h;
  return sul_hub_in_forma_locale(k);
}

// A row in outgoing form (references as global ids) with the references as this file's ids, empty where this
// file lacks the row referred to.
Result<Json> FormaLocale::con_id_locali(const std::string& tabella, Json out) {
  for (const auto& rif : schema_.riferimenti_di(tabella)) {
    auto v = out.find(std::string(rif.colonna));
    if (v == out.end() || !v->is_string()) continue;
    auto id = cerca_.rowid(rif.riferita, v->get<std::string>());
    if (!id) return errore(id.error());
    *v = *id ? Json(**id) : Json(nullptr);
  }
  return out;
}

// The closure of a row kept against a deletion elsewhere: the row and every row of this file under it.
Result<std::vector<Chiave>> righe_sotto(Db& db, CercaRighe& cerca, const SchemaSync& schema, const Chiave& radice,
                                        bool solo_a_cascata) {
  std::vector<Chiave> out{radice};
  std::set<Chiave> visti{radice};
  for (std::size_t i = 0; i < out.size(); ++i) {
    const Chiave k = out[i];
    auto id = cerca.rowid(k.first, k.second);
    if (!id) return errore(id.error());
    if (!*id) continue;
    auto figli = righe_che_riferiscono(db, schema, k.first, **id, solo_a_cascata);
    if (!figli) return errore(figli.error());
    for (auto& f : *figli) {
      if (visti.insert(f).second) out.push_back(std::move(f));
    }
  }
  return out;
}

// The state each rewritten row has on the hub at the revision reached, read right after the incoming rows.
// A row the applier skipped (a locked baseline here takes nothing but its archiving) still holds this copy's state,
// not the hub's: its state on the hub is read from the hub, so that this copy's own pending change of it (the
// baseline archived here) goes out again instead of being withdrawn as if the hub had it already.
Result<void> fotografa_basi(Db& db, CercaRighe& cerca, FormaLocale& forma, const Analisi& a, const Piano& p,
                           const std::set<Chiave>& ripristinate, const std::map<Chiave, Json>& basi_dal_hub,
                           const std::vector<Chiave>& ricevute, const std::vector<Chiave>& saltate,
                           std::map<Chiave, std::optional<Json>>& basi) {
  std::set<Chiave> arrivate(ricevute.begin(), ricevute.end());
  std::set<Chiave> non_scritte;
  for (const auto& k : saltate) {
    if (!arrivate.count(k)) non_scritte.insert(k);
  }
  for (const auto& k : p.toccate) {
    const bool da_loro = a.finale.count(k) && !p.esclusi.count(k);
    if (!da_loro && !ripristinate.count(k) && !arrivate.count(k)) continue;
    auto id = cerca.rowid(k.first, k.second);
    if (!id) return errore(id.error());
    std::optional<Json> riga;
    if (auto h = basi_dal_hub.find(k); h != basi_dal_hub.end()) {
      riga = h->second;
    } else if (non_scritte.count(k)) {
      auto h = forma.come_la_tiene_il_hub(k);
      if (!h) return errore(h.error());
      riga = std::move(*h);
    } else if (*id) {
      auto r = riga_completa(db, k.first, **id);
      if (!r) return errore(r.error());
      riga = std::move(*r);
    }
    basi[k] = std::move(riga);
  }
  return {};
}

// Every row whose state here the pending commits no longer say: its pending commits are withdrawn (stamped with
// this pull) and, when it differs from the hub's row, one commit from the hub's row to this copy's takes their
// place.
Result<void> riscrivi_in_attesa(Db& db, CercaRighe& cerca, const SchemaSync& schema, HubInLettura& hub_file,
                                const Analisi& a, FormaLocale& forma, Piano& p,
                                const std::map<Chiave, CommitInAttesa>& commit_di,
                                const std::map<Chiave, std::optional<Json>>& base_nota,
                                const std::map<Chiave, std::optional<Json>>& basi,
                                const std::set<Chiave>& senza_base_letti, const std::string& uid_pull,
                                std::vector<RigaRimossa>& rimosse) {
  std::set<Chiave> senza_base = senza_base_letti;  // rows the hub no longer has at the revision reached
  for (const auto& radice : p.mantieni) {
    auto chiusura = righe_sotto(db, cerca, schema, radice);
    if (!chiusura) return errore(chiusura.error());
    for (const auto& k : *chiusura) {
      p.toccate.insert(k);
      senza_base.insert(k);
    }
  }
  // A row changed here whose deletion elsewhere is left out of this pull: this copy's pending change brings it back
  // to the hub at the next push, but the rows under it that went with the deletion there (a day's field values)
  // are not pending here. They go out again whole with it, or the hub would hold the row without them.
  for (const auto& k : p.esclusi_utente) {
    auto mio = a.miei.find({k.first, k.second});
    if (mio == a.miei.end() || mio->second.eliminata || !eliminata_in(a.loro, k)) continue;
    auto chiusura = righe_sotto(db, cerca, schema, k);
    if (!chiusura) return errore(chiusura.error());
    for (const auto& f : *chiusura) {
      if (f == k) continue;
      auto sul_hub = hub_file.riga(f.first, f.second);
      if (!sul_hub) return errore(sul_hub.error());
      if (*sul_hub) continue;  // still there (a reference emptied, not deleted): its own commits say the rest
      p.toccate.insert(f);
      senza_base.insert(f);
    }
  }
  // This copy's rows that are gone now without a deletion of their own: they went with a row deleted here or
  // there, or gave their key up. And rows whose references a deletion emptied after their commit was written: the
  // commit still names the row they belonged to, which may be back now (kept on another copy, or brought back).
  auto ultimo = db.prepare("SELECT after_json FROM audit_log WHERE local_seq = ?1");
  if (!ultimo) return errore(ultimo.error());
  for (const auto& [k, mio] : a.miei) {
    if (mio.eliminata) continue;
    const Chiave c = chiave_di(k);
    if (p.toccate.count(c)) continue;
    auto id = cerca.rowid(c.first, c.second);
    if (!id) return errore(id.error());
    if (!*id) {
      p.toccate.insert(c);
      if (std::none_of(rimosse.begin(), rimosse.end(),
                       [&](const RigaRimossa& r) { return r.entity == c.first && r.entity_global_uid == c.second; })) {
        rimosse.push_back({c.first, c.second, "eliminataAltrove", Json::object(), Json(nullptr)});
      }
      continue;
    }
    const auto& rifs = schema.riferimenti_di(c.first);
    auto in_attesa = commit_di.find(c);
    if (rifs.empty() || in_attesa == commit_di.end()) continue;
    ultimo->reset();
    ultimo->bind_int64(1, *std::max_element(in_attesa->second.seq.begin(), in_attesa->second.seq.end()));
    auto r = ultimo->step();
    if (!r) return errore(r.error());
    if (!*r || ultimo->col_is_null(0)) continue;
    const Json scritto = Json::parse(ultimo->col_text(0), nullptr, false);
    auto ora = riga_completa(db, c.first, **id);
    if (!ora) return errore(ora.error());
    if (!scritto.is_object() || !*ora) continue;
    for (const auto& rif : rifs) {
      const std::string col(rif.colonna);
      const Json nel_commit = scritto.value(col, Json(nullptr)), qui = (*ora)->value(col, Json(nullptr));
      if (!json_uguali(nel_commit, qui)) {
        p.toccate.insert(c);
        break;
      }
    }
  }
  const std::set<Chiave> rimuovi(p.rimuovi.begin(), p.rimuovi.end());
  auto ritira =
      db.prepare("UPDATE audit_log SET pushed_in_package = ?1 WHERE pushed_in_package IS NULL AND local_seq = ?2");
  if (!ritira) return errore(ritira.error());
  std::vector<Chiave> senza_commit;
  for (const auto& k : p.toccate) {
    auto id = cerca.rowid(k.first, k.second);
    if (!id) return errore(id.error());
    std::optional<Json> ora;
    if (*id) {
      auto r = riga_completa(db, k.first, **id);
      if (!r) return errore(r.error());
      ora = std::move(*r);
    }
    std::optional<Json> base;
    if (senza_base.count(k)) {
      base.reset();
    } else if (rimuovi.count(k)) {
      // The other copy's row as the hub has it: its key tells the hub to delete it before this copy's row takes
      // the key.
      auto r = forma.in_forma_locale(k);
      if (!r) return errore(r.error());
      base = std::move(*r);
    } else if (auto b = basi.find(k); b != basi.end()) {
      base = b->second;
    } else if (auto n = base_nota.find(k); n != base_nota.end()) {
      base = n->second;
      // A row this copy sent again whole (kept against a deletion elsewhere) and then deleted: its first pending
      // commit makes it, yet the hub holds it, so its deletion still has to reach the hub.
      if (!base && !ora) {
        auto h = forma.sul_hub_in_forma_locale(k);
        if (!h) return errore(h.error());
        base = std::move(*h);
      }
    } else {
      base = ora;  // neither side changed it in a way the hub does not know
    }
    // A deletion kept "mine" over the other side's change is made over the row as the hub holds it now, which this
    // copy has seen: a re-join that carries it later finds the hub's row among the states this copy knew.
    if (!ora && p.risolte_mio.count(k) && eliminata_in(a.miei, k)) {
      if (auto f = a.finale.find(k); f != a.finale.end() && f->second) {
        auto h = forma.sul_hub_in_forma_locale(k);
        if (!h) return errore(h.error());
        if (*h) base = std::move(*h);
      }
    }
    // Withdrawn: the pending commits of the row, one by one.
    const auto in_attesa = commit_di.find(k);
    if (in_attesa != commit_di.end()) {
      for (int64_t seq : in_attesa->second.seq) {
        ritira->reset();
        ritira->bind_text(1, uid_pull);
        ritira->bind_int64(2, seq);
        auto u = ritira->execute();
        if (!u) return errore(u.error());
      }
    }
    auto azione = effetto_netto(base, ora);
    if (!azione) {
      // Nothing to send, but the row's last recorded state must be the one it has now: the next version
      // measures this copy's edits against it.
      senza_commit.push_back(k);
      continue;
    }
    const int64_t entita_id = *id ? **id : (in_attesa != commit_di.end() ? in_attesa->second.id : 0);
    std::string nome(nome_azione(*azione));
    if (p.risolte_mio.count(k) && *azione == AzioneVersione::modifica) nome = "risolvi_conflitto";
    auto c = registra_commit(db, k.first, entita_id, nome, base, ora);
    if (!c) return errore(c.error());
  }
  return registra_basi(db, senza_commit, uid_pull);
}

}  // namespace sincro
