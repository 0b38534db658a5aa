#include "evm-sync/pull_applica.h"

#include <algorithm>
#include <set>

#include "evm-db/disco_pieno.h"
#include "evm-db/sqlite.h"
#include "evm-db/sync/commit_log.h"
#include "evm-db/sync/effetto_netto.h"
#include "evm-sync/cascata.h"
#include "evm-sync/etichette.h"
#include "evm-sync/trasporto.h"
#include "evm-sync/uscita.h"

namespace sincro {

void unisci(EsitoApplicazione& a, EsitoApplicazione b) {
  a.note.insert(a.note.end(), b.note.begin(), b.note.end());
  a.applicate += b.applicate;
  a.saltate.insert(a.saltate.end(), b.saltate.begin(), b.saltate.end());
  a.scritte.insert(a.scritte.end(), b.scritte.begin(), b.scritte.end());
  a.cadute.insert(a.cadute.end(), b.cadute.begin(), b.cadute.end());
  a.annullate.insert(a.annullate.end(), b.annullate.begin(), b.annullate.end());
  a.eliminate.insert(a.eliminate.end(), b.eliminate.begin(), b.eliminate.end());
  a.task_eliminati = a.task_eliminati || b.task_eliminati;
  a.task_da_ripianificare.insert(a.task_da_ripianificare.end(), b.task_da_ripianificare.begin(),
                                 b.task_da_ripianificare.end());
  a.wbs_scritte.insert(a.wbs_scritte.end(), b.wbs_scritte.begin(), b.wbs_scritte.end());
  a.tenute_qui.insert(a.tenute_qui.end(), b.tenute_qui.begin(), b.tenute_qui.end());
}

namespace {

// A row this file holds under a row the list deletes for good, through a reference that cascades, and that the list
// writes again after that deletion: where the packages were applied one by one, the deletion took it with the rest
// of what hung there (a card in a column deleted there), and a later package wrote it again (another copy keeping
// its change of the card) without what hung under it. Applied as one list, the row is written before the deletion
// and nothing takes what hangs under it: it counts as deleted and written again at that deletion's place, and what
// hangs under it goes the way it went there (unless the hub holds it still).
Result<void> aggiungi_ricreate_con_la_cancellazione(Db& db, CercaRighe& cerca, const SchemaSync& schema,
                                                    ListaDaApplicare& lista) {
  std::set<std::string> scritte;  // tables the list writes rows of
  for (const auto& r : lista.righe) {
    if (r.action != "elimina") scritte.insert(r.entity);
  }
  for (const auto& r : lista.righe) {
    if (r.action != "elimina" || !r.entity_global_uid) continue;
    const Chiave x{r.entity, *r.entity_global_uid};
    const auto eliminata_a = lista.posizioni.find(x);
    if (eliminata_a == lista.posizioni.end()) continue;
    std::optional<int64_t> id;
    bool cercato = false;
    for (const auto& rif : schema.riferimenti_verso(x.first)) {
      if (rif.azione != AllaCancellazione::cascata || !scritte.count(std::string(rif.tabella))) continue;
      if (!cercato) {
        auto trovato = cerca.rowid(x.first, x.second);
        if (!trovato) return errore(trovato.error());
        id = *trovato;
        cercato = true;
      }
      if (!id) break;
      // Names from the fixed reference list only.
      auto st = db.prepare("SELECT global_uid FROM \"" + std::string(rif.tabella) + "\" WHERE \"" +
                           std::string(rif.colonna) + "\" = ?1 AND global_uid IS NOT NULL");
      if (!st) return errore(st.error());
      st->bind_int64(1, *id);
      for (;;) {
        auto passo = st->step();
        if (!passo) return errore(passo.error());
        if (!*passo) break;
        const Chiave figlio{std::string(rif.tabella), st->col_text(0)};
        auto p = lista.posizioni.find(figlio);
        if (p == lista.posizioni.end() || p->second < eliminata_a->second) continue;
        lista.ricreate.try_emplace(figlio, eliminata_a->second);
      }
    }
  }
  return {};
}

}  // namespace

Result<EsitoApplicazione> applica_in_arrivo(Db& db, CercaRighe& cerca, const SchemaSync& schema,
                                            HubInLettura& hub_file, Analisi& a, const Piano& p,
                                            const std::map<Chiave, CommitInAttesa>& commit_di,
                                            const std::map<Chiave, std::map<std::string, Json>>& fusioni,
                                            const std::vector<RigaPackage>& righe_ripristino,
                                            bool& arrivano_eliminazioni, std::vector<std::string>& non_applicate,
                                            std::vector<RigaRimossa>& rimosse,
                                            std::map<Chiave, std::string>& testi_eliminate) {
  auto rimossa = [&](const Chiave& k, const std::string& motivo) {
    rimosse.push_back({k.first, k.second, motivo, Json::object(), Json(nullptr)});
  };
  OpzioniApplicazione opz;
  opz.eliminate = p.eliminate_qui;
  opz.utenti_uniti = p.utenti_uniti;
  for (const auto& [k, c] : commit_di) opz.proprie.insert(k);
  // So are the rows a side was chosen for that leaves them here ("mine" against their deletion, and what stays with
  // them): a row they hang from that the list deletes and writes again does not take them along.
  for (const auto& k : p.esclusi) {
    if (!p.esclusi_utente.count(k)) opz.proprie.insert(k);
  }
  opz.tenuti_qui = fusioni;
  // The analysis' list of the incoming rows is read no more: the list applied is made again below from the
  // packages, and on a large pull the ordering wants the room the analysis' list holds.
  arrivano_eliminazioni = std::any_of(a.hub.righe_in_arrivo.begin(), a.hub.righe_in_arrivo.end(),
                                       [](const RigaPackage& r) { return r.action == "elimina"; });
  std::vector<RigaPackage>().swap(a.hub.righe_in_arrivo);
  // Every incoming row in revision order, then the rows brought back from the hub file (newer still): applied as
  // one list, where only each entity's last row counts.
  std::vector<RigaPackage> righe;
  auto aggiungi = [&](const std::vector<RigaPackage>& sorgente) {
    for (const auto& r : sorgente) {
      if (r.entity_global_uid && p.esclusi.count({r.entity, *r.entity_global_uid})) continue;
      righe.push_back(r);
    }
  };
  aggiungi(a.righe_riproposte);
  for (const auto& pk : a.hub.pacchetti) aggiungi(pk.firmato.package.righe);
  righe.insert(righe.end(), righe_ripristino.begin(), righe_ripristino.end());
  ListaDaApplicare lista = prepara_applicazione(std::move(righe));
  {
    auto x = aggiungi_ricreate_con_la_cancellazione(db, cerca, schema, lista);
    if (!x) return errore(x.error());
  }
  // This file's rows under an entity the list deletes and writes again go the way that deletion took them where it
  // was applied, unless the hub holds them still: they reached it after that deletion (a note written here on a
  // card left out of an earlier pull, and pushed meanwhile), and stay.
  // So do the rows under those rows, down to the last. A row the hub holds with its reference emptied (ON DELETE
  // SET NULL: a punch item of a task deleted and written again) is not held under it: its reference is emptied here too.
  for (const auto& [k, posizione] : lista.ricreate) {
    auto chiusura = righe_sotto(db, cerca, schema, k);
    if (!chiusura) return errore(chiusura.error());
    const std::set<Chiave> nella_chiusura(chiusura->begin(), chiusura->end());
    for (const auto& f : *chiusura) {
      if (f == k || opz.proprie.count(f)) continue;
      auto h = hub_file.riga(f.first, f.second);
      if (!h) return errore(h.error());
      if (!*h) continue;
      const bool ancora_sotto = std::any_of(
          schema.riferimenti_di(f.first).begin(), schema.riferimenti_di(f.first).end(), [&](const auto& rif) {
            auto v = (*h)->find(std::string(rif.colonna));
            return v != (*h)->end() && v->is_string() &&
                   nella_chiusura.count({std::string(rif.riferita), v->template get<std::string>()});
          });
      if (ancora_sotto) opz.proprie.insert(f);
    }
  }
  auto testi = righe_da_eliminare(db, lista.righe);
  if (!testi) return errore(testi.error());
  testi_eliminate.merge(*testi);
  auto e = applica_righe(db, lista, opz);
  if (!e) return errore(e.error());
  non_applicate.insert(non_applicate.end(), e->note.begin(), e->note.end());
  // This copy kept its own row over another copy's row with the same key (the day's report): that row goes on every
  // copy, and so does what came under it, which never was here. The rest fell with a row deleted here.
  std::set<Chiave> con_chiave_tenuta;
  for (const auto& k : p.rimuovi) {
    if (k.first == "user_profile") continue;  // a user is merged into this copy's, not removed
    con_chiave_tenuta.insert(k);
    rimossa(k, "chiaveTenuta");
  }
  std::set<Chiave> sotto_tenuta;
  for (bool cresciuto = true; cresciuto;) {
    cresciuto = false;
    for (const auto& k : e->cadute) {
      if (sotto_tenuta.count(k)) continue;
      auto f = a.finale.find(k);
      if (f == a.finale.end() || !f->second) continue;
      for (const auto& rif : schema.riferimenti_di(k.first)) {
        auto v = f->second->find(std::string(rif.colonna));
        if (v == f->second->end() || !v->is_string()) continue;
        const Chiave su{std::string(rif.riferita), v->get<std::string>()};
        if (!con_chiave_tenuta.count(su) && !sotto_tenuta.count(su)) continue;
        sotto_tenuta.insert(k);
        cresciuto = true;
        break;
      }
    }
  }
  for (const auto& k : e->cadute) rimossa(k, sotto_tenuta.count(k) ? "conChiaveTenuta" : "eliminataQui");
  for (const auto& k : e->utenti_uniti) rimossa(k, "utenteUnito");
  for (const auto& k : e->eliminate) {
    if (a.miei.count({k.first, k.second})) rimossa(k, "eliminataAltrove");
  }
  return e;
}

// This copy's own members of rows both sides changed, written back over the incoming whole rows. Numbering
// members go through the renumbering instead.
Result<void> scrivi_fusioni(Db& db, CercaRighe& cerca, const std::map<Chiave, std::map<std::string, Json>>& fusioni,
                           EsitoApplicazione& applicato) {
  for (const auto& [k, valori] : fusioni) {
    auto id = cerca.rowid(k.first, k.second);
    if (!id) return errore(id.error());
    if (!*id) continue;
    auto cols = colonne_tabella(db, k.first);
    if (!cols) return errore(cols.error());
    // A member that already holds this copy's value is not written again: writing it would be no change, and a
    // locked baseline refuses any write but its archiving (both copies archived it: "mine" is what it holds).
    auto ora = riga_completa(db, k.first, **id);
    if (!ora) return errore(ora.error());
    const auto numero = colonna_numero(k.first);
    std::string sql = "UPDATE \"" + k.first + "\" SET ";
    std::vector<ValoreSql> legati;
    bool pianificazione = false;
    for (const auto& [campo, v] : valori) {
      // Member names come from package rows: they enter the statement only once found among the real columns.
      if (std::find(cols->begin(), cols->end(), campo) == cols->end()) continue;
      if (numero && campo == *numero) continue;  // set aside before the incoming rows, given back later
      if (*ora) {
        auto attuale = (**ora).find(campo);
        if (attuale != (**ora).end() && json_uguali(*attuale, v)) continue;
      }
      auto x = valore_sql_da_json(v);
      if (!x) return errore(k.first + "." + campo + ": " + x.error());
      if (!legati.empty()) sql += ", ";
      legati.push_back(std::move(*x));
      sql += "\"" + campo + "\" = ?" + std::to_string(legati.size());
      if (k.first == "task" && (campo == "start_planned" || campo == "finish_planned" ||
                                campo == "duration_planned_days" || campo == "parent_task_id")) {
        pianificazione = true;
      }
    }
    if (legati.empty()) continue;
    sql += " WHERE global_uid = ?" + std::to_string(legati.size() + 1);
    auto st = db.prepare(sql);
    if (!st) return errore(st.error());
    for (std::size_t i = 0; i < legati.size(); ++i) lega_valore(*st, static_cast<int>(i + 1), legati[i]);
    st->bind_text(static_cast<int>(legati.size() + 1), k.second);
    auto x = st->execute();
    if (!x) return errore(riferito_a(k.first + " (global_uid " + k.second + ")", x.error()));
    if (pianificazione) applicato.task_da_ripianificare.push_back(k.second);
    if (k.first == "wbs") applicato.wbs_scritte.push_back(k.second);
  }
  return {};
}

Result<std::map<Chiave, std::map<std::string, Json>>> cambi_prima_dell_eliminazione(Db& db, CercaRighe& cerca,
                                                                                     const SchemaSync& schema,
                                                                                     const Analisi& a,
                                                                                     const Piano& p) {
  std::map<Chiave, std::map<std::string, Json>> out;
  std::set<Chiave> viste;
  for (const auto& radice : p.mantieni) {
    auto sotto = righe_sotto(db, cerca, schema, radice);
    if (!sotto) return errore(sotto.error());
    for (const auto& k : *sotto) {
      if (!viste.insert(k).second || p.esclusi_utente.count(k) || !p.esclusi.count(k)) continue;
      auto loro = a.loro.find({k.first, k.second});
      if (loro == a.loro.end() || !loro->second.eliminata || loro->second.campi.empty()) continue;
      auto mio = a.miei.find({k.first, k.second});
      for (const auto& [campo, v] : loro->second.campi) {
        if (mio != a.miei.end() && mio->second.campi.count(campo)) continue;
        if (campo == "global_uid" || campo == "password_hash" || colonna_locale(k.first, campo)) continue;
        if (auto rif = schema.riferimento(k.first, campo); rif && v.is_string()) {
          auto id = cerca.rowid(rif->riferita, v.get<std::string>());
          if (!id) return errore(id.error());
          if (!*id) continue;
          out[k][campo] = **id;
          continue;
        }
        out[k][campo] = v;
      }
    }
  }
  return out;
}

}  // namespace sincro
