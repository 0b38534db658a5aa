#include "evm-sync/pull.h"

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "base/data_ora.h"
#include "evm-db/identita.h"
#include "evm-db/sqlite.h"
#include "evm-db/sync/commit_log.h"
#include "evm-sync/applica.h"
#include "evm-sync/guasti.h"
#include "evm-sync/lettura.h"
#include "evm-sync/push.h"
#include "evm-sync/ripianifica.h"
#include "evm-sync/stato_copia.h"
#include "evm-sync/trasporto.h"
#include "evm-sync/uscita.h"

namespace fs = std::filesystem;

namespace sincro {

namespace {

using Chiave = std::pair<std::string, std::string>;

// A row left out of a pull, remembered so that the next pull offers it again: the revision of its package, this
// copy's highest local_seq when it was left out, the entity and its global id.
struct Esclusione {
  int64_t revisione = 0;
  int64_t seq = 0;
  std::string entity;
  std::string gid;
};

constexpr std::string_view kPrefissoEscluso = "escluso: ";

// Each pull leaves one entry in the file's import log (kind "pacchetto"): what it did not apply, and the rows left
// out that are still waiting. The latest entry holds the rows to offer again.
Result<std::vector<Esclusione>> leggi_esclusioni(Db& db) {
  std::vector<Esclusione> out;
  auto st = db.prepare("SELECT warnings_json FROM import_log WHERE kind = 'pacchetto' ORDER BY id DESC LIMIT 1");
  if (!st) return errore(st.error());
  auto r = st->step();
  if (!r) return errore(r.error());
  if (!*r || st->col_is_null(0)) return out;
  Json avvisi = Json::parse(st->col_text(0), nullptr, false);
  if (!avvisi.is_array()) return out;
  for (const auto& a : avvisi) {
    if (!a.is_string()) continue;
    const std::string t = a.get<std::string>();
    if (!t.starts_with(kPrefissoEscluso)) continue;
    std::istringstream in(t.substr(kPrefissoEscluso.size()));
    Esclusione e;
    if (in >> e.revisione >> e.seq >> e.entity >> e.gid && tabella_syncabile(e.entity)) out.push_back(std::move(e));
  }
  return out;
}

Result<void> scrivi_log_pull(Db& db, const fs::path& hub, const std::vector<std::string>& note,
                             const std::vector<Esclusione>& esclusioni) {
  Json avvisi = Json::array();
  for (const auto& n : note) avvisi.push_back(n);
  for (const auto& e : esclusioni) {
    avvisi.push_back(std::string(kPrefissoEscluso) + std::to_string(e.revisione) + " " + std::to_string(e.seq) + " " +
                     e.entity + " " + e.gid);
  }
  auto st = db.prepare("INSERT INTO import_log (kind, file, timestamp, warnings_json) VALUES ('pacchetto', ?1, ?2, ?3)");
  if (!st) return errore(st.error());
  st->bind_text(1, hub.string());
  st->bind_text(2, adesso_iso());
  st->bind_text(3, json_compatto(avvisi));
  return st->execute();
}

Result<int64_t> seq_massima(Db& db) {
  auto st = db.prepare("SELECT COALESCE(MAX(local_seq), 0) FROM audit_log");
  if (!st) return errore(st.error());
  auto r = st->step();
  if (!r) return errore(r.error());
  return st->col_int64(0);
}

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

// The natural keys of the synchronised tables: a row made on another copy may take one that a row made here holds.
struct ChiaveNaturale {
  std::string_view tabella;
  std::vector<std::string_view> colonne;
};
const std::vector<ChiaveNaturale>& chiavi_naturali() {
  static const std::vector<ChiaveNaturale> k{
      {"task", {"uid_source"}},
      {"daily_report", {"report_date"}},
      {"daily_report_field_def", {"name"}},
      {"daily_report_field_value", {"daily_report_id", "field_id"}},
      {"kanban_column", {"board_id", "position"}},
      {"user_profile", {"user_uid"}},
  };
  return k;
}

// Incoming rows whose final state takes a natural key held here by a row the incoming rows do not touch.
Result<std::vector<Conflitto>> rileva_chiavi_naturali(Db& db, const std::vector<RigaPackage>& in_arrivo) {
  std::map<Chiave, std::optional<Json>> finale;  // entity → last row after (none: deleted)
  std::vector<Chiave> ordine;
  for (const auto& r : in_arrivo) {
    if (!r.entity_global_uid) continue;
    Chiave k{r.entity, *r.entity_global_uid};
    if (!finale.count(k)) ordine.push_back(k);
    if (r.action == "elimina") {
      finale[k] = std::nullopt;
      continue;
    }
    if (!r.after_json) continue;
    Json j = Json::parse(*r.after_json, nullptr, false);
    if (j.is_object()) finale[k] = std::move(j);
  }
  std::vector<Conflitto> out;
  for (const auto& k : ordine) {
    const auto& dopo = finale[k];
    if (!dopo) continue;
    for (const auto& cn : chiavi_naturali()) {
      if (cn.tabella != k.first) continue;
      std::string sql = "SELECT global_uid FROM \"" + k.first + "\" WHERE ";
      std::vector<ValoreSql> valori;
      bool valida = true;
      for (auto col : cn.colonne) {
        auto it = dopo->find(std::string(col));
        if (it == dopo->end() || it->is_null()) {
          valida = false;
          break;
        }
        if (auto rif = tabella_riferita(k.first, col)) {
          if (!it->is_string()) {
            valida = false;
            break;
          }
          auto id = rowid_da_global_uid(db, *rif, it->get<std::string>());
          if (!id) return errore(id.error());
          if (!*id) {
            valida = false;
            break;
          }
          valori.emplace_back(**id);
        } else {
          auto v = valore_sql_da_json(*it);
          if (!v) {
            valida = false;
            break;
          }
          valori.push_back(std::move(*v));
        }
        if (valori.size() > 1) sql += " AND ";
        sql += "\"" + std::string(col) + "\" = ?" + std::to_string(valori.size());
      }
      if (!valida) continue;
      sql += " AND (global_uid IS NULL OR global_uid <> ?" + std::to_string(valori.size() + 1) + ")";
      auto st = db.prepare(sql);
      if (!st) return errore(st.error());
      for (std::size_t i = 0; i < valori.size(); ++i) lega_valore(*st, static_cast<int>(i + 1), valori[i]);
      st->bind_text(static_cast<int>(valori.size() + 1), k.second);
      auto r = st->step();
      if (!r) return errore(r.error());
      if (!*r || st->col_is_null(0)) continue;
      const std::string locale = st->col_text(0);
      if (finale.count({k.first, locale})) continue;  // that row changes too in this pull
      Conflitto c;
      c.entity = k.first;
      c.entity_global_uid = k.second;
      c.tipo = TipoConflitto::chiave_naturale;
      for (auto col : cn.colonne) c.campi_sovrapposti.emplace_back(col);
      c.global_uid_locale = locale;
      out.push_back(std::move(c));
    }
  }
  return out;
}

struct LetturaPull {
  LetturaHub hub;
  std::vector<Esclusione> riproposte;          // exclusions offered again
  std::vector<RigaPackage> righe_riproposte;   // their rows, oldest package first
  int64_t pacchetti_riproposti = 0;
};

// Preparation shared by the preview and the pull: reachability, pushes in flight, the reading, and the rows left
// out earlier that are still waiting (unless a newer package or this copy's own push has replaced them).
Result<LetturaPull> prepara(Db& db, const fs::path& hub) {
  auto r = verifica_hub_raggiungibile(hub);
  if (!r) return errore(r.error());
  auto c = riconcilia_push_in_volo(db, hub);
  if (!c) return errore(c.error());
  auto lettura = leggi_pacchetti_hub(db, hub);
  if (!lettura) return errore(lettura.error());
  LetturaPull out{std::move(*lettura), {}, {}, 0};
  auto esclusioni = leggi_esclusioni(db);
  if (!esclusioni) return errore(esclusioni.error());
  if (esclusioni->empty()) return out;
  std::set<Chiave> nuove;
  for (const auto& x : out.hub.righe_in_arrivo) {
    if (x.entity_global_uid) nuove.insert({x.entity, *x.entity_global_uid});
  }
  auto segreto = leggi_sync_secret(db);
  if (!segreto) return errore(segreto.error());
  auto elenco = elenca_applied(hub);
  if (!elenco) return errore(elenco.error());
  std::map<int64_t, std::vector<const Esclusione*>> per_revisione;
  for (const auto& e : *esclusioni) {
    if (nuove.count({e.entity, e.gid})) continue;
    auto sup = superata_da_push(db, e);
    if (!sup) return errore(sup.error());
    if (*sup) continue;
    out.riproposte.push_back(e);
  }
  for (const auto& e : out.riproposte) per_revisione[e.revisione].push_back(&e);
  for (const auto& [rev, voci] : per_revisione) {
    auto f = std::find_if(elenco->begin(), elenco->end(), [&](const FileApplied& x) { return x.revisione == rev; });
    if (f == elenco->end()) continue;
    auto testo = leggi_file(hub / kCartellaApplied / f->nome);
    if (!testo) return errore("lettura di " + f->nome + ": " + testo.error());
    auto p = leggi_package(*testo);
    if (!p) return errore(f->nome + ": package malformato: " + p.error());
    auto v = verifica_completa(*p, *segreto);
    if (!v) return errore(f->nome + ": " + v.error());
    ++out.pacchetti_riproposti;
    for (const auto& riga : p->package.righe) {
      if (!riga.entity_global_uid) continue;
      for (const auto* e : voci) {
        if (riga.entity == e->entity && *riga.entity_global_uid == e->gid) out.righe_riproposte.push_back(riga);
      }
    }
  }
  out.hub.righe_in_arrivo.insert(out.hub.righe_in_arrivo.begin(), out.righe_riproposte.begin(),
                                 out.righe_riproposte.end());
  return out;
}

}  // namespace

const RisoluzioneSync* trova_risoluzione(const Conflitto& c, const std::vector<RisoluzioneSync>& risoluzioni) {
  for (const auto& r : risoluzioni) {
    if (r.entity != c.entity || r.entity_global_uid != c.entity_global_uid) continue;
    if (c.tipo == TipoConflitto::campo_diverso) {
      if (r.campo && *r.campo == c.campo) return &r;
    } else if (!r.campo) {
      return &r;
    }
  }
  return nullptr;
}

Result<AnteprimaPull> anteprima_pull(Db& db, const fs::path& hub) {
  auto letta = prepara(db, hub);
  if (!letta) return errore(letta.error());
  const LetturaHub* lettura = &letta->hub;
  AnteprimaPull a;
  a.pacchetti = static_cast<int64_t>(lettura->pacchetti.size()) + letta->pacchetti_riproposti;
  a.conflitti = rileva_conflitti(lettura->righe_locali, lettura->righe_in_arrivo);
  auto chiavi = rileva_chiavi_naturali(db, lettura->righe_in_arrivo);
  if (!chiavi) return errore(chiavi.error());
  a.conflitti.insert(a.conflitti.end(), chiavi->begin(), chiavi->end());
  a.righe = righe_anteprima(lettura->righe_in_arrivo, a.conflitti);
  return a;
}

Result<EsitoPull> esegui_pull(Db& db, const fs::path& hub, const std::vector<RisoluzioneSync>* risoluzioni,
                              const std::vector<EsclusioneSync>& escludi) {
  auto letta = prepara(db, hub);
  if (!letta) return errore(letta.error());
  const LetturaHub* lettura = &letta->hub;
  EsitoPull esito;
  if (lettura->pacchetti.empty() && letta->righe_riproposte.empty()) return esito;

  // Applying whole rows over changes that are not in a version would overwrite them with nothing to show for it.
  auto sospese = conta_modifiche_non_salvate(db);
  if (!sospese) return errore(sospese.error());
  if (*sospese > 0) {
    return errore(*sospese == 1
                      ? std::string("c'è 1 modifica non salvata in una versione: salva una versione prima del pull")
                      : "ci sono " + std::to_string(*sospese) +
                            " modifiche non salvate in una versione: salva una versione prima del pull");
  }

  auto conflitti = rileva_conflitti(lettura->righe_locali, lettura->righe_in_arrivo);
  auto chiavi = rileva_chiavi_naturali(db, lettura->righe_in_arrivo);
  if (!chiavi) return errore(chiavi.error());
  conflitti.insert(conflitti.end(), chiavi->begin(), chiavi->end());
  if (!risoluzioni) {
    if (!conflitti.empty()) {
      esito.conflitti = std::move(conflitti);
      return esito;
    }
  }
  std::set<Chiave> esclusi;
  for (const auto& e : escludi) esclusi.insert({e.entity, e.entity_global_uid});
  std::set<Chiave> esclusi_utente = esclusi;  // these wait for the next pull; a side chosen is final
  std::vector<Chiave> da_cedere;  // rows of this copy that give their natural key up to an incoming row
  // Members this copy keeps where both sides changed them, per entity.
  std::map<Chiave, std::set<std::string>> tenuti_in_conflitto;
  std::set<Chiave> risolte_mio;
  for (const auto& c : conflitti) {
    Chiave k{c.entity, c.entity_global_uid};
    if (esclusi.count(k)) continue;
    const RisoluzioneSync* r = risoluzioni ? trova_risoluzione(c, *risoluzioni) : nullptr;
    if (!r) return errore("conflitto non risolto: " + c.entity + " (global_uid " + c.entity_global_uid + ")");
    if (c.tipo == TipoConflitto::chiave_naturale) {
      // Mine: the incoming row waits, offered again until this copy's row changes its key or gives way.
      if (r->lato == "mio") {
        esclusi.insert(k);
        esclusi_utente.insert(k);
      } else {
        da_cedere.push_back({c.entity, c.global_uid_locale});
      }
      continue;
    }
    if (r->lato != "mio") continue;
    risolte_mio.insert(k);
    if (c.tipo == TipoConflitto::elimina_vs_modifica) {
      esclusi.insert(k);
    } else if (c.tipo == TipoConflitto::riga_intera) {
      tenuti_in_conflitto[k].insert(c.campi_sovrapposti.begin(), c.campi_sovrapposti.end());
    } else {
      tenuti_in_conflitto[k].insert(c.campo);
    }
  }
  for (auto k : esclusi_utente) {
    for (const auto& r : lettura->righe_in_arrivo) {
      if (r.entity_global_uid && r.entity == k.first && *r.entity_global_uid == k.second) {
        esito.non_applicate.push_back(r.entity + " (global_uid " + k.second + "): escluso da questo pull");
        break;
      }
    }
  }

  const IndiceEntita miei = indicizza_righe_per_entita(lettura->righe_locali);
  const IndiceEntita loro = indicizza_righe_per_entita(lettura->righe_in_arrivo);
  // The local row ids of the pending commits, per entity: a commit of a row deleted here still names it.
  std::map<Chiave, std::set<int64_t>> id_locali;
  for (const auto& r : lettura->righe_locali) {
    if (r.entity_global_uid) id_locali[{r.entity, *r.entity_global_uid}].insert(r.entity_id);
  }

  // Entities changed on both sides and not left out: the incoming whole row is applied, then this copy's own
  // changed members that were not resolved "theirs" are written back, so both sides' edits survive.
  struct Fusione {
    Chiave chiave;
    std::map<std::string, Json> valori;  // member → this copy's value, local ids for references
    bool conflitto_mio = false;
  };
  std::vector<Fusione> fusioni;
  for (const auto& [k, mio] : miei) {
    Chiave c{k.entity, k.global_uid};
    if (esclusi.count(c) || !loro.count(k)) continue;
    const auto& suo = loro.at(k);
    Fusione f{c, {}, risolte_mio.count(c) > 0};
    if (!mio.eliminata && !suo.eliminata) {
      auto id = rowid_da_global_uid(db, k.entity, k.global_uid);
      if (!id) return errore(id.error());
      if (*id) {
        auto riga = riga_completa(db, k.entity, **id);
        if (!riga) return errore(riga.error());
        const auto& tenuti = tenuti_in_conflitto[c];
        for (const auto& [campo, v] : mio.campi) {
          if (suo.campi.count(campo) && !tenuti.count(campo)) continue;  // resolved "theirs"
          if (campo == "password_hash" || colonna_locale(k.entity, campo)) continue;
          if (*riga && (*riga)->contains(campo)) f.valori[campo] = (**riga)[campo];
        }
      }
    }
    fusioni.push_back(std::move(f));
  }
  std::sort(fusioni.begin(), fusioni.end(), [](const Fusione& a, const Fusione& b) { return a.chiave < b.chiave; });

  auto fp = leggi_sync_fingerprint(db);
  if (!fp) return errore(fp.error());
  const int64_t nuova = lettura->pacchetti.empty() ? lettura->revisione_nota : lettura->pacchetti.back().revisione;

  auto tx = Transaction::begin(db);
  if (!tx) return errore(tx.error());
  std::vector<RigaPackage> da_applicare;
  {
    std::vector<RigaPackage> righe;
    for (const auto& r : letta->righe_riproposte) {
      if (!esclusi.count({r.entity, *r.entity_global_uid})) righe.push_back(r);
    }
    da_applicare = ordina_per_applicazione(std::move(righe));
  }
  for (const auto& p : lettura->pacchetti) {
    std::vector<RigaPackage> righe;
    for (const auto& r : p.firmato.package.righe) {
      if (r.entity_global_uid && esclusi.count({r.entity, *r.entity_global_uid})) continue;
      righe.push_back(r);
    }
    auto ordinate = ordina_per_applicazione(std::move(righe));
    da_applicare.insert(da_applicare.end(), ordinate.begin(), ordinate.end());
  }
  // Theirs over a natural key: this copy's row gives way. Its pending commits never travel: it never reached the hub.
  std::vector<std::pair<Chiave, int64_t>> cedute;
  for (const auto& k : da_cedere) {
    auto id = rowid_da_global_uid(db, k.first, k.second);
    if (!id) return errore(id.error());
    if (!*id) continue;
    auto st = db.prepare("DELETE FROM \"" + k.first + "\" WHERE global_uid = ?1");
    if (!st) return errore(st.error());
    st->bind_text(1, k.second);
    auto x = st->execute();
    if (!x) return errore(k.first + " (global_uid " + k.second + "): " + x.error());
    cedute.push_back({k, **id});
  }
  auto applicato = applica_righe(db, da_applicare);
  if (!applicato) return errore(applicato.error());
  punto_di_guasto("pull.righe_applicate");
  esito.non_applicate.insert(esito.non_applicate.end(), applicato->note.begin(), applicato->note.end());
  const std::set<Chiave> saltate(applicato->saltate.begin(), applicato->saltate.end());

  // This copy's pending commits of the merged entities are superseded by the merged row: they are stamped with a
  // record of this pull and never travel, so a change resolved "theirs" is not sent back to the hub.
  // One record of this pull: the stamp of the received states and of the superseded local commits.
  const std::string uid_pull = identita::nuovo_global_uid();
  {
    auto st = db.prepare(
        "INSERT INTO progress_package (package_uid, project_id, base_revision, project_fingerprint, created_at, "
        "content_hash, signature, applied_at, hub_revision) "
        "VALUES (?1, (SELECT MIN(id) FROM project), ?2, ?3, ?4, '', '', ?4, ?5)");
    if (!st) return errore(st.error());
    st->bind_text(1, uid_pull);
    st->bind_int64(2, lettura->revisione_nota);
    st->bind_text(3, *fp);
    st->bind_text(4, adesso_iso());
    st->bind_int64(5, nuova);
    auto x = st->execute();
    if (!x) return errore(x.error());
  }
  for (const auto& f : fusioni) {
    if (saltate.count(f.chiave)) continue;
    for (int64_t id : id_locali[f.chiave]) {
      auto st = db.prepare(
          "UPDATE audit_log SET pushed_in_package = ?1 WHERE pushed_in_package IS NULL AND entity = ?2 AND "
          "entity_id = ?3");
      if (!st) return errore(st.error());
      st->bind_text(1, uid_pull);
      st->bind_text(2, f.chiave.first);
      st->bind_int64(3, id);
      auto x = st->execute();
      if (!x) return errore(x.error());
    }
  }
  for (const auto& [k, id] : cedute) {
    auto st = db.prepare(
        "UPDATE audit_log SET pushed_in_package = ?1 WHERE pushed_in_package IS NULL AND entity = ?2 AND entity_id = ?3");
    if (!st) return errore(st.error());
    st->bind_text(1, uid_pull);
    st->bind_text(2, k.first);
    st->bind_int64(3, id);
    auto x = st->execute();
    if (!x) return errore(x.error());
  }
  auto basi = registra_basi(db, *applicato, uid_pull);
  if (!basi) return errore(basi.error());

  for (const auto& f : fusioni) {
    if (saltate.count(f.chiave)) continue;
    if (f.valori.empty()) continue;
    auto id = rowid_da_global_uid(db, f.chiave.first, f.chiave.second);
    if (!id) return errore(id.error());
    if (!*id) continue;
    // Member names come from package rows: they enter the statement only once found among the real columns.
    auto cols = colonne_tabella(db, f.chiave.first);
    if (!cols) return errore(cols.error());
    std::string sql = "UPDATE \"" + f.chiave.first + "\" SET ";
    std::vector<ValoreSql> valori;
    for (const auto& [campo, v] : f.valori) {
      if (std::find(cols->begin(), cols->end(), campo) == cols->end()) continue;
      auto x = valore_sql_da_json(v);
      if (!x) return errore(f.chiave.first + "." + campo + ": " + x.error());
      if (!valori.empty()) sql += ", ";
      valori.push_back(std::move(*x));
      sql += "\"" + campo + "\" = ?" + std::to_string(valori.size());
    }
    if (valori.empty()) continue;
    sql += " WHERE global_uid = ?" + std::to_string(valori.size() + 1);
    auto prima = riga_completa(db, f.chiave.first, **id);
    if (!prima) return errore(prima.error());
    auto st = db.prepare(sql);
    if (!st) return errore(st.error());
    for (std::size_t i = 0; i < valori.size(); ++i) lega_valore(*st, static_cast<int>(i + 1), valori[i]);
    st->bind_text(static_cast<int>(valori.size() + 1), f.chiave.second);
    auto x = st->execute();
    if (!x) return errore(f.chiave.first + " (global_uid " + f.chiave.second + "): " + x.error());
    auto dopo = riga_completa(db, f.chiave.first, **id);
    if (!dopo) return errore(dopo.error());
    if (*prima && *dopo && **prima == **dopo) continue;
    auto c = registra_commit(db, f.chiave.first, **id, f.conflitto_mio ? "risolvi_conflitto" : "modifica", *prima,
                             *dopo);
    if (!c) return errore(c.error());
  }

  // Received rows carry the edited tasks only: their successors and summaries move here, once every row and merge
  // is written. The received states recorded above stay the bases, as after a local edit, whose consequences are
  // never committed either.
  auto rp = ripianifica_dopo_applicazione(db, *applicato);
  if (!rp) return errore(rp.error());

  // The rows left out now, and those left out before and left out again, wait for the next pull.
  auto seq = seq_massima(db);
  if (!seq) return errore(seq.error());
  std::vector<Esclusione> in_attesa;
  for (const auto& e : letta->riproposte) {
    if (esclusi_utente.count({e.entity, e.gid})) in_attesa.push_back(e);
  }
  for (const auto& p : lettura->pacchetti) {
    for (const auto& r : p.firmato.package.righe) {
      if (!r.entity_global_uid || !esclusi_utente.count({r.entity, *r.entity_global_uid})) continue;
      auto it = std::find_if(in_attesa.begin(), in_attesa.end(), [&](const Esclusione& e) {
        return e.entity == r.entity && e.gid == *r.entity_global_uid && e.revisione == p.revisione;
      });
      if (it == in_attesa.end()) in_attesa.push_back({p.revisione, *seq, r.entity, *r.entity_global_uid});
    }
  }
  auto log = scrivi_log_pull(db, hub, esito.non_applicate, in_attesa);
  if (!log) return errore(log.error());

  auto s = salva_stato_sync_hub(db, *fp, nuova, false, true);
  if (!s) return errore(s.error());
  punto_di_guasto("pull.prima_del_commit");
  auto k = tx->commit();
  if (!k) return errore(k.error());
  esito.pacchetti_applicati = static_cast<int64_t>(lettura->pacchetti.size()) + letta->pacchetti_riproposti;
  esito.nuova_revisione = nuova;
  return esito;
}

}  // namespace sincro
