#include "evm-sync/analisi.h"

#include <algorithm>
#include <sstream>

#include "base/data_ora.h"
#include "evm-db/sqlite.h"
#include "evm-db/sync/commit_log.h"
#include "evm-db/sync/effetto_netto.h"
#include "evm-sync/applica.h"
#include "evm-sync/cascata.h"
#include "evm-sync/conta_applied.h"
#include "evm-sync/hub_lettura.h"
#include "evm-sync/identita_hub.h"
#include "evm-sync/riparti.h"
#include "evm-sync/riparti_domande.h"
#include "evm-sync/stato_copia.h"
#include "evm-sync/trasporto.h"
#include "evm-sync/uscita.h"
#include "evm-sync/utenti_uniti.h"

namespace fs = std::filesystem;

namespace sincro {

namespace {

constexpr std::string_view kPrefissoEscluso = "escluso: ";
constexpr std::string_view kPrefissoSenzaSotto = "senza le righe sotto: ";

bool e_tabella_baseline(std::string_view t) {
  return t == "baseline" || t == "baseline_task" || t == "baseline_scope" || t == "baseline_timephased";
}

// How far up a chain of references the analysis looks for the deleted row that took a row with it.
constexpr int kProfonditaMassima = 8;

// Whether this copy pushed its own version of the entity after it left the incoming one out: then the hub holds
// this copy's version, and the old incoming row must not come back over it.
Result<bool> superata_da_push(Db& db, const Esclusione& e) {
  auto id = rowid_da_global_uid(db, e.entity, e.gid);
  if (!id) return errore(id.error());
  if (!*id) return false;
  auto st = db.prepare(
      "SELECT 1 FROM audit_log a JOIN progress_package p ON p.package_uid = a.pushed_in_package "
      "WHERE a.entity = ?1 AND a.entity_id = ?2 AND a.local_seq > ?3 AND p.content_hash <> '' LIMIT 1");
  if (!st) return errore(st.error());
  st->bind_text(1, e.entity);
  st->bind_int64(2, **id);
  st->bind_int64(3, e.seq);
  auto r = st->step();
  if (!r) return errore(r.error());
  return *r;
}

// The rows of the packages this copy counted, from its known revision back to the first revision whose package is
// missing, unreadable or not the one it counted.
Result<std::vector<RigaPackage>> leggi_righe_contate(Db& db, const fs::path& hub, const std::vector<FileApplied>& elenco,
                                                     std::string_view segreto, int64_t nota) {
  std::map<int64_t, const FileApplied*> per_revisione;
  for (const auto& f : elenco) per_revisione.emplace(f.revisione, &f);
  std::vector<std::vector<RigaPackage>> indietro;
  for (int64_t r = nota; r >= 1; --r) {
    auto f = per_revisione.find(r);
    if (f == per_revisione.end()) break;
    auto p = leggi_applied(hub, *f->second, segreto);
    if (!p) break;
    auto contato = package_contato(db, r);
    if (!contato) return errore(contato.error());
    if (*contato && **contato != p->package.meta.package_uid) break;
    indietro.push_back(std::move(p->package.righe));
  }
  std::vector<RigaPackage> out;
  for (auto it = indietro.rbegin(); it != indietro.rend(); ++it) {
    out.insert(out.end(), std::make_move_iterator(it->begin()), std::make_move_iterator(it->end()));
  }
  return out;
}

// The rows left out earlier that are still waiting (unless a newer package or this copy's own push has replaced
// them), read again from their packages.
Result<void> aggiungi_riproposte(Db& db, const fs::path& hub, Analisi& a) {
  auto esclusioni = esclusioni_in_attesa(db);
  if (!esclusioni) return errore(esclusioni.error());
  if (esclusioni->empty()) return {};
  std::set<Chiave> nuove;
  for (const auto& x : a.hub.righe_in_arrivo) {
    if (x.entity_global_uid) nuove.insert({x.entity, *x.entity_global_uid});
  }
  auto segreto = leggi_sync_secret(db);
  if (!segreto) return errore(segreto.error());
  // The hub file, when it cannot be read, cannot say which project the files in applied/ are of: this copy's
  // fingerprint does.
  auto impronta = leggi_sync_fingerprint(db);
  if (!impronta) return errore(impronta.error());
  auto elenco = applied_dell_hub(hub, *impronta, a.hub.revisione_nota);
  if (!elenco) return errore(elenco.error());
  for (const auto& e : *esclusioni) {
    if (!nuove.count({e.entity, e.gid})) a.riproposte.push_back(e);
  }
  if (a.riproposte.empty()) return {};
  // Every row of a waiting entity, from the first package it was left out of up to the revision this copy knows:
  // only all of them together give the entity's state on the hub (it may have changed again, or been deleted,
  // in a package this copy took meanwhile).
  std::set<Chiave> attese;
  int64_t da = a.hub.revisione_nota;
  for (const auto& e : a.riproposte) {
    attese.insert({e.entity, e.gid});
    da = std::min(da, e.revisione);
  }
  // The users those packages wrote and deleted: one made on two copies gives way in them, and the rows offered
  // again that name it name the user that stays (this copy may never have held the one that gave way).
  std::vector<RigaPackage> utenti;
  // A package of those revisions gone from "applied" would drop the rows waiting in it without a word: the hub file
  // holds them, and the way on is to start again from it.
  {
    int64_t attesa = da;
    for (const auto& f : *elenco) {
      if (f.revisione < attesa || f.revisione > a.hub.revisione_nota) continue;
      if (f.revisione > attesa) break;
      ++attesa;
    }
    if (attesa <= a.hub.revisione_nota) return errore(package_mancante(attesa));
  }
  for (const auto& f : *elenco) {
    if (f.revisione < da || f.revisione > a.hub.revisione_nota) continue;
    auto p = leggi_applied(hub, f, *segreto);
    if (!p) return errore(p.error());
    // With no hub file to vouch for the folder, only the very packages this copy counted are read.
    if (a.hub.file_hub_danneggiato) {
      auto contato = package_contato(db, f.revisione);
      if (!contato) return errore(contato.error());
      if (*contato && *contato != p->package.meta.package_uid) return errore(frase_file_hub_danneggiato(hub));
    }
    bool letto = false;
    for (const auto& riga : p->package.righe) {
      if (riga.entity == "user_profile") utenti.push_back(riga);
      if (riga.entity_global_uid && attese.count({riga.entity, *riga.entity_global_uid})) {
        a.righe_riproposte.push_back(riga);
        if (a.hub.file_hub_danneggiato) a.righe_al_posto_del_file.push_back(riga);
        letto = true;
      } else if (a.hub.file_hub_danneggiato && riga.action == "elimina") {
        a.righe_al_posto_del_file.push_back(riga);
      }
    }
    if (letto) ++a.pacchetti_riproposti;
  }
  if (a.hub.file_hub_danneggiato) {
    auto contate = leggi_righe_contate(db, hub, *elenco, *segreto, a.hub.revisione_nota);
    if (!contate) return errore(contate.error());
    a.righe_contate = std::move(*contate);
  }
  a.utenti_uniti_riproposte = utenti_uniti_nella_lista(utenti);
  a.hub.righe_in_arrivo.insert(a.hub.righe_in_arrivo.begin(), a.righe_riproposte.begin(), a.righe_riproposte.end());
  return {};
}

// Conflicts come from members both sides changed since their common base: the hub's row as this copy last had it,
// the "before" of its first pending commit of the row. An incoming value equal to it is no change of theirs, however
// it travels (a row sent again whole after a side was chosen carries every member): this copy's value stands.
void togli_valori_della_base(Analisi& a) {
  std::set<Chiave> visti;
  for (const auto& r : a.hub.righe_locali) {
    if (!r.entity_global_uid || !visti.insert({r.entity, *r.entity_global_uid}).second) continue;
    const Json* base = r.prima();
    if (!base || !base->is_object()) continue;
    const ChiaveEntita k{r.entity, *r.entity_global_uid};
    auto mio = a.miei.find(k);
    auto loro = a.loro.find(k);
    if (mio == a.miei.end() || loro == a.loro.end() || mio->second.eliminata || loro->second.eliminata) continue;
    for (const auto& [n, v] : mio->second.campi) {
      auto suo = loro->second.campi.find(n);
      auto b = base->find(n);
      if (suo != loro->second.campi.end() && b != base->end() && json_uguali(*b, suo->second)) {
        loro->second.campi.erase(suo);
      }
    }
  }
}

void calcola_finale(Analisi& a) {
  for (const auto& r : a.hub.righe_in_arrivo) {
    if (!r.entity_global_uid) continue;
    Chiave k{r.entity, *r.entity_global_uid};
    auto [it, nuova] = a.finale.try_emplace(k, nullptr);
    if (nuova) a.ordine.push_back(k);
    if (r.action == "elimina") {
      it->second = nullptr;
      continue;
    }
    if (const Json* d = r.dopo()) it->second = d;
  }
}

// The conflicts of one analysis, built up by kind and merged per entity.
class Rilevatore {
 public:
  Rilevatore(Db& db, const SchemaSync& schema, HubInLettura& hub, Analisi& a)
      : db_(db), schema_(schema), hub_(hub), a_(a), cerca_(db), uscita_(db) {}

