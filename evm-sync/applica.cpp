#include "evm-sync/applica.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <map>
#include <set>
#include <unordered_map>

#include "base/data_ora.h"
#include "evm-db/apertura.h"
#include "evm-db/sqlite.h"
#include "evm-db/sync/commit_log.h"
#include "evm-sync/uscita.h"

namespace sincro {

namespace {

// Tables that carry the project column: every written row gets this file's project id.
bool ha_colonna_progetto(std::string_view t) {
  static constexpr std::string_view kTabelle[] = {
      "wbs",          "task",         "scope",          "resource",       "baseline",
      "documento",    "punch_item",   "open_point",     "kanban_board",   "daily_report",
      "kanban_column", "kanban_subtask", "kanban_subtask_note", "daily_report_field_def",
      "daily_report_field_value"};
  return std::find(std::begin(kTabelle), std::end(kTabelle), t) != std::end(kTabelle);
}

// Depth of a table in the reference graph: a row only refers to tables of a lower depth (or to its own table).
int profondita(std::string_view t) {
  static const std::map<std::string_view, int> kProfondita{
      {"user_profile", 0},   {"wbs", 1},          {"resource", 1},         {"kanban_board", 1},
      {"baseline", 1},       {"scope", 1},        {"daily_report", 1},     {"daily_report_field_def", 1},
      {"documento", 1},      {"control_account", 2}, {"kanban_column", 2}, {"baseline_scope", 2},
      {"daily_report_field_value", 2}, {"task", 3}, {"assignment", 4},     {"baseline_task", 4},
      {"baseline_timephased", 4}, {"punch_item", 4}, {"open_point", 4},    {"kanban_subtask", 5},
      {"progress_entry", 5}, {"kanban_subtask_note", 6}};
  auto it = kProfondita.find(t);
  return it == kProfondita.end() ? 7 : it->second;
}

// The member of a table that refers to a row of the same table.
std::optional<std::string_view> auto_riferimento(std::string_view t) {
  if (t == "task") return "parent_task_id";
  if (t == "wbs") return "parent_id";
  return std::nullopt;
}

std::string nome_riga(const RigaPackage& r) {
  return r.entity + " #" + std::to_string(r.entity_id);
}

std::string quota(std::string_view nome) { return "\"" + std::string(nome) + "\""; }

bool e_baseline(std::string_view t) {
  return t == "baseline" || t == "baseline_task" || t == "baseline_scope" || t == "baseline_timephased";
}

}  // namespace

Result<ValoreSql> valore_sql_da_json(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null: return ValoreSql{};
    case Json::value_t::boolean: return ValoreSql{int64_t{v.get<bool>() ? 1 : 0}};
    case Json::value_t::number_integer: return ValoreSql{v.get<int64_t>()};
    case Json::value_t::number_unsigned: {
      const uint64_t u = v.get<uint64_t>();
      if (u <= static_cast<uint64_t>(INT64_MAX)) return ValoreSql{static_cast<int64_t>(u)};
      return ValoreSql{static_cast<double>(u)};
    }
    case Json::value_t::number_float: return ValoreSql{v.get<double>()};
    case Json::value_t::string: return ValoreSql{v.get<std::string>()};
    default:
      return errore("valore JSON non previsto in una riga di tabella (" + json_compatto(v) + ")");
  }
}

void lega_valore(Statement& st, int i, const ValoreSql& v) {
  if (std::holds_alternative<int64_t>(v)) st.bind_int64(i, std::get<int64_t>(v));
  else if (std::holds_alternative<double>(v)) st.bind_double(i, std::get<double>(v));
  else if (std::holds_alternative<std::string>(v)) st.bind_text(i, std::get<std::string>(v));
  else st.bind_null(i);
}

Result<std::vector<std::string>> colonne_tabella(Db& db, std::string_view tabella) {
  auto e = verifica_entita_syncabile(tabella);
  if (!e) return errore(e.error());
  auto st = db.prepare("SELECT * FROM " + quota(tabella) + " LIMIT 0");
  if (!st) return errore(st.error());
  std::vector<std::string> out;
  for (int i = 0; i < st->col_count(); ++i) out.push_back(st->col_name(i));
  return out;
}

