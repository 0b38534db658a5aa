#include "evm-sync/pull.h"

#include <algorithm>
#include <map>
#include <set>

#include "evm-db/data_ora.h"
#include "evm-db/identita.h"
#include "evm-db/sqlite.h"
#include "evm-db/sync/commit_log.h"
#include "evm-sync/applica.h"
#include "evm-sync/guasti.h"
#include "evm-sync/lettura.h"
#include "evm-sync/push.h"
#include "evm-sync/stato_copia.h"
#include "evm-sync/trasporto.h"
#include "evm-sync/uscita.h"

namespace fs = std::filesystem;

namespace sincro {

namespace {

using Chiave = std::pair<std::string, std::string>;

// Preparation shared by the preview and the pull: reachability, pushes in flight, the reading.
Result<LetturaHub> prepara(Db& db, const fs::path& hub) {
  auto r = verifica_hub_raggiungibile(hub);
  if (!r) return errore(r.error());
  auto c = riconcilia_push_in_volo(db, hub);
  if (!c) return errore(c.error());
  return leggi_pacchetti_hub(db, hub);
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
  auto lettura = prepara(db, hub);
  if (!lettura) return errore(lettura.error());
  AnteprimaPull a;
  a.pacchetti = static_cast<int64_t>(lettura->pacchetti.size());
  a.conflitti = rileva_conflitti(lettura->righe_locali, lettura->righe_in_arrivo);
  a.righe = righe_anteprima(lettura->righe_in_arrivo, a.conflitti);
  return a;
}

Result<EsitoPull> esegui_pull(Db& db, const fs::path& hub, const std::vector<RisoluzioneSync>* risoluzioni,
                              const std::vector<EsclusioneSync>& escludi) {
  auto lettura = prepara(db, hub);
  if (!lettura) return errore(lettura.error());
  EsitoPull esito;
  if (lettura->pacchetti.empty()) return esito;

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
  if (!risoluzioni) {
    if (!conflitti.empty()) {
      esito.conflitti = std::move(conflitti);
      return esito;
    }
  }
  std::set<Chiave> esclusi;
  for (const auto& e : escludi) esclusi.insert({e.entity, e.entity_global_uid});
  // Members this copy keeps where both sides changed them, per entity.
  std::map<Chiave, std::set<std::string>> tenuti_in_conflitto;
  std::set<Chiave> risolte_mio;
  for (const auto& c : conflitti) {
    Chiave k{c.entity, c.entity_global_uid};
    if (esclusi.count(k)) continue;
    const RisoluzioneSync* r = risoluzioni ? trova_risoluzione(c, *risoluzioni) : nullptr;
    if (!r) return errore("conflitto non risolto: " + c.entity + " (global_uid " + c.entity_global_uid + ")");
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
  for (auto k : esclusi) {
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
  const int64_t nuova = lettura->pacchetti.back().revisione;

  auto tx = Transaction::begin(db);
  if (!tx) return errore(tx.error());
  std::vector<RigaPackage> da_applicare;
  for (const auto& p : lettura->pacchetti) {
    std::vector<RigaPackage> righe;
    for (const auto& r : p.firmato.package.righe) {
      if (r.entity_global_uid && esclusi.count({r.entity, *r.entity_global_uid})) continue;
      righe.push_back(r);
    }
    auto ordinate = ordina_per_applicazione(std::move(righe));
    da_applicare.insert(da_applicare.end(), ordinate.begin(), ordinate.end());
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

  auto s = salva_stato_sync_hub(db, *fp, nuova, false, true);
  if (!s) return errore(s.error());
  punto_di_guasto("pull.prima_del_commit");
  auto k = tx->commit();
  if (!k) return errore(k.error());
  esito.pacchetti_applicati = static_cast<int64_t>(lettura->pacchetti.size());
  esito.nuova_revisione = nuova;
  return esito;
}

}  // namespace sincro
