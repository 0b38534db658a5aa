#include "evm-sync/riparti_domande.h"

#include <map>
#include <set>

#include "base/data_ora.h"
#include "evm-db/sqlite.h"
#include "evm-db/sync/commit_log.h"
#include "evm-sync/analisi.h"
#include "evm-sync/applica.h"
#include "evm-sync/etichette.h"
#include "evm-sync/pull_piano.h"
#include "evm-sync/ripianifica.h"
#include "evm-sync/schema_sync.h"
#include "evm-sync/uscita.h"

namespace sincro {

namespace {

// A question in the record of a pull: this prefix, then the question as compact JSON.
constexpr std::string_view kPrefissoDomanda = "domanda della ripartenza: ";

Json domanda_json(const DomandaRipartenza& d) {
  return {{"entity", d.entity}, {"gid", d.entity_global_uid}, {"campo", d.campo},
          {"mio", d.mio},       {"base", d.base},             {"loro", d.loro}};
}

// A member the carried rows of one entity changed: the value the first change was made over, and the last value.
struct MembroCambiato {
  Json base;
  Json ultimo;
};

bool e_numero_di_posto(std::string_view tabella, std::string_view membro) {
  if (tabella == "wbs" && membro == "code") return true;
  auto numero = colonna_numero(tabella);
  return numero && *numero == membro;
}

}  // namespace

Result<std::vector<DomandaRipartenza>> togli_membri_contesi(Db& nuova, std::vector<RigaPackage>& righe) {
  std::map<Chiave, std::map<std::string, MembroCambiato>> cambiati;
  for (const auto& r : righe) {
    if (r.action == "elimina" || !r.entity_global_uid) continue;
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
  std::vector<DomandaRipartenza> domande;
  std::map<Chiave, std::set<std::string>> contesi;
  CercaRighe cerca(nuova);
  RigheInUscita uscita(nuova);
  for (const auto& [k, membri] : cambiati) {
    if (membri.empty()) continue;
    auto id = cerca.rowid(k.first, k.second);
    if (!id) return errore(id.error());
    if (!*id) continue;
    auto hub = uscita.riga(k.first, **id);
    if (!hub) return errore(hub.error());
    if (!*hub) continue;
    for (const auto& [nome, m] : membri) {
      // Only what a person reads is asked; a member no one reads goes on as this copy wrote it. The numbers that
      // place a row among its kind (a task's UID, a column's place, a WBS code) are settled as keys, never asked.
      if (!membro_leggibile(k.first, nome) || e_numero_di_posto(k.first, nome)) continue;
      auto h = (*hub)->find(nome);
      if (h == (*hub)->end() || *h == m.base || *h == m.ultimo) continue;
      contesi[k].insert(nome);
      domande.push_back({k.first, k.second, nome, m.ultimo, m.base, *h, Json::object()});
    }
  }
  if (contesi.empty()) return domande;
  // A contested member is no change of the carried rows: the new copy keeps the hub's value until the answer.
  for (auto& r : righe) {
    if (r.action == "elimina" || !r.entity_global_uid) continue;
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
  Etichettatore et(nuova, nullptr, nullptr);
  for (auto& d : domande) {
    auto e = et.di({d.entity, d.entity_global_uid});
    if (!e) return errore(e.error());
    d.etichetta = std::move(*e);
  }
  return domande;
}

Result<void> registra_domande(Db& db, const std::filesystem::path& hub,
                              const std::vector<DomandaRipartenza>& domande) {
  if (domande.empty()) return {};
  std::vector<std::string> note;
  for (const auto& d : domande) note.push_back(std::string(kPrefissoDomanda) + json_compatto(domanda_json(d)));
  return scrivi_log_pull(db, hub, note, {});
}

Result<std::vector<DomandaRipartenza>> domande_in_attesa(Db& db) {
  std::vector<DomandaRipartenza> out;
  auto avvisi = note_ultimo_pull(db);
  if (!avvisi) return errore(avvisi.error());
  for (const auto& a : *avvisi) {
    if (!a.is_string()) continue;
    const std::string t = a.get<std::string>();
    if (!t.starts_with(kPrefissoDomanda)) continue;
    Json j = Json::parse(t.substr(kPrefissoDomanda.size()), nullptr, false);
    if (!j.is_object() || !j.value("entity", Json()).is_string() || !j.value("gid", Json()).is_string() ||
        !j.value("campo", Json()).is_string()) {
      continue;
    }
    DomandaRipartenza d;
    d.entity = j["entity"].get<std::string>();
    d.entity_global_uid = j["gid"].get<std::string>();
    d.campo = j["campo"].get<std::string>();
    if (!tabella_syncabile(d.entity)) continue;
    d.mio = j.value("mio", Json());
    d.base = j.value("base", Json());
    d.loro = j.value("loro", Json());
    out.push_back(std::move(d));
  }
  return out;
}

Result<std::vector<Conflitto>> conflitti_della_ripartenza(Db& db) {
  auto domande = domande_in_attesa(db);
  if (!domande) return errore(domande.error());
  std::vector<Conflitto> out;
  if (domande->empty()) return out;
  auto schema = SchemaSync::leggi(db);
  if (!schema) return errore(schema.error());
  CercaRighe cerca(db);
  RigheInUscita uscita(db);
  Etichettatore et(db, nullptr, nullptr);
  for (const auto& d : *domande) {
    auto id = cerca.rowid(d.entity, d.entity_global_uid);
    if (!id) return errore(id.error());
    if (!*id) continue;
    auto riga = uscita.riga(d.entity, **id, [&](std::string_view nome) { return nome == d.campo; });
    if (!riga) return errore(riga.error());
    if (!*riga) continue;
    auto ora = (*riga)->find(d.campo);
    if (ora == (*riga)->end() || *ora == d.mio) continue;
    Conflitto c;
    c.entity = d.entity;
    c.entity_global_uid = d.entity_global_uid;
    c.tipo = TipoConflitto::campo_diverso;
    c.campo = d.campo;
    c.valore_mio = d.mio;
    c.valore_loro = *ora;
    auto rm = et.riferimento(*schema, d.entity, d.campo, c.valore_mio);
    if (!rm) return errore(rm.error());
    c.riferimento_mio = std::move(*rm);
    auto rl = et.riferimento(*schema, d.entity, d.campo, c.valore_loro);
    if (!rl) return errore(rl.error());
    c.riferimento_loro = std::move(*rl);
    auto e = et.di({d.entity, d.entity_global_uid});
    if (!e) return errore(e.error());
    c.etichetta = std::move(*e);
    out.push_back(std::move(c));
  }
  return out;
}

Result<void> verifica_risposte(const std::vector<Conflitto>& domande, const std::vector<RisoluzioneSync>& risoluzioni) {
  for (const auto& c : domande) {
    if (!trova_risoluzione(c, risoluzioni)) {
      return errore("manca la scelta per il campo " + c.campo + " della riga " + c.entity + " (global_uid " +
                    c.entity_global_uid + "), lasciato in sospeso dalla ripartenza dal file dell'hub");
    }
  }
  return {};
}

Result<void> applica_risposte(Db& db, const std::vector<Conflitto>& domande,
                              const std::vector<RisoluzioneSync>& risoluzioni) {
  CercaRighe cerca(db);
  RigheInUscita uscita(db);
  for (const auto& c : domande) {
    const RisoluzioneSync* r = trova_risoluzione(c, risoluzioni);
    if (!r || r->lato != "mio") continue;
    // The row as the pull left it: the incoming rows may have changed it again, or taken it away.
    auto id = cerca.rowid(c.entity, c.entity_global_uid);
    if (!id) return errore(id.error());
    if (!*id) continue;
    auto riga = uscita.riga(c.entity, **id);
    if (!riga) return errore(riga.error());
    if (!*riga) continue;
    auto ora = (*riga)->find(c.campo);
    if (ora == (*riga)->end() || *ora == c.valore_mio) continue;
    auto prima = riga_completa(db, c.entity, **id);
    if (!prima) return errore(prima.error());
    RigaPackage scrivi;
    scrivi.entity = c.entity;
    scrivi.entity_id = **id;
    scrivi.entity_global_uid = c.entity_global_uid;
    scrivi.action = "modifica";
    scrivi.before_json = json_compatto(**riga);
    Json dopo = **riga;
    dopo[c.campo] = c.valore_mio;
    scrivi.after_json = json_compatto(dopo);
    auto esito = applica_righe(db, prepara_applicazione({scrivi}));
    if (!esito) return errore(esito.error());
    if (!esito->note.empty()) return errore(esito->note.front());
    auto rp = ripianifica_dopo_applicazione(db, *esito);
    if (!rp) return errore(rp.error());
    auto adesso = riga_completa(db, c.entity, **id);
    if (!adesso) return errore(adesso.error());
    auto k = registra_commit(db, c.entity, **id, "risolvi_conflitto", *prima, *adesso);
    if (!k) return errore(k.error());
  }
  return {};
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
