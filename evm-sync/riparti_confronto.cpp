#include "evm-sync/riparti_confronto.h"

#include <algorithm>
#include <map>
#include <set>

#include "evm-db/sqlite.h"
#include "evm-db/sync/effetto_netto.h"
#include "evm-sync/analisi.h"
#include "evm-sync/applica.h"
#include "evm-sync/cascata.h"
#include "evm-sync/etichette.h"
#include "evm-sync/pull_in_attesa.h"
#include "evm-sync/pull_piano.h"
#include "evm-sync/uscita.h"

namespace sincro {

namespace {

// Two states of one row hold the same things people wrote.
bool stesso_stato(std::string_view tabella, const Json& a, const Json& b) {
  if (!a.is_object() || !b.is_object()) return false;
  for (const Json* x : {&a, &b}) {
    const Json& y = x == &a ? b : a;
    for (auto it = x->begin(); it != x->end(); ++it) {
      if (membro_derivato(tabella, it.key(), *x)) continue;
      auto v = y.find(it.key());
      if (v == y.end() || !json_uguali(*v, it.value())) return false;
    }
  }
  return true;
}

bool tra_gli_stati(std::string_view tabella, const std::vector<Json>& stati, const Json& riga) {
  return std::any_of(stati.begin(), stati.end(), [&](const Json& s) { return stesso_stato(tabella, s, riga); });
}

bool e_numero_di_posto(std::string_view tabella, std::string_view membro) {
  if (tabella == "wbs" && membro == "code") return true;
  auto numero = colonna_numero(tabella);
  return numero && *numero == membro;
}

bool predecessori(const RigaPackage& r) { return r.entity == "task" && r.action == "imposta_predecessori"; }

// One entity's carried rows.
struct Portata {
  std::vector<std::size_t> indici;  // its rows in the list, predecessor lists included
  bool iniziata = false;
  std::size_t prima = 0;            // its first row that carries the whole row
  bool eliminata = false;           // its last such row deletes it
  const Json* base = nullptr;       // the row its first change was made over (none: made here)
  int64_t seq = 0;                  // the local sequence of that first row
  int64_t id_copia = 0;             // its local id in this copy
};

class Confronto {
 public:
  Confronto(Db& copia, Db& nuova, const SchemaSync& schema, std::vector<RigaPackage>& righe)
      : copia_(copia), nuova_(nuova), schema_(schema), righe_(righe), storia_copia_(copia), storia_hub_(nuova),
        cerca_copia_(copia), cerca_hub_(nuova), uscita_copia_(copia), uscita_hub_(nuova) {}