Result<std::optional<int64_t>> rowid_da_global_uid(Db& db, std::string_view tabella, std::string_view gid) {
  auto e = verifica_entita_syncabile(tabella);
  if (!e) return errore(e.error());
  auto st = db.prepare("SELECT rowid FROM " + quota(tabella) + " WHERE global_uid = ?1");
  if (!st) return errore(st.error());
  st->bind_text(1, gid);
  auto r = st->step();
  if (!r) return errore(r.error());
  if (!*r) return std::optional<int64_t>{};
  return std::optional<int64_t>(st->col_int64(0));
}

std::vector<RigaPackage> ordina_per_applicazione(std::vector<RigaPackage> righe) {
  std::vector<RigaPackage> scritture, eliminazioni;
  for (auto& r : righe) (r.action == "elimina" ? eliminazioni : scritture).push_back(std::move(r));
  // Tables of one depth never refer to each other: grouping them by name keeps a table's rows together.
  std::stable_sort(scritture.begin(), scritture.end(), [](const RigaPackage& a, const RigaPackage& b) {
    const int pa = profondita(a.entity), pb = profondita(b.entity);
    return pa != pb ? pa < pb : a.entity < b.entity;
  });
  std::stable_sort(eliminazioni.begin(), eliminazioni.end(), [](const RigaPackage& a, const RigaPackage& b) {
    return profondita(a.entity) > profondita(b.entity);
  });

  // Inside a table that refers to itself, a row whose parent is written by the same package follows the parent's
  // rows. Depth-first over the parents, keeping the package's order otherwise.
  std::vector<RigaPackage> ordinate;
  ordinate.reserve(scritture.size() + eliminazioni.size());
  std::size_t i = 0;
  while (i < scritture.size()) {
    std::size_t j = i;
    while (j < scritture.size() && scritture[j].entity == scritture[i].entity) ++j;
    auto membro = auto_riferimento(scritture[i].entity);
    if (!membro) {
      for (std::size_t k = i; k < j; ++k) ordinate.push_back(std::move(scritture[k]));
      i = j;
      continue;
    }
    std::unordered_map<std::string, std::vector<std::size_t>> per_gid;
    std::vector<std::optional<std::string>> genitore(j - i);
    for (std::size_t k = i; k < j; ++k) {
      if (scritture[k].entity_global_uid) per_gid[*scritture[k].entity_global_uid].push_back(k);
      if (scritture[k].after_json) {
        Json a = Json::parse(*scritture[k].after_json, nullptr, false);
        if (a.is_object()) {
          auto it = a.find(std::string(*membro));
          if (it != a.end() && it->is_string()) genitore[k - i] = it->get<std::string>();
        }
      }
    }
    std::vector<int> stato(j - i, 0);  // 0 not visited, 1 in progress, 2 done
    std::function<void(std::size_t)> visita = [&](std::size_t k) {
      if (stato[k - i] != 0) return;
      stato[k - i] = 1;
      if (auto& g = genitore[k - i]) {
        auto it = per_gid.find(*g);
        if (it != per_gid.end()) {
          for (std::size_t p : it->second) {
            if (p != k && stato[p - i] == 0) visita(p);
          }
        }
      }
      // The earlier rows of the same entity come first.
      if (auto& gid = scritture[k].entity_global_uid) {
        for (std::size_t p : per_gid[*gid]) {
          if (p < k && stato[p - i] == 0) visita(p);
        }
      }
      stato[k - i] = 2;
      ordinate.push_back(scritture[k]);
    };
    for (std::size_t k = i; k < j; ++k) visita(k);
    i = j;
  }
  for (auto& r : eliminazioni) ordinate.push_back(std::move(r));
  return ordinate;
}

namespace {

struct Applicatore {
  Db& db;
  int64_t project_id;
  std::map<std::string, std::vector<std::string>, std::less<>> colonne;
  std::vector<std::pair<std::string, Json>> uid_da_ripristinare;
  std::set<std::string> baseline_nuove;  // baselines inserted by this call: their rows may still arrive
  std::set<std::pair<std::string, std::string>> scritte_viste;
  EsitoApplicazione esito;

  void scritta(const std::string& entita, const std::string& gid) {
    if (scritte_viste.insert({entita, gid}).second) esito.scritte.emplace_back(entita, gid);
  }

  Result<const std::vector<std::string>*> colonne_di(const std::string& t) {
    auto it = colonne.find(t);
    if (it != colonne.end()) return &it->second;
    auto c = colonne_tabella(db, t);
    if (!c) return errore(c.error());
    return &colonne.emplace(t, std::move(*c)).first->second;
  }

