#include "evm-sync/uscita.h"

#include <algorithm>
#include <map>
#include <vector>

#include "base/data_ora.h"
#include "evm-db/identita.h"
#include "evm-db/sync/commit_log.h"
#include "evm-db/sqlite.h"
#include "evm-sync/stato_copia.h"

namespace sincro {

std::optional<std::string_view> tabella_riferita(std::string_view tabella, std::string_view colonna) {
  for (const auto& r : kRiferimentiSync) {
    if (r.tabella == tabella && r.colonna == colonna) return r.riferita;
  }
  return std::nullopt;
}

bool colonna_locale(std::string_view tabella, std::string_view colonna) {
  if (colonna == "id" || colonna == "project_id") return true;
  if (tabella == "progress_entry" && (colonna == "snapshot_id" || colonna == "package_id")) return true;
  if (tabella == "task" && colonna == "workstream_id") return true;
  return false;
}

std::string json_compatto(const Json& v) { return v.dump(-1, ' ', false, Json::error_handler_t::replace); }

namespace {

// The global id of a row by its rowid; none when the row is gone or has none. The table name comes from the fixed
// lists only.
Result<std::optional<std::string>> global_uid_di(Db& db, std::string_view tabella, int64_t rowid) {
  auto st = db.riusa("SELECT global_uid FROM \"" + std::string(tabella) + "\" WHERE rowid = ?1");
  if (!st) return errore(st.error());
  (*st)->bind_int64(1, rowid);
  auto r = (*st)->step();
  if (!r) return errore(r.error());
  if (!*r) return std::optional<std::string>{};
  return (*st)->col_opt_text(0);
}

// The global id a row of this file had, from its last recorded state, once the row itself is gone: a commit that
// refers to a row deleted since still names it, so the copy that applies it knows what it belonged to.
Result<std::optional<std::string>> global_uid_registrato(Db& db, std::string_view tabella, int64_t rowid) {
  auto istruzione = db.riusa(
      "SELECT COALESCE(after_json, before_json) FROM audit_log WHERE entity = ?1 AND entity_id = ?2 "
      "AND NOT (entity = 'task' AND action = 'imposta_predecessori') ORDER BY local_seq DESC LIMIT 1");
  if (!istruzione) return errore(istruzione.error());
  Statement* st = &**istruzione;
  st->bind_text(1, tabella);
  st->bind_int64(2, rowid);
  auto r = st->step();
  if (!r) return errore(r.error());
  if (!*r || st->col_is_null(0)) return std::optional<std::string>{};
  Json j = Json::parse(st->col_text(0), nullptr, false);
  if (!j.is_object()) return std::optional<std::string>{};
  auto g = j.find("global_uid");
  if (g == j.end() || !g->is_string()) return std::optional<std::string>{};
  return std::optional<std::string>(g->get<std::string>());
}

Result<std::optional<std::string>> traduci(Db& db, std::string_view entita, const std::optional<std::string>& riga,
                                           MemoriaGid& memoria);

}  // namespace

Result<std::optional<std::string>> traduci_riferimenti_in_uscita(Db& db, std::string_view entita,
                                                                const std::optional<std::string>& riga) {
  MemoriaGid memoria;
  return traduci(db, entita, riga, memoria);
}

namespace {

// The global id a reference member names, looked up once per referenced row.
Result<Json> gid_riferito(Db& db, std::string_view riferita, const Json& v, MemoriaGid& memoria) {
  if (!v.is_number_integer() || (v.is_number_unsigned() && v.get<uint64_t>() > INT64_MAX)) return Json(nullptr);
  const int64_t rowid = v.get<int64_t>();
  auto m = memoria.find({riferita, rowid});
  if (m == memoria.end()) {
    auto g = global_uid_di(db, riferita, rowid);
    if (!g) return errore(g.error());
    if (!*g) {
      g = global_uid_registrato(db, riferita, rowid);
      if (!g) return errore(g.error());
    }
    m = memoria.emplace(std::pair<std::string_view, int64_t>(riferita, rowid), std::move(*g)).first;
  }
  if (m->second) return Json(*m->second);
  return Json(nullptr);
}

// The members of one row object in outgoing form: this file's own columns left out, references as the referenced
// rows' global ids (null when unresolved), members sorted by name, the last of a repeated name kept.
Result<Json> traduci_oggetto(Db& db, std::string_view entita, Json j, MemoriaGid& memoria) {
  auto& campi = j.get_ref<Json::object_t&>();
  // Each member that travels, in outgoing form, taken out of `j`.
  std::vector<std::pair<std::string, Json>> membri;
  membri.reserve(campi.size());
  for (auto& [nome, valore] : campi) {
    if (colonna_locale(entita, nome)) continue;
    if (auto rif = tabella_riferita(entita, nome)) {
      auto g = gid_riferito(db, *rif, valore, memoria);
      if (!g) return errore(g.error());
      membri.emplace_back(nome, std::move(*g));
    } else {
      membri.emplace_back(nome, std::move(valore));
    }
  }
  // A row read from its table comes with its members sorted and unique; a text read back may not.
  const bool in_ordine = std::adjacent_find(membri.begin(), membri.end(), [](const auto& a, const auto& b) {
                           return !(a.first < b.first);
                         }) == membri.end();
  if (!in_ordine) {
    std::stable_sort(membri.begin(), membri.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  }
  Json out = Json::object();
  auto& uscita = out.get_ref<Json::object_t&>();
  uscita.reserve(membri.size());
  for (std::size_t i = 0; i < membri.size(); ++i) {
    if (i + 1 < membri.size() && membri[i + 1].first == membri[i].first) continue;
    uscita.emplace_back(std::move(membri[i].first), std::move(membri[i].second));
  }
  return out;
}

Result<std::optional<std::string>> traduci(Db& db, std::string_view entita, const std::optional<std::string>& riga,
                                           MemoriaGid& memoria) {
  if (!riga) return std::optional<std::string>{};
  Json j;
  try {
    j = Json::parse(*riga);
  } catch (const Json::exception& e) {
    return errore(e.what());
  }
  if (!j.is_object()) return std::optional<std::string>(*riga);
  auto out = traduci_oggetto(db, entita, std::move(j), memoria);
  if (!out) return errore(out.error());
  return std::optional<std::string>(json_compatto(*out));
}

}  // namespace

Result<std::optional<Json>> RigheInUscita::riga(std::string_view entita, int64_t rowid,
                                                const std::function<bool(std::string_view)>& tieni) {
  auto r = riga_completa(db_, entita, rowid, tieni);
  if (!r) return errore(r.error());
  if (!*r) return std::optional<Json>{};
  auto out = traduci_oggetto(db_, entita, std::move(**r), memoria_);
  if (!out) return errore(out.error());
  return std::optional<Json>(std::move(*out));
}

Result<Package> commit_da_inviare(Db& db, std::optional<int64_t> base, std::optional<std::string> autore,
                                  std::optional<int64_t> anche_oltre, std::optional<std::string> dall_hub) {
  auto fp = leggi_sync_fingerprint(db);
  if (!fp) return errore(fp.error());

  struct Commit {
    int64_t seq;
    std::string entita;
    int64_t id;
    std::string azione;
    std::optional<std::string> prima, dopo;
  };
  std::vector<Commit> commit;
  {
    // Beyond `anche_oltre`, only the records of this copy's pushes (a pull's record has no content hash): rows it
    // took from other copies there are theirs to give back.
    // A hub's records run from its creation record (revision 0, no content hash) to the next hub's.
    auto st = db.prepare(
        "WITH inizio AS (SELECT COALESCE(MAX(id), 0) AS id FROM progress_package WHERE hub_revision = 0 AND "
        "content_hash = '' AND (?2 IS NULL OR package_uid = ?2)), "
        "fine AS (SELECT COALESCE(MIN(id), 9223372036854775807) AS id FROM progress_package WHERE hub_revision = 0 "
        "AND content_hash = '' AND id > (SELECT id FROM inizio)) "
        "SELECT local_seq, entity, entity_id, action, before_json, after_json FROM audit_log "
        "WHERE pushed_in_package IS NULL OR (?1 IS NOT NULL AND pushed_in_package IN (SELECT package_uid FROM "
        "progress_package WHERE content_hash <> '' AND id > (SELECT id FROM inizio) AND "
        "(hub_revision > ?1 OR id > (SELECT id FROM fine)))) ORDER BY local_seq");
    if (!st) return errore(st.error());
    st->bind_opt_int64(1, anche_oltre);
    st->bind_opt_text(2, dall_hub);
    for (;;) {
      auto r = st->step();
      if (!r) return errore(r.error());
      if (!*r) break;
      commit.push_back({st->col_int64(0), st->col_text(1), st->col_int64(2), st->col_text(3), st->col_opt_text(4),
                        st->col_opt_text(5)});
    }
  }
  Package p;
  p.righe.reserve(commit.size());
  MemoriaGid memoria;
  for (auto& c : commit) {
    auto e = verifica_entita_syncabile(c.entita);
    if (!e) return errore(e.error());
    auto g = global_uid_di(db, c.entita, c.id);
    if (!g) return errore(g.error());
    // A row gone since (deleted, or taken away with a row it belonged to) is still named by its commit's own text.
    std::optional<std::string> gid = *g;
    for (const auto* testo : {&c.prima, &c.dopo}) {
      if (gid || !*testo) continue;
      Json j = Json::parse(**testo, nullptr, false);
      if (!j.is_object()) continue;
      auto it = j.find("global_uid");
      if (it != j.end() && it->is_string()) gid = it->get<std::string>();
    }
    auto prima = traduci(db, c.entita, c.prima, memoria);
    if (!prima) return errore(prima.error());
    auto dopo = traduci(db, c.entita, c.dopo, memoria);
    if (!dopo) return errore(dopo.error());
    p.righe.push_back({c.seq, std::move(c.entita), c.id, std::move(gid), std::move(c.azione), std::move(*prima),
                       std::move(*dopo)});
  }
  p.meta.package_uid = identita::nuovo_global_uid();
  p.meta.project_fingerprint = std::move(*fp);
  p.meta.base_revision = base;
  p.meta.from_user_global_uid = std::move(autore);
  p.meta.created_at = adesso_iso();
  p.meta.schema_version = kVersioneFormato;
  return p;
}

}  // namespace sincro