  // Which incoming rows must come now: see Analisi::non_escludibili.
  Result<void> non_escludibili() {
    std::vector<Chiave> coda;
    for (const auto& k : a_.ordine) {
      const ChiaveNaturale* cn = chiave_naturale_di(k.first);
      if (!cn || !cn->numera) continue;
      const auto& finale = a_.finale.at(k);
      auto p = presente(k);
      if (!p) return errore(p.error());
      bool numero = !finale || !*p;
      const auto loro = a_.loro.find({k.first, k.second});
      for (auto col : cn->colonne) {
        if (loro != a_.loro.end() && loro->second.campi.count(std::string(col))) numero = true;
      }
      if (numero) coda.push_back(k);
    }
    // A WBS node's code numbers it among its siblings the same way: one that arrives new, deleted or with another
    // code comes in, or a node this copy makes meanwhile could take the same code.
    for (const auto& k : a_.ordine) {
      if (k.first != "wbs") continue;
      auto p = presente(k);
      if (!p) return errore(p.error());
      const auto loro = a_.loro.find({k.first, k.second});
      if (!a_.finale.at(k) || !*p || (loro != a_.loro.end() && loro->second.campi.count("code"))) coda.push_back(k);
    }
    for (const auto& c : a_.conflitti) {
      if (c.tipo == TipoConflitto::chiave_naturale) coda.push_back({c.entity, c.entity_global_uid});
    }
    // A user deleted there gave way to the same person's user made on another copy: the users come together or
    // the one that gave way would be deleted here with rows still naming it.
    const bool utenti_uniti = std::any_of(a_.ordine.begin(), a_.ordine.end(), [&](const Chiave& k) {
      return k.first == "user_profile" && !a_.finale.at(k);
    });
    for (const auto& k : a_.ordine) {
      if (utenti_uniti && k.first == "user_profile") coda.push_back(k);
    }
    for (std::size_t i = 0; i < coda.size(); ++i) {
      const Chiave k = coda[i];
      if (!a_.non_escludibili.insert(k).second) continue;
      auto f = a_.finale.find(k);
      if (f == a_.finale.end() || !f->second) continue;
      for (const auto& rif : schema_.riferimenti_di(k.first)) {
        auto v = f->second->find(std::string(rif.colonna));
        if (v == f->second->end() || !v->is_string()) continue;
        const Chiave su{std::string(rif.riferita), v->get<std::string>()};
        if (!a_.finale.count(su)) continue;
        auto p = presente(su);
        if (!p) return errore(p.error());
        if (!*p) coda.push_back(su);
      }
    }
    return {};
  }