  // Whether a baseline of this file is locked and was here before this application.
  Result<bool> baseline_bloccata_per_id(int64_t id) {
    auto st = db.prepare("SELECT locked, global_uid FROM baseline WHERE id = ?1");
    if (!st) return errore(st.error());
    st->bind_int64(1, id);
    auto r = st->step();
    if (!r) return errore(r.error());
    if (!*r) return false;
    const bool bloccata = st->col_int64(0) == 1;
    auto gid = st->col_opt_text(1);
    return bloccata && !(gid && baseline_nuove.count(*gid));
  }

  // Rows of a locked baseline are never rewritten or removed by a package: the lock is this file's promise.
  Result<bool> tocca_baseline_bloccata(const RigaPackage& r, std::optional<int64_t> rowid,
                                       const std::optional<int64_t>& baseline_in_arrivo) {
    if (!e_baseline(r.entity)) return false;
    if (r.entity == "baseline") {
      if (!rowid) return false;
      return baseline_bloccata_per_id(*rowid);
    }
    std::optional<int64_t> baseline_locale;
    if (rowid) {
      auto st = db.prepare("SELECT baseline_id FROM " + quota(r.entity) + " WHERE rowid = ?1");
      if (!st) return errore(st.error());
      st->bind_int64(1, *rowid);
      auto x = st->step();
      if (!x) return errore(x.error());
      if (*x) baseline_locale = st->col_opt_int64(0);
    }
    for (auto id : {baseline_locale, baseline_in_arrivo}) {
      if (!id) continue;
      auto b = baseline_bloccata_per_id(*id);
      if (!b) return errore(b.error());
      if (*b) return true;
    }
    return false;
  }

  void salta(const RigaPackage& r) {
    if (r.entity_global_uid) esito.saltate.emplace_back(r.entity, *r.entity_global_uid);
  }

  void nota_baseline(const RigaPackage& r) {
    salta(r);
    esito.note.push_back(nome_riga(r) + " (global_uid " + r.entity_global_uid.value_or("") +
                         "): baseline bloccata su questa copia, riga non applicata");
  }

