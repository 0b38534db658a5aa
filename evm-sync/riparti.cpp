#include "evm-sync/riparti.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "base/data_ora.h"
#include "evm-db/apertura.h"
#include "evm-db/sqlite.h"
#include "evm-db/sync/commit_log.h"
#include "evm-db/sync/stato_hub.h"
#include "evm-db/sync/versioni.h"
#include "evm-sync/analisi.h"
#include "evm-sync/applica.h"
#include "evm-sync/guasti.h"
#include "evm-sync/identita_hub.h"
#include "evm-sync/pull_in_attesa.h"
#include "evm-sync/riparti_avanzi.h"
#include "evm-sync/riparti_chiavi.h"
#include "evm-sync/riparti_confronto.h"
#include "evm-sync/riparti_domande.h"
#include "evm-sync/ripianifica.h"
#include "evm-sync/stato_copia.h"
#include "evm-sync/trasporto.h"
#include "evm-sync/uscita.h"
#include "file/creazione.h"

namespace fs = std::filesystem;

namespace sincro {

std::string con_via_d_uscita(std::string frase) {
  return frase +
         " — questa copia non può leggere il package: per andare avanti, riparti dal file dell'hub (le versioni "
         "salvate e non ancora inviate passano nella nuova copia)";
}

namespace {

// The entities `righe` carry.
std::set<Chiave> chiavi_di(const std::vector<RigaPackage>& righe) {
  std::set<Chiave> out;
  for (const auto& r : righe) {
    if (r.entity_global_uid) out.insert({r.entity, *r.entity_global_uid});
  }
  return out;
}
constexpr std::string_view kCartellaDanneggiata =
    " — hub.evmproj non la contiene: la cartella dell'hub è danneggiata — per andare avanti, porta l'hub in una "
    "cartella nuova da una copia aggiornata";
}  // namespace

std::string con_hub_danneggiato(std::string frase) { return frase + std::string(kCartellaDanneggiata); }

bool dice_cartella_hub_danneggiata(std::string_view frase) { return frase.ends_with(kCartellaDanneggiata); }

std::string package_mancante(int64_t revisione) {
  return con_via_d_uscita("manca il package della revisione " + std::to_string(revisione) +
                          " nella cartella applied/ dell'hub: il pull non può continuare");
}

namespace {

// A changed row carries only what this copy changed over what the hub holds now: its other members are the hub's,
// since the packages this copy could not read may have changed them. Rows of one entity build on one another.
Result<void> solo_membri_cambiati(Db& nuova, CercaRighe& cerca, std::vector<RigaPackage>& righe) {
  std::map<Chiave, Json> correnti;
  for (auto& r : righe) {
    if (r.action == "elimina" || !r.entity_global_uid) continue;
    const Json* prima = r.prima();
    const Json* dopo = r.dopo();
    if (!prima || !dopo) continue;
    const Chiave k{r.entity, *r.entity_global_uid};
    auto it = correnti.find(k);
    if (it == correnti.end()) {
      auto id = cerca.rowid(r.entity, *r.entity_global_uid);
      if (!id) return errore(id.error());
      if (!*id) continue;
      auto riga = riga_completa(nuova, r.entity, **id);
      if (!riga) return errore(riga.error());
      if (!*riga) continue;
      auto uscita = traduci_riferimenti_in_uscita(nuova, r.entity, testo_fotografia(**riga));
      if (!uscita) return errore(uscita.error());
      if (!*uscita) continue;
      Json hub = Json::parse(**uscita, nullptr, false);
      if (!hub.is_object()) continue;
      it = correnti.emplace(k, std::move(hub)).first;
    }
    for (auto m = dopo->begin(); m != dopo->end(); ++m) {
      auto p = prima->find(m.key());
      if (p == prima->end() || *p != m.value()) it->second[m.key()] = m.value();
    }
    // Members in byte order, as every row text is written.
    std::map<std::string, Json> ordinati;
    for (auto m = it->second.begin(); m != it->second.end(); ++m) ordinati[m.key()] = m.value();
    Json testo = Json::object();
    for (auto& [nome, valore] : ordinati) testo[nome] = std::move(valore);
    r.after_json = json_compatto(testo);
  }
  return {};
}

// Rows the carried rows name that neither the hub file nor the carried rows hold: another copy made them in
// revisions the hub lost, and this copy took them there (what it took is not carried as its own). Its rows could not
// land without them, so they go along, as this copy holds them, each as a new row; the copy that made them gives
// them back as its own when it re-joins.
Result<void> aggiungi_riferite(Db& copia, Db& file_hub, std::vector<RigaPackage>& righe) {
  std::set<Chiave> portate = chiavi_di(righe);
  CercaRighe nell_hub(file_hub), qui(copia);
  RigheInUscita uscita(copia);
  StoriaRighe storia_hub(file_hub), storia_copia(copia);
  auto utente_nell_hub = file_hub.prepare("SELECT 1 FROM user_profile WHERE user_uid = ?1");
  if (!utente_nell_hub) return errore(utente_nell_hub.error());
  // The rows to look into, each as (entity, members); the rows added are looked into in turn.
  std::vector<std::pair<std::string, Json>> da_guardare;
  for (const auto& r : righe) {
    if (r.action != "elimina" && r.dopo()) da_guardare.emplace_back(r.entity, *r.dopo());
  }
  std::vector<RigaPackage> aggiunte;
  for (std::size_t i = 0; i < da_guardare.size(); ++i) {
    const std::string ent = da_guardare[i].first;
    const Json dopo = da_guardare[i].second;
    for (auto m = dopo.begin(); m != dopo.end(); ++m) {
      if (!m.value().is_string()) continue;
      auto rif = tabella_riferita(ent, m.key());
      if (!rif) continue;
      const std::string gid = m.value().get<std::string>();
      if (!portate.insert({std::string(*rif), gid}).second) continue;
      auto la = nell_hub.rowid(*rif, gid);
      if (!la) return errore(la.error());
      if (*la) continue;
      auto id = qui.rowid(*rif, gid);
      if (!id) return errore(id.error());
      if (!*id) continue;
      auto riga = uscita.riga(*rif, **id);
      if (!riga) return errore(riga.error());
      if (!*riga) continue;
      // One the hub held and deleted does not come back along: the re-join asks about the rows under it.
      if (*rif != "user_profile") {
        auto tolta = tolta_dal_hub(storia_hub, storia_copia, {std::string(*rif), gid});
        if (!tolta) return errore(tolta.error());
        if (*tolta) continue;
      }
      // A user whose id the hub holds under another record is that user: the keys' settling names it.
      if (*rif == "user_profile") {
        auto uid = (*riga)->find("user_uid");
        if (uid != (*riga)->end() && uid->is_string()) {
          utente_nell_hub->reset();
          utente_nell_hub->bind_text(1, uid->get<std::string>());
          auto c = utente_nell_hub->step();
          if (!c) return errore(c.error());
          if (*c) continue;
        }
      }
      RigaPackage nuova;
      nuova.entity = std::string(*rif);
      nuova.entity_id = **id;
      nuova.entity_global_uid = gid;
      nuova.action = "crea";
      nuova.after_json = json_compatto(**riga);
      aggiunte.push_back(std::move(nuova));
      da_guardare.emplace_back(std::string(*rif), std::move(**riga));
    }
  }
  // After this copy's own rows: the applier writes parents before their children whatever the list's order, and
  // within one table this copy's rows (a column moved off a place) go before the rows that may take their keys.
  for (auto& r : aggiunte) righe.push_back(std::move(r));
  return {};
}

// The entities of `righe` that this copy no longer holds though no row of theirs deletes them: a pull took them
// away (a record whose key another copy's took, a row deleted on another copy) and records no row for what it
// removes. Their rows say what they were, not what this copy holds.
Result<std::set<Chiave>> sparite_senza_riga(Db& copia, const std::vector<RigaPackage>& righe) {
  std::map<Chiave, bool> eliminata_per_ultima;
  for (const auto& r : righe) {
    if (!r.entity_global_uid) continue;
    auto& e = eliminata_per_ultima[{r.entity, *r.entity_global_uid}];
    if (!(r.entity == "task" && r.action == "imposta_predecessori")) e = r.action == "elimina";
  }
  std::set<Chiave> out;
  CercaRighe cerca(copia);
  for (const auto& [k, eliminata] : eliminata_per_ultima) {
    if (eliminata) continue;
    auto id = cerca.rowid(k.first, k.second);
    if (!id) return errore(id.error());
    if (!*id) out.insert(k);
  }
  return out;
}

// The deletions among `righe` of rows this copy holds again: a revision it took afterwards brought the row back
// (another copy kept it against the deletion and sent it again). The deletion was undone where it was made, so it
// goes, with this copy's rows of that entity before it; its rows after it stay. Carried, it would delete the row in
// the new copy, and with it, by cascade and with no record, what the hub file holds under it.
Result<void> togli_eliminazioni_superate(Db& copia, std::vector<RigaPackage>& righe) {
  std::map<Chiave, std::size_t> ultima_eliminazione;
  for (std::size_t i = 0; i < righe.size(); ++i) {
    if (righe[i].action == "elimina" && righe[i].entity_global_uid) {
      ultima_eliminazione[{righe[i].entity, *righe[i].entity_global_uid}] = i;
    }
  }
  CercaRighe cerca(copia);
  std::map<Chiave, std::size_t> superate;
  for (const auto& [k, i] : ultima_eliminazione) {
    auto id = cerca.rowid(k.first, k.second);
    if (!id) return errore(id.error());
    if (*id) superate.emplace(k, i);
  }
  if (superate.empty()) return {};
  std::vector<RigaPackage> restano;
  restano.reserve(righe.size());
  for (std::size_t i = 0; i < righe.size(); ++i) {
    if (righe[i].entity_global_uid) {
      auto s = superate.find({righe[i].entity, *righe[i].entity_global_uid});
      if (s != superate.end() && i <= s->second) continue;
    }
    restano.push_back(std::move(righe[i]));
  }
  righe = std::move(restano);
  return {};
}

// The rows of the entities this copy no longer holds give way to their deletion, where the hub's copy holds them.
Result<void> togli_sparite(Db& nuova, std::vector<RigaPackage>& righe, const std::set<Chiave>& sparite) {
  if (sparite.empty()) return {};
  std::map<Chiave, RigaPackage> ultime;
  std::erase_if(righe, [&](RigaPackage& r) {
    if (!r.entity_global_uid) return false;
    Chiave k{r.entity, *r.entity_global_uid};
    if (!sparite.count(k)) return false;
    if (!(r.entity == "task" && r.action == "imposta_predecessori")) ultime.insert_or_assign(std::move(k), std::move(r));
    return true;
  });
  CercaRighe cerca(nuova);
  for (auto& [k, r] : ultime) {
    auto id = cerca.rowid(k.first, k.second);
    if (!id) return errore(id.error());
    if (!*id) continue;
    if (r.after_json) r.before_json = r.after_json;
    r.after_json = std::nullopt;
    r.action = "elimina";
    righe.push_back(std::move(r));
  }
  return {};
}

// The rows this copy holds under the entities its rows delete and write again, those entities' own rows included.
// What the deletion took with it where it was applied may have come back since from another copy (a day's value
// brought back with its report): a row this copy still holds was not taken away by its own work, and stays in the
// new copy as the hub file holds it.
Result<std::set<Chiave>> tenute_sotto_ricreate(Db& copia, const std::vector<RigaPackage>& righe) {
  std::set<Chiave> eliminate, ricreate;
  for (const auto& r : righe) {
    if (!r.entity_global_uid || (r.entity == "task" && r.action == "imposta_predecessori")) continue;
    const Chiave k{r.entity, *r.entity_global_uid};
    if (r.action == "elimina") eliminate.insert(k);
    else if (eliminate.count(k)) ricreate.insert(k);
  }
  std::set<Chiave> out;
  if (ricreate.empty()) return out;
  auto schema = SchemaSync::leggi(copia);
  if (!schema) return errore(schema.error());
  CercaRighe cerca(copia);
  for (const auto& k : ricreate) {
    auto sotto = righe_sotto(copia, cerca, *schema, k);
    if (!sotto) return errore(sotto.error());
    out.insert(sotto->begin(), sotto->end());
  }
  return out;
}

// This copy's unpushed rows applied to the new copy and marked, so that saving a version there records them. Keys
// they share with the hub's rows are settled first (riparti_chiavi.h), WBS codes once the rows are in.
Result<int64_t> riporta_righe(Db& copia, Db& nuova, std::vector<RigaPackage> righe, const std::set<Chiave>& sparite,
                              const std::set<Chiave>& tenute, const std::set<Chiave>& eliminate_inviate,
                              const std::map<std::string, std::string>& utenti_della_copia,
                              Assestamento& assestamento, std::vector<DomandaRipartenza>& domande) {
  auto tolte = togli_sparite(nuova, righe, sparite);
  if (!tolte) return errore(tolte.error());
  // What a pull would ask is asked, not decided here: those rows and members keep the hub's state until the answer.
  auto confronto = confronta_con_il_hub(copia, nuova, righe);
  if (!confronto) return errore(confronto.error());
  domande = std::move(confronto->domande);
  // The keys are settled on what the rows will write: the hub's members with this copy's changes.
  CercaRighe cerca(nuova);
  auto ridotte = solo_membri_cambiati(nuova, cerca, righe);
  if (!ridotte) return errore(ridotte.error());
  auto chiavi = assesta_chiavi(nuova, righe, utenti_della_copia, assestamento);
  if (!chiavi) return errore(chiavi.error());
  for (auto& d : assestamento.domande) domande.push_back(std::move(d));
  assestamento.domande.clear();
  // The rows to delete are found before they go, with their last state: their marks need their ids, and a row
  // written afterwards may take the rowid a deleted one had (SQLite gives the next after the highest).
  struct Eliminanda {
    int64_t id;
    std::optional<Json> riga;
  };
  std::map<Chiave, Eliminanda> eliminande;
  for (const auto& r : righe) {
    if (r.action != "elimina" || !r.entity_global_uid) continue;
    auto id = cerca.rowid(r.entity, *r.entity_global_uid);
    if (!id) return errore(id.error());
    if (!*id) continue;
    auto riga = riga_completa(nuova, r.entity, **id);
    if (!riga) return errore(riga.error());
    eliminande[{r.entity, *r.entity_global_uid}] = {**id, std::move(*riga)};
  }
  // What those deletions take with them on the hub's rows (a column's cards, a card's notes) that no carried row
  // deletes itself: each is this copy's deletion too, recorded with the row's own, so that what waits to be pushed
  // is what the new copy holds. (A deletion this copy made carries its own rows for those; one it took in a pull
  // does not.)
  std::map<Chiave, Eliminanda> a_cascata;
  if (!eliminande.empty()) {
    auto schema = SchemaSync::leggi(nuova);
    if (!schema) return errore(schema.error());
    for (const auto& [k, e] : eliminande) {
      auto sotto = righe_sotto(nuova, cerca, *schema, k, true);
      if (!sotto) return errore(sotto.error());
      for (const auto& y : *sotto) {
        if (y == k || eliminande.count(y) || a_cascata.count(y)) continue;
        auto id = cerca.rowid(y.first, y.second);
        if (!id) return errore(id.error());
        if (!*id) continue;
        auto riga = riga_completa(nuova, y.first, **id);
        if (!riga) return errore(riga.error());
        a_cascata[y] = {**id, std::move(*riga)};
      }
    }
  }
  auto tx = Transaction::begin(nuova);
  if (!tx) return errore(tx.error());
  OpzioniApplicazione opzioni;
  opzioni.proprie = tenute;
  opzioni.eliminate = std::move(confronto->eliminate_sul_hub);
  auto esito = applica_righe(nuova, prepara_applicazione(righe), opzioni);
  if (!esito) return errore(esito.error());
  // A rowid a deleted row left to a written one would be seen by the version as one row changed, recording neither
  // the deletion nor the new row: both commits are written here, the deletion naming the row by its own text.
  std::set<std::pair<std::string, int64_t>> riprese;
  for (const auto& k : esito->eliminate) {
    auto it = eliminande.find(k);
    if (it == eliminande.end()) continue;
    const int64_t id = it->second.id;
    auto ora = cerca.global_uid(k.first, id);
    if (!ora) return errore(ora.error());
    if (!*ora || **ora == k.second || !it->second.riga) {
      auto m = marca_entita(nuova, k.first, id);
      if (!m) return errore(m.error());
      continue;
    }
    auto via = registra_commit(nuova, k.first, 0, "elimina", it->second.riga, std::nullopt);
    if (!via) return errore(via.error());
    auto nuova_riga = riga_completa(nuova, k.first, id);
    if (!nuova_riga) return errore(nuova_riga.error());
    auto crea = registra_commit(nuova, k.first, id, "crea", std::nullopt, *nuova_riga);
    if (!crea) return errore(crea.error());
    riprese.insert({k.first, id});
  }
  for (const auto& [y, e] : a_cascata) {
    auto ancora = cerca.rowid(y.first, y.second);
    if (!ancora) return errore(ancora.error());
    if (*ancora || !e.riga) continue;
    auto via = registra_commit(nuova, y.first, 0, "elimina", e.riga, std::nullopt);
    if (!via) return errore(via.error());
  }
  // A deletion of a row this hub never held, made and pushed elsewhere (aggiungi_eliminazioni_inviate): recorded
  // over the row as this copy last held it, with the rows it names as this file has them.
  if (!eliminate_inviate.empty()) {
    auto schema = SchemaSync::leggi(nuova);
    if (!schema) return errore(schema.error());
    for (const auto& r : righe) {
      if (r.action != "elimina" || !r.entity_global_uid) continue;
      const Chiave k{r.entity, *r.entity_global_uid};
      if (!eliminate_inviate.count(k) || eliminande.count(k) || !r.prima()) continue;
      auto ancora = cerca.rowid(k.first, k.second);
      if (!ancora) return errore(ancora.error());
      if (*ancora) continue;
      Json prima = *r.prima();
      for (const auto& rif : schema->riferimenti_di(k.first)) {
        auto v = prima.find(std::string(rif.colonna));
        if (v == prima.end() || !v->is_string()) continue;
        auto id = cerca.rowid(rif.riferita, v->get<std::string>());
        if (!id) return errore(id.error());
        *v = *id ? Json(**id) : Json(nullptr);
      }
      auto via = registra_commit(nuova, k.first, 0, "elimina", prima, std::nullopt);
      if (!via) return errore(via.error());
    }
  }
  for (const auto& k : esito->scritte) {
    auto id = cerca.rowid(k.first, k.second);
    if (!id) return errore(id.error());
    if (!*id || riprese.count({k.first, **id})) continue;
    auto m = marca_entita(nuova, k.first, **id);
    if (!m) return errore(m.error());
  }
  auto rp = ripianifica_dopo_applicazione(nuova, *esito);
  if (!rp) return errore(rp.error());
  // Codes are settled once they follow their parents on the hub: a node made under a parent the hub has recoded
  // meets the hub's nodes under the parent's new code.
  auto codici = assesta_codici_wbs(nuova, righe, assestamento);
  if (!codici) return errore(codici.error());
  auto c = tx->commit();
  if (!c) return errore(c.error());
  return static_cast<int64_t>(esito->applicate);
}

// A user's sign-in on this copy: its password and its roles never travel, so the hub file holds those of the copy
// that made it, or none.
struct Accesso {
  std::string global_uid;
  std::string user_uid;
  std::optional<std::string> password_hash;
  std::vector<std::string> ruoli;
};

Result<std::vector<Accesso>> leggi_accessi(Db& db) {
  std::vector<Accesso> out;
  auto st = db.prepare("SELECT id, COALESCE(global_uid, ''), user_uid, password_hash FROM user_profile ORDER BY id");
  if (!st) return errore(st.error());
  auto ruoli = db.prepare("SELECT role FROM user_role WHERE user_profile_id = ?1 ORDER BY role");
  if (!ruoli) return errore(ruoli.error());
  for (;;) {
    auto r = st->step();
    if (!r) return errore(r.error());
    if (!*r) break;
    Accesso a{st->col_text(1), st->col_text(2), st->col_opt_text(3), {}};
    ruoli->reset();
    ruoli->bind_int64(1, st->col_int64(0));
    for (;;) {
      auto x = ruoli->step();
      if (!x) return errore(x.error());
      if (!*x) break;
      a.ruoli.push_back(ruoli->col_text(0));
    }
    out.push_back(std::move(a));
  }
  return out;
}

// Every user of the new copy that this copy holds (by global id, or else by user id: the same person made on two
// copies) signs in as it did here, with this copy's password and roles.
Result<void> riporta_accessi(Db& nuova, const std::vector<Accesso>& accessi) {
  auto tx = Transaction::begin(nuova);
  if (!tx) return errore(tx.error());
  auto trova = nuova.prepare(
      "SELECT id FROM user_profile WHERE global_uid = ?1 OR user_uid = ?2 ORDER BY global_uid IS ?1 DESC LIMIT 1");
  if (!trova) return errore(trova.error());
  auto pw = nuova.prepare("UPDATE user_profile SET password_hash = ?2 WHERE id = ?1");
  if (!pw) return errore(pw.error());
  auto via = nuova.prepare("DELETE FROM user_role WHERE user_profile_id = ?1");
  if (!via) return errore(via.error());
  auto ruolo = nuova.prepare("INSERT OR IGNORE INTO user_role (user_profile_id, role) VALUES (?1, ?2)");
  if (!ruolo) return errore(ruolo.error());
  for (const auto& a : accessi) {
    trova->reset();
    trova->bind_text(1, a.global_uid);
    trova->bind_text(2, a.user_uid);
    auto r = trova->step();
    if (!r) return errore(r.error());
    if (!*r) continue;
    const int64_t id = trova->col_int64(0);
    trova->reset();
    if (a.password_hash) {
      pw->reset();
      pw->bind_int64(1, id);
      pw->bind_text(2, *a.password_hash);
      auto x = pw->execute();
      if (!x) return errore(x.error());
    }
    if (a.ruoli.empty()) continue;
    via->reset();
    via->bind_int64(1, id);
    auto d = via->execute();
    if (!d) return errore(d.error());
    for (const auto& nome : a.ruoli) {
      ruolo->reset();
      ruolo->bind_int64(1, id);
      ruolo->bind_text(2, nome);
      auto x = ruolo->execute();
      if (!x) return errore(x.error());
    }
  }
  return tx->commit();
}

// The hubs `hub` came from, nearest first, each with the revision its line left it at, as far as the creation records
// of `storia` tell.
std::vector<std::pair<std::string, int64_t>> provenienza(const std::vector<IdentitaHub>& storia,
                                                         const IdentitaHub& hub) {
  std::vector<std::pair<std::string, int64_t>> out;
  std::optional<std::string> origine = hub.origine;
  int64_t revisione = hub.revisione_origine;
  while (origine && out.size() <= storia.size()) {
    out.emplace_back(*origine, revisione);
    auto prima = std::find_if(storia.begin(), storia.end(), [&](const IdentitaHub& h) { return h.uid == *origine; });
    if (prima == storia.end()) break;
    origine = prima->origine;
    revisione = prima->revisione_origine;
  }
  return out;
}

// The packages this copy pushed, and the pulls it made, at revisions the hub file does not hold as this copy counted
// them: a hub folder put back to an older state (restored, or copied before the last pushes), or a new hub founded from an
// earlier revision of a hub this copy counted in: its own (directly, or through hubs founded in turn), or an older
// one its own hub came from too. What lies beyond is on no hub any more, and the re-join carries it over with the
// unpushed versions. Each hub of this copy's line is looked into, newest first, down to the first one that the hub
// file's line holds up to a revision: everything this copy pushed and pulled in the hubs before it, and what it
// pushed and pulled there beyond that revision. None when the two lines never met (nothing tells what the hub file
// holds).
struct Oltre {
  std::vector<std::string> inviati;  // this copy's pushes
  // This copy's pulls, in hubs other than the hub file's own: the rows they brought in are on no hub either when the
  // copy that made them no longer knows it did (it re-joined a hub that held them since).
  std::vector<std::string> presi;
};

Result<Oltre> oltre_il_file_hub(Db& copia, const std::string& cartella) {
  auto hub = apri_file_hub_in_lettura(cartella);
  if (!hub) return errore(hub.error());
  auto lettura = Transaction::begin(*hub, ModoTransazione::lettura);
  if (!lettura) return errore(lettura.error());
  auto mio = leggi_identita_hub(copia);
  if (!mio) return errore(mio.error());
  auto suo = leggi_identita_hub(*hub);
  if (!suo) return errore(suo.error());
  auto nota = revisione_nota(copia);
  if (!nota) return errore(nota.error());
  if (!*mio || !*suo) return Oltre{};
  // How far the hub file holds each hub of its line: all of its own revisions; of the hub it was founded from, what
  // it held at the revision it was founded at; and so on.
  auto nel_file = revisione_nota(*hub);
  if (!nel_file) return errore(nel_file.error());
  auto storia = leggi_storia_hub(*hub);
  if (!storia) return errore(storia.error());
  std::map<std::string, int64_t> tenute{{(*suo)->uid, *nel_file}};
  for (const auto& [h, r] : provenienza(*storia, **suo)) tenute.emplace(h, r);
  // This copy's line: its hub at the revision it knows, then each hub it came from at the revision it left it.
  auto mia_storia = leggi_storia_hub(copia);
  if (!mia_storia) return errore(mia_storia.error());
  std::vector<std::pair<std::string, int64_t>> mia_linea{{(*mio)->uid, *nota}};
  for (auto& h : provenienza(*mia_storia, **mio)) mia_linea.push_back(std::move(h));
  const auto incontro = std::find_if(mia_linea.begin(), mia_linea.end(),
                                     [&](const auto& h) { return tenute.count(h.first) > 0; });
  if (incontro == mia_linea.end()) return Oltre{};
  auto inviati = copia.prepare(
      "WITH inizio AS (SELECT MAX(id) AS id FROM progress_package WHERE package_uid = ?1 AND hub_revision = 0 AND "
      "content_hash = ''), fine AS (SELECT COALESCE(MIN(id), 9223372036854775807) AS id FROM progress_package "
      "WHERE hub_revision = 0 AND content_hash = '' AND id > (SELECT id FROM inizio)) "
      "SELECT package_uid, content_hash <> '' FROM progress_package WHERE hub_revision > ?2 AND "
      "id > (SELECT id FROM inizio) AND id < (SELECT id FROM fine) ORDER BY id");
  if (!inviati) return errore(inviati.error());
  Oltre out;
  for (auto h = mia_linea.begin(); h != std::next(incontro); ++h) {
    const auto& [uid, ultima] = *h;
    // A revision shared is one both files counted as the same package: a hub folder copied and pushed to on both
    // sides numbers different packages alike.
    int64_t comune = h == incontro ? std::min(ultima, tenute.at(uid)) : 0;
    for (; comune > 0; --comune) {
      auto qui = package_contato_nell_hub(copia, uid, comune);
      if (!qui) return errore(qui.error());
      auto la = package_contato_nell_hub(*hub, uid, comune);
      if (!la) return errore(la.error());
      if (!*qui || !*la || **qui == **la) break;
    }
    // A hub the hub file's line does not hold started from its founder's state: the versions the founder had not
    // pushed are stamped, in that hub's file and in every copy re-joined from it, with its creation record rather
    // than a package, and they are on no hub of the hub file's line either.
    if (h != incontro) out.inviati.push_back(uid);
    if (comune >= ultima) continue;
    inviati->reset();
    inviati->bind_text(1, uid);
    inviati->bind_int64(2, comune);
    for (;;) {
      auto r = inviati->step();
      if (!r) return errore(r.error());
      if (!*r) break;
      if (inviati->col_int64(1) != 0) {
        out.inviati.push_back(inviati->col_text(0));
      } else if (uid != (*suo)->uid) {
        out.presi.push_back(inviati->col_text(0));
      }
    }
  }
  return out;
}

// A row this copy made and pushed to a hub the hub file's line lacks (or took there in a pull), and then deleted:
// this hub never held it, so
// the deletion changes nothing here. But the row stands on the hubs that took that push and on every copy made from
// them, and a later hub may be founded from one: the deletion stays a pending deletion of a row this hub never held
// (added, where the carried commits came to nothing), so that this copy's next push sends it and a later re-join
// onto a hub that holds the row carries it. Returns those rows.
Result<std::set<Chiave>> aggiungi_eliminazioni_inviate(Db& copia, const Oltre& oltre, std::vector<RigaPackage>& righe) {
  std::set<Chiave> out;
  if (oltre.inviati.empty() && oltre.presi.empty()) return out;
  std::vector<std::string> venute = oltre.inviati;
  venute.insert(venute.end(), oltre.presi.begin(), oltre.presi.end());
  std::set<Chiave> portate = chiavi_di(righe);
  auto st = copia.prepare(
      "SELECT d.entity, json_extract(d.before_json, '$.global_uid'), d.before_json, d.local_seq FROM audit_log d "
      "WHERE d.action = 'elimina' AND d.before_json IS NOT NULL AND (d.pushed_in_package IS NULL OR "
      "d.pushed_in_package IN (SELECT value FROM json_each(?1))) AND EXISTS (SELECT 1 FROM audit_log c WHERE "
      "c.entity = d.entity AND c.action = 'crea' AND c.local_seq < d.local_seq AND c.pushed_in_package IN "
      "(SELECT value FROM json_each(?2)) AND json_extract(c.after_json, '$.global_uid') = "
      "json_extract(d.before_json, '$.global_uid')) ORDER BY d.local_seq");
  if (!st) return errore(st.error());
  st->bind_text(1, Json(oltre.inviati).dump());
  st->bind_text(2, Json(venute).dump());
  CercaRighe qui(copia);
  std::vector<RigaPackage> nuove;
  for (;;) {
    auto r = st->step();
    if (!r) return errore(r.error());
    if (!*r) break;
    const std::string ent = st->col_text(0);
    if (st->col_is_null(1) || ent == "user_profile" || !verifica_entita_syncabile(ent)) continue;
    Chiave k{ent, st->col_text(1)};
    if (portate.count(k)) {
      // Carried already: a deletion, when the carried commits end with it.
      for (auto i = righe.rbegin(); i != righe.rend(); ++i) {
        if (i->entity != ent || i->entity_global_uid != k.second ||
            (i->entity == "task" && i->action == "imposta_predecessori")) {
          continue;
        }
        if (i->action == "elimina") out.insert(k);
        break;
      }
      continue;
    }
    auto id = qui.rowid(k.first, k.second);
    if (!id) return errore(id.error());
    if (*id) continue;
    auto prima = traduci_riferimenti_in_uscita(copia, ent, st->col_text(2));
    if (!prima) return errore(prima.error());
    if (!*prima) continue;
    RigaPackage e;
    e.local_seq = st->col_int64(3);
    e.entity = ent;
    e.entity_global_uid = k.second;
    e.action = "elimina";
    e.before_json = **prima;
    // The last deletion of the row is the one that counts.
    std::erase_if(nuove, [&](const RigaPackage& x) { return x.entity == ent && x.entity_global_uid == k.second; });
    nuove.push_back(std::move(e));
    out.insert(std::move(k));
  }
  for (auto& e : nuove) righe.push_back(std::move(e));
  return out;
}

// The rows that the pulls `presi` brought in as new, this copy still holds and neither the hub file nor the carried
// rows hold: each goes along as this copy holds it, as a new row (a user goes with the rows that name it, as
// aggiungi_riferite settles users). The copy that made them, if it still knows, sends them too: the second to
// arrive finds them on the hub.
Result<void> aggiungi_prese(Db& copia, Db& file_hub, const std::vector<std::string>& presi,
                            std::vector<RigaPackage>& righe) {
  if (presi.empty()) return {};
  std::set<Chiave> portate = chiavi_di(righe);
  auto st = copia.prepare(
      "SELECT entity, json_extract(after_json, '$.global_uid') FROM audit_log WHERE action = 'crea' AND "
      "pushed_in_package IN (SELECT value FROM json_each(?1)) ORDER BY local_seq");
  if (!st) return errore(st.error());
  st->bind_text(1, Json(presi).dump());
  // A row the hub file once held, and holds no more, was deleted there: it does not come back.
  auto avuta = file_hub.prepare(
      "SELECT 1 FROM audit_log WHERE entity = ?1 AND "
      "json_extract(COALESCE(after_json, before_json), '$.global_uid') = ?2 LIMIT 1");
  if (!avuta) return errore(avuta.error());
  CercaRighe nell_hub(file_hub), qui(copia);
  RigheInUscita uscita(copia);
  for (;;) {
    auto r = st->step();
    if (!r) return errore(r.error());
    if (!*r) break;
    const std::string ent = st->col_text(0);
    if (st->col_is_null(1) || ent == "user_profile" || !verifica_entita_syncabile(ent)) continue;
    const std::string gid = st->col_text(1);
    if (!portate.insert({ent, gid}).second) continue;
    auto la = nell_hub.rowid(ent, gid);
    if (!la) return errore(la.error());
    if (*la) continue;
    avuta->reset();
    avuta->bind_text(1, ent);
    avuta->bind_text(2, gid);
    auto gia = avuta->step();
    if (!gia) return errore(gia.error());
    if (*gia) continue;
    auto id = qui.rowid(ent, gid);
    if (!id) return errore(id.error());
    if (!*id) continue;
    auto riga = uscita.riga(ent, **id);
    if (!riga) return errore(riga.error());
    if (!*riga) continue;
    RigaPackage nuova;
    nuova.entity = ent;
    nuova.entity_id = **id;
    nuova.entity_global_uid = gid;
    nuova.action = "crea";
    nuova.after_json = json_compatto(**riga);
    righe.push_back(std::move(nuova));
  }
  return {};
}

// What the pulls `presi` changed in rows this copy already held, and the hub file holds: the values they brought in
// (another copy's edits, or its own given up with "Keep theirs") and the rows they took away (another copy's deletion,
// taken as it came or chosen with "Keep theirs"). The copy that made them may never re-join, so they go along as this
// copy's: a change from the row as this copy held it before those pulls to the row as it holds it now, or a deletion
// of the row as it last held it. The comparison with the hub carries them where the hub holds what this copy knew, and
// asks otherwise. A pull records a base for each row it writes and the row text of each deletion its list makes
// (not of the rows that go with them: their last record is this copy's own change a pull withdrew, or none), so
// such a row is one whose last record is one of those pulls'.
Result<void> aggiungi_cambi_presi(Db& copia, Db& file_hub, const std::vector<std::string>& presi,
                                  std::vector<RigaPackage>& righe) {
  if (presi.empty()) return {};
  // The rows carried already, and whether the last of them deletes the row. A row this copy changed and pushed, that
  // a later pull changed again (another copy's edit over this copy's, which this copy took), goes on from this copy's
  // change to the row as it holds it now: carried alone, this copy's older value would land over the newer one it
  // had taken.
  std::map<Chiave, bool> portate;
  for (const auto& r : righe) {
    if (r.entity_global_uid) portate[{r.entity, *r.entity_global_uid}] = r.action == "elimina";
  }
  auto st = copia.prepare(
      "WITH e AS (SELECT local_seq, entity, json_extract(COALESCE(after_json, before_json), '$.global_uid') AS gid, "
      "COALESCE(pushed_in_package IN (SELECT value FROM json_each(?1)), 0) AS preso FROM audit_log "
      "WHERE action <> 'imposta_predecessori'), "
      "u AS (SELECT entity, gid, MAX(local_seq) AS seq, MAX(CASE WHEN preso = 0 THEN local_seq END) AS prima "
      "FROM e WHERE gid IS NOT NULL GROUP BY entity, gid) "
      "SELECT u.entity, u.gid, a.entity_id, COALESCE(a.after_json, a.before_json), b.after_json FROM u "
      "JOIN audit_log a ON a.local_seq = u.seq LEFT JOIN audit_log b ON b.local_seq = u.prima "
      "WHERE COALESCE(a.after_json, a.before_json) IS NOT NULL AND "
      "a.pushed_in_package IN (SELECT value FROM json_each(?1)) ORDER BY a.local_seq");
  if (!st) return errore(st.error());
  st->bind_text(1, Json(presi).dump());
  CercaRighe nell_hub(file_hub), qui(copia);
  RigheInUscita uscita(copia);
  for (;;) {
    auto r = st->step();
    if (!r) return errore(r.error());
    if (!*r) break;
    const std::string ent = st->col_text(0);
    if (ent == "user_profile" || !verifica_entita_syncabile(ent)) continue;
    const std::string gid = st->col_text(1);
    const auto portata = portate.find({ent, gid});
    if (portata != portate.end() && portata->second) continue;
    auto la = nell_hub.rowid(ent, gid);
    if (!la) return errore(la.error());
    if (!*la) continue;
    auto id = qui.rowid(ent, gid);
    if (!id) return errore(id.error());
    RigaPackage cambio;
    cambio.entity = ent;
    cambio.entity_global_uid = gid;
    if (!*id) {
      auto ultima = traduci_riferimenti_in_uscita(copia, ent, st->col_text(3));
      if (!ultima) return errore(ultima.error());
      if (!*ultima) continue;
      cambio.entity_id = st->col_int64(2);
      cambio.action = "elimina";
      cambio.before_json = std::move(**ultima);
    } else {
      // A row those pulls brought in as new is not this copy's change of it.
      if (st->col_is_null(4)) continue;
      auto prima = traduci_riferimenti_in_uscita(copia, ent, st->col_text(4));
      if (!prima) return errore(prima.error());
      auto ora = uscita.riga(ent, **id);
      if (!ora) return errore(ora.error());
      if (!*prima || !*ora) continue;
      const Json base = Json::parse(**prima, nullptr, false);
      if (!base.is_object() || base == **ora) continue;
      cambio.entity_id = **id;
      cambio.action = "modifica";
      cambio.before_json = json_compatto(base);
      cambio.after_json = json_compatto(**ora);
    }
    portate[{ent, gid}] = cambio.action == "elimina";
    righe.push_back(std::move(cambio));
  }
  return {};
}

}  // namespace

Result<EsitoRipartenza> riparti_da_hub(const std::string& percorso) {
  togli_avanzi_delle_ripartenze(percorso);
  std::string cartella;
  std::string impronta;
  std::vector<RigaPackage> righe;
  std::set<Chiave> sparite;
  std::set<Chiave> tenute;
  std::set<Chiave> eliminate_inviate;
  std::vector<Accesso> accessi;
  std::optional<std::string> ultimo_push;
  std::vector<RigaLasciataFuori> lasciate_fuori;
  {
    auto db = apri_database(percorso, ModoApertura::esistente);
    if (!db) return errore(db.error());
    auto hub = leggi_hub_folder(*db);
    if (!hub) return errore(hub.error());
    if (!*hub) return errore("nessuna cartella di sync configurata");
    cartella = **hub;
    auto fp = leggi_sync_fingerprint(*db);
    if (!fp) return errore(fp.error());
    impronta = *fp;
    // What is not in a version would be neither carried over nor kept in the new copy.
    auto sospese = conta_modifiche_non_salvate(*db);
    if (!sospese) return errore(sospese.error());
    if (*sospese > 0) {
      return errore(frase_modifiche_non_salvate(*sospese, "prima di ripartire dal file dell'hub"));
    }
    auto oltre = oltre_il_file_hub(*db, cartella);
    if (!oltre) return errore(oltre.error());
    auto locali = commit_da_inviare(*db, std::nullopt, std::nullopt, oltre->inviati);
    if (!locali) return errore(locali.error());
    righe = std::move(locali->righe);
    auto superate = togli_eliminazioni_superate(*db, righe);
    if (!superate) return errore(superate.error());
    auto inviate = aggiungi_eliminazioni_inviate(*db, *oltre, righe);
    if (!inviate) return errore(inviate.error());
    eliminate_inviate = std::move(*inviate);
    {
      auto hub = apri_file_hub_in_lettura(cartella);
      if (!hub) return errore(hub.error());
      auto prese = aggiungi_prese(*db, *hub, oltre->presi, righe);
      if (!prese) return errore(prese.error());
      auto cambi = aggiungi_cambi_presi(*db, *hub, oltre->presi, righe);
      if (!cambi) return errore(cambi.error());
      auto r = aggiungi_riferite(*db, *hub, righe);
      if (!r) return errore(r.error());
    }
    auto t = tenute_sotto_ricreate(*db, righe);
    if (!t) return errore(t.error());
    tenute = std::move(*t);
    auto s = sparite_senza_riga(*db, righe);
    if (!s) return errore(s.error());
    sparite = std::move(*s);
    auto a = leggi_accessi(*db);
    if (!a) return errore(a.error());
    accessi = std::move(*a);
    auto fuori = leggi_lasciate_fuori(*db);
    if (!fuori) return errore(fuori.error());
    lasciate_fuori = std::move(*fuori);
    auto stato = leggi_stato_sync_hub(*db);
    if (!stato) return errore(stato.error());
    if (*stato) ultimo_push = (*stato)->last_push_at;
  }

  // The new copy is made whole under a temporary name beside this one and put in its place only at the end.
  auto nuova = FileNuovo::accanto_a(percorso);
  if (!nuova) return errore("copia del file: " + nuova.error());
  // A private project stays private: the new file takes the old one's permissions.
  if (struct stat st {}; ::stat(percorso.c_str(), &st) == 0) (void)nuova->imposta_permessi(st.st_mode).has_value();
  {
    auto hub = apri_file_hub_in_lettura(cartella);
    if (!hub) return errore(hub.error());
    auto c = copia_database(*hub, nuova->temporaneo(), percorso);
    if (!c) return errore(c.error());
  }
  EsitoRipartenza esito;
  {
    auto db = apri_database(nuova->temporaneo(), ModoApertura::esistente);
    if (!db) return errore(db.error());
    // The new copy is this copy to the user: a full disk while it is made names this copy's file.
    db->dici_disco_pieno(percorso);
    auto h = verifica_progetto(*db);
    if (!h) return errore(h.error());
    // Only a hub of this very project: another project's file would take this one's place.
    auto fp = leggi_sync_fingerprint(*db);
    if (!fp) return errore(fp.error());
    if (*fp != impronta) return errore("il file dell'hub è di un altro progetto (fingerprint di progetto diverso)");
    auto imposta = imposta_hub_folder(*db, cartella);
    if (!imposta) return errore(imposta.error());
    // This copy's file, unchanged until the new copy takes its place: its rows and its history are the other side of
    // every comparison with the hub's rows.
    auto vecchia = apri_database(percorso, ModoApertura::esistente);
    if (!vecchia) return errore(vecchia.error());
    // Questions an earlier re-join left and no pull answered yet: asked again from the new copy, with the hub's side
    // as it is now.
    std::set<Chiave> tenute_in_attesa;
    auto riprese = riprendi_domande(*vecchia, *db, &tenute_in_attesa);
    if (!riprese) return errore(riprese.error());
    // The deletion a question still waiting is about came with the hub file this copy was made from: it is the copy's
    // that made it, which carries it itself, not this copy's word.
    std::erase_if(righe, [&](const RigaPackage& r) {
      return r.action == "elimina" && r.entity_global_uid && tenute_in_attesa.count({r.entity, *r.entity_global_uid});
    });
    // The hub file's history ends here: what follows is this copy's, carried.
    auto prima_di_riportare = ultimo_commit(*db);
    if (!prima_di_riportare) return errore(prima_di_riportare.error());
    Assestamento assestamento;
    std::map<std::string, std::string> utenti_della_copia;
    for (const auto& a : accessi) utenti_della_copia.emplace(a.global_uid, a.user_uid);
    std::vector<DomandaRipartenza> domande;
    auto riportate =
        riporta_righe(*vecchia, *db, std::move(righe), sparite, tenute, eliminate_inviate, utenti_della_copia,
                      assestamento, domande);
    if (!riportate) return errore("le versioni non inviate non passano nella copia dell'hub: " + riportate.error());
    esito.righe_riportate = *riportate;
    domande = unisci_domande(std::move(domande), std::move(*riprese));
    auto utenti = aggiungi_utenti_delle_domande(*vecchia, *db, domande);
    if (!utenti) return errore(utenti.error());
    auto et = etichetta_assestamento(*db, assestamento);
    if (!et) return errore(et.error());
    esito.rinumerati = std::move(assestamento.rinumerati);
    esito.unite = std::move(assestamento.unite);
    auto accesso = riporta_accessi(*db, accessi);
    if (!accesso) return errore(accesso.error());
    auto v = crea_versione(*db);
    if (!v) return errore(v.error());
    // A row this copy deleted that the hub holds changed stays until the answer; a later commit of it here is this
    // copy's newer word on it. A field's later value of this copy's that a hub takes is the hub's side from then on,
    // a value carried now included (typed again while an earlier re-join's question on the field waited).
    auto ultima = ultimo_commit(*db);
    if (!ultima) return errore(ultima.error());
    for (auto& d : domande) {
      if (d.tipo == TipoDomanda::eliminata_qui) d.seq = *ultima;
      if (d.tipo == TipoDomanda::campo) d.seq = *prima_di_riportare;
    }
    auto prese = prese_dal_hub(*db, lasciate_fuori);
    if (!prese) return errore(prese.error());
    esito.prese_dal_hub = std::move(*prese);
    // Written every time: the record of the last pull the hub file holds is not this copy's, and neither is any
    // question in it.
    auto registrate = registra_domande(*db, cartella, domande);
    if (!registrate) return errore(registrate.error());
    auto rev = revisione_nota(*db);
    if (!rev) return errore(rev.error());
    esito.revisione = *rev;
    auto tempi = salva_stato_ripartenza(*db, impronta, *rev, ultimo_push);
    if (!tempi) return errore(tempi.error());
    auto aperte = domande_aperte(*db, nullptr);
    if (!aperte) return errore(aperte.error());
    esito.domande = conflitti_da_mostrare(*aperte);
    auto in_attesa = conta_commit_in_attesa(*db);
    if (!in_attesa) return errore(in_attesa.error());
    esito.da_inviare = *in_attesa;
  }

  punto_di_guasto("riparti.nuova_pronta");
  // The old file is kept whole under a new name before the new copy takes its place.
  esito.copia_precedente = nome_copia_precedente(percorso);
  {
    auto vecchia = FileNuovo::accanto_a(esito.copia_precedente);
    if (!vecchia) return errore("copia del file: " + vecchia.error());
    {
      auto db = apri_sqlite(percorso, false);
      if (!db) return errore(db.error());
      auto c = copia_database(*db, vecchia->temporaneo(), esito.copia_precedente);
      if (!c) return errore(c.error());
    }
    punto_di_guasto("riparti.precedente_copiata");
    auto k = vecchia->colloca_nuovo("il file " + esito.copia_precedente + " esiste già");
    if (!k) return errore(k.error());
  }
  auto s = nuova->sostituisci(percorso);
  if (!s) return errore("sostituzione di " + percorso + ": " + s.error());
  return esito;
}

}  // namespace sincro