  Result<void> esegui() {
    a_.conflitti = rileva_conflitti(a_.hub.righe_locali, a_.miei, a_.loro);
    {
      // A row this copy changed and then lost with a row it deleted (a card with its task), that the other side
      // deleted too: gone on both sides, with nothing here for "mine" to keep. The question is the row it went with.
      std::vector<Conflitto> restano;
      for (auto& c : a_.conflitti) {
        if (c.tipo == TipoConflitto::elimina_vs_modifica && c.lato_elimina == "loro") {
          auto p = presente({c.entity, c.entity_global_uid});
          if (!p) return errore(p.error());
          if (!*p) continue;
        }
        // A row deleted here that the incoming rows change and then take away with a row it hangs from (a card
        // renamed there, whose task was deleted there afterwards): gone on both sides, nothing for "theirs" to bring.
        if (c.tipo == TipoConflitto::elimina_vs_modifica && c.lato_elimina == "mio") {
          auto via = va_con_una_loro({c.entity, c.entity_global_uid});
          if (!via) return errore(via.error());
          if (*via) continue;
        }
        restano.push_back(std::move(c));
      }
      a_.conflitti = std::move(restano);
    }
    {
      auto r = campi_riportati_indietro();
      if (!r) return r;
      r = archiviazioni_che_restano();
      if (!r) return r;
    }
    indicizza_eliminazioni();
    auto x = figli_loro_sotto_eliminate_qui();
    if (!x) return x;
    x = figli_miei_sotto_eliminate_loro();
    if (!x) return x;
    x = eliminate_con_la_radice();
    if (!x) return x;
    x = chiavi_che_significano();
    if (!x) return x;
    una_domanda_per_chiave();
    x = non_escludibili();
    if (!x) return x;
    return etichette();
  }

 private:
  // Where each deletion question stands in the list of conflicts, read again after the list changes.
  void indicizza_eliminazioni() {
    eliminazioni_.clear();
    for (std::size_t i = 0; i < a_.conflitti.size(); ++i) {
      const auto& c = a_.conflitti[i];
      if (c.tipo == TipoConflitto::elimina_vs_modifica) eliminazioni_[{c.entity, c.entity_global_uid}] = i;
    }
  }

  Result<bool> presente(const Chiave& k) {
    auto id = cerca_.rowid(k.first, k.second);
    if (!id) return errore(id.error());
    return id->has_value();
  }

  bool eliminato_qui(const Chiave& k) const {
    auto m = a_.miei.find({k.first, k.second});
    return m != a_.miei.end() && m->second.eliminata;
  }

  // Whether `k`, alive in the incoming rows, hangs (through references that cascade, as the rows stand at the end)
  // from a row the incoming rows delete: it goes with that row on their side.
  Result<bool> va_con_una_loro(const Chiave& k) {
    auto f = a_.finale.find(k);
    if (f == a_.finale.end() || !f->second) return false;
    auto radice = sali_in_cascata(
        schema_, k,
        [&](const Chiave& x) -> Result<std::optional<Json>> {
          auto y = a_.finale.find(x);
          if (y == a_.finale.end()) return riga_locale(x);
          if (!y->second) return std::optional<Json>{};
          return std::optional<Json>(*y->second);
        },
        [&](const Chiave& su) -> Result<bool> {
          auto y = a_.finale.find(su);
          return y != a_.finale.end() && !y->second;
        });
    if (!radice) return errore(radice.error());
    return *radice != k;
  }

  // The topmost rows the incoming rows delete that `k` hangs from (references that cascade, rows as this file holds
  // them), other than `radice` and the rows between them.
  Result<std::vector<Chiave>> altre_radici_eliminate(const Chiave& k, const Chiave& radice) {
    std::vector<Chiave> out;
    std::vector<Chiave> coda{k};
    std::set<Chiave> visti{k};
    for (std::size_t i = 0; i < coda.size() && i < 64; ++i) {
      auto riga = riga_locale(coda[i]);
      if (!riga) return errore(riga.error());
      if (!*riga) continue;
      for (const auto& su : madri_in_cascata(schema_, coda[i], **riga)) {
        auto f = a_.finale.find(su);
        if (f == a_.finale.end() || f->second || su == radice || !visti.insert(su).second) continue;
        auto top = sali_in_cascata(
            schema_, su, [&](const Chiave& x) { return riga_locale(x); },
            [&](const Chiave& y) -> Result<bool> {
              auto g = a_.finale.find(y);
              return g != a_.finale.end() && !g->second;
            });
        if (!top) return errore(top.error());
        if (*top == radice) {
          coda.push_back(su);
          continue;
        }
        if (std::find(out.begin(), out.end(), *top) == out.end()) out.push_back(*top);
      }
    }
    return out;
  }

  // The conflict on a deleted entity, made when it is not there yet.
  Conflitto& eliminazione(const Chiave& k, const std::string& lato) {
    auto it = eliminazioni_.find(k);
    if (it != eliminazioni_.end()) return a_.conflitti[it->second];
    Conflitto c;
    c.entity = k.first;
    c.entity_global_uid = k.second;
    c.tipo = TipoConflitto::elimina_vs_modifica;
    c.lato_elimina = lato;
    a_.conflitti.push_back(std::move(c));
    eliminazioni_[k] = a_.conflitti.size() - 1;
    return a_.conflitti.back();
  }

  void aggiungi_dipendente(Conflitto& c, const Chiave& k) {
    for (const auto& d : c.dipendenti) {
      if (d.entity == k.first && d.entity_global_uid == k.second) return;
    }
    c.dipendenti.push_back({k.first, k.second, Json::object()});
  }