  Result<void> riga(const RigaPackage& r) {
    auto e = verifica_entita_syncabile(r.entity);
    if (!e) return e;
    if (r.entity == "progress_entry") {
      salta(r);
      esito.note.push_back("progress_entry (global_uid " + r.entity_global_uid.value_or("?") +
                           "): non applicabile, snapshot_id non è syncabile");
      return {};
    }
    if (r.entity == "task" && r.action == "imposta_predecessori") {
      salta(r);
      esito.note.push_back(nome_riga(r) + ": azione «" + r.action + "» non applicabile a riga intera");
      return {};
    }
    if (!r.entity_global_uid) {
      esito.note.push_back(nome_riga(r) + ": entità non correlabile (global_uid non risolto)");
      return {};
    }
    const std::string& gid = *r.entity_global_uid;
    const std::string chi = r.entity + " (global_uid " + gid + ")";

    auto esistente = rowid_da_global_uid(db, r.entity, gid);
    if (!esistente) return errore(chi + ": " + esistente.error());

    if (r.action == "elimina") {
      auto b = tocca_baseline_bloccata(r, *esistente, std::nullopt);
      if (!b) return errore(b.error());
      if (*b) {
        nota_baseline(r);
        return {};
      }
      auto st = db.prepare("DELETE FROM " + quota(r.entity) + " WHERE global_uid = ?1");
      if (!st) return errore(st.error());
      st->bind_text(1, gid);
      auto x = st->execute();
      if (!x) return errore(chi + ": " + x.error());
      if (r.entity == "task" && *esistente) esito.task_eliminati = true;
      ++esito.applicate;
      return {};
    }
    if (!r.after_json) {
      salta(r);
      esito.note.push_back(nome_riga(r) + ": azione «" + r.action + "» senza after_json, nulla da applicare");
      return {};
    }
    Json dopo;
    try {
      dopo = Json::parse(*r.after_json);
    } catch (const Json::exception& ex) {
      return errore(chi + ": " + ex.what());
    }
    if (!dopo.is_object()) {
      salta(r);
      esito.note.push_back(nome_riga(r) + ": after_json non è la riga di una tabella");
      return {};
    }

    // Member names are checked against the table's real columns before any of them enters a statement.
    auto cols = colonne_di(r.entity);
    if (!cols) return errore(cols.error());
    std::vector<std::string> nomi;
    if (ha_colonna_progetto(r.entity)) nomi.push_back("project_id");
    for (auto it = dopo.begin(); it != dopo.end(); ++it) {
      if (it.key() == "id" || it.key() == "project_id") continue;
      // The redacted placeholder is no hash: an update keeps the hash stored here, an insert gets none.
      if (r.entity == "user_profile" && it.key() == "password_hash") continue;
      if (it.key() == "global_uid") continue;
      nomi.push_back(it.key());
    }
    // The row is the one its package names: its own global id member, if any, cannot point it elsewhere.
    nomi.push_back("global_uid");
    std::sort(nomi.begin() + (ha_colonna_progetto(r.entity) ? 1 : 0), nomi.end());
    for (const auto& n : nomi) {
      if (std::find((*cols)->begin(), (*cols)->end(), n) == (*cols)->end()) {
        salta(r);
        esito.note.push_back(r.entity + " #" + std::to_string(r.entity_id) +
                             ": riga in un formato non riconosciuto (campo «" + n +
                             "» non esiste nello schema attuale di «" + r.entity +
                             "») — probabilmente un commit registrato da una versione precedente dell'app, prima che "
                             "il log dei commit portasse la riga intera");
        return {};
      }
    }

    std::vector<ValoreSql> valori;
    valori.reserve(nomi.size());
    std::optional<int64_t> baseline_in_arrivo;
    for (const auto& n : nomi) {
      if (n == "project_id") {
        valori.emplace_back(project_id);
        continue;
      }
      if (n == "global_uid") {
        valori.emplace_back(gid);
        continue;
      }
      const Json& v = dopo[n];
      if (auto rif = tabella_riferita(r.entity, n)) {
        if (!v.is_string()) {
          valori.emplace_back();
          continue;
        }
        auto id = rowid_da_global_uid(db, *rif, v.get<std::string>());
        if (!id) return errore(chi + ": " + id.error());
        if (!*id) {
          return errore(chi + ": " + r.entity + "." + n + ": nessuna riga in «" + std::string(*rif) +
                        "» con global_uid «" + v.get<std::string>() +
                        "» — l'entità referenziata non è ancora arrivata su questo database");
        }
        if (n == "baseline_id") baseline_in_arrivo = **id;
        valori.emplace_back(**id);
        continue;
      }
      auto x = valore_sql_da_json(v);
      if (!x) return errore(r.entity + "." + n + ": " + x.error());
      valori.push_back(std::move(*x));
    }

    auto b = tocca_baseline_bloccata(r, *esistente, baseline_in_arrivo);
    if (!b) return errore(b.error());
    if (*b) {
      nota_baseline(r);
      return {};
    }

    if (r.entity == "task") {
      for (std::size_t k = 0; k < nomi.size(); ++k) {
        if (nomi[k] != "uid_source") continue;
        const Json& uid = dopo["uid_source"];
        auto it = std::find_if(uid_da_ripristinare.begin(), uid_da_ripristinare.end(),
                               [&](const auto& p) { return p.first == gid; });
        if (it != uid_da_ripristinare.end()) it->second = uid;
        else uid_da_ripristinare.emplace_back(gid, uid);
        valori[k] = std::string("~sync~") + gid;
      }
    }

    if (*esistente) {
      std::string sql = "UPDATE " + quota(r.entity) + " SET ";
      int n = 0;
      std::vector<const ValoreSql*> legati;
      for (std::size_t k = 0; k < nomi.size(); ++k) {
        if (nomi[k] == "global_uid") continue;
        if (n) sql += ", ";
        sql += quota(nomi[k]) + " = ?" + std::to_string(++n);
        legati.push_back(&valori[k]);
      }
      if (n == 0) {
        ++esito.applicate;
        return {};
      }
      sql += " WHERE global_uid = ?" + std::to_string(n + 1);
      auto st = db.prepare(sql);
      if (!st) return errore(st.error());
      for (int k = 0; k < n; ++k) lega_valore(*st, k + 1, *legati[static_cast<std::size_t>(k)]);
      st->bind_text(n + 1, gid);
      auto x = st->execute();
      if (!x) return errore(chi + ": " + x.error());
    } else {
      std::string sql = "INSERT INTO " + quota(r.entity) + " (";
      std::string segnaposto;
      for (std::size_t k = 0; k < nomi.size(); ++k) {
        if (k) {
          sql += ", ";
          segnaposto += ", ";
        }
        sql += quota(nomi[k]);
        segnaposto += "?" + std::to_string(k + 1);
      }
      sql += ") VALUES (" + segnaposto + ")";
      auto st = db.prepare(sql);
      if (!st) return errore(st.error());
      for (std::size_t k = 0; k < valori.size(); ++k) lega_valore(*st, static_cast<int>(k + 1), valori[k]);
      auto x = st->execute();
      if (!x) return errore(chi + ": " + x.error());
      if (r.entity == "baseline") baseline_nuove.insert(gid);
    }
    scritta(r.entity, gid);
    ++esito.applicate;
    return {};
  }

