#include "evm-sync/riparti_chiavi.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "evm-db/apertura.h"
#include "evm-db/sqlite.h"
#include "evm-sync/applica.h"
#include "evm-sync/etichette.h"
#include "evm-sync/pull_numeri.h"
#include "evm-sync/schema_sync.h"
#include "evm-sync/uscita.h"

namespace sincro {

namespace {

bool conta(const RigaPackage& r) {
  return r.entity_global_uid && !(r.entity == "task" && r.action == "imposta_predecessori");
}

// Each entity's last state among the rows (null: deleted last), copied: the rows are rewritten afterwards.
std::map<Chiave, std::optional<Json>> stati_finali(const std::vector<RigaPackage>& righe) {
  std::map<Chiave, std::optional<Json>> out;
  for (const auto& r : righe) {
    if (!conta(r)) continue;
    auto& s = out[{r.entity, *r.entity_global_uid}];
    if (r.action == "elimina") {
      s.reset();
    } else if (const Json* d = r.dopo()) {
      s = *d;
    }
  }
  return out;
}

// Whether two row texts give the same value to every column of the key.
bool stessa_chiave(const ChiaveNaturale& cn, const Json& a, const Json& b) {
  for (std::string_view c : cn.colonne) {
    auto x = a.find(std::string(c));
    auto y = b.find(std::string(c));
    if ((x == a.end()) != (y == b.end()) || (x != a.end() && *x != *y)) return false;
  }
  return true;
}

// A row text rewritten by `cambia`, with its members in byte order as every row text is written.
void riscrivi(TestoRiga& testo, const std::function<void(Json&)>& cambia) {
  const Json* o = testo.oggetto();
  if (!o) return;
  std::map<std::string, Json> ordinati;
  for (auto m = o->begin(); m != o->end(); ++m) ordinati[m.key()] = m.value();
  Json nuovo = Json::object();
  for (auto& [nome, valore] : ordinati) nuovo[nome] = std::move(valore);
  cambia(nuovo);
  testo = json_compatto(nuovo);
}

class Assestatore {
 public:
  Assestatore(Db& db, const SchemaSync& schema, std::vector<RigaPackage>& righe, Assestamento& a)
      : db_(db), schema_(schema), cerca_(db), righe_(righe), a_(a) {}

  Result<void> esegui() {
    // In the order of the keys: a report merged into the hub's is the report its field values name when theirs are
    // looked at.
    for (const auto& cn : chiavi_naturali()) {
      const auto finali = stati_finali(righe_);
      for (const auto& [k, s] : finali) {
        if (k.first != cn.tabella || !s) continue;
        auto altra = titolare(cn, *s, k.second);
        if (!altra) return errore(altra.error());
        if (!*altra) continue;
        // A user of the hub that this copy deleted, keeping its own user with the same id (a pull answered "mine"):
        // the applier would make the two one row, and the version would record neither the deletion nor a new
        // user. The two are one person: this copy's user becomes the hub's, with this copy's values, and the
        // deletion goes.
        if (cn.tabella == "user_profile" && finali.count({k.first, **altra}) && !finali.at({k.first, **altra})) {
          std::erase_if(righe_, [&](const RigaPackage& r) {
            return r.entity == k.first && r.entity_global_uid == **altra && r.action == "elimina";
          });
          unisci(k, **altra);
          continue;
        }
        // A row of the hub that this copy changes too holds the key this copy gives it, not its own, unless this
        // copy gives it the same key (its rows carry over only what this copy changed: the key may be the hub's).
        if (auto f = finali.find({k.first, **altra}); f != finali.end() && (!f->second || !stessa_chiave(cn, *f->second, *s))) {
          continue;
        }
        if (cn.numera) {
          auto r = rinumera(cn, k, *s, finali);
          if (!r) return r;
        } else {
          unisci(k, **altra);
          auto d = chiedi_membri_diversi(cn, **altra);
          if (!d) return d;
        }
      }
      if (cn.numera) {
        auto r = separa_numeri_uguali(cn);
        if (!r) return r;
      }
    }
    return {};
  }

