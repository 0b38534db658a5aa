#include "evm-sync/pull_decidi.h"

#include <algorithm>

#include "evm-db/sqlite.h"
#include "evm-db/sync/effetto_netto.h"
#include "evm-sync/applica.h"
#include "evm-sync/pull_in_attesa.h"
#include "evm-sync/uscita.h"
#include "evm-sync/utenti_uniti.h"

namespace sincro {

namespace {

// A row left out whose own rows (a card of a task left out, a field of a report left out) cannot be applied
// without it is left out with it, and offered again with it.
//
// A row left out keeps its natural key here (its UID, its place on the board, its day): an incoming row that would
// take that key is left out with it, or the two would meet.
Result<void> estendi_esclusioni(Db& db, CercaRighe& cerca, const SchemaSync& schema, const Analisi& a,
                                const std::set<Chiave>& contesi, Piano& p) {
  if (p.esclusi_utente.empty()) return {};
  auto seguono = righe_che_seguono(db, cerca, schema, a, contesi);
  if (!seguono) return errore(seguono.error());
  std::vector<Chiave> da_vedere(p.esclusi_utente.begin(), p.esclusi_utente.end());
  while (!da_vedere.empty()) {
    const Chiave k = std::move(da_vedere.back());
    da_vedere.pop_back();
    auto it = seguono->find(k);
    if (it == seguono->end()) continue;
    for (const auto& f : it->second) {
      if (p.esclusi_utente.insert(f).second) da_vedere.push_back(f);
    }
  }
  return {};
}

// Users this copy deleted because the same person's user made on another copy took their place here (an earlier
// pull; no command deletes a user): rows that still arrive naming them, sent before the merge or left out of a pull
// and offered again, name the user that stays. Pushed or not, the deletion stays in this copy's history.
Result<void> utenti_uniti_in_attesa(Db& db, std::map<std::string, std::string>& utenti_uniti) {
  auto eliminati = db.prepare(
      "SELECT before_json FROM audit_log WHERE entity = 'user_profile' AND action = 'elimina' "
      "AND before_json IS NOT NULL");
  if (!eliminati) return errore(eliminati.error());
  auto st = db.prepare("SELECT global_uid FROM user_profile WHERE user_uid = ?1");
  if (!st) return errore(st.error());
  for (;;) {
    auto e = eliminati->step();
    if (!e) return errore(e.error());
    if (!*e) break;
    const Json prima = Json::parse(eliminati->col_text(0), nullptr, false);
    if (!prima.is_object()) continue;
    auto gid = prima.find("global_uid");
    auto uid = prima.find("user_uid");
    if (gid == prima.end() || !gid->is_string() || uid == prima.end() || !uid->is_string()) continue;
    st->reset();
    st->bind_text(1, uid->get<std::string>());
    auto x = st->step();
    if (!x) return errore(x.error());
    if (!*x || st->col_is_null(0) || st->col_text(0) == gid->get<std::string>()) continue;
    utenti_uniti.emplace(gid->get<std::string>(), st->col_text(0));
  }
  return {};
}

}  // namespace

Result<std::map<Chiave, std::vector<Chiave>>> righe_che_seguono(Db& db, CercaRighe& cerca, const SchemaSync& schema,
                                                                const Analisi& a, const std::set<Chiave>& contesi) {
  std::map<Chiave, std::vector<Chiave>> out;
  RigheInUscita uscita(db);
  // Whether a row referred to is here, asked once per row: many rows refer to the same one (a project, a parent).
  std::map<Chiave, bool> presenti;
  for (const auto& k : a.ordine) {
    if (contesi.count(k) || a.non_escludibili.count(k)) continue;
    const auto& finale = a.finale.at(k);
    if (!finale) continue;
    // Its natural key, held here by a row that keeps it while its incoming change is left out. A row that holds
    // that key here itself already is the only one (every natural key is unique in the file): nothing to look for,
    // which spares a search of the whole table for each renamed task.
    if (const ChiaveNaturale* cn = chiave_naturale_di(k.first)) {
      auto id = cerca.rowid(k.first, k.second);
      if (!id) return errore(id.error());
      bool la_tiene = false;
      if (*id) {
        // Only the key's own members are read of the row here.
        auto qui = uscita.riga(k.first, **id, [&](std::string_view nome) {
          return std::find(cn->colonne.begin(), cn->colonne.end(), nome) != cn->colonne.end();
        });
        if (!qui) return errore(qui.error());
        la_tiene = *qui && std::all_of(cn->colonne.begin(), cn->colonne.end(), [&](std::string_view col) {
          auto x = (*qui)->find(std::string(col));
          auto y = finale->find(std::string(col));
          return x != (*qui)->end() && y != finale->end() && json_uguali(*x, *y);
        });
      }
      if (!la_tiene) {
        auto titolari = titolari_chiave(db, cerca, schema, *cn, k, *finale);
        if (!titolari) return errore(titolari.error());
        for (const auto& g : *titolari) out[{k.first, g}].push_back(k);
      }
    }
    // A row it refers to that is not here yet: left out, it never arrives.
    for (const auto& rif : schema.riferimenti_di(k.first)) {
      auto v = finale->find(std::string(rif.colonna));
      if (v == finale->end() || !v->is_string()) continue;
      Chiave su{std::string(rif.riferita), v->get<std::string>()};
      if (su == k) continue;
      auto presente = presenti.find(su);
      if (presente == presenti.end()) {
        auto q = cerca.rowid(su.first, su.second);
        if (!q) return errore(q.error());
        presente = presenti.emplace(su, q->has_value()).first;
      }
      if (!presente->second) out[std::move(su)].push_back(k);
    }
  }
  for (auto& [su, seguono] : out) {
    std::sort(seguono.begin(), seguono.end());
    seguono.erase(std::unique(seguono.begin(), seguono.end()), seguono.end());
  }
  return out;
}

std::set<Chiave> righe_contese(const Analisi& a) {
  std::set<Chiave> contesi;
  for (const auto& c : a.conflitti) {
    if (c.tipo == TipoConflitto::chiave_naturale) contesi.insert({c.entity, c.entity_global_uid});
  }
  return contesi;
}

namespace {

// A row kept here against the other side's deletion keeps its key: a new incoming row that takes that key (the other
// side made the same day's report anew after deleting this one) gives way to it, as a row whose key this copy keeps
// gives way when the clash is asked. Without it the kept row and the incoming one would meet on a unique key.
Result<void> cedono_a_tenuta(Db& db, CercaRighe& cerca, const SchemaSync& schema, const Analisi& a, const Chiave& k,
                             Piano& p) {
  const ChiaveNaturale* cn = chiave_naturale_di(k.first);
  if (!cn || cn->numera) return {};
  for (const auto& x : a.ordine) {
    if (x.first != k.first || x == k) continue;
    auto f = a.finale.find(x);
    if (f == a.finale.end() || !f->second) continue;
    const bool chiesta = std::any_of(a.conflitti.begin(), a.conflitti.end(), [&](const Conflitto& c) {
      return c.tipo == TipoConflitto::chiave_naturale && c.entity == x.first && c.entity_global_uid == x.second;
    });
    if (chiesta) continue;
    auto qui = cerca.rowid(x.first, x.second);
    if (!qui) return errore(qui.error());
    if (*qui) continue;
    auto titolari = titolari_chiave(db, cerca, schema, *cn, x, *f->second);
    if (!titolari) return errore(titolari.error());
    if (std::find(titolari->begin(), titolari->end(), k.second) == titolari->end()) continue;
    p.esclusi.insert(x);
    p.eliminate_qui.insert(x);
    p.rimuovi.push_back(x);
  }
  return {};
}

}  // namespace

Result<Piano> decidi(Db& db, const SchemaSync& schema, const Analisi& a,
                     const std::vector<RisoluzioneSync>& risoluzioni, const std::vector<EsclusioneSync>& escludi) {
  Piano p;
  CercaRighe cerca(db);
  for (const auto& e : escludi) {
    const Chiave k{e.entity, e.entity_global_uid};
    if (a.non_escludibili.count(k) &&
        std::none_of(a.conflitti.begin(), a.conflitti.end(), [&](const Conflitto& c) {
          return c.tipo == TipoConflitto::chiave_naturale && c.entity == k.first && c.entity_global_uid == k.second;
        })) {
      return errore("la riga " + k.first + " (global_uid " + k.second +
                    ") non può essere esclusa da questo pull: il suo numero deve restare allineato con l'hub");
    }
    p.esclusi_utente.insert(k);
  }
  const std::set<Chiave> diretti = p.esclusi_utente;
  // A row whose key clashes with one of this copy's rows is never left out along with another row: it needs a side.
  auto x = estendi_esclusioni(db, cerca, schema, a, righe_contese(a), p);
  if (!x) return errore(x.error());
  p.esclusi = p.esclusi_utente;
  for (const auto& [k, mio] : a.miei) {
    if (mio.eliminata) p.eliminate_qui.insert(chiave_di(k));
  }
  std::set<Chiave> ripristinate;
  for (const auto& c : a.conflitti) {
    const Chiave k{c.entity, c.entity_global_uid};
    // Two rows that mean the same thing cannot both reach the hub: one of them must give way now.
    if (c.tipo == TipoConflitto::chiave_naturale && diretti.count(k)) {
      return errore("la riga " + c.entity + " (global_uid " + c.entity_global_uid +
                    ") non può essere esclusa: la sua chiave è presa da una riga di questa copia, scegli un lato");
    }
    if (p.esclusi_utente.count(k)) continue;
    const RisoluzioneSync* r = trova_risoluzione(c, risoluzioni);
    if (!r) return errore("conflitto non risolto: " + c.entity + " (global_uid " + c.entity_global_uid + ")");
    const bool mio = r->lato == "mio";
    if (mio) p.risolte_mio.insert(k);
    switch (c.tipo) {
      case TipoConflitto::campo_diverso:
        if (mio) p.tenuti[k].insert(c.campo);
        break;
      case TipoConflitto::riga_intera:
        if (mio) p.tenuti[k].insert(c.campi_sovrapposti.begin(), c.campi_sovrapposti.end());
        break;
      case TipoConflitto::elimina_vs_modifica:
        for (const auto& d : c.dipendenti) {
          const Chiave dk{d.entity, d.entity_global_uid};
          if (a.miei.count({dk.first, dk.second})) p.toccate.insert(dk);
        }
        if (c.lato_elimina == "mio") {
          if (mio) {
            // The deletion made here stands: the other side's rows of it are left out, and what they added under
            // it goes the way the schema takes it.
            p.esclusi.insert(k);
            p.eliminate_qui.insert(k);
          } else {
            p.ripristina.push_back(k);
            ripristinate.insert(k);
          }
        } else if (mio) {
          p.esclusi.insert(k);
          p.mantieni.push_back(k);
          // The rows under it that the incoming rows delete with it stay too. One that is not under it here (the
          // column of a card kept with its task, which the incoming rows delete as well) stays as a row kept of its
          // own, and goes back whole with the next push; else the card would go with its column.
          std::optional<std::set<Chiave>> sotto;
          for (const auto& d : c.dipendenti) {
            const Chiave dk{d.entity, d.entity_global_uid};
            auto f = a.finale.find(dk);
            if (f == a.finale.end() || f->second) continue;
            p.esclusi.insert(dk);
            if (!sotto) {
              auto r = righe_sotto(db, cerca, schema, k);
              if (!r) return errore(r.error());
              sotto.emplace(r->begin(), r->end());
            }
            if (!sotto->count(dk) && std::find(p.mantieni.begin(), p.mantieni.end(), dk) == p.mantieni.end()) {
              p.mantieni.push_back(dk);
            }
          }
          auto x = cedono_a_tenuta(db, cerca, schema, a, k, p);
          if (!x) return errore(x.error());
        }
        break;
      case TipoConflitto::chiave_naturale:
        // This copy deleted the incoming record and made another of its key: the side kept decides the deletion.
        if (auto e = a.eliminazioni_nella_chiave.find(k); e != a.eliminazioni_nella_chiave.end()) {
          for (const auto& d : e->second.dipendenti) {
            const Chiave dk{d.entity, d.entity_global_uid};
            if (a.miei.count({dk.first, dk.second})) p.toccate.insert(dk);
          }
          if (!mio) {
            p.ripristina.push_back(k);
            ripristinate.insert(k);
          }
        }
        if (mio) {
          p.esclusi.insert(k);
          p.eliminate_qui.insert(k);
          p.rimuovi.push_back(k);
          // The same person made on both copies: the rows that name the other copy's user name this one.
          if (c.entity == "user_profile") p.utenti_uniti[c.entity_global_uid] = c.global_uid_locale;
        } else {
          p.cedi.push_back({c.entity, c.global_uid_locale});
          if (c.entity == "user_profile") p.utenti_ceduti[{c.entity, c.global_uid_locale}] = c.entity_global_uid;
        }
        break;
    }
  }
  // A member kept "mine" is this copy's value, read before anything is applied: a row gone from this copy (taken
  // with a row deleted here, which left no commit of its own) has no value to keep, and the whole pull stops before
  // it writes anything, rather than let the incoming value stand where "mine" was chosen.
  for (const auto& c : a.conflitti) {
    if (c.tipo != TipoConflitto::campo_diverso && c.tipo != TipoConflitto::riga_intera) continue;
    if (p.esclusi_utente.count({c.entity, c.entity_global_uid})) continue;
    const RisoluzioneSync* r = trova_risoluzione(c, risoluzioni);
    if (!r || r->lato != "mio") continue;
    auto id = cerca.rowid(c.entity, c.entity_global_uid);
    if (!id) return errore(id.error());
    if (!*id) return errore(c.entity + ": riga non trovata per il ripristino");
  }
  for (const auto& k : ripristinate) p.eliminate_qui.erase(k);
  // Read on every incoming row: the user that stays there may be left out here, given way to this copy's own.
  for (auto& [da, verso] : utenti_uniti_nella_lista(a.hub.righe_in_arrivo)) p.utenti_uniti.emplace(da, verso);
  for (const auto& [da, verso] : a.utenti_uniti_riproposte) p.utenti_uniti.emplace(da, verso);
  auto u = utenti_uniti_in_attesa(db, p.utenti_uniti);
  if (!u) return errore(u.error());
  // A user of this copy that gives way now to the other copy's user of the same person: the users that went into it
  // earlier go into that one, and the other copy's user, which this copy had once made one with it, stays.
  for (const auto& [ceduto, resta] : p.utenti_ceduti) {
    for (auto it = p.utenti_uniti.begin(); it != p.utenti_uniti.end();) {
      if (it->second != ceduto.second) {
        ++it;
      } else if (it->first == resta) {
        it = p.utenti_uniti.erase(it);
      } else {
        it->second = resta;
        ++it;
      }
    }
  }
  for (const auto& [k, mio] : a.miei) {
    const Chiave c = chiave_di(k);
    if (a.loro.count(k) && !p.esclusi_utente.count(c)) p.toccate.insert(c);
  }
  for (const auto& k : p.cedi) p.toccate.insert(k);
  for (const auto& k : p.rimuovi) p.toccate.insert(k);
  // Members kept against rows that would take them back: this copy's value goes out again, over the hub's.
  for (const auto& [k, campi] : p.tenuti) {
    if (!campi.empty() && !p.esclusi.count(k)) p.toccate.insert(k);
  }
  return p;
}

}  // namespace sincro
