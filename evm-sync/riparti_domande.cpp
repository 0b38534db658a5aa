#include "evm-sync/riparti_domande.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include "base/data_ora.h"
#include "evm-db/sqlite.h"
#include "evm-db/sync/commit_log.h"
#include "evm-db/sync/effetto_netto.h"
#include "evm-db/sync/stato_hub.h"
#include "evm-sync/analisi.h"
#include "evm-sync/applica.h"
#include "evm-sync/cascata.h"
#include "evm-sync/etichette.h"
#include "evm-sync/pull_in_attesa.h"
#include "evm-sync/pull_piano.h"
#include "evm-sync/riparti_confronto.h"
#include "evm-sync/ripianifica.h"
#include "evm-sync/schema_sync.h"
#include "evm-sync/uscita.h"

namespace sincro {

namespace {

// A question in the record of a pull: this prefix, then the question as compact JSON.
constexpr std::string_view kPrefissoDomanda = "domanda della ripartenza: ";

Json chiavi_json(const std::vector<Chiave>& v) {
  Json a = Json::array();
  for (const auto& k : v) a.push_back(Json::array({k.first, k.second}));
  return a;
}

Json domanda_json(const DomandaRipartenza& d) {
  Json j = {{"entity", d.entity}, {"gid", d.entity_global_uid}};
  switch (d.tipo) {
    case TipoDomanda::campo:
      j["campo"] = d.campo;
      j["mio"] = d.mio;
      j["base"] = d.base;
      j["loro"] = d.loro;
      j["seq"] = d.seq;
      break;
    case TipoDomanda::eliminata_qui:
      j["latoElimina"] = "mio";
      j["seq"] = d.seq;
      j["dipendenti"] = chiavi_json(d.dipendenti);
      break;
    case TipoDomanda::eliminata_sul_hub: {
      j["latoElimina"] = "loro";
      j["dipendenti"] = chiavi_json(d.dipendenti);
      Json righe = Json::array();
      for (const auto& r : d.righe) righe.push_back({{"entity", r.entity}, {"gid", r.entity_global_uid}, {"riga", r.riga}});
      j["righe"] = std::move(righe);
      break;
    }
  }
  return j;
}

std::string nota_di(const DomandaRipartenza& d) {
  return std::string(kPrefissoDomanda) + json_compatto(domanda_json(d));
}

bool testo_di(const Json& j, const char* membro) { return j.value(membro, Json()).is_string(); }

// A question read back from its note; none for a note that is no question of this system's.
std::optional<DomandaRipartenza> da_nota(const std::string& t) {
  if (!t.starts_with(kPrefissoDomanda)) return std::nullopt;
  Json j = Json::parse(t.substr(kPrefissoDomanda.size()), nullptr, false);
  if (!j.is_object() || !testo_di(j, "entity") || !testo_di(j, "gid")) return std::nullopt;
  DomandaRipartenza d;
  d.entity = j["entity"].get<std::string>();
  d.entity_global_uid = j["gid"].get<std::string>();
  if (!tabella_syncabile(d.entity)) return std::nullopt;
  if (testo_di(j, "campo")) {
    d.campo = j["campo"].get<std::string>();
    d.mio = j.value("mio", Json());
    d.base = j.value("base", Json());
    d.loro = j.value("loro", Json());
    d.seq = j.value("seq", Json(0)).is_number_integer() ? j["seq"].get<int64_t>() : 0;
    return d;
  }
  const Json lato = j.value("latoElimina", Json());
  if (lato == "mio") {
    d.tipo = TipoDomanda::eliminata_qui;
    d.seq = j.value("seq", Json(0)).is_number_integer() ? j["seq"].get<int64_t>() : 0;
  } else if (lato == "loro") {
    d.tipo = TipoDomanda::eliminata_sul_hub;
    for (const auto& r : j.value("righe", Json::array())) {
      if (!r.is_object() || !testo_di(r, "entity") || !testo_di(r, "gid") || !r.value("riga", Json()).is_object()) {
        continue;
      }
      if (!tabella_syncabile(r["entity"].get<std::string>())) continue;
      d.righe.push_back({r["entity"].get<std::string>(), r["gid"].get<std::string>(), r["riga"]});
    }
    if (d.righe.empty()) return std::nullopt;
  } else {
    return std::nullopt;
  }
  for (const auto& x : j.value("dipendenti", Json::array())) {
    if (x.is_array() && x.size() == 2 && x[0].is_string() && x[1].is_string() &&
        tabella_syncabile(x[0].get<std::string>())) {
      d.dipendenti.emplace_back(x[0].get<std::string>(), x[1].get<std::string>());
    }
  }
  return d;
}

Chiave chiave(const DomandaRipartenza& d) { return {d.entity, d.entity_global_uid}; }

// Whether this copy changed the row since the commit `seq`, by a commit of its own (not a state a pull recorded as
// received) that touches something a person writes (not a place another move renumbered): a newer word of its own on it.
Result<bool> cambiata_dopo(Db& db, const std::string& tabella, int64_t id, int64_t seq) {
  auto st = db.prepare(
      "SELECT a.before_json, a.after_json FROM audit_log a WHERE a.entity = ?1 AND a.entity_id = ?2 AND "
      "a.local_seq > ?3 AND a.action <> 'imposta_predecessori' AND NOT EXISTS (SELECT 1 FROM progress_package p "
      "WHERE p.package_uid = a.pushed_in_package AND p.content_hash = '') ORDER BY a.local_seq");
  if (!st) return errore(st.error());
  st->bind_text(1, tabella);
  st->bind_int64(2, id);
  st->bind_int64(3, seq);
  for (;;) {
    auto r = st->step();
    if (!r) return errore(r.error());
    if (!*r) return false;
    if (st->col_is_null(0) || st->col_is_null(1)) return true;
    const Json prima = Json::parse(st->col_text(0), nullptr, false);
    const Json dopo = Json::parse(st->col_text(1), nullptr, false);
    if (!prima.is_object() || !dopo.is_object()) return true;
    for (auto m = dopo.begin(); m != dopo.end(); ++m) {
      auto p = prima.find(m.key());
      if (p != prima.end() && *p == m.value()) continue;
      if (!membro_derivato(tabella, m.key(), dopo)) return true;
    }
  }
}

// The latest value of `campo` that this copy itself changed on the row since the commit `seq` and sent in a package
// a hub accepted: the hub holds that value now, unless a later pull brings another.
Result<std::optional<Json>> valore_inviato(Db& db, const std::string& tabella, int64_t id, const std::string& campo,
                                           int64_t seq) {
  auto st = db.prepare(
      "SELECT a.before_json, a.after_json FROM audit_log a JOIN progress_package p ON p.package_uid = "
      "a.pushed_in_package WHERE a.entity = ?1 AND a.entity_id = ?2 AND a.local_seq > ?3 AND p.content_hash <> '' "
      "AND p.hub_revision IS NOT NULL AND a.after_json IS NOT NULL ORDER BY a.local_seq DESC");
  if (!st) return errore(st.error());
  st->bind_text(1, tabella);
  st->bind_int64(2, id);
  st->bind_int64(3, seq);
  for (;;) {
    auto r = st->step();
    if (!r) return errore(r.error());
    if (!*r) return std::optional<Json>{};
    const Json dopo = Json::parse(st->col_text(1), nullptr, false);
    if (!dopo.is_object() || !dopo.contains(campo)) continue;
    const Json prima = st->col_is_null(0) ? Json(nullptr) : Json::parse(st->col_text(0), nullptr, false);
    if (prima.is_object() && prima.contains(campo) && prima[campo] == dopo[campo]) continue;
    // A reference is written with its local id in the history: the value in outgoing form comes from the row text.
    auto uscita = traduci_riferimenti_in_uscita(db, tabella, st->col_text(1));
    if (!uscita) return errore(uscita.error());
    if (!*uscita) return std::optional<Json>{};
    const Json u = Json::parse(**uscita, nullptr, false);
    if (!u.is_object() || !u.contains(campo)) return std::optional<Json>{};
    return std::optional<Json>(u[campo]);
  }
}

// The label of a row that may be nowhere in this file: from the rows the question keeps, where it has them.
Result<Json> etichetta_di(Etichettatore& et, const DomandaRipartenza& d, const Chiave& k) {
  for (const auto& r : d.righe) {
    if (r.entity == k.first && r.entity_global_uid == k.second) return et.da_riga(k.first, r.riga);
  }
  return et.di(k);
}

// Whether the conflict names `y` already among the rows that go with its answer.
bool nomina_gia(const Conflitto& c, const Chiave& y) {
  return std::any_of(c.dipendenti.begin(), c.dipendenti.end(), [&](const Dipendente& x) {
    return x.entity == y.first && x.entity_global_uid == y.second;
  });
}

Conflitto conflitto_eliminazione(const Chiave& k, const std::string& lato) {
  Conflitto c;
  c.entity = k.first;
  c.entity_global_uid = k.second;
  c.tipo = TipoConflitto::elimina_vs_modifica;
  c.lato_elimina = lato;
  return c;
}

// The conflict of the analysis on the row `k` of the kind `tipo` (on `campo` for a field), or none.
std::optional<std::size_t> nell_analisi(const Analisi& a, const Chiave& k, TipoConflitto tipo,
                                        const std::string& campo = {}) {
  for (std::size_t i = 0; i < a.conflitti.size(); ++i) {
    const Conflitto& c = a.conflitti[i];
    if (c.entity == k.first && c.entity_global_uid == k.second && c.tipo == tipo &&
        (tipo != TipoConflitto::campo_diverso || c.campo == campo)) {
      return i;
    }
  }
  return std::nullopt;
}

}  // namespace

Result<void> registra_domande(Db& db, const std::filesystem::path& hub, const std::vector<DomandaRipartenza>& domande,
                              const std::vector<std::string>& note) {
  std::vector<std::string> tutte = note;
  for (const auto& d : domande) tutte.push_back(nota_di(d));
  return scrivi_log_pull(db, hub, tutte, {});
}

Result<std::vector<std::string>> note_di_domande(Db& db) {
  auto avvisi = note_ultimo_pull(db);
  if (!avvisi) return errore(avvisi.error());
  std::vector<std::string> out;
  for (const auto& a : *avvisi) {
    if (a.is_string() && da_nota(a.get<std::string>())) out.push_back(a.get<std::string>());
  }
  return out;
}

Result<bool> mai_sincronizzata(Db& db) {
  // The hub file records its revision with neither time: a copy made from it starts so, until its own first push
  // or pull; a re-join records its time as a pull.
  auto stato = leggi_stato_sync_hub(db);
  if (!stato) return errore(stato.error());
  return !*stato || (!(*stato)->last_push_at && !(*stato)->last_pull_at);
}

Result<std::vector<DomandaRipartenza>> domande_in_attesa(Db& db) {
  std::vector<DomandaRipartenza> out;
  // A file that never pulled, pushed or re-joined on its own (a copy of a hub file that an older version founded with
  // the founder's questions in it) asks none of them.
  auto mai = mai_sincronizzata(db);
  if (!mai) return errore(mai.error());
  if (*mai) return out;
  auto note = note_di_domande(db);
  if (!note) return errore(note.error());
  for (const auto& n : *note) {
    if (auto d = da_nota(n)) out.push_back(std::move(*d));
  }
  return out;
}

namespace {

// The columns that the cards a question on a deletion by the hub keeps stand in, and that the incoming rows of this
// pull delete: "mine" keeps them too, or the cards it writes back would go with them. (A card's task the pull deletes
// is not kept this way: that is a deletion of its own, which the pull asks about or the task's own question decides.)
std::vector<Chiave> dove_stanno(const DomandaRipartenza& d, const SchemaSync& schema, const Analisi& a) {
  std::vector<Chiave> out;
  std::set<Chiave> viste;
  for (const auto& riga : d.righe) viste.insert({riga.entity, riga.entity_global_uid});
  for (const auto& riga : d.righe) {
    if (!riga.riga.is_object()) continue;
    for (const auto& su : madri_in_cascata(schema, {riga.entity, riga.entity_global_uid}, riga.riga)) {
      if (su.first != "kanban_column") continue;
      auto f = a.finale.find(su);
      if (f == a.finale.end() || f->second || !viste.insert(su).second) continue;
      out.push_back(su);
    }
  }
  return out;
}

}  // namespace

Result<std::vector<DomandaAperta>> domande_aperte(Db& db, Analisi* a) {
  auto domande = domande_in_attesa(db);
  if (!domande) return errore(domande.error());
  std::vector<DomandaAperta> out;
  if (domande->empty()) return out;
  auto schema = SchemaSync::leggi(db);
  if (!schema) return errore(schema.error());
  CercaRighe cerca(db);
  RigheInUscita uscita(db);
  Etichettatore et(db, a ? &a->finale : nullptr, nullptr);
  // The topmost row that the incoming rows delete and that the question's row hangs from (a card's task): `k` itself
  // when there is none. `propria` is the row as this copy kept it, when it is not in the file.
  // `colonne` false: the climb does not go up to a Kanban column.
  auto radice_nel_pull = [&](const Chiave& k, const std::optional<Json>& propria,
                             bool colonne = true) -> Result<Chiave> {
    return sali_in_cascata(
        *schema, k,
        [&](const Chiave& x) -> Result<std::optional<Json>> {
          if (x == k && propria) return propria;
          auto id = cerca.rowid(x.first, x.second);
          if (!id) return errore(id.error());
          if (!*id) return std::optional<Json>{};
          return uscita.riga(x.first, **id);
        },
        [&](const Chiave& su) -> Result<bool> {
          if (!colonne && su.first == "kanban_column") return false;
          auto f = a->finale.find(su);
          return f != a->finale.end() && !f->second;
        });
  };
  // The question on `k` becomes the pull's "they deleted this" on `radice`, with `k` and what went with it among the
  // rows that stay with it: "mine" keeps the row the card hangs from, and the card with it; asked on the card alone,
  // "mine" would keep a card whose task the pull deletes. None when that question is this copy's deletion instead.
  // The pull's "they deleted this" on `k`: its own, or one made as the pull makes it.
  auto eliminazione_nel_pull = [&](const Chiave& k) -> Result<std::size_t> {
    if (auto i = nell_analisi(*a, k, TipoConflitto::elimina_vs_modifica)) return *i;
    Conflitto c = conflitto_eliminazione(k, "loro");
    auto e = et.di(k);
    if (!e) return errore(e.error());
    c.etichetta = std::move(*e);
    a->conflitti.push_back(std::move(c));
    return a->conflitti.size() - 1;
  };
  auto sulla_radice = [&](const Chiave& radice, const Chiave& k,
                          const DomandaRipartenza& d) -> Result<std::optional<Conflitto>> {
    auto i = eliminazione_nel_pull(radice);
    if (!i) return errore(i.error());
    Conflitto& c = a->conflitti[*i];
    if (c.lato_elimina != "loro") return std::optional<Conflitto>{};
    std::vector<Chiave> sotto{k};
    sotto.insert(sotto.end(), d.dipendenti.begin(), d.dipendenti.end());
    for (const auto& y : sotto) {
      if (nomina_gia(c, y) || y == radice) continue;
      auto e = etichetta_di(et, d, y);
      if (!e) return errore(e.error());
      c.dipendenti.push_back({y.first, y.second, std::move(*e)});
    }
    return std::optional<Conflitto>(c);
  };
  // The question on `k` as the one on the row the pull deletes above it, where there is such a row.
  auto sali_nel_pull = [&](const Chiave& k, const std::optional<Json>& propria,
                           const DomandaRipartenza& d) -> Result<std::optional<Conflitto>> {
    auto radice = radice_nel_pull(k, propria);
    if (!radice) return errore(radice.error());
    if (*radice == k) return std::optional<Conflitto>{};
    return sulla_radice(*radice, k, d);
  };
  // The rows an open question on a deletion by the hub would bring back with "mine", and those among them that
  // could not stand: a row that hangs, by a reference that cascades, from a row this file lacks (this copy deleted a
  // card's task after the re-join) and that neither the incoming rows nor such a question bring back. A question
  // whose own row is one of them falls: "mine" would keep nothing, the row gone on both sides. One that would bring
  // back such a row under its own no longer names it.
  std::set<Chiave> riportabili;
  for (const auto& d : *domande) {
    if (d.tipo != TipoDomanda::eliminata_sul_hub) continue;
    for (const auto& r : d.righe) riportabili.insert({r.entity, r.entity_global_uid});
  }
  auto senza_madre = [&](const Chiave& k, const Json& riga) -> Result<bool> {
    for (const auto& su : madri_in_cascata(*schema, k, riga)) {
      if (riportabili.count(su)) continue;
      if (a) {
        auto f = a->finale.find(su);
        if (f != a->finale.end() && f->second) continue;
      }
      auto id = cerca.rowid(su.first, su.second);
      if (!id) return errore(id.error());
      if (!*id) return true;
    }
    return false;
  };
  // Whether `x` hangs from `radice`, through references that cascade, as the rows stand after the incoming ones.
  std::function<Result<bool>(const Chiave&, const Chiave&, int)> pende = [&](const Chiave& x, const Chiave& radice,
                                                                            int profondita) -> Result<bool> {
    if (profondita > 8) return false;
    std::optional<Json> riga;
    bool nel_pull = false;
    if (a) {
      if (auto f = a->finale.find(x); f != a->finale.end()) {
        if (!f->second) return false;
        riga = *f->second;
        nel_pull = true;
      }
    }
    if (!nel_pull) {
      auto id = cerca.rowid(x.first, x.second);
      if (!id) return errore(id.error());
      if (!*id) return false;
      auto r = uscita.riga(x.first, **id);
      if (!r) return errore(r.error());
      riga = std::move(*r);
    }
    if (!riga) return false;
    for (const auto& su : madri_in_cascata(*schema, x, *riga)) {
      if (su == radice) return true;
      auto sopra = pende(su, radice, profondita + 1);
      if (!sopra) return sopra;
      if (*sopra) return true;
    }
    return false;
  };
  auto pende_da = [&](const Chiave& x, const Chiave& radice) { return pende(x, radice, 0); };
  std::set<Chiave> orfane;
  for (bool ancora = true; ancora;) {
    ancora = false;
    for (const auto& d : *domande) {
      if (d.tipo != TipoDomanda::eliminata_sul_hub) continue;
      for (const auto& r : d.righe) {
        const Chiave y{r.entity, r.entity_global_uid};
        if (orfane.count(y) || !r.riga.is_object()) continue;
        auto senza = senza_madre(y, r.riga);
        if (!senza) return errore(senza.error());
        if (!*senza) continue;
        orfane.insert(y);
        riportabili.erase(y);
        ancora = true;
      }
    }
  }
  // A question on a row the hub deleted whose row is back (here, or brought back whole by the incoming rows) with
  // everything it kept under it: no deletion is left to answer, but this copy's changes on those rows are still its
  // word against what stands now. They become the questions a pull asks of a row both sides changed, a field at a
  // time: each member this copy changed against the row as it last stood before that deletion, where the row now holds
  // another value. Dropped, the question took this copy's changes with it unasked.
  {
    auto ora_di = [&](const Chiave& y) -> Result<std::optional<Json>> {
      if (a) {
        if (auto f = a->finale.find(y); f != a->finale.end()) {
          return f->second ? std::optional<Json>(*f->second) : std::optional<Json>{};
        }
      }
      auto id = cerca.rowid(y.first, y.second);
      if (!id) return errore(id.error());
      if (!*id) return std::optional<Json>{};
      return uscita.riga(y.first, **id);
    };
    std::vector<DomandaRipartenza> restano;
    for (auto& d : *domande) {
      if (d.tipo != TipoDomanda::eliminata_sul_hub) {
        restano.push_back(std::move(d));
        continue;
      }
      const Chiave k = chiave(d);
      auto radice = ora_di(k);
      if (!radice) return errore(radice.error());
      bool tutte = radice->has_value();
      std::vector<std::pair<const RigaLasciataFuori*, Json>> ora;
      for (const auto& r : d.righe) {
        const Chiave y{r.entity, r.entity_global_uid};
        if (!tutte) break;
        if (r.entity == "user_profile" || orfane.count(y) || !r.riga.is_object()) continue;
        auto o = ora_di(y);
        if (!o) return errore(o.error());
        if (!*o) tutte = false;
        else ora.emplace_back(&r, std::move(**o));
      }
      if (!tutte) {
        restano.push_back(std::move(d));
        continue;
      }
      for (const auto& [r, adesso] : ora) {
        auto c = domande_sui_campi(db, *r, adesso);
        if (!c) return errore(c.error());
        for (auto& x : *c) {
          x.seq = d.seq;
          restano.push_back(std::move(x));
        }
      }
    }
    *domande = std::move(restano);
  }
  for (auto& d : *domande) {
    const Chiave k = chiave(d);
    auto id = cerca.rowid(k.first, k.second);
    if (!id) return errore(id.error());
    // What the incoming rows of this pull do to the row: nothing, leave it as `finale`, or delete it.
    bool arriva = false;
    const Json* finale = nullptr;
    if (a) {
      auto f = a->finale.find(k);
      if (f != a->finale.end()) {
        arriva = true;
        finale = f->second;
      }
    }
    DomandaAperta q;
    std::vector<Dipendente> arrivate_sotto;
    switch (d.tipo) {
      case TipoDomanda::campo: {
        // Deleted here since: this copy's latest word on the row is its deletion, which its push sends. (A row the
        // incoming rows bring back whole, which a question on its deletion kept, is asked as they bring it.)
        if (!*id && !(arriva && finale)) continue;
        if (*id) {
          auto riga = uscita.riga(k.first, **id, [&](std::string_view nome) { return nome == d.campo; });
          if (!riga) return errore(riga.error());
          if (!*riga) continue;
          auto qui = (*riga)->find(d.campo);
          if (qui == (*riga)->end()) continue;
          // Mine is this copy's latest value: the one it typed again since the re-join, else the one kept aside.
          if (!json_uguali(*qui, d.loro)) d.mio = *qui;
        }
        // Typed again and pushed: the hub took it over its own value, and holds this copy's now.
        if (d.seq > 0 && *id) {
          auto inviato = valore_inviato(db, k.first, **id, d.campo, d.seq);
          if (!inviato) return errore(inviato.error());
          if (*inviato) d.loro = **inviato;
        }
        // The row "mine" makes the field name, when the incoming rows delete it (the column this copy moved the card
        // to): kept with the answer, named, or "mine" would move the card to a column that is gone, and lose it.
        std::optional<Chiave> nominata;
        if (a && d.mio.is_string()) {
          for (const auto& rif : schema->riferimenti_di(k.first)) {
            if (rif.colonna != d.campo) continue;
            const Chiave su{std::string(rif.riferita), d.mio.get<std::string>()};
            if (auto f = a->finale.find(su); f != a->finale.end() && !f->second) nominata = su;
          }
        }
        // The row "mine" names, gone from this file and brought back by nothing (this copy deleted the column after
        // the re-join, its file holding the card in the hub's column while the question waited): this copy's later
        // word on that row stands, and the question falls. "Mine" would have put the card in a column that is gone,
        // dropping it from this copy alone.
        if (!nominata && d.mio.is_string() && *id) {
          bool sparita = false;
          for (const auto& rif : schema->riferimenti_di(k.first)) {
            if (rif.colonna != d.campo) continue;
            const Chiave su{std::string(rif.riferita), d.mio.get<std::string>()};
            if (riportabili.count(su) || (a && a->finale.count(su))) continue;
            auto c = cerca.rowid(su.first, su.second);
            if (!c) return errore(c.error());
            if (!*c) sparita = true;
          }
          if (sparita) continue;
        }
        auto nomina = [&](std::size_t i, const Chiave& y) -> Result<void> {
          Conflitto& c = a->conflitti[i];
          if (nomina_gia(c, y)) return {};
          auto e = et.di(y);
          if (!e) return errore(e.error());
          c.dipendenti.push_back({y.first, y.second, std::move(*e)});
          return {};
        };
        if (a) {
          // The incoming rows delete what the row hangs from: the question is the one on that row.
          auto c = sali_nel_pull(k, std::nullopt, d);
          if (!c) return errore(c.error());
          if (*c) {
            if (nominata && *nominata != Chiave{c->value().entity, c->value().entity_global_uid}) {
              if (auto i = nell_analisi(*a, {c->value().entity, c->value().entity_global_uid},
                                        TipoConflitto::elimina_vs_modifica)) {
                auto x = nomina(*i, *nominata);
                if (!x) return errore(x.error());
                (*c)->dipendenti = a->conflitti[*i].dipendenti;
              }
            }
            q.c = std::move(**c);
            q.nel_pull = true;
            break;
          }
          if (nominata && !(arriva && !finale)) {
            // The question is the pull's on that row, naming this one: "mine" keeps the row and writes the value.
            auto i = eliminazione_nel_pull(*nominata);
            if (!i) return errore(i.error());
            if (a->conflitti[*i].lato_elimina == "loro") {
              auto x = nomina(*i, k);
              if (!x) return errore(x.error());
              q.c = a->conflitti[*i];
              q.nel_pull = true;
              break;
            }
          }
        }
        if (arriva && !finale) {
          // The hub deleted the row meanwhile: the pull's own question on the row, or one as a pull asks it.
          auto i = eliminazione_nel_pull(k);
          if (!i) return errore(i.error());
          q.c = a->conflitti[*i];
          q.nel_pull = true;
          break;
        }
        Json loro = d.loro;
        if (arriva) {
          auto v = finale->find(d.campo);
          if (v != finale->end()) loro = *v;
        }
        if (json_uguali(d.mio, loro)) continue;
        if (a) {
          if (auto i = nell_analisi(*a, k, TipoConflitto::campo_diverso, d.campo)) {
            q.c = a->conflitti[*i];
            q.nel_pull = true;
            break;
          }
        }
        q.c.entity = k.first;
        q.c.entity_global_uid = k.second;
        q.c.tipo = TipoConflitto::campo_diverso;
        q.c.campo = d.campo;
        q.c.valore_mio = d.mio;
        q.c.valore_loro = loro;
        d.loro = std::move(loro);
        auto rm = et.riferimento(*schema, k.first, d.campo, q.c.valore_mio);
        if (!rm) return errore(rm.error());
        q.c.riferimento_mio = std::move(*rm);
        auto rl = et.riferimento(*schema, k.first, d.campo, q.c.valore_loro);
        if (!rl) return errore(rl.error());
        q.c.riferimento_loro = std::move(*rl);
        break;
      }
      case TipoDomanda::eliminata_qui: {
        // Gone here, or deleted there too: both sides agree.
        if (!*id || (arriva && !finale)) continue;
        // Changed here since the re-join: this copy's newer word is the row, which the pull compares as any other.
        auto dopo = cambiata_dopo(db, k.first, **id, d.seq);
        if (!dopo) return errore(dopo.error());
        if (*dopo) continue;
        // What goes with the deletion is what hangs from the row now: a card moved out of the column since goes on.
        std::vector<Chiave> sotto;
        for (const auto& dk : d.dipendenti) {
          auto resta = pende_da(dk, k);
          if (!resta) return errore(resta.error());
          if (*resta) sotto.push_back(dk);
        }
        d.dipendenti = std::move(sotto);
        q.c = conflitto_eliminazione(k, "mio");
        // What the incoming rows add or change under it goes with "mine" too, and is named as a pull names it.
        if (a) {
          for (const auto& x : a->ordine) {
            auto f = a->finale.find(x);
            if (x == k || f == a->finale.end() || !f->second ||
                std::find(d.dipendenti.begin(), d.dipendenti.end(), x) != d.dipendenti.end()) {
              continue;
            }
            auto sotto_k = pende_da(x, k);
            if (!sotto_k) return errore(sotto_k.error());
            if (!*sotto_k) continue;
            auto e = et.di(x);
            if (!e) return errore(e.error());
            arrivate_sotto.push_back({x.first, x.second, std::move(*e)});
          }
        }
        break;
      }
      case TipoDomanda::eliminata_sul_hub:
        if (*id || (arriva && finale)) {
          // Back here, or brought back by another copy: there is no deletion of the row to answer any more. What
          // this copy held under it that did not come back with it is still gone on the hub: the question stays, on
          // the topmost such row, with the rows under that ("mine" writes them back under the row).
          std::vector<RigaLasciataFuori> mancano;
          std::set<Chiave> assenti;
          for (auto& r : d.righe) {
            const Chiave y{r.entity, r.entity_global_uid};
            if (y == k || r.entity == "user_profile" || orfane.count(y) || !r.riga.is_object()) continue;
            if (a) {
              if (auto f = a->finale.find(y); f != a->finale.end() && f->second) continue;
            }
            auto qui = cerca.rowid(y.first, y.second);
            if (!qui) return errore(qui.error());
            if (*qui) continue;
            assenti.insert(y);
            mancano.push_back(std::move(r));
          }
          std::optional<Chiave> cima;
          for (const auto& r : mancano) {
            const Chiave y{r.entity, r.entity_global_uid};
            const auto madri = madri_in_cascata(*schema, y, r.riga);
            if (std::none_of(madri.begin(), madri.end(), [&](const Chiave& m) { return assenti.count(m) > 0; })) {
              cima = y;
              break;
            }
          }
          if (!cima) continue;
          std::vector<RigaLasciataFuori> sue;
          std::vector<Chiave> sotto;
          for (auto& r : mancano) {
            const Chiave y{r.entity, r.entity_global_uid};
            if (y != *cima) sotto.push_back(y);
            sue.push_back(std::move(r));
          }
          for (auto& r : d.righe) {
            if (r.entity == "user_profile" && r.riga.is_object()) sue.push_back(std::move(r));
          }
          d.entity = cima->first;
          d.entity_global_uid = cima->second;
          d.righe = std::move(sue);
          d.dipendenti = std::move(sotto);
          q.c = conflitto_eliminazione(*cima, "loro");
          break;
        }
        if (orfane.count(k)) continue;
        if (!orfane.empty()) {
          std::erase_if(d.righe, [&](const RigaLasciataFuori& r) { return orfane.count({r.entity, r.entity_global_uid}) > 0; });
          std::erase_if(d.dipendenti, [&](const Chiave& y) { return orfane.count(y) > 0; });
        }
        std::optional<Json> propria;
        for (const auto& r : d.righe) {
          if (r.entity == k.first && r.entity_global_uid == k.second && r.riga.is_object()) propria = r.riga;
        }
        if (a) {
          // What the row hangs from goes with this pull: one question, on that row.
          auto c = sali_nel_pull(k, propria, d);
          if (!c) return errore(c.error());
          if (*c) {
            q.c = std::move(**c);
            q.nel_pull = true;
            break;
          }
          // A row "mine" writes back under it that hangs from a row this pull deletes (a card kept in the column,
          // whose task goes): written back alone, it would go with that row unasked. The question is the pull's on
          // that row, naming this one and what it keeps: "mine" keeps them all. (A card's column the pull deletes
          // stays with the question instead, named and kept with it: `dove_stanno`.)
          for (const auto& r : d.righe) {
            const Chiave y{r.entity, r.entity_global_uid};
            if (y == k || r.entity == "user_profile" || !r.riga.is_object()) continue;
            auto radice = radice_nel_pull(y, r.riga, false);
            if (!radice) return errore(radice.error());
            if (*radice == y) continue;
            auto su = sulla_radice(*radice, k, d);
            if (!su) return errore(su.error());
            if (*su) {
              q.c = std::move(**su);
              q.nel_pull = true;
              break;
            }
          }
          if (q.nel_pull) break;
        }
        q.c = conflitto_eliminazione(k, "loro");
        break;
    }
    if (!q.nel_pull) {
      q.c.da_ripartenza = true;
      auto e = etichetta_di(et, d, chiave(d));
      if (!e) return errore(e.error());
      q.c.etichetta = std::move(*e);
      for (const auto& dk : d.dipendenti) {
        auto x = etichetta_di(et, d, dk);
        if (!x) return errore(x.error());
        q.c.dipendenti.push_back({dk.first, dk.second, std::move(*x)});
      }
      for (auto& x : arrivate_sotto) q.c.dipendenti.push_back(std::move(x));
      // The rows the rows "mine" writes back stand in that the incoming rows delete (a card's column, or its task
      // under a question on its column): named with them, and kept with them.
      if (a && d.tipo == TipoDomanda::eliminata_sul_hub) {
        for (const auto& su : dove_stanno(d, *schema, *a)) {
          auto x = et.di(su);
          if (!x) return errore(x.error());
          q.c.dipendenti.push_back({su.first, su.second, std::move(*x)});
        }
      }
    }
    q.d = std::move(d);
    out.push_back(std::move(q));
  }
  return out;
}

std::vector<Conflitto> conflitti_da_mostrare(const std::vector<DomandaAperta>& aperte) {
  std::vector<Conflitto> out;
  for (const auto& q : aperte) {
    if (!q.nel_pull) out.push_back(q.c);
  }
  return out;
}

Result<void> verifica_risposte(const std::vector<DomandaAperta>& aperte,
                               const std::vector<RisoluzioneSync>& risoluzioni, const std::set<Chiave>& escluse) {
  for (const auto& q : aperte) {
    if (q.nel_pull || escluse.count(chiave(q.d)) || trova_risoluzione(q.c, risoluzioni)) continue;
    if (q.d.tipo == TipoDomanda::campo) {
      return errore("manca la scelta per il campo " + q.d.campo + " della riga " + q.d.entity + " (global_uid " +
                    q.d.entity_global_uid + "), lasciato in sospeso dalla ripartenza dal file dell'hub");
    }
    return errore("manca la scelta per la riga " + q.d.entity + " (global_uid " + q.d.entity_global_uid +
                  "), lasciata in sospeso dalla ripartenza dal file dell'hub");
  }
  return {};
}

namespace {

// The rows a question keeps, with the users they name settled on this file: a user kept with them that this file
// holds by now, or holds under another record with the same user id (the same person, made on another copy), is not
// written again, and the rows name the user this file holds.
Result<std::vector<RigaLasciataFuori>> utenti_di_questo_file(Db& db, std::vector<RigaLasciataFuori> righe) {
  CercaRighe cerca(db);
  auto per_id = db.prepare("SELECT global_uid FROM user_profile WHERE user_uid = ?1");
  if (!per_id) return errore(per_id.error());
  std::map<std::string, std::string> diventa;
  std::vector<RigaLasciataFuori> out;
  for (auto& r : righe) {
    if (r.entity != "user_profile") continue;
    auto id = cerca.rowid(r.entity, r.entity_global_uid);
    if (!id) return errore(id.error());
    if (*id) {
      diventa[r.entity_global_uid] = r.entity_global_uid;
      continue;
    }
    auto uid = r.riga.is_object() ? r.riga.find("user_uid") : r.riga.end();
    if (!r.riga.is_object() || uid == r.riga.end() || !uid->is_string()) continue;
    per_id->reset();
    per_id->bind_text(1, uid->get<std::string>());
    auto x = per_id->step();
    if (!x) return errore(x.error());
    if (*x) diventa[r.entity_global_uid] = per_id->col_text(0);
  }
  for (auto& r : righe) {
    if (r.entity == "user_profile" && diventa.count(r.entity_global_uid)) continue;
    if (r.riga.is_object()) {
      for (auto m = r.riga.begin(); m != r.riga.end(); ++m) {
        auto rif = tabella_riferita(r.entity, m.key());
        if (!rif || *rif != "user_profile" || !m.value().is_string()) continue;
        auto d = diventa.find(m.value().get<std::string>());
        if (d != diventa.end()) m.value() = d->second;
      }
    }
    out.push_back(std::move(r));
  }
  return out;
}

// Writes `righe` (outgoing form) over this file as a pull would, and records each written row as a commit of this
// copy's, so that its next push sends them: `azione` for a row that was here, a creation for one that was not.
Result<void> scrivi_e_registra(Db& db, const std::vector<RigaPackage>& righe, const std::string& azione) {
  CercaRighe cerca(db);
  struct Prima {
    int64_t id = 0;
    std::optional<Json> riga;
  };
  std::map<Chiave, Prima> prima;
  for (const auto& r : righe) {
    const Chiave k{r.entity, *r.entity_global_uid};
    auto id = cerca.rowid(k.first, k.second);
    if (!id) return errore(id.error());
    Prima p;
    if (*id) {
      auto f = riga_completa(db, k.first, **id);
      if (!f) return errore(f.error());
      p = {**id, std::move(*f)};
    }
    prima.emplace(k, std::move(p));
  }
  // A row deleted takes with it the rows the schema deletes with it (a column's cards and their notes): each is this
  // copy's deletion too, so that what waits to be pushed is what the file holds. They are recorded right after the
  // row's own (a version records a row's own rows before it): a pull that later brings the row back on "theirs" reads
  // them as gone with it, and brings them back too.
  std::map<Chiave, std::vector<Chiave>> a_cascata;
  {
    auto schema = SchemaSync::leggi(db);
    if (!schema) return errore(schema.error());
    for (const auto& r : righe) {
      if (r.action != "elimina") continue;
      const Chiave k{r.entity, *r.entity_global_uid};
      auto sotto = righe_sotto(db, cerca, *schema, k, true);
      if (!sotto) return errore(sotto.error());
      for (const auto& y : *sotto) {
        if (y == k || prima.count(y)) continue;
        auto id = cerca.rowid(y.first, y.second);
        if (!id) return errore(id.error());
        if (!*id) continue;
        auto f = riga_completa(db, y.first, **id);
        if (!f) return errore(f.error());
        prima.emplace(y, Prima{**id, std::move(*f)});
        a_cascata[k].push_back(y);
      }
    }
  }
  auto esito = applica_righe(db, prepara_applicazione(righe));
  if (!esito) return errore(esito.error());
  if (!esito->note.empty()) return errore(esito->note.front());
  auto rp = ripianifica_dopo_applicazione(db, *esito);
  if (!rp) return errore(rp.error());
  std::set<Chiave> registrate;
  auto registra_eliminata = [&](const Chiave& k) -> Result<void> {
    auto p = prima.find(k);
    if (p == prima.end() || !p->second.riga || !registrate.insert(k).second) return {};
    auto ancora = cerca.rowid(k.first, k.second);
    if (!ancora) return errore(ancora.error());
    if (*ancora) return {};
    auto c = registra_commit(db, k.first, p->second.id, "elimina", p->second.riga, std::nullopt);
    if (!c) return errore(c.error());
    return {};
  };
  for (const auto& k : esito->eliminate) {
    auto x = registra_eliminata(k);
    if (!x) return x;
    if (auto c = a_cascata.find(k); c != a_cascata.end()) {
      for (auto y = c->second.rbegin(); y != c->second.rend(); ++y) {
        auto z = registra_eliminata(*y);
        if (!z) return z;
      }
    }
  }
  for (const auto& k : esito->scritte) {
    auto id = cerca.rowid(k.first, k.second);
    if (!id) return errore(id.error());
    if (!*id) continue;
    auto dopo = riga_completa(db, k.first, **id);
    if (!dopo) return errore(dopo.error());
    auto p = prima.find(k);
    const bool c_era = p != prima.end() && p->second.riga;
    if (c_era && *dopo && json_uguali(*p->second.riga, **dopo)) continue;
    auto c = registra_commit(db, k.first, **id, c_era ? azione : "crea", c_era ? p->second.riga : std::nullopt,
                             *dopo);
    if (!c) return errore(c.error());
  }
  return {};
}

// A number that places a row among its kind (a task's UID, a column's place) taken here meanwhile: the row written
// back takes the next free one, as a pull gives it to this copy's row.
Result<void> numeri_liberi(Db& db, std::vector<RigaPackage>& righe) {
  auto schema = SchemaSync::leggi(db);
  if (!schema) return errore(schema.error());
  CercaRighe cerca(db);
  std::map<std::string, int64_t> prossimo;  // per task list or board: the next number handed out here
  for (auto& r : righe) {
    const ChiaveNaturale* cn = chiave_naturale_di(r.entity);
    const Json* dopo = r.dopo();
    if (!cn || !cn->numera || !dopo) continue;
    auto titolari = titolari_chiave(db, cerca, *schema, *cn, {r.entity, *r.entity_global_uid}, *dopo);
    if (!titolari) return errore(titolari.error());
    if (titolari->empty()) continue;
    Json riga = *dopo;
    const std::string colonna(cn->colonne.back());
    std::string ambito = r.entity;
    std::optional<Statement> st;
    if (r.entity == "task") {
      auto s = db.prepare("SELECT COALESCE(MAX(CAST(uid_source AS INTEGER)), 0) + 1 FROM task");
      if (!s) return errore(s.error());
      st.emplace(std::move(*s));
    } else {
      const Json board = riga.value("board_id", Json());
      if (!board.is_string()) continue;
      ambito += ":" + board.get<std::string>();
      auto s = db.prepare(
          "SELECT COALESCE(MAX(position), 0) + 1 FROM kanban_column WHERE board_id = "
          "(SELECT id FROM kanban_board WHERE global_uid = ?1)");
      if (!s) return errore(s.error());
      s->bind_text(1, board.get<std::string>());
      st.emplace(std::move(*s));
    }
    auto x = st->step();
    if (!x) return errore(x.error());
    int64_t& n = prossimo.try_emplace(ambito, st->col_int64(0)).first->second;
    riga[colonna] = riga[colonna].is_string() ? Json(std::to_string(n)) : Json(n);
    ++n;
    r.after_json = json_compatto(riga);
  }
  return {};
}

// A record that may exist once (a day's report, a field's name or value) whose key another record took here meanwhile
// is that record: it is not written again, and the rows written back that named it name the one that holds the key.
Result<void> chiavi_gia_prese(Db& db, std::vector<RigaPackage>& righe,
                              std::vector<std::pair<Chiave, Json>>* unite = nullptr) {
  auto schema = SchemaSync::leggi(db);
  if (!schema) return errore(schema.error());
  CercaRighe cerca(db);
  std::map<std::string, std::string> diventa;  // global id written back → the record that holds its key here
  auto rinomina = [&](Json& riga, std::string_view tabella) {
    for (const auto& rif : schema->riferimenti_di(tabella)) {
      auto v = riga.find(std::string(rif.colonna));
      if (v == riga.end() || !v->is_string()) continue;
      if (auto d = diventa.find(v->get<std::string>()); d != diventa.end()) *v = d->second;
    }
  };
  // Parents may come after their rows: as many rounds as it takes for every merge to reach the rows below it.
  for (bool ancora = true; ancora;) {
    ancora = false;
    for (auto& r : righe) {
      const Json* dopo = r.dopo();
      const ChiaveNaturale* cn = chiave_naturale_di(r.entity);
      if (!dopo || !cn || cn->numera || diventa.count(*r.entity_global_uid)) continue;
      Json riga = *dopo;
      rinomina(riga, r.entity);
      auto titolari = titolari_chiave(db, cerca, *schema, *cn, {r.entity, *r.entity_global_uid}, riga);
      if (!titolari) return errore(titolari.error());
      if (titolari->empty()) continue;
      diventa[*r.entity_global_uid] = titolari->front();
      ancora = true;
    }
  }
  if (diventa.empty()) return {};
  std::vector<RigaPackage> restano;
  for (auto& r : righe) {
    if (auto d = diventa.find(*r.entity_global_uid); d != diventa.end()) {
      const Json* dopo = r.dopo();
      if (unite && dopo) {
        Json riga = *dopo;
        rinomina(riga, r.entity);
        unite->emplace_back(Chiave{r.entity, d->second}, std::move(riga));
      }
      continue;
    }
    if (const Json* dopo = r.dopo()) {
      Json riga = *dopo;
      rinomina(riga, r.entity);
      r.after_json = json_compatto(riga);
    }
    restano.push_back(std::move(r));
  }
  righe = std::move(restano);
  return {};
}

// This file's row `k` in outgoing form, with its local id; none when it is not here.
struct RigaQui {
  int64_t id = 0;
  Json riga;
};
Result<std::optional<RigaQui>> riga_qui(Db& db, const Chiave& k) {
  CercaRighe cerca(db);
  auto id = cerca.rowid(k.first, k.second);
  if (!id) return errore(id.error());
  if (!*id) return std::optional<RigaQui>{};
  auto riga = RigheInUscita(db).riga(k.first, **id);
  if (!riga) return errore(riga.error());
  if (!*riga) return std::optional<RigaQui>{};
  return std::optional<RigaQui>(RigaQui{**id, std::move(**riga)});
}

// The row `qui` of `k` going to `dopo` (none: deleted), as the applier takes it.
RigaPackage verso(const Chiave& k, const RigaQui& qui, const std::optional<Json>& dopo) {
  RigaPackage r;
  r.entity = k.first;
  r.entity_id = qui.id;
  r.entity_global_uid = k.second;
  r.action = dopo ? "modifica" : "elimina";
  r.before_json = json_compatto(qui.riga);
  if (dopo) r.after_json = json_compatto(*dopo);
  return r;
}

// Writes one field of a row with the value `valore` (outgoing form), as this copy's own commit.
Result<void> scrivi_campo(Db& db, const Chiave& k, const std::string& campo, const Json& valore) {
  auto qui = riga_qui(db, k);
  if (!qui) return errore(qui.error());
  if (!*qui) return {};
  auto ora = (*qui)->riga.find(campo);
  if (ora == (*qui)->riga.end() || json_uguali(*ora, valore)) return {};
  Json dopo = (*qui)->riga;
  dopo[campo] = valore;
  return scrivi_e_registra(db, {verso(k, **qui, dopo)}, "risolvi_conflitto");
}

// This copy's rows of records kept by "mine" whose keys another record holds here now (the same day's report made
// on another copy meanwhile), each as `unite` names it (the record that holds the key, this copy's row): that record
// is the one that stays, as when a re-join meets it. A member only this copy filled takes this copy's value (in
// `righe`, written with the answer); one both filled with different values keeps the hub's, and the next pull preview
// asks mine / theirs (its question in `domande`). When the record was made stays that record's.
Result<void> sul_record_che_resta(Db& db, const std::vector<std::pair<Chiave, Json>>& unite,
                                  std::vector<RigaPackage>& righe, std::vector<DomandaRipartenza>& domande) {
  auto vuoto = [](const Json& v) { return v.is_null() || (v.is_string() && v.get<std::string>().empty()); };
  for (const auto& [k, mia] : unite) {
    const ChiaveNaturale* cn = chiave_naturale_di(k.first);
    auto qui = riga_qui(db, k);
    if (!qui) return errore(qui.error());
    if (!*qui || !mia.is_object()) continue;
    Json dopo = (*qui)->riga;
    bool scritta = false;
    for (auto m = mia.begin(); m != mia.end(); ++m) {
      const std::string& nome = m.key();
      if (nome == "global_uid" || nome == "created_at" || !membro_leggibile(k.first, nome)) continue;
      if (cn && std::find(cn->colonne.begin(), cn->colonne.end(), nome) != cn->colonne.end()) continue;
      auto h = dopo.find(nome);
      if (h == dopo.end() || vuoto(m.value()) || json_uguali(*h, m.value())) continue;
      if (vuoto(*h)) {
        *h = m.value();
        scritta = true;
        continue;
      }
      DomandaRipartenza d;
      d.entity = k.first;
      d.entity_global_uid = k.second;
      d.campo = nome;
      d.mio = m.value();
      d.base = Json(nullptr);
      d.loro = *h;
      domande.push_back(std::move(d));
    }
    if (scritta) righe.push_back(verso(k, **qui, dopo));
  }
  return {};
}

}  // namespace

Result<void> tieni_dove_stanno_le_risposte(const std::vector<DomandaAperta>& aperte,
                                          const std::vector<RisoluzioneSync>& risoluzioni,
                                          const std::set<Chiave>& escluse, const SchemaSync& schema,
                                          const Analisi& a, Piano& p) {
  for (const auto& q : aperte) {
    const DomandaRipartenza& d = q.d;
    if (q.nel_pull || d.tipo != TipoDomanda::eliminata_sul_hub || escluse.count(chiave(d))) continue;
    const RisoluzioneSync* r = trova_risoluzione(q.c, risoluzioni);
    if (!r || r->lato != "mio") continue;
    for (const auto& su : dove_stanno(d, schema, a)) {
      p.esclusi.insert(su);
      if (std::find(p.mantieni.begin(), p.mantieni.end(), su) == p.mantieni.end()) p.mantieni.push_back(su);
    }
  }
  return {};
}

Result<std::vector<DomandaRipartenza>> domande_sui_campi(Db& db, const RigaLasciataFuori& tenuta, const Json& adesso) {
  std::vector<DomandaRipartenza> out;
  if (!tenuta.riga.is_object() || !adesso.is_object()) return out;
  const Chiave y{tenuta.entity, tenuta.entity_global_uid};
  StoriaRighe storia(db);
  auto stati = storia.stati(y, std::nullopt);
  if (!stati) return errore(stati.error());
  const Json* prima = stati->empty() ? nullptr : &stati->back();
  const auto numero = colonna_numero(y.first);
  for (auto m = tenuta.riga.begin(); m != tenuta.riga.end(); ++m) {
    const std::string& nome = m.key();
    if (!membro_leggibile(y.first, nome) || membro_derivato(y.first, nome, tenuta.riga) ||
        (numero && *numero == nome) || (y.first == "wbs" && nome == "code")) {
      continue;
    }
    if (prima) {
      auto v = prima->find(nome);
      if (v != prima->end() && json_uguali(*v, m.value())) continue;
    }
    auto h = adesso.find(nome);
    if (h == adesso.end() || json_uguali(*h, m.value())) continue;
    DomandaRipartenza c;
    c.entity = y.first;
    c.entity_global_uid = y.second;
    c.campo = nome;
    c.mio = m.value();
    c.base = prima && prima->contains(nome) ? (*prima)[nome] : Json(nullptr);
    c.loro = *h;
    out.push_back(std::move(c));
  }
  return out;
}

Result<std::vector<std::string>> applica_risposte(Db& db, const std::vector<DomandaAperta>& aperte,
                                                  const std::vector<RisoluzioneSync>& risoluzioni,
                                                  const std::set<Chiave>& escluse) {
  std::vector<std::string> in_attesa;
  for (const auto& q : aperte) {
    const DomandaRipartenza& d = q.d;
    const Chiave k = chiave(d);
    const RisoluzioneSync* r = trova_risoluzione(q.c, risoluzioni);
    // Its row left out of this pull: it waits for the next one, as the row does.
    if (!r || escluse.count(k)) {
      in_attesa.push_back(nota_di(d));
      continue;
    }
    const bool mio = r->lato == "mio";
    switch (d.tipo) {
      case TipoDomanda::campo: {
        // The row as the pull left it: a field the pull asked itself holds the side chosen already.
        if (q.c.tipo == TipoConflitto::campo_diverso && q.nel_pull) break;
        if (!mio && q.c.tipo != TipoConflitto::campo_diverso) break;
        auto x = scrivi_campo(db, k, d.campo, mio ? d.mio : q.c.valore_loro);
        if (!x) return errore(x.error());
        break;
      }
      case TipoDomanda::eliminata_qui: {
        if (!mio) break;
        auto qui = riga_qui(db, k);
        if (!qui) return errore(qui.error());
        if (!*qui) break;
        auto x = scrivi_e_registra(db, {verso(k, **qui, std::nullopt)}, "elimina");
        if (!x) return errore(x.error());
        break;
      }
      case TipoDomanda::eliminata_sul_hub: {
        if (!mio) break;
        auto tenute = utenti_di_questo_file(db, d.righe);
        if (!tenute) return errore(tenute.error());
        std::vector<RigaPackage> righe;
        for (const auto& riga : *tenute) {
          RigaPackage p;
          p.entity = riga.entity;
          p.entity_global_uid = riga.entity_global_uid;
          p.action = "crea";
          p.after_json = json_compatto(riga.riga);
          righe.push_back(std::move(p));
        }
        std::vector<std::pair<Chiave, Json>> unite;
        auto c = chiavi_gia_prese(db, righe, &unite);
        if (!c) return errore(c.error());
        std::vector<DomandaRipartenza> nuove;
        auto u = sul_record_che_resta(db, unite, righe, nuove);
        if (!u) return errore(u.error());
        auto n = numeri_liberi(db, righe);
        if (!n) return errore(n.error());
        auto x = scrivi_e_registra(db, righe, "risolvi_conflitto");
        if (!x) return errore(x.error());
        // A later value of this copy's that a hub takes is the hub's side of these from then on.
        auto ultimo = ultimo_commit(db);
        if (!ultimo) return errore(ultimo.error());
        for (auto& d : nuove) {
          d.seq = *ultimo;
          in_attesa.push_back(nota_di(d));
        }
        break;
      }
    }
  }
  return in_attesa;
}

Result<std::vector<RigaLasciataFuori>> leggi_lasciate_fuori(Db& copia) {
  auto esclusioni = esclusioni_in_attesa(copia);
  if (!esclusioni) return errore(esclusioni.error());
  std::vector<RigaLasciataFuori> out;
  std::set<Chiave> viste;
  CercaRighe cerca(copia);
  RigheInUscita uscita(copia);
  for (const auto& e : *esclusioni) {
    if (!viste.insert({e.entity, e.gid}).second) continue;
    RigaLasciataFuori r{e.entity, e.gid, Json(nullptr)};
    auto id = cerca.rowid(e.entity, e.gid);
    if (!id) return errore(id.error());
    if (*id) {
      auto riga = uscita.riga(e.entity, **id);
      if (!riga) return errore(riga.error());
      if (*riga) r.riga = std::move(**riga);
    }
    out.push_back(std::move(r));
  }
  return out;
}

Result<std::vector<RigaAnteprima>> prese_dal_hub(Db& nuova, const std::vector<RigaLasciataFuori>& righe) {
  std::vector<RigaAnteprima> out;
  if (righe.empty()) return out;
  auto schema = SchemaSync::leggi(nuova);
  if (!schema) return errore(schema.error());
  CercaRighe cerca(nuova);
  RigheInUscita uscita(nuova);
  Etichettatore et(nuova, nullptr, nullptr);
  for (const auto& r : righe) {
    std::optional<Json> ora;
    auto id = cerca.rowid(r.entity, r.entity_global_uid);
    if (!id) return errore(id.error());
    if (*id) {
      auto riga = uscita.riga(r.entity, **id);
      if (!riga) return errore(riga.error());
      ora = std::move(*riga);
    }
    const Json* prima = r.riga.is_object() ? &r.riga : nullptr;
    if (!prima && !ora) continue;
    RigaAnteprima a;
    a.entity = r.entity;
    a.entity_global_uid = r.entity_global_uid;
    a.e_nuova = !prima;
    a.eliminata = !ora;
    if (ora) {
      a.campi = campi_modificati(prima, &*ora);
      std::erase_if(a.campi, [&](const CampoModificato& c) {
        return !membro_leggibile(r.entity, c.campo) || (c.valore_prima.is_null() && c.valore_dopo.is_null());
      });
      if (a.campi.empty()) continue;
    }
    if (a.eliminata) et.ricorda({r.entity, r.entity_global_uid}, prima);
    auto e = et.di({r.entity, r.entity_global_uid});
    if (!e) return errore(e.error());
    a.etichetta = std::move(*e);
    for (auto& c : a.campi) {
      auto p = et.riferimento(*schema, r.entity, c.campo, c.valore_prima);
      if (!p) return errore(p.error());
      c.riferimento_prima = std::move(*p);
      auto d = et.riferimento(*schema, r.entity, c.campo, c.valore_dopo);
      if (!d) return errore(d.error());
      c.riferimento_dopo = std::move(*d);
    }
    out.push_back(std::move(a));
  }
  return out;
}
}  // namespace sincro