  // The users this copy's rows name that the hub's copy lacks, and that no row writes: a user of this copy that the
  // hub holds under another global id with the same user id (made on two copies, and made one on the hub by a pull
  // this copy did not take) is the hub's user, as a pull makes it.
  Result<void> utenti_riferiti(const std::map<std::string, std::string>& utenti_della_copia) {
    std::set<std::string> scritti, visti;
    for (const auto& r : righe_) {
      if (r.entity == "user_profile" && r.entity_global_uid) scritti.insert(*r.entity_global_uid);
    }
    std::vector<std::string> nominati;
    for (const auto& rif : schema_.riferimenti_verso("user_profile")) {
      for (const auto& r : righe_) {
        if (r.entity != rif.tabella) continue;
        for (const Json* o : {r.prima(), r.dopo()}) {
          if (!o) continue;
          auto v = o->find(std::string(rif.colonna));
          if (v == o->end() || !v->is_string() || scritti.count(v->get<std::string>())) continue;
          if (visti.insert(v->get<std::string>()).second) nominati.push_back(v->get<std::string>());
        }
      }
    }
    auto st = db_.prepare("SELECT global_uid FROM user_profile WHERE user_uid = ?1 AND global_uid IS NOT NULL LIMIT 1");
    if (!st) return errore(st.error());
    for (const auto& g : nominati) {
      auto uid = utenti_della_copia.find(g);
      if (uid == utenti_della_copia.end()) continue;
      auto id = cerca_.rowid("user_profile", g);
      if (!id) return errore(id.error());
      if (*id) continue;
      st->reset();
      st->bind_text(1, uid->second);
      auto r = st->step();
      if (!r) return errore(r.error());
      if (!*r) continue;
      const std::string suo = st->col_text(0);
      st->reset();
      unisci({"user_profile", g}, suo);
    }
    return {};
  }

 private:
  // The hub's row, other than `gid`, that holds the key the row `riga` gives, if any. A key that names a row the hub
  // does not have, or that is empty, meets none.
  Result<std::optional<std::string>> titolare(const ChiaveNaturale& cn, const Json& riga, const std::string& gid) {
    std::string sql = "SELECT global_uid FROM \"" + std::string(cn.tabella) + "\" WHERE global_uid IS NOT ?1";
    std::vector<ValoreSql> valori;
    for (std::string_view c : cn.colonne) {
      auto v = riga.find(std::string(c));
      if (v == riga.end() || v->is_null()) return std::optional<std::string>{};
      if (auto rif = schema_.riferimento(cn.tabella, c)) {
        if (!v->is_string()) return std::optional<std::string>{};
        auto id = cerca_.rowid(rif->riferita, v->get<std::string>());
        if (!id) return errore(id.error());
        if (!*id) return std::optional<std::string>{};
        valori.emplace_back(**id);
      } else {
        auto x = valore_sql_da_json(*v);
        if (!x) return errore(std::string(cn.tabella) + "." + std::string(c) + ": " + x.error());
        valori.push_back(std::move(*x));
      }
      sql += " AND \"" + std::string(c) + "\" = ?" + std::to_string(valori.size() + 1);
    }
    auto st = db_.prepare(sql + " LIMIT 1");
    if (!st) return errore(st.error());
    st->bind_text(1, gid);
    for (std::size_t i = 0; i < valori.size(); ++i) lega_valore(*st, static_cast<int>(i + 2), valori[i]);
    auto r = st->step();
    if (!r) return errore(r.error());
    if (!*r) return std::optional<std::string>{};
    return std::optional<std::string>(st->col_text(0));
  }

  // The next number after the highest the hub holds, this copy's rows give, or this re-join gave already: a task's
  // UID in the project, a column's place on its board.
  Result<Json> numero_libero(const ChiaveNaturale& cn, const Json& riga,
                             const std::map<Chiave, std::optional<Json>>& finali) {
    const bool colonna = cn.tabella == "kanban_column";
    const std::string numero(cn.colonne.back());
    std::string ambito = "task";
    int64_t massimo = colonna ? -1 : 0;
    if (colonna) {
      auto b = riga.find("board_id");
      if (b == riga.end() || !b->is_string()) return errore("kanban_column senza board_id");
      ambito = b->get<std::string>();
      auto id = cerca_.rowid("kanban_board", ambito);
      if (!id) return errore(id.error());
      if (*id) {
        auto st = db_.prepare("SELECT COALESCE(MAX(position), -1) FROM kanban_column WHERE board_id = ?1");
        if (!st) return errore(st.error());
        st->bind_int64(1, **id);
        auto r = st->step();
        if (!r) return errore(r.error());
        massimo = st->col_int64(0);
      }
    } else {
      auto st = db_.prepare(
          "SELECT COALESCE(MAX(CAST(uid_source AS INTEGER)), 0) FROM task WHERE uid_source <> '' "
          "AND uid_source NOT GLOB '*[^0-9]*' AND length(uid_source) < 19");
      if (!st) return errore(st.error());
      auto r = st->step();
      if (!r) return errore(r.error());
      massimo = st->col_int64(0);
    }
    for (const auto& [k, s] : finali) {
      if (k.first != cn.tabella || !s) continue;
      if (colonna) {
        auto b = s->find("board_id");
        if (b == s->end() || !b->is_string() || b->get<std::string>() != ambito) continue;
      }
      auto v = s->find(numero);
      if (v == s->end()) continue;
      if (auto x = numero_intero(*v)) massimo = std::max(massimo, *x);
    }
    if (auto g = dati_.find(ambito); g != dati_.end()) massimo = std::max(massimo, g->second);
    dati_[ambito] = massimo + 1;
    if (colonna) return Json(massimo + 1);
    return Json(std::to_string(massimo + 1));
  }