  // The row deleted here that took `k` with it: `k` itself when this copy deleted it, else the first ancestor
  // (through references that cascade) that this copy deleted, as the hub file still knows them.
  Result<Chiave> radice_eliminata_qui(const Chiave& k, int profondita = 0) {
    auto m = a_.miei.find({k.first, k.second});
    if (m != a_.miei.end() && m->second.eliminata) return k;
    if (profondita >= kProfonditaMassima) return k;
    auto riga = hub_.riga(k.first, k.second);
    if (!riga || !*riga) return k;  // the hub file cannot say more: the conflict is on the row itself
    for (const auto& rif : schema_.riferimenti_di(k.first)) {
      if (rif.azione != AllaCancellazione::cascata) continue;
      auto v = (*riga)->find(std::string(rif.colonna));
      if (v == (*riga)->end() || !v->is_string()) continue;
      Chiave su{std::string(rif.riferita), v->get<std::string>()};
      auto p = presente(su);
      if (!p) return errore(p.error());
      if (*p) continue;
      auto r = radice_eliminata_qui(su, profondita + 1);
      if (!r) return r;
      return *r;
    }
    return k;
  }

  // Incoming rows, alive at the end, that refer to a row this copy no longer has and that the incoming rows do not
  // bring: something was added or changed there under a row deleted here.
  Result<void> figli_loro_sotto_eliminate_qui() {
    for (const auto& k : a_.ordine) {
      const auto& finale = a_.finale.at(k);
      if (!finale) continue;
      const auto& rifs = schema_.riferimenti_di(k.first);
      if (rifs.empty()) continue;
      auto p = presente(k);
      if (!p) return errore(p.error());
      // Taken away there with another row it hangs from (a card made in a column deleted afterwards): nothing of it
      // comes back with "theirs".
      auto via = va_con_una_loro(k);
      if (!via) return errore(via.error());
      if (*via) continue;
      const auto loro = a_.loro.find({k.first, k.second});
      for (const auto& rif : rifs) {
        auto v = finale->find(std::string(rif.colonna));
        if (v == finale->end() || !v->is_string()) continue;
        // A row that is here with this reference unchanged refers to a row that is here too.
        if (*p && (loro == a_.loro.end() || !loro->second.campi.count(std::string(rif.colonna)))) continue;
        Chiave su{std::string(rif.riferita), v->get<std::string>()};
        if (auto f = a_.finale.find(su); f != a_.finale.end()) {
          // Deleted by the incoming rows themselves, or brought by them: a row this copy deleted that they changed
          // is a question of its own, and what they changed under it comes back with it too.
          if (f->second && eliminato_qui(su)) {
            auto via = va_con_una_loro(su);
            if (!via) return errore(via.error());
            if (!*via) aggiungi_dipendente(eliminazione(su, "mio"), k);
          }
          continue;
        }
        auto q = presente(su);
        if (!q) return errore(q.error());
        if (*q) continue;
        // A user deleted here gave way to the same person's user made on this copy: the row names that one.
        if (su.first == "user_profile" && eliminato_qui(su)) continue;
        auto radice = radice_eliminata_qui(su);
        if (!radice) return errore(radice.error());
        // Gone from the hub too (its deletion reached the hub before the row under it): "theirs" would have nothing
        // to bring back, and the row under it goes the way the schema takes it, as on every copy that pulls it.
        auto sul_hub = hub_.riga(radice->first, radice->second);
        if (!sul_hub) return errore(sul_hub.error());
        if (!*sul_hub) continue;
        aggiungi_dipendente(eliminazione(*radice, "mio"), k);
      }
    }
    return {};
  }

  // This copy's pending rows, alive here, that refer (directly, or through rows that would go with them) to a row
  // the incoming rows delete.
  Result<void> figli_miei_sotto_eliminate_loro() {
    for (const auto& [k, mio] : a_.miei) {
      if (mio.eliminata) continue;
      Chiave chiave{k.entity, k.global_uid};
      auto f = a_.finale.find(chiave);
      if (f != a_.finale.end() && !f->second) continue;  // deleted there itself: a conflict of its own
      auto x = risali(chiave, chiave, 0);
      if (!x) return x;
    }
    return {};
  }

  // A row this copy changed that the incoming rows delete together with a row it hangs from (a card sent deleted with
  // its task, by a copy that kept its own deletion against a change and sent what went with it): one question, on
  // that row, as when the deletion took it along without a row of its own. Answered "mine", the row comes back with
  // what it hangs from; a question on the card alone would keep a card whose task is gone.
  Result<void> eliminate_con_la_radice() {
    std::set<Chiave> piegate;
    // The rows this copy changed, and the rows asked about because this copy changed a row under them (a note on a
    // card), that the incoming rows delete.
    std::vector<Chiave> chieste;
    for (const auto& [k, mio] : a_.miei) {
      if (mio.eliminata) continue;
      const Chiave chiave{k.entity, k.global_uid};
      auto f = a_.finale.find(chiave);
      if (f == a_.finale.end() || f->second) continue;
      chieste.push_back(chiave);
    }
    for (const auto& c : a_.conflitti) {
      const Chiave chiave{c.entity, c.entity_global_uid};
      if (c.tipo != TipoConflitto::elimina_vs_modifica || c.lato_elimina != "loro") continue;
      if (std::find(chieste.begin(), chieste.end(), chiave) == chieste.end()) chieste.push_back(chiave);
    }
    for (const auto& chiave : chieste) {
      auto radice = sali_in_cascata(
          schema_, chiave, [&](const Chiave& x) { return riga_locale(x); },
          [&](const Chiave& su) -> Result<bool> {
            auto f = a_.finale.find(su);
            return f != a_.finale.end() && !f->second;
          });
      if (!radice) return errore(radice.error());
      if (*radice == chiave) continue;
      Conflitto& c = eliminazione(*radice, "loro");
      if (c.lato_elimina != "loro") continue;
      aggiungi_dipendente(c, chiave);
      piegate.insert(chiave);
      // Another row it hangs from that the incoming rows delete too (a card's column, beside its task): it stays
      // with the row for "mine", or the row would go with it all the same.
      auto altre = altre_radici_eliminate(chiave, *radice);
      if (!altre) return errore(altre.error());
      for (const auto& x : *altre) aggiungi_dipendente(eliminazione(*radice, "loro"), x);
    }
    if (piegate.empty()) return {};
    std::vector<Conflitto> restano;
    std::map<Chiave, std::vector<Dipendente>> sotto;
    for (auto& c : a_.conflitti) {
      const Chiave k{c.entity, c.entity_global_uid};
      if (c.tipo == TipoConflitto::elimina_vs_modifica && piegate.count(k)) {
        sotto[k] = std::move(c.dipendenti);
        continue;
      }
      restano.push_back(std::move(c));
    }
    a_.conflitti = std::move(restano);
    indicizza_eliminazioni();
    // What hung from a folded row goes with its question.
    for (auto& c : a_.conflitti) {
      if (c.tipo != TipoConflitto::elimina_vs_modifica) continue;
      const auto dipendenti = c.dipendenti;
      for (const auto& d : dipendenti) {
        auto s = sotto.find({d.entity, d.entity_global_uid});
        if (s == sotto.end()) continue;
        for (const auto& x : s->second) aggiungi_dipendente(c, {x.entity, x.entity_global_uid});
      }
    }
    return {};
  }