  Result<ConfrontoRipartenza> esegui() {
    auto g = create_gia_sul_hub();
    if (!g) return errore(g.error());
    raccogli();
    for (const auto& k : ordine_) {
      const Portata& p = portate_.at(k);
      if (!p.iniziata) continue;  // only a predecessor list, which never travels
      auto x = p.eliminata ? eliminazione(k, p) : riga_viva(k, p);
      if (!x) return errore(x.error());
    }
    auto x = sotto_le_tolte();
    if (!x) return errore(x.error());
    x = domande_sulle_tolte();
    if (!x) return errore(x.error());
    x = campi_contesi();
    if (!x) return errore(x.error());
    std::vector<RigaPackage> restano;
    restano.reserve(righe_.size());
    for (std::size_t i = 0; i < righe_.size(); ++i) {
      if (!trattenute_.count(i)) restano.push_back(std::move(righe_[i]));
    }
    righe_ = std::move(restano);
    // In the order the carried rows first name their entities.
    std::stable_sort(domande_.begin(), domande_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    ConfrontoRipartenza out;
    for (auto& [posto, d] : domande_) out.domande.push_back(std::move(d));
    out.eliminate_sul_hub = std::move(eliminate_);
    return out;
  }

 private:
  // A row this copy sends whole that the hub holds already: either made here, and brought to this hub by a copy that
  // took it, or sent again whole after a pull in which this copy kept it against a deletion elsewhere (the pull
  // withdrew its pending changes into that whole row). It is judged as a change of the row over the state those
  // withdrawn changes were made over, or, for a row made here, over the row as it was made: what the hub holds
  // otherwise of a member this copy never changed was changed there since, and stands.
  Result<void> create_gia_sul_hub() {
    auto prima = copia_.prepare(
        "SELECT a.action, a.before_json, a.after_json, COALESCE((SELECT p.content_hash = '' AND p.hub_revision > 0 "
        "FROM progress_package p WHERE p.package_uid = a.pushed_in_package), 0) FROM audit_log a WHERE a.entity = ?1 "
        "AND a.local_seq < ?2 AND a.action <> 'imposta_predecessori' AND (json_extract(a.after_json, '$.global_uid') "
        "= ?3 OR json_extract(a.before_json, '$.global_uid') = ?3) ORDER BY a.local_seq DESC");
    if (!prima) return errore(prima.error());
    for (auto& r : righe_) {
      if (r.action != "crea" || !r.entity_global_uid || !r.dopo() || r.local_seq == 0) continue;
      auto id = cerca_hub_.rowid(r.entity, *r.entity_global_uid);
      if (!id) return errore(id.error());
      if (!*id) continue;
      std::optional<std::string> base;
      prima->reset();
      prima->bind_text(1, r.entity);
      prima->bind_int64(2, r.local_seq);
      prima->bind_text(3, *r.entity_global_uid);
      // Back through the commits a pull withdrew or recorded, to the state the first of them was made over; a
      // commit sent in a package of this copy's is a state a hub held.
      for (;;) {
        auto x = prima->step();
        if (!x) return errore(x.error());
        if (!*x) break;
        if (prima->col_int64(3) == 0) {
          if (!base && !prima->col_is_null(2)) base = prima->col_text(2);
          break;
        }
        const int c = prima->col_is_null(1) ? 2 : 1;
        if (!prima->col_is_null(c)) base = prima->col_text(c);
        if (c == 2) break;
      }
      Json su = nullptr;
      if (base) {
        auto u = traduci_riferimenti_in_uscita(copia_, r.entity, *base);
        if (!u) return errore(u.error());
        if (*u) su = Json::parse(**u, nullptr, false);
      }
      r.action = "modifica";
      if (su.is_object()) r.before_json = json_compatto(su);
      else r.before_json = r.after_json;
    }
    return {};
  }

  void raccogli() {
    for (std::size_t i = 0; i < righe_.size(); ++i) {
      const RigaPackage& r = righe_[i];
      if (!r.entity_global_uid) continue;
      const Chiave k{r.entity, *r.entity_global_uid};
      auto [it, nuova] = portate_.try_emplace(k);
      Portata& p = it->second;
      if (nuova) ordine_.push_back(k);
      p.indici.push_back(i);
      if (predecessori(r)) continue;
      if (!p.iniziata) {
        p.iniziata = true;
        p.prima = i;
        p.base = r.prima();
        p.seq = r.local_seq;
        p.id_copia = r.entity_id;
      }
      p.eliminata = r.action == "elimina";
    }
  }

  std::size_t posto(const Chiave& k) const {
    auto it = portate_.find(k);
    return it == portate_.end() ? righe_.size() : it->second.prima;
  }

  void trattieni(const Chiave& k) {
    auto it = portate_.find(k);
    if (it == portate_.end()) return;
    trattenute_.insert(it->second.indici.begin(), it->second.indici.end());
  }

  // The states of a row this copy knew: every state its history recorded, and the row its first carried change was
  // made over.
  Result<std::vector<Json>> stati_noti(const Chiave& k) {
    auto it = portate_.find(k);
    std::optional<int64_t> id;
    if (it != portate_.end() && it->second.id_copia != 0) id = it->second.id_copia;
    auto stati = storia_copia_.stati(k, id);
    if (!stati) return errore(stati.error());
    if (it != portate_.end() && it->second.base) stati->push_back(*it->second.base);
    return stati;
  }

  Result<std::optional<Json>> riga_nel_hub(const Chiave& k) {
    auto id = cerca_hub_.rowid(k.first, k.second);
    if (!id) return errore(id.error());
    if (!*id) return std::optional<Json>{};
    return uscita_hub_.riga(k.first, **id);
  }

  Result<std::optional<Json>> riga_nella_copia(const Chiave& k) {
    auto id = cerca_copia_.rowid(k.first, k.second);
    if (!id) return errore(id.error());
    if (!*id) return std::optional<Json>{};
    return uscita_copia_.riga(k.first, **id);
  }

  // A row this copy deleted: carried when the hub holds it as this copy knew it and holds nothing under it that this
  // copy never saw; otherwise asked, and the hub's row stays meanwhile.
  Result<void> eliminazione(const Chiave& k, const Portata& p) {
    // No command deletes a user: a user this copy deleted gave way to the same person's user, which the keys'
    // settling names in its place.
    if (k.first == "user_profile") return {};
    auto hub = riga_nel_hub(k);
    if (!hub) return errore(hub.error());
    if (!*hub) return {};  // deleted there too
    auto stati = stati_noti(k);
    if (!stati) return errore(stati.error());
    const bool cambiata = !tra_gli_stati(k.first, *stati, **hub);
    std::vector<Chiave> dipendenti;
    auto sotto = righe_sotto(nuova_, cerca_hub_, schema_, k);
    if (!sotto) return errore(sotto.error());
    for (const auto& y : *sotto) {
      if (y == k) continue;
      auto nuova = novita_sul_hub(y);
      if (!nuova) return errore(nuova.error());
      if (*nuova) dipendenti.push_back(y);
    }
    if (!cambiata && dipendenti.empty()) return {};
    DomandaRipartenza d;
    d.tipo = TipoDomanda::eliminata_qui;
    d.entity = k.first;
    d.entity_global_uid = k.second;
    d.dipendenti = std::move(dipendenti);
    domande_.emplace_back(p.prima, std::move(d));
    trattieni(k);
    // What went with the row here (a card with its task, gone from this copy without a deletion of its own) stays
    // with it until the answer: "mine" takes it away then.
    for (const auto& y : *sotto) {
      auto c = portate_.find(y);
      if (y != k && c != portate_.end() && c->second.eliminata) trattieni(y);
    }
    return {};
  }

  // A row of the hub under one this copy deleted, that this copy never held as the hub holds it: added or changed
  // there. A row no file ever recorded came with the file the lineage started from, unchanged since.
  Result<bool> novita_sul_hub(const Chiave& y) {
    auto riga = riga_nel_hub(y);
    if (!riga) return errore(riga.error());
    if (!*riga) return false;
    auto stati = storia_copia_.stati(y, std::nullopt);
    if (!stati) return errore(stati.error());
    if (!stati->empty()) return !tra_gli_stati(y.first, *stati, **riga);
    return storia_hub_.registrata(y);
  }

  // A row this copy changed: one the hub deleted is a question on the topmost row the hub deleted; the rows it names
  // that the hub deleted make it a row changed under that one.
  Result<void> riga_viva(const Chiave& k, const Portata& p) {
    // A user the hub no longer holds gave way to the same person's user: the keys' settling names that one.
    if (k.first == "user_profile") return {};
    auto id = cerca_hub_.rowid(k.first, k.second);
    if (!id) return errore(id.error());
    if (!*id) {
      // A record that may exist once, whose key another copy's record holds on the hub (a day's report): the keys'
      // settling makes the two one, and asks a value both filled differently.
      auto presa = chiave_presa(k, righe_[p.prima].dopo());
      if (!presa) return errore(presa.error());
      if (*presa) return {};
      auto tolta = p.base ? tolta_dal_hub(storia_hub_, storia_copia_, k, p.seq) : storia_hub_.registrata(k);
      if (!tolta) return errore(tolta.error());
      if (*tolta) {
        auto tenuta = tenuta_dopo_l_eliminazione(k);
        if (!tenuta) return errore(tenuta.error());
        if (*tenuta) return {};
        auto radice = sali(k);
        if (!radice) return errore(radice.error());
        aggiungi_sotto(*radice, k);
        return {};
      }
    }
    return {};
  }

  // The first row `sql` reads from the new copy for the row `k` (?1 its table, ?2 its global id), the statement
  // prepared once in `st`: none when there is none.
  Result<Statement*> primo_sul_hub(std::optional<Statement>& st, const char* sql, const Chiave& k) {
    if (!st) {
      auto p = nuova_.prepare(sql);
      if (!p) return errore(p.error());
      st = std::move(*p);
    }
    st->reset();
    st->bind_text(1, k.first);
    st->bind_text(2, k.second);
    auto r = st->step();
    if (!r) return errore(r.error());
    return *r ? &*st : nullptr;
  }

  // A row this copy sends whole, which the hub deleted in a package this copy took: this copy kept the row against
  // that very deletion (it answered «Keep mine», or kept the task a card hangs from) and sent it again, and the hub
  // lacks only that send. The row lands, asked again no more than a pull would ask it: a later deletion on the hub
  // is recorded after the one this copy saw, and is asked. A row sent whole that hangs from such a row (a card
  // deleted on the hub with its task, the deletion recorded on the task alone) goes with it.
  Result<bool> tenuta_dopo_l_eliminazione(const Chiave& k) {
    if (auto v = tenute_.find(k); v != tenute_.end()) return v->second;
    tenute_[k] = false;  // a row that hangs from itself ends the climb
    auto c = portate_.find(k);
    if (c == portate_.end() || !c->second.iniziata || c->second.eliminata || c->second.base) return false;
    auto ultima = primo_sul_hub(
        ultima_sul_hub_,
        "SELECT action, pushed_in_package FROM audit_log WHERE entity = ?1 AND action <> 'imposta_predecessori' "
        "AND (json_extract(after_json, '$.global_uid') = ?2 OR json_extract(before_json, '$.global_uid') = ?2) "
        "ORDER BY local_seq DESC LIMIT 1",
        k);
    if (!ultima) return errore(ultima.error());
    Statement* r = *ultima;
    bool tenuta = false;
    if (r && r->col_text(0) == "elimina" && !r->col_is_null(1)) {
      if (!presa_qui_) {
        auto p = copia_.prepare("SELECT 1 FROM progress_package WHERE package_uid = ?1");
        if (!p) return errore(p.error());
        presa_qui_ = std::move(*p);
      }
      presa_qui_->reset();
      presa_qui_->bind_text(1, r->col_text(1));
      auto x = presa_qui_->step();
      if (!x) return errore(x.error());
      tenuta = *x;
    } else if (r && r->col_text(0) != "elimina") {
      auto riga = riga_nella_copia(k);
      if (!riga) return errore(riga.error());
      if (*riga) {
        for (const auto& su : madri_in_cascata(schema_, k, **riga)) {
          auto qui = cerca_hub_.rowid(su.first, su.second);
          if (!qui) return errore(qui.error());
          if (*qui) continue;
          auto t = tenuta_dopo_l_eliminazione(su);
          if (!t) return errore(t.error());
          if (*t) {
            tenuta = true;
            break;
          }
        }
      }
    }
    tenute_[k] = tenuta;
    return tenuta;
  }

  // Whether another row of the hub holds the key that means something (a day, a field's name, a user id) `riga` holds.
  Result<bool> chiave_presa(const Chiave& k, const Json* riga) {
    const ChiaveNaturale* cn = chiave_naturale_di(k.first);
    if (!cn || cn->numera || !riga) return false;
    auto titolari = titolari_chiave(nuova_, cerca_hub_, schema_, *cn, k, *riga);
    if (!titolari) return errore(titolari.error());
    return !titolari->empty();
  }

  // The rows this copy's carried rows name, directly, that the hub deleted: the carried row is a row changed under
  // the deleted one. Rows carried themselves are judged on their own, and their rows follow them. What a row names is
  // read from this copy's row and from the last carried row, which is what lands (a card this copy moved into a
  // column and pushed lands in that column, unless a pull the carried rows hold too moved it out again).
  Result<void> sotto_le_tolte() {
    for (const auto& k : ordine_) {
      const Portata& p = portate_.at(k);
      if (!p.iniziata || p.eliminata || tolte_.count(k)) continue;
      auto riga = riga_nella_copia(k);
      if (!riga) return errore(riga.error());
      const Json* qui = *riga ? &**riga : righe_[p.prima].dopo();
      const Json* atterra = nullptr;
      for (auto i = p.indici.rbegin(); i != p.indici.rend(); ++i) {
        if (predecessori(righe_[*i])) continue;
        atterra = righe_[*i].dopo();
        break;
      }
      // Each row named, and whether only the landing row names it, by a reference that takes the row with it.
      std::map<Chiave, bool> nominate;
      for (const Json* r : {qui, atterra}) {
        if (!r) continue;
        for (const auto& rif : schema_.riferimenti_di(k.first)) {
          if (rif.azione == AllaCancellazione::blocca) continue;
          auto v = r->find(std::string(rif.colonna));
          if (v == r->end() || !v->is_string()) continue;
          const Chiave su{std::string(rif.riferita), v->get<std::string>()};
          if (r == qui) nominate[su] = false;
          else if (!nominate.count(su)) nominate[su] = rif.azione == AllaCancellazione::cascata;
        }
      }
      for (const auto& [su, solo_atterrando] : nominate) {
        if (su == k || su.first == "user_profile") continue;
        if (auto t = radice_di_.find(su); t != radice_di_.end()) {
          aggiungi_sotto(t->second, k);
          if (solo_atterrando) atterra_sotto_.insert(k);
          continue;
        }
        auto qui = cerca_hub_.rowid(su.first, su.second);
        if (!qui) return errore(qui.error());
        if (*qui) continue;
        if (auto c = portate_.find(su); c != portate_.end() && !c->second.eliminata) continue;
        auto tolta = tolta_dal_hub(storia_hub_, storia_copia_, su);
        if (!tolta) return errore(tolta.error());
        if (!*tolta) continue;
        auto radice = sali(su);
        if (!radice) return errore(radice.error());
        aggiungi_sotto(*radice, k);
        if (solo_atterrando) atterra_sotto_.insert(k);
      }
    }
    return {};
  }

  void aggiungi_sotto(const Chiave& radice, const Chiave& k) {
    auto [it, nuova] = tolte_.try_emplace(radice);
    if (nuova) ordine_tolte_.push_back(radice);
    radice_di_[radice] = radice;
    radice_di_[k] = radice;
    if (k != radice && std::find(it->second.begin(), it->second.end(), k) == it->second.end()) {
      it->second.push_back(k);
    }
  }

  // The topmost row, up the references that take a row with them, that the hub deleted too: where the deletion was
  // made.
  Result<Chiave> sali(const Chiave& k) {
    return sali_in_cascata(
        schema_, k, [&](const Chiave& x) { return riga_nella_copia(x); },
        [&](const Chiave& su) -> Result<bool> {
          auto qui = cerca_hub_.rowid(su.first, su.second);
          if (!qui) return errore(qui.error());
          if (*qui) return false;
          return tolta_dal_hub(storia_hub_, storia_copia_, su);
        });
  }

  // One question per row the hub deleted: "mine" writes back the row and every row of this copy under it (and the
  // rows they name that the new copy lacks), as this copy holds them. Meanwhile neither it nor the carried rows that
  // go with it land, and the references to it are written as the hub's deletion left them.
  Result<void> domande_sulle_tolte() {
    for (const auto& radice : ordine_tolte_) {
      auto sotto = righe_sotto(copia_, cerca_copia_, schema_, radice);
      if (!sotto) return errore(sotto.error());
      DomandaRipartenza d;
      d.tipo = TipoDomanda::eliminata_sul_hub;
      d.entity = radice.first;
      d.entity_global_uid = radice.second;
      d.dipendenti = tolte_.at(radice);
      std::set<Chiave> prese;
      for (std::size_t i = 0; i < sotto->size(); ++i) {
        const Chiave y = (*sotto)[i];
        // Progress entries never travel.
        if (y.first == "progress_entry" || !prese.insert(y).second) continue;
        auto riga = riga_nella_copia(y);
        if (!riga) return errore(riga.error());
        if (!*riga) continue;
        // What it names that the new copy lacks comes with it.
        for (const auto& rif : schema_.riferimenti_di(y.first)) {
          auto v = (*riga)->find(std::string(rif.colonna));
          if (v == (*riga)->end() || !v->is_string()) continue;
          const Chiave su{std::string(rif.riferita), v->get<std::string>()};
          if (prese.count(su) || su.first == "user_profile") continue;
          auto qui = cerca_hub_.rowid(su.first, su.second);
          if (!qui) return errore(qui.error());
          if (!*qui) sotto->push_back(su);
        }
        d.righe.push_back({y.first, y.second, std::move(**riga)});
      }
      if (d.righe.empty() || d.righe.front().entity != radice.first) continue;
      for (auto& r : d.righe) {
        auto x = con_i_cambi_del_hub(r);
        if (!x) return errore(x.error());
      }
      auto cascata = righe_sotto(copia_, cerca_copia_, schema_, radice, true);
      if (!cascata) return errore(cascata.error());
      for (const auto& y : *cascata) trattieni(y);
      // A carried row that would land under it, though this copy's row no longer stands there, waits with it; "mine"
      // writes this copy's row back as it holds it.
      for (const auto& y : tolte_.at(radice)) {
        if (!atterra_sotto_.count(y)) continue;
        trattieni(y);
        if (!prese.insert(y).second) continue;
        auto riga = riga_nella_copia(y);
        if (!riga) return errore(riga.error());
        if (*riga) d.righe.push_back({y.first, y.second, std::move(**riga)});
      }
      eliminate_.insert(radice);
      domande_.emplace_back(std::min(posto(radice), dipendente_primo(radice)), std::move(d));
    }
    return {};
  }

  // A row "mine" writes back is this copy's, but what the hub changed on it before deleting it, on members this copy
  // never changed, was accepted there: the row takes it, or "mine" would take those changes back. Read from the hub
  // file's record of the deletion; a row this copy made or sent whole stays as this copy holds it, and a reference
  // the hub's row no longer resolves stays this copy's.
  Result<void> con_i_cambi_del_hub(RigaLasciataFuori& r) {
    const Chiave k{r.entity, r.entity_global_uid};
    std::set<std::string> cambiati;
    if (auto c = portate_.find(k); c != portate_.end()) {
      if (!c->second.base) return {};
      for (std::size_t i : c->second.indici) {
        const Json* prima = righe_[i].prima();
        const Json* dopo = righe_[i].dopo();
        if (!prima || !dopo) continue;
        for (auto m = dopo->begin(); m != dopo->end(); ++m) {
          auto v = prima->find(m.key());
          if (v == prima->end() || !json_uguali(*v, m.value())) cambiati.insert(m.key());
        }
      }
    }
    auto x = primo_sul_hub(eliminazione_sul_hub_,
                           "SELECT before_json FROM audit_log WHERE entity = ?1 AND action = 'elimina' AND "
                           "json_extract(before_json, '$.global_uid') = ?2 ORDER BY local_seq DESC LIMIT 1",
                           k);
    if (!x) return errore(x.error());
    if (!*x || (*x)->col_is_null(0)) return {};
    auto u = traduci_riferimenti_in_uscita(nuova_, k.first, (*x)->col_text(0));
    if (!u) return errore(u.error());
    if (!*u) return {};
    const Json hub = Json::parse(**u, nullptr, false);
    if (!hub.is_object() || !r.riga.is_object()) return {};
    for (auto m = hub.begin(); m != hub.end(); ++m) {
      const std::string& nome = m.key();
      if (nome == "global_uid" || cambiati.count(nome) || e_numero_di_posto(k.first, nome) ||
          colonna_locale(k.first, nome)) {
        continue;
      }
      auto qui = r.riga.find(nome);
      if (qui == r.riga.end() || json_uguali(*qui, m.value())) continue;
      if (tabella_riferita(k.first, nome) && !m.value().is_string()) continue;
      *qui = m.value();
    }
    return {};
  }

  std::size_t dipendente_primo(const Chiave& radice) const {
    std::size_t primo = righe_.size();
    for (const auto& k : tolte_.at(radice)) primo = std::min(primo, posto(k));
    return primo;
  }

  // A field this copy changed is asked where the hub holds neither the value the change was made over nor this
  // copy's, unless the hub's row is a state this copy already knew: then the hub is behind, and this copy's value
  // is the newer one.
  Result<void> campi_contesi() {
    struct MembroCambiato {
      Json base;
      Json ultimo;
    };
    std::map<Chiave, std::map<std::string, MembroCambiato>> cambiati;
    for (std::size_t i = 0; i < righe_.size(); ++i) {
      if (trattenute_.count(i)) continue;
      const RigaPackage& r = righe_[i];
      if (r.action == "elimina" || !r.entity_global_uid || predecessori(r)) continue;
      const Json* prima = r.prima();
      const Json* dopo = r.dopo();
      if (!prima || !dopo) continue;
      auto& membri = cambiati[{r.entity, *r.entity_global_uid}];
      for (auto m = dopo->begin(); m != dopo->end(); ++m) {
        auto p = prima->find(m.key());
        if (p == prima->end() || *p == m.value()) continue;
        auto [it, nuovo] = membri.try_emplace(m.key(), MembroCambiato{*p, m.value()});
        if (!nuovo) it->second.ultimo = m.value();
      }
    }
    std::map<Chiave, std::set<std::string>> contesi;
    for (const auto& [k, membri] : cambiati) {
      if (membri.empty()) continue;
      auto hub = riga_nel_hub(k);
      if (!hub) return errore(hub.error());
      if (!*hub) continue;
      std::optional<bool> noto;
      for (const auto& [nome, m] : membri) {
        // Only what a person reads is asked; a member no one reads goes on as this copy wrote it. The numbers that
        // place a row among its kind (a task's UID, a column's place, a WBS code) are settled as keys, never asked.
        if (!membro_leggibile(k.first, nome) || e_numero_di_posto(k.first, nome)) continue;
        auto h = (*hub)->find(nome);
        if (h == (*hub)->end() || *h == m.base || *h == m.ultimo) continue;
        if (!noto) {
          auto stati = stati_noti(k);
          if (!stati) return errore(stati.error());
          noto = tra_gli_stati(k.first, *stati, **hub);
        }
        if (*noto) continue;
        contesi[k].insert(nome);
        DomandaRipartenza d;
        d.entity = k.first;
        d.entity_global_uid = k.second;
        d.campo = nome;
        d.mio = m.ultimo;
        d.base = m.base;
        d.loro = *h;
        domande_.emplace_back(posto(k), std::move(d));
      }
    }
    // A contested member is no change of the carried rows: the new copy keeps the hub's value until the answer.
    for (std::size_t i = 0; i < righe_.size(); ++i) {
      RigaPackage& r = righe_[i];
      if (trattenute_.count(i) || r.action == "elimina" || !r.entity_global_uid) continue;
      auto c = contesi.find({r.entity, *r.entity_global_uid});
      if (c == contesi.end()) continue;
      const Json* prima = r.prima();
      const Json* dopo = r.dopo();
      if (!prima || !dopo) continue;
      Json nuovo_dopo = *dopo;
      for (const auto& nome : c->second) {
        auto p = prima->find(nome);
        if (p != prima->end() && nuovo_dopo.contains(nome)) nuovo_dopo[nome] = *p;
      }
      r.after_json = json_compatto(nuovo_dopo);
    }
    return {};
  }

  Db& copia_;
  Db& nuova_;
  const SchemaSync& schema_;
  std::vector<RigaPackage>& righe_;
  StoriaRighe storia_copia_, storia_hub_;
  CercaRighe cerca_copia_, cerca_hub_;
  RigheInUscita uscita_copia_, uscita_hub_;
  std::map<Chiave, Portata> portate_;
  std::vector<Chiave> ordine_;
  std::set<std::size_t> trattenute_;
  std::set<Chiave> atterra_sotto_;  // carried rows whose landing row alone names a row the hub deleted
  std::vector<std::pair<std::size_t, DomandaRipartenza>> domande_;
  // The rows the hub deleted that carried rows belong to, each with the carried entities under it.
  std::map<Chiave, std::vector<Chiave>> tolte_;
  std::vector<Chiave> ordine_tolte_;
  std::map<Chiave, Chiave> radice_di_;
  std::set<Chiave> eliminate_;
  std::map<Chiave, bool> tenute_;
  std::optional<Statement> ultima_sul_hub_, presa_qui_, eliminazione_sul_hub_;
};

}  // namespace

Result<bool> StoriaRighe::registrata(const Chiave& k, int64_t prima_di) {
  auto t = prime_.find(k.first);
  if (t == prime_.end()) {
    auto st = db_.prepare(
        "SELECT json_extract(COALESCE(after_json, before_json), '$.global_uid'), MIN(local_seq) FROM audit_log "
        "WHERE entity = ?1 GROUP BY 1");
    if (!st) return errore(st.error());
    st->bind_text(1, k.first);
    std::map<std::string, int64_t> prime;
    for (;;) {
      auto r = st->step();
      if (!r) return errore(r.error());
      if (!*r) break;
      if (!st->col_is_null(0)) prime.emplace(st->col_text(0), st->col_int64(1));
    }
    t = prime_.emplace(k.first, std::move(prime)).first;
  }
  auto g = t->second.find(k.second);
  return g != t->second.end() && (prima_di == 0 || g->second < prima_di);
}

Result<std::vector<Json>> StoriaRighe::stati(const Chiave& k, std::optional<int64_t> rowid) {
  std::vector<Json> out;
  auto verifica = verifica_entita_syncabile(k.first);
  if (!verifica) return errore(verifica.error());
  auto st = rowid ? db_.prepare(
                        "SELECT before_json, after_json FROM audit_log WHERE entity = ?1 AND entity_id = ?2 AND "
                        "action <> 'imposta_predecessori' ORDER BY local_seq")
                  : db_.prepare(
                        "SELECT before_json, after_json FROM audit_log WHERE entity = ?1 AND "
                        "action <> 'imposta_predecessori' AND (json_extract(after_json, '$.global_uid') = ?3 OR "
                        "json_extract(before_json, '$.global_uid') = ?3) ORDER BY local_seq");
  if (!st) return errore(st.error());
  st->bind_text(1, k.first);
  if (rowid) st->bind_int64(2, *rowid);
  else st->bind_text(3, k.second);
  for (;;) {
    auto r = st->step();
    if (!r) return errore(r.error());
    if (!*r) break;
    for (int c = 0; c < 2; ++c) {
      if (st->col_is_null(c)) continue;
      const std::string testo = st->col_text(c);
      Json j = Json::parse(testo, nullptr, false);
      // A local id reused by another row names that row's states too: only this row's own count.
      if (!j.is_object() || j.value("global_uid", Json()) != Json(k.second)) continue;
      auto uscita = traduci_riferimenti_in_uscita(db_, k.first, testo);
      if (!uscita) return errore(uscita.error());
      if (!*uscita) continue;
      Json u = Json::parse(**uscita, nullptr, false);
      if (u.is_object()) out.push_back(std::move(u));
    }
  }
  return out;
}

Result<bool> tolta_dal_hub(StoriaRighe& nel_hub, StoriaRighe& nella_copia, const Chiave& k, int64_t prima_di) {
  auto la = nel_hub.registrata(k);
  if (!la) return errore(la.error());
  if (*la) return true;
  auto qui = nella_copia.registrata(k, prima_di);
  if (!qui) return errore(qui.error());
  return !*qui;
}

Result<std::vector<DomandaRipartenza>> riprendi_domande(Db& copia, Db& nuova, std::set<Chiave>* tenute_in_attesa) {
  std::vector<DomandaRipartenza> out;
  auto aperte = domande_aperte(copia, nullptr);
  if (!aperte) return errore(aperte.error());
  if (aperte->empty()) return out;
  if (tenute_in_attesa) {
    for (const auto& q : *aperte) {
      if (q.d.tipo != TipoDomanda::eliminata_sul_hub) continue;
      tenute_in_attesa->insert({q.d.entity, q.d.entity_global_uid});
      for (const auto& r : q.d.righe) tenute_in_attesa->insert({r.entity, r.entity_global_uid});
    }
  }
  auto schema = SchemaSync::leggi(copia);
  if (!schema) return errore(schema.error());
  CercaRighe cerca_hub(nuova), cerca_copia(copia);
  RigheInUscita uscita_hub(nuova), uscita_copia(copia);
  // The topmost row, up the references that take `k` with them, that the hub no longer holds and this copy does: a
  // card's task deleted on the hub with it.
  // This copy's row, in outgoing form, or none.
  auto riga_qui = [&](const Chiave& y) -> Result<std::optional<Json>> {
    auto idc = cerca_copia.rowid(y.first, y.second);
    if (!idc) return errore(idc.error());
    if (!*idc) return std::optional<Json>{};
    return uscita_copia.riga(y.first, **idc);
  };
  // `tenuta` is the row as a question kept it, where this copy no longer holds it (the question kept the hub's side).
  auto radice = [&](const Chiave& k, const Json* tenuta = nullptr) -> Result<Chiave> {
    return sali_in_cascata(
        *schema, k,
        [&](const Chiave& x) -> Result<std::optional<Json>> {
          auto r = riga_qui(x);
          if (!r) return errore(r.error());
          if (!*r && x == k && tenuta) return std::optional<Json>(*tenuta);
          return r;
        },
        [&](const Chiave& su) -> Result<bool> {
          auto la = cerca_hub.rowid(su.first, su.second);
          if (!la) return errore(la.error());
          if (*la) return false;
          auto qui = cerca_copia.rowid(su.first, su.second);
          if (!qui) return errore(qui.error());
          return qui->has_value();
        });
  };
  for (auto& q : *aperte) {
    DomandaRipartenza d = std::move(q.d);
    auto id = cerca_hub.rowid(d.entity, d.entity_global_uid);
    if (!id) return errore(id.error());
    switch (d.tipo) {
      case TipoDomanda::campo: {
        if (!*id) {
          // Deleted on the hub since: this copy's row, with its value, is what "mine" brings back, together with
          // the rows it hangs from that the hub deleted with it (a card with its task), the question being on the
          // topmost of them.
          const Chiave campo{d.entity, d.entity_global_uid};
          auto r = radice(campo);
          if (!r) return errore(r.error());
          const Chiave radice = *r;
          auto sotto = righe_sotto(copia, cerca_copia, *schema, radice);
          if (!sotto) return errore(sotto.error());
          DomandaRipartenza e;
          e.tipo = TipoDomanda::eliminata_sul_hub;
          e.entity = radice.first;
          e.entity_global_uid = radice.second;
          if (radice != campo) e.dipendenti.push_back(campo);
          for (const auto& y : *sotto) {
            if (y.first == "progress_entry") continue;
            auto riga = riga_qui(y);
            if (!riga) return errore(riga.error());
            if (!*riga) continue;
            if (y == campo) (**riga)[d.campo] = d.mio;
            e.righe.push_back({y.first, y.second, std::move(**riga)});
          }
          if (!e.righe.empty()) out.push_back(std::move(e));
          continue;
        }
        auto riga = uscita_hub.riga(d.entity, **id);
        if (!riga) return errore(riga.error());
        if (!*riga) continue;
        auto h = (*riga)->find(d.campo);
        if (h == (*riga)->end() || json_uguali(*h, d.mio)) continue;
        d.tenuto_in_attesa = std::move(d.loro);
        d.loro = *h;
        break;
      }
      case TipoDomanda::eliminata_qui:
        if (!*id) continue;
        break;
      case TipoDomanda::eliminata_sul_hub: {
        if (*id) {
          // Back on this hub (brought back, or on a hub whose line never deleted it): the question is the one a pull
          // asks of a row both sides changed, a field at a time, on the members this copy changed (against the row
          // as it last stood before the deletion this copy was asked about) where the hub holds another value.
          for (const auto& x : d.righe) {
            if (!x.riga.is_object()) continue;
            const Chiave y{x.entity, x.entity_global_uid};
            auto la = cerca_hub.rowid(y.first, y.second);
            if (!la) return errore(la.error());
            if (!*la) continue;
            auto sul_hub = uscita_hub.riga(y.first, **la);
            if (!sul_hub) return errore(sul_hub.error());
            if (!*sul_hub) continue;
            auto c = domande_sui_campi(copia, x, **sul_hub);
            if (!c) return errore(c.error());
            for (auto& q : *c) out.push_back(std::move(q));
          }
          continue;
        }
        // The hub deleted since the row this one hangs from too: the question moves up to that row, and "mine"
        // brings it back with this copy's rows under it, this one as the question kept it.
        const Chiave k{d.entity, d.entity_global_uid};
        const Json* tenuta = nullptr;
        for (const auto& x : d.righe) {
          if (x.entity == k.first && x.entity_global_uid == k.second) tenuta = &x.riga;
        }
        auto r = radice(k, tenuta);
        if (!r) return errore(r.error());
        if (*r == k) break;
        auto sotto = righe_sotto(copia, cerca_copia, *schema, *r);
        if (!sotto) return errore(sotto.error());
        DomandaRipartenza e;
        e.tipo = TipoDomanda::eliminata_sul_hub;
        e.entity = r->first;
        e.entity_global_uid = r->second;
        e.dipendenti = d.dipendenti;
        if (std::find(e.dipendenti.begin(), e.dipendenti.end(), k) == e.dipendenti.end()) e.dipendenti.push_back(k);
        for (const auto& y : *sotto) {
          if (y.first == "progress_entry") continue;
          auto tenuta = std::find_if(d.righe.begin(), d.righe.end(), [&](const RigaLasciataFuori& x) {
            return x.entity == y.first && x.entity_global_uid == y.second;
          });
          if (tenuta != d.righe.end()) {
            e.righe.push_back(std::move(*tenuta));
            d.righe.erase(tenuta);
            continue;
          }
          auto riga = riga_qui(y);
          if (!riga) return errore(riga.error());
          if (!*riga) continue;
          e.righe.push_back({y.first, y.second, std::move(**riga)});
        }
        if (e.righe.empty() || e.righe.front().entity != e.entity) break;
        // The rows the question kept that this copy no longer holds (the hub's side, kept until the answer).
        for (auto& x : d.righe) e.righe.push_back(std::move(x));
        d = std::move(e);
        break;
      }
    }
    out.push_back(std::move(d));
  }
  // A row a question keeps that names a row the new hub lacks (the column a kept card stands in, deleted on that hub
  // since) would have nowhere to stand: "mine" writes that row back too, as this copy holds it, named with the
  // question. Left out, the card fell from the question unasked.
  std::set<Chiave> tenute;
  for (const auto& d : out) {
    if (d.tipo != TipoDomanda::eliminata_sul_hub) continue;
    for (const auto& r : d.righe) tenute.insert({r.entity, r.entity_global_uid});
  }
  for (auto& d : out) {
    if (d.tipo != TipoDomanda::eliminata_sul_hub) continue;
    for (std::size_t i = 0; i < d.righe.size(); ++i) {
      if (!d.righe[i].riga.is_object()) continue;
      const std::string tabella = d.righe[i].entity;
      const Json riga = d.righe[i].riga;
      for (const auto& rif : schema->riferimenti_di(tabella)) {
        auto v = riga.find(std::string(rif.colonna));
        if (v == riga.end() || !v->is_string()) continue;
        const Chiave su{std::string(rif.riferita), v->get<std::string>()};
        if (su.first == "user_profile" || tenute.count(su)) continue;
        auto la = cerca_hub.rowid(su.first, su.second);
        if (!la) return errore(la.error());
        if (*la) continue;
        auto qui = riga_qui(su);
        if (!qui) return errore(qui.error());
        if (!*qui) continue;
        tenute.insert(su);
        d.righe.push_back({su.first, su.second, std::move(**qui)});
        d.dipendenti.push_back(su);
      }
    }
  }
  return out;
}

std::vector<DomandaRipartenza> unisci_domande(std::vector<DomandaRipartenza> nuove,
                                              std::vector<DomandaRipartenza> riprese) {
  auto stessa_riga = [](const DomandaRipartenza& a, const DomandaRipartenza& b) {
    return a.entity == b.entity && a.entity_global_uid == b.entity_global_uid;
  };
  for (auto& d : riprese) {
    // This copy's deletion still waiting for its answer is its latest word on the row (a later change of its own would
    // have closed it): a field this re-join would ask on the row, from a value this copy held before it deleted the
    // row, is no question any more.
    if (d.tipo == TipoDomanda::eliminata_qui) {
      std::erase_if(nuove, [&](const DomandaRipartenza& x) { return stessa_riga(x, d) && x.tipo == TipoDomanda::campo; });
    }
    auto gia = std::find_if(nuove.begin(), nuove.end(), [&](const DomandaRipartenza& x) {
      if (!stessa_riga(x, d)) return false;
      if (x.tipo == TipoDomanda::campo && d.tipo == TipoDomanda::campo) return x.campo == d.campo;
      return x.tipo != TipoDomanda::campo || d.tipo != TipoDomanda::campo;
    });
    if (gia == nuove.end()) {
      nuove.push_back(std::move(d));
      continue;
    }
    // The same field asked again: a "mine" that is the hub's value of the earlier question, which this copy only held
    // while that question waited, is no value of its own; the earlier "mine" stands, against this hub's value.
    if (gia->tipo == TipoDomanda::campo && d.tipo == TipoDomanda::campo && !d.tenuto_in_attesa.is_null() &&
        json_uguali(gia->mio, d.tenuto_in_attesa)) {
      gia->mio = d.mio;
      gia->base = d.base;
    }
    // A field asked earlier on a row the hub has deleted since: the row this copy brings back carries its value.
    if (gia->tipo == TipoDomanda::eliminata_sul_hub && d.tipo == TipoDomanda::campo && !gia->righe.empty()) {
      gia->righe.front().riga[d.campo] = d.mio;
    }
    // Asked again on the same deleted row: the rows it brings back carry the values asked earlier under it.
    if (gia->tipo == TipoDomanda::eliminata_sul_hub && d.tipo == TipoDomanda::eliminata_sul_hub) {
      for (auto& r : d.righe) {
        auto x = std::find_if(gia->righe.begin(), gia->righe.end(), [&](const RigaLasciataFuori& y) {
          return y.entity == r.entity && y.entity_global_uid == r.entity_global_uid;
        });
        if (x != gia->righe.end()) x->riga = std::move(r.riga);
        else gia->righe.push_back(std::move(r));
      }
      for (const auto& k : d.dipendenti) {
        if (std::find(gia->dipendenti.begin(), gia->dipendenti.end(), k) == gia->dipendenti.end()) {
          gia->dipendenti.push_back(k);
        }
      }
    }
  }
  return nuove;
}

Result<ConfrontoRipartenza> confronta_con_il_hub(Db& copia, Db& nuova, std::vector<RigaPackage>& righe) {
  auto schema = SchemaSync::leggi(nuova);
  if (!schema) return errore(schema.error());
  Confronto c(copia, nuova, *schema, righe);
  return c.esegui();
}

Result<void> aggiungi_utenti_delle_domande(Db& copia, Db& nuova, std::vector<DomandaRipartenza>& domande) {
  CercaRighe qui(copia), nella_nuova(nuova);
  RigheInUscita uscita(copia);
  for (auto& d : domande) {
    if (d.tipo != TipoDomanda::eliminata_sul_hub) continue;
    std::set<std::string> visti;
    for (const auto& r : d.righe) {
      if (r.entity == "user_profile") visti.insert(r.entity_global_uid);
    }
    std::vector<RigaLasciataFuori> utenti;
    for (const auto& r : d.righe) {
      if (!r.riga.is_object()) continue;
      for (auto m = r.riga.begin(); m != r.riga.end(); ++m) {
        auto rif = tabella_riferita(r.entity, m.key());
        if (!rif || *rif != "user_profile" || !m.value().is_string()) continue;
        const std::string gid = m.value().get<std::string>();
        if (!visti.insert(gid).second) continue;
        auto la = nella_nuova.rowid("user_profile", gid);
        if (!la) return errore(la.error());
        if (*la) continue;
        auto id = qui.rowid("user_profile", gid);
        if (!id) return errore(id.error());
        if (!*id) continue;
        auto riga = uscita.riga("user_profile", **id);
        if (!riga) return errore(riga.error());
        if (*riga) utenti.push_back({"user_profile", gid, std::move(**riga)});
      }
    }
    for (auto& u : utenti) d.righe.push_back(std::move(u));
  }
  return {};
}

}  // namespace sincro