  Result<void> rinumera(const ChiaveNaturale& cn, const Chiave& k, const Json& riga,
                        const std::map<Chiave, std::optional<Json>>& finali) {
    const std::string colonna(cn.colonne.back());
    auto libero = numero_libero(cn, riga, finali);
    if (!libero) return errore(libero.error());
    auto prima = riga.find(colonna);
    a_.rinumerati.push_back({k.first, k.second, colonna, prima == riga.end() ? Json(nullptr) : *prima, *libero});
    for (auto& r : righe_) {
      if (!conta(r) || r.entity != k.first || *r.entity_global_uid != k.second || !r.dopo()) continue;
      riscrivi(r.after_json, [&](Json& o) {
        if (o.contains(colonna)) o[colonna] = *libero;
      });
    }
    return {};
  }

  // Two of the rows that end on one number: each held it when this copy wrote it, but only this copy's own rows are
  // carried, and other copies' moves that it took in between (in revisions the hub lost) are not. The entity whose
  // last row comes later in the list keeps the number; the others take the next free one.
  Result<void> separa_numeri_uguali(const ChiaveNaturale& cn) {
    const auto finali = stati_finali(righe_);
    std::map<Chiave, std::size_t> ultima;
    for (std::size_t i = 0; i < righe_.size(); ++i) {
      if (conta(righe_[i]) && righe_[i].entity == cn.tabella) ultima[{righe_[i].entity, *righe_[i].entity_global_uid}] = i;
    }
    std::vector<std::pair<std::size_t, Chiave>> dall_ultima;
    for (const auto& [k, i] : ultima) {
      if (finali.at(k)) dall_ultima.emplace_back(i, k);
    }
    std::sort(dall_ultima.rbegin(), dall_ultima.rend());
    std::set<std::string> presi;
    for (const auto& [i, k] : dall_ultima) {
      const Json& riga = *finali.at(k);
      auto valore = valore_chiave(cn, riga);
      if (!valore || presi.insert(*valore).second) continue;
      auto r = rinumera(cn, k, riga, finali);
      if (!r) return r;
    }
    return {};
  }

  // This copy's record becomes the hub's: its rows write the hub's record, and every row that named it names the
  // hub's.
  void unisci(const Chiave& k, const std::string& altra) {
    a_.unite.push_back({k.first, k.second, k.first == "user_profile" ? "utenteUnito" : "chiaveUnita"});
    a_.gid_unite.push_back(altra);
    const auto& verso = schema_.riferimenti_verso(k.first);
    for (auto& r : righe_) {
      if (!conta(r)) continue;
      if (r.entity == k.first && *r.entity_global_uid == k.second) {
        r.entity_global_uid = altra;
        for (TestoRiga* t : {&r.after_json, &r.before_json}) {
          riscrivi(*t, [&](Json& o) {
            if (o.contains("global_uid")) o["global_uid"] = altra;
          });
        }
        continue;
      }
      for (const auto& rif : verso) {
        if (r.entity != rif.tabella) continue;
        for (TestoRiga* t : {&r.after_json, &r.before_json}) {
          const Json* o = t->oggetto();
          if (!o) continue;
          auto v = o->find(std::string(rif.colonna));
          if (v == o->end() || !v->is_string() || v->get<std::string>() != k.second) continue;
          riscrivi(*t, [&](Json& x) { x[std::string(rif.colonna)] = altra; });
        }
      }
    }
  }