  Result<void> risali(const Chiave& dipendente, const Chiave& k, int profondita) {
    if (profondita >= kProfonditaMassima) return {};
    auto riga = riga_qui(k);
    if (!riga) return errore(riga.error());
    if (!*riga) return {};
    for (const auto& rif : schema_.riferimenti_di(k.first)) {
      if (rif.azione == AllaCancellazione::blocca) continue;
      if (profondita > 0 && rif.azione != AllaCancellazione::cascata) continue;
      auto v = (*riga)->find(std::string(rif.colonna));
      if (v == (*riga)->end() || !v->is_string()) continue;
      Chiave su{std::string(rif.riferita), v->get<std::string>()};
      auto f = a_.finale.find(su);
      if (f != a_.finale.end()) {
        if (!f->second) aggiungi_dipendente(eliminazione(su, "loro"), dipendente);
        continue;
      }
      if (rif.azione == AllaCancellazione::cascata) {
        auto x = risali(dipendente, su, profondita + 1);
        if (!x) return x;
      }
    }
    return {};
  }

  // A row of this file in outgoing form as it will stand after the pull: the incoming row, with the members this
  // copy changed itself (which the pull writes back over it).
  Result<std::optional<Json>> riga_qui(const Chiave& k) {
    auto f = a_.finale.find(k);
    if (f != a_.finale.end()) {
      if (!f->second) return std::optional<Json>{};
      auto mio = a_.miei.find({k.first, k.second});
      if (mio == a_.miei.end() || mio->second.campi.empty()) return std::optional<Json>(*f->second);
      auto locale = riga_locale(k);
      if (!locale) return errore(locale.error());
      if (!*locale) return std::optional<Json>(*f->second);
      Json unita = *f->second;
      for (const auto& [campo, v] : mio->second.campi) {
        auto x = (*locale)->find(campo);
        if (x != (*locale)->end()) unita[campo] = *x;
      }
      return std::optional<Json>(std::move(unita));
    }
    return riga_locale(k);
  }

  Result<std::optional<Json>> riga_locale(const Chiave& k) {
    auto id = cerca_.rowid(k.first, k.second);
    if (!id) return errore(id.error());
    if (!*id) return std::optional<Json>{};
    return uscita_.riga(k.first, **id);
  }