  Result<void> ripristina_uid() {
    for (const auto& [gid, uid] : uid_da_ripristinare) {
      auto id = rowid_da_global_uid(db, "task", gid);
      if (!id) return errore(id.error());
      if (!*id) continue;
      auto st = db.prepare("UPDATE task SET uid_source = ?2 WHERE global_uid = ?1");
      if (!st) return errore(st.error());
      st->bind_text(1, gid);
      auto v = valore_sql_da_json(uid);
      if (!v) return errore("task.uid_source: " + v.error());
      lega_valore(*st, 2, *v);
      auto x = st->execute();
      if (!x) {
        const std::string testo = uid.is_string() ? uid.get<std::string>() : json_compatto(uid);
        return errore("il task con UID " + testo +
                      " esiste già in questo progetto: un altro utente ha creato o riordinato i task in parallelo (" +
                      x.error() + ")");
      }
    }
    return {};
  }
};

}  // namespace

Result<EsitoApplicazione> applica_righe(Db& db, const std::vector<RigaPackage>& righe) {
  auto h = leggi_intestazione_progetto(db);
  if (!h) return errore(h.error());
  Applicatore a{db, h->id, {}, {}, {}, {}, {}};
  for (const auto& r : righe) {
    auto x = a.riga(r);
    if (!x) return errore(x.error());
  }
  auto u = a.ripristina_uid();
  if (!u) return errore(u.error());
  return std::move(a.esito);
}

Result<void> registra_basi(Db& db, const EsitoApplicazione& esito, const std::string& package_uid) {
  auto ins = db.prepare(
      "INSERT INTO audit_log (ts, user, entity, entity_id, action, before_json, after_json, local_seq, "
      "pushed_in_package) VALUES (?1, 'locale', ?2, ?3, ?4, ?5, ?6, "
      "(SELECT COALESCE(MAX(local_seq), 0) + 1 FROM audit_log), ?7)");
  if (!ins) return errore(ins.error());
  auto ultima = db.prepare(
      "SELECT after_json FROM audit_log WHERE entity = ?1 AND entity_id = ?2 AND NOT (entity = 'task' AND action = "
      "'imposta_predecessori') ORDER BY local_seq DESC LIMIT 1");
  if (!ultima) return errore(ultima.error());
  const std::string adesso = adesso_iso();
  for (const auto& [entita, gid] : esito.scritte) {
    auto id = rowid_da_global_uid(db, entita, gid);
    if (!id) return errore(id.error());
    if (!*id) continue;
    auto riga = riga_completa(db, entita, **id);
    if (!riga) return errore(riga.error());
    if (!*riga) continue;
    ultima->reset();
    ultima->bind_text(1, entita);
    ultima->bind_int64(2, **id);
    auto u = ultima->step();
    if (!u) return errore(u.error());
    std::optional<std::string> prima;
    if (*u) prima = ultima->col_opt_text(0);
    const std::string dopo = testo_fotografia(**riga);
    if (prima && *prima == dopo) continue;
    ins->reset();
    ins->bind_text(1, adesso);
    ins->bind_text(2, entita);
    ins->bind_int64(3, **id);
    ins->bind_text(4, prima ? "modifica" : "crea");
    ins->bind_opt_text(5, prima);
    ins->bind_text(6, dopo);
    ins->bind_text(7, package_uid);
    auto x = ins->execute();
    if (!x) return errore(x.error());
  }
  return {};
}

Result<EsitoApplicazione> applica_in_transazione(Db& db, const std::vector<RigaPackage>& righe) {
  auto tx = Transaction::begin(db);
  if (!tx) return errore(tx.error());
  auto e = applica_righe(db, righe);
  if (!e) return e;
  auto k = tx->commit();
  if (!k) return errore(k.error());
  return e;
}

}  // namespace sincro