  // The hub's record `altra` that this copy's record became: a member both give a value a person reads, the two
  // different, is not written over the hub's accepted value unseen. The carried rows write the hub's value and the
  // next pull preview asks mine / theirs. A member only one side filled takes that side's value.
  Result<void> chiedi_membri_diversi(const ChiaveNaturale& cn, const std::string& altra) {
    const std::string tabella(cn.tabella);
    const auto finali = stati_finali(righe_);
    auto f = finali.find({tabella, altra});
    if (f == finali.end() || !f->second) return {};
    auto id = cerca_.rowid(tabella, altra);
    if (!id) return errore(id.error());
    if (!*id) return {};
    auto hub = uscita_.riga(tabella, **id);
    if (!hub) return errore(hub.error());
    if (!*hub) return {};
    auto vuoto = [](const Json& v) { return v.is_null() || (v.is_string() && v.get<std::string>().empty()); };
    std::map<std::string, Json> del_hub;
    for (auto m = f->second->begin(); m != f->second->end(); ++m) {
      const std::string& nome = m.key();
      if (nome == "global_uid" || !membro_leggibile(tabella, nome)) continue;
      if (std::find(cn.colonne.begin(), cn.colonne.end(), nome) != cn.colonne.end()) continue;
      auto h = (*hub)->find(nome);
      if (h == (*hub)->end() || vuoto(*h) || vuoto(m.value()) || *h == m.value()) continue;
      // When the record was made is the hub's record's own: no one filled it, and no one is asked.
      if (nome == "created_at") {
        del_hub[nome] = *h;
        continue;
      }
      DomandaRipartenza d;
      d.entity = tabella;
      d.entity_global_uid = altra;
      d.campo = nome;
      d.mio = m.value();
      d.base = Json(nullptr);
      d.loro = *h;
      a_.domande.push_back(std::move(d));
      del_hub[nome] = *h;
    }
    if (del_hub.empty()) return {};
    for (auto& r : righe_) {
      if (!conta(r) || r.entity != tabella || *r.entity_global_uid != altra || !r.dopo()) continue;
      riscrivi(r.after_json, [&](Json& o) {
        for (const auto& [nome, v] : del_hub) {
          if (o.contains(nome)) o[nome] = v;
        }
      });
    }
    return {};
  }

  Db& db_;
  const SchemaSync& schema_;
  CercaRighe cerca_;
  RigheInUscita uscita_{db_};
  std::vector<RigaPackage>& righe_;
  Assestamento& a_;
  std::map<std::string, int64_t> dati_;  // the highest number given so far, per project (tasks) or board (columns)
};

}  // namespace

Result<void> assesta_chiavi(Db& nuova, std::vector<RigaPackage>& righe,
                            const std::map<std::string, std::string>& utenti_della_copia, Assestamento& a) {
  auto schema = SchemaSync::leggi(nuova);
  if (!schema) return errore(schema.error());
  Assestatore assestatore(nuova, *schema, righe, a);
  auto u = assestatore.utenti_riferiti(utenti_della_copia);
  if (!u) return u;
  return assestatore.esegui();
}

Result<void> assesta_codici_wbs(Db& nuova, const std::vector<RigaPackage>& righe, Assestamento& a) {
  auto h = leggi_intestazione_progetto(nuova);
  if (!h) return errore(h.error());
  std::set<Chiave> toccate;
  std::set<std::string> visti;
  for (const auto& r : righe) {
    if (r.entity != "wbs" || !r.entity_global_uid || r.action == "elimina") continue;
    const Json* d = r.dopo();
    const Json* p = r.prima();
    if (!d || !d->contains("code") || (p && p->contains("code") && (*p)["code"] == (*d)["code"])) continue;
    if (!visti.insert(*r.entity_global_uid).second) continue;
    auto x = rinumera_wbs(nuova, {"wbs", *r.entity_global_uid}, h->id, toccate, a.rinumerati);
    if (!x) return x;
  }
  return {};
}

Result<void> etichetta_assestamento(Db& nuova, Assestamento& a) {
  Etichettatore et(nuova, nullptr, nullptr);
  for (auto& r : a.rinumerati) {
    auto e = et.di({r.entity, r.entity_global_uid});
    if (!e) return errore(e.error());
    r.etichetta = std::move(*e);
  }
  for (std::size_t i = 0; i < a.unite.size(); ++i) {
    auto e = et.di({a.unite[i].entity, a.gid_unite[i]});
    if (!e) return errore(e.error());
    a.unite[i].etichetta = std::move(*e);
  }
  return {};
}

}  // namespace sincro