  // A row travels whole: a copy that left another copy's change of a row out of a pull, and then changed the same
  // row itself, sends the members it never touched with the values it still has. Applied as they come, they would
  // silently take back a change this copy holds (and the hub already took them). Each such member is a conflict:
  // this copy's value against the one the incoming rows would write. A member the sender changed itself, or this
  // copy changed in its pending commits (kept by the pull anyway), or a number the pull hands out again, is no
  // such member. A row sent whole without a "before" (created, or sent again whole) says nothing of what its sender
  // touched, and is taken as it comes.
  Result<void> campi_riportati_indietro() {
    // Each entity on its own, in order of first appearance, with its rows in their order: what is read of this copy's
    // row for one entity is let go before the next (on a large pull, every row held at once was a copy of the file's
    // rows in memory). The conflicts come in the order of the entities, as one pass over the rows and one over the
    // entities would give them.
    std::map<Chiave, std::size_t> posto;
    for (std::size_t i = 0; i < a_.ordine.size(); ++i) posto.emplace(a_.ordine[i], i);
    std::vector<std::pair<std::size_t, const RigaPackage*>> righe;  // (the entity's place, the row), in row order
    righe.reserve(a_.hub.righe_in_arrivo.size());
    for (const auto& r : a_.hub.righe_in_arrivo) {
      if (!r.entity_global_uid) continue;
      auto p = posto.find({r.entity, *r.entity_global_uid});
      if (p != posto.end()) righe.emplace_back(p->second, &r);
    }
    std::stable_sort(righe.begin(), righe.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    for (std::size_t i = 0; i < righe.size();) {
      std::size_t fine = i;
      while (fine < righe.size() && righe[fine].first == righe[i].first) ++fine;
      auto x = campi_riportati_indietro(a_.ordine[righe[i].first], righe.data() + i, righe.data() + fine);
      if (!x) return x;
      i = fine;
    }
    return {};
  }

  // The same for one entity, over its incoming rows [da, a).
  Result<void> campi_riportati_indietro(const Chiave& k, const std::pair<std::size_t, const RigaPackage*>* da,
                                        const std::pair<std::size_t, const RigaPackage*>* a) {
    auto f = a_.finale.find(k);
    if (f == a_.finale.end() || !f->second) return {};
    // Each member's value as the incoming rows leave it so far is the last incoming row's that names it, else this
    // copy's own when the first row of the entity (since its last deletion) came with a "before": the rows are
    // looked into where they are, nothing copied.
    bool iniziato = false;
    bool da_qui = false;                      // this copy's row gives the members no incoming row named yet
    std::vector<const Json*> precedenti;      // the incoming rows' "after" since, oldest first
    std::set<std::string> riportati;          // members a row took back to an older value without changing them
    std::optional<std::optional<Json>> qui;   // this copy's row in outgoing form, once read
    auto riga_qui = [&]() -> Result<const std::optional<Json>*> {
      if (!qui) {
        auto r = riga_locale(k);
        if (!r) return errore(r.error());
        qui = std::move(*r);
      }
      return &*qui;
    };
    for (auto x = da; x != a; ++x) {
      const RigaPackage& r = *x->second;
      if (r.action == "elimina") {
        iniziato = true;
        da_qui = false;
        precedenti.clear();
        riportati.clear();
        continue;
      }
      const Json* dopo = r.dopo();
      if (!dopo || !dopo->is_object()) continue;
      const Json* prima = r.prima();
      if (prima && !prima->is_object()) prima = nullptr;
      if (!iniziato) {
        iniziato = true;
        da_qui = prima != nullptr;
      }
      for (auto it = dopo->begin(); it != dopo->end(); ++it) {
        const std::string& n = it.key();
        bool intatto = false;
        if (prima) {
          auto p = prima->find(n);
          intatto = p != prima->end() && json_uguali(*p, *it);
        }
        if (!intatto) {
          riportati.erase(n);
          continue;
        }
        // The value it had so far: the newest earlier row naming it, else this copy's.
        const Json* v = nullptr;
        for (auto q = precedenti.rbegin(); q != precedenti.rend() && !v; ++q) {
          auto y = (*q)->find(n);
          if (y != (*q)->end()) v = &*y;
        }
        if (!v && da_qui) {
          auto mia = riga_qui();
          if (!mia) return errore(mia.error());
          if (**mia) {
            auto y = (**mia)->find(n);
            if (y != (**mia)->end()) v = &*y;
          }
        }
        if (v && !json_uguali(*v, *it)) riportati.insert(n);
        else riportati.erase(n);
      }
      precedenti.push_back(dopo);
    }
    if (riportati.empty()) return {};
    const auto mio = a_.miei.find({k.first, k.second});
    if (mio != a_.miei.end() && mio->second.eliminata) return {};
    auto mia = riga_qui();
    if (!mia) return errore(mia.error());
    if (!**mia) return {};
    const Json& locale = ***mia;
    const Json& finale = *f->second;
    const ChiaveNaturale* cn = chiave_naturale_di(k.first);
    std::vector<std::string> campi;
    for (const auto& n : riportati) {
      if (mio != a_.miei.end() && mio->second.campi.count(n)) continue;
      if (n == "global_uid" || (cn && cn->numera && n == cn->colonne.back())) continue;
      auto mia_v = locale.find(n);
      auto loro = finale.find(n);
      if (mia_v == locale.end() || loro == finale.end() || json_uguali(*mia_v, *loro)) continue;
      if (!e_tabella_baseline(k.first)) {
        Conflitto x;
        x.entity = k.first;
        x.entity_global_uid = k.second;
        x.tipo = TipoConflitto::campo_diverso;
        x.campo = n;
        x.valore_mio = *mia_v;
        x.valore_loro = *loro;
        a_.conflitti.push_back(std::move(x));
      }
      campi.push_back(n);
    }
    if (campi.empty() || !e_tabella_baseline(k.first)) return {};
    Conflitto x;
    x.entity = k.first;
    x.entity_global_uid = k.second;
    x.tipo = TipoConflitto::riga_intera;
    x.campi_sovrapposti = std::move(campi);
    a_.conflitti.push_back(std::move(x));
    return {};
  }

  // Archiving a locked baseline is the one change its lock admits, and nothing takes it back: where the baseline is
  // locked on both sides and either side holds it archived, its archiving is no choice. The other side's archiving
  // is taken here; this copy's own goes out with its next push, and the other side's older row, which would take
  // it back, is refused by the lock as any such row is. Offered as a choice, "mine" on an archived row asked this
  // copy to take the archiving back, which the lock refuses at every pull.
  Result<void> archiviazioni_che_restano() {
    auto vale_uno = [](const Json& riga, const char* campo) {
      auto v = riga.find(campo);
      return v != riga.end() && v->is_number_integer() && v->get<int64_t>() == 1;
    };
    for (std::size_t i = 0; i < a_.conflitti.size();) {
      Conflitto& c = a_.conflitti[i];
      auto& campi = c.campi_sovrapposti;
      auto archiviata = std::find(campi.begin(), campi.end(), "archiviata");
      const Chiave k{c.entity, c.entity_global_uid};
      auto f = a_.finale.find(k);
      if (c.tipo != TipoConflitto::riga_intera || c.entity != "baseline" || archiviata == campi.end() ||
          f == a_.finale.end() || !f->second) {
        ++i;
        continue;
      }
      auto qui = riga_locale(k);
      if (!qui) return errore(qui.error());
      const Json& loro = *f->second;
      if (!*qui || !vale_uno(**qui, "locked") || !vale_uno(loro, "locked") ||
          !(vale_uno(**qui, "archiviata") || vale_uno(loro, "archiviata"))) {
        ++i;
        continue;
      }
      campi.erase(archiviata);
      if (campi.empty()) a_.conflitti.erase(a_.conflitti.begin() + static_cast<std::ptrdiff_t>(i));
      else ++i;
    }
    return {};
  }

  // An incoming row whose natural key (a meaning one) is held here by another row that stays.
  Result<void> chiavi_che_significano() {
    for (const auto& k : a_.ordine) {
      const ChiaveNaturale* cn = chiave_naturale_di(k.first);
      if (!cn || cn->numera) continue;
      const auto& finale = a_.finale.at(k);
      if (!finale) continue;
      auto p = presente(k);
      if (!p) return errore(p.error());
      if (*p) {
        const auto loro = a_.loro.find({k.first, k.second});
        bool cambia = false;
        for (auto c : cn->colonne) {
          if (loro != a_.loro.end() && loro->second.campi.count(std::string(c))) cambia = true;
        }
        if (!cambia) continue;
      }
      auto titolare = titolare_della_chiave(*cn, k, *finale);
      if (!titolare) return errore(titolare.error());
      if (!*titolare) continue;
      Conflitto c;
      c.entity = k.first;
      c.entity_global_uid = k.second;
      c.tipo = TipoConflitto::chiave_naturale;
      for (auto col : cn->colonne) c.campi_sovrapposti.emplace_back(col);
      c.global_uid_locale = **titolare;
      a_.conflitti.push_back(std::move(c));
    }
    return {};
  }

  // A record this copy deleted and made again under the same key, whose old row the other side changed: the
  // question on the key is the one asked, and decides the deletion too.
  void una_domanda_per_chiave() {
    std::set<Chiave> chiavi;
    for (const auto& c : a_.conflitti) {
      if (c.tipo == TipoConflitto::chiave_naturale) chiavi.insert({c.entity, c.entity_global_uid});
    }
    if (chiavi.empty()) return;
    std::vector<Conflitto> restano;
    for (auto& c : a_.conflitti) {
      const Chiave k{c.entity, c.entity_global_uid};
      if (c.tipo == TipoConflitto::elimina_vs_modifica && c.lato_elimina == "mio" && chiavi.count(k)) {
        a_.eliminazioni_nella_chiave.emplace(k, std::move(c));
        continue;
      }
      restano.push_back(std::move(c));
    }
    a_.conflitti = std::move(restano);
    indicizza_eliminazioni();
  }

  // The other row of this file that holds the key the incoming row takes, unless the incoming rows move it away.
  Result<std::optional<std::string>> titolare_della_chiave(const ChiaveNaturale& cn, const Chiave& k,
                                                           const Json& finale) {
    auto titolari = titolari_chiave(db_, cerca_, schema_, cn, k, finale);
    if (!titolari) return errore(titolari.error());
    for (const auto& altro : *titolari) {
      auto f = a_.finale.find({k.first, altro});
      if (f != a_.finale.end()) {
        // The incoming rows change that row too: it keeps the key only if its own final row still holds it, or if
        // they delete it while this copy has changes of it or under it (the user may keep it).
        if (!f->second) {
          auto e = eliminazioni_.find({k.first, altro});
          if (e != eliminazioni_.end() && a_.conflitti[e->second].lato_elimina == "loro") {
            return std::optional<std::string>(altro);
          }
          continue;
        }
        bool stessa = true;
        for (auto col : cn.colonne) {
          auto x = f->second->find(std::string(col));
          auto y = finale.find(std::string(col));
          if (x == f->second->end() || y == finale.end() || *x != *y) stessa = false;
        }
        if (!stessa) continue;
      }
      return std::optional<std::string>(altro);
    }
    return std::optional<std::string>{};
  }

  Result<void> etichette() {
    Etichettatore et(db_, &a_.finale, &hub_);
    for (auto& c : a_.conflitti) {
      auto e = et.di({c.entity, c.entity_global_uid});
      if (!e) return errore(e.error());
      c.etichetta = std::move(*e);
      if (c.tipo == TipoConflitto::campo_diverso) {
        auto m = et.riferimento(schema_, c.entity, c.campo, c.valore_mio);
        if (!m) return errore(m.error());
        c.riferimento_mio = std::move(*m);
        auto l = et.riferimento(schema_, c.entity, c.campo, c.valore_loro);
        if (!l) return errore(l.error());
        c.riferimento_loro = std::move(*l);
      }
      if (!c.global_uid_locale.empty()) {
        auto l = et.di({c.entity, c.global_uid_locale});
        if (!l) return errore(l.error());
        c.etichetta_locale = std::move(*l);
      }
      for (auto& d : c.dipendenti) {
        auto x = et.di({d.entity, d.entity_global_uid});
        if (!x) return errore(x.error());
        d.etichetta = std::move(*x);
      }
    }
    return {};
  }

  Db& db_;
  const SchemaSync& schema_;
  HubInLettura& hub_;
  Analisi& a_;
  CercaRighe cerca_;
  RigheInUscita uscita_;
  std::map<Chiave, std::size_t> eliminazioni_;
};

}  // namespace

Result<std::vector<std::string>> titolari_chiave(Db& db, CercaRighe& cerca, const SchemaSync& schema,
                                                 const ChiaveNaturale& cn, const Chiave& k, const Json& riga) {
  std::vector<std::string> out;
  std::string sql = "SELECT global_uid FROM \"" + std::string(cn.tabella) + "\" WHERE global_uid <> ?1";
  std::vector<ValoreSql> valori;
  for (auto col : cn.colonne) {
    auto v = riga.find(std::string(col));
    if (v == riga.end() || v->is_null()) return out;
    if (auto rif = schema.riferimento(cn.tabella, col)) {
      if (!v->is_string()) return out;
      auto id = cerca.rowid(rif->riferita, v->get<std::string>());
      if (!id) return errore(id.error());
      if (!*id) return out;
      valori.emplace_back(**id);
    } else {
      auto x = valore_sql_da_json(*v);
      if (!x) return out;
      valori.push_back(std::move(*x));
    }
    // Names from the fixed key list only.
    sql += " AND \"" + std::string(col) + "\" = ?" + std::to_string(valori.size() + 1);
  }
  auto st = db.prepare(sql);
  if (!st) return errore(st.error());
  st->bind_text(1, k.second);
  for (std::size_t i = 0; i < valori.size(); ++i) lega_valore(*st, static_cast<int>(i + 2), valori[i]);
  for (;;) {
    auto r = st->step();
    if (!r) return errore(r.error());
    if (!*r) return out;
    if (!st->col_is_null(0)) out.push_back(st->col_text(0));
  }
}

Result<Json> note_ultimo_pull(Db& db) {
  auto st = db.prepare("SELECT warnings_json FROM import_log WHERE kind = 'pacchetto' ORDER BY id DESC LIMIT 1");
  if (!st) return errore(st.error());
  auto r = st->step();
  if (!r) return errore(r.error());
  if (!*r || st->col_is_null(0)) return Json::array();
  Json avvisi = Json::parse(st->col_text(0), nullptr, false);
  if (!avvisi.is_array()) return Json::array();
  return avvisi;
}

namespace {

// The notes of the latest record of a pull that begin with `prefisso`, without it.
Result<std::vector<std::string>> note_marcate(Db& db, std::string_view prefisso) {
  std::vector<std::string> out;
  auto avvisi = note_ultimo_pull(db);
  if (!avvisi) return errore(avvisi.error());
  for (const auto& a : *avvisi) {
    if (!a.is_string()) continue;
    const std::string t = a.get<std::string>();
    if (t.starts_with(prefisso)) out.push_back(t.substr(prefisso.size()));
  }
  return out;
}

}  // namespace

Result<std::vector<Esclusione>> leggi_esclusioni(Db& db) {
  std::vector<Esclusione> out;
  auto note = note_marcate(db, kPrefissoEscluso);
  if (!note) return errore(note.error());
  for (const auto& t : *note) {
    std::istringstream in(t);
    Esclusione e;
    if (in >> e.revisione >> e.seq >> e.entity >> e.gid && tabella_syncabile(e.entity)) out.push_back(std::move(e));
  }
  return out;
}

Result<std::vector<Esclusione>> esclusioni_in_attesa(Db& db) {
  auto esclusioni = leggi_esclusioni(db);
  if (!esclusioni) return errore(esclusioni.error());
  std::vector<Esclusione> out;
  for (auto& e : *esclusioni) {
    auto sup = superata_da_push(db, e);
    if (!sup) return errore(sup.error());
    if (!*sup) out.push_back(std::move(e));
  }
  return out;
}

Result<void> chiudi_esclusioni(Db& db, const fs::path& hub) {
  auto esclusioni = leggi_esclusioni(db);
  if (!esclusioni) return errore(esclusioni.error());
  if (esclusioni->empty()) return {};
  // The questions a re-join left this copy are its own wherever its hub is: they stay in the record.
  auto domande = note_di_domande(db);
  if (!domande) return errore(domande.error());
  return scrivi_log_pull(db, hub, *domande, {});
}

Result<std::vector<Chiave>> righe_senza_sotto(Db& db) {
  std::vector<Chiave> out;
  auto note = note_marcate(db, kPrefissoSenzaSotto);
  if (!note) return errore(note.error());
  for (const auto& t : *note) {
    std::istringstream in(t);
    Chiave k;
    if (in >> k.first >> k.second && tabella_syncabile(k.first)) out.push_back(std::move(k));
  }
  return out;
}

Result<void> scrivi_log_pull(Db& db, const fs::path& hub, const std::vector<std::string>& note,
                             const std::vector<Esclusione>& esclusioni, const std::vector<Chiave>& senza_sotto) {
  Json avvisi = Json::array();
  for (const auto& n : note) avvisi.push_back(n);
  for (const auto& e : esclusioni) {
    avvisi.push_back(std::string(kPrefissoEscluso) + std::to_string(e.revisione) + " " + std::to_string(e.seq) + " " +
                     e.entity + " " + e.gid);
  }
  auto prima = righe_senza_sotto(db);
  if (!prima) return errore(prima.error());
  std::set<Chiave> tutte(prima->begin(), prima->end());
  tutte.insert(senza_sotto.begin(), senza_sotto.end());
  for (const auto& k : tutte) avvisi.push_back(std::string(kPrefissoSenzaSotto) + k.first + " " + k.second);
  auto st = db.prepare("INSERT INTO import_log (kind, file, timestamp, warnings_json) VALUES ('pacchetto', ?1, ?2, ?3)");
  if (!st) return errore(st.error());
  st->bind_text(1, hub.string());
  st->bind_text(2, adesso_iso());
  st->bind_text(3, json_compatto(avvisi));
  return st->execute();
}

Result<LetturaCoerente> LetturaCoerente::apri(Db& db) {
  LetturaCoerente l;
  if (db.in_transaction()) return l;
  auto tx = Transaction::begin(db, ModoTransazione::lettura);
  if (!tx) return errore(tx.error());
  l.tx_.emplace(std::move(*tx));
  return l;
}

Result<Analisi> analizza(Db& db, const fs::path& hub, const SchemaSync& schema, HubInLettura& hub_file) {
  auto coerente = LetturaCoerente::apri(db);
  if (!coerente) return errore(coerente.error());
  auto lettura = leggi_pacchetti_hub(db, hub);
  // The hub file damaged (or a package beyond what it holds unreadable, which no push can bring the hub past), what
  // the packages beyond this copy's revision say is no guide, and no copy can pull them; but a copy that left rows of
  // other copies out of its pulls still takes those, from the packages it counted: a new hub founded from it then
  // holds them, and with every copy of the team in that state the team would have no copy to found one from.
  if (!lettura && (dice_file_hub_danneggiato(lettura.error()) || dice_cartella_hub_danneggiata(lettura.error()))) {
    auto attese = esclusioni_in_attesa(db);
    if (!attese) return errore(attese.error());
    if (!attese->empty()) lettura = leggi_senza_file_hub(db);
  }
  if (!lettura) return errore(lettura.error());
  Analisi a;
  a.hub = std::move(*lettura);
  auto r = aggiungi_riproposte(db, hub, a);
  if (!r) return errore(r.error());
  if (a.hub.file_hub_danneggiato) {
    std::set<Chiave> attese;
    for (const auto& e : a.riproposte) attese.insert({e.entity, e.gid});
    auto f = hub_file.al_posto_del_file(db, a.righe_al_posto_del_file, attese, a.righe_contate);
    if (!f) return errore(f.error());
  }
  a.miei = indicizza_righe_per_entita(a.hub.righe_locali);
  a.loro = indicizza_righe_per_entita(a.hub.righe_in_arrivo);
  togli_valori_della_base(a);
  calcola_finale(a);
  if (a.niente_di_nuovo()) return a;
  Rilevatore ril(db, schema, hub_file, a);
  auto x = ril.esegui();
  if (!x) return errore(x.error());
  return a;
}

}  // namespace sincro
