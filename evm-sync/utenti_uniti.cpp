#include "evm-sync/utenti_uniti.h"

#include <utility>

#include "evm-db/sqlite.h"
#include "evm-sync/applica.h"

namespace sincro {

// Read on the list as it arrives, before its rows are reduced to each entity's last: a user made and then deleted by
// the list (the packages of two copies pulled together) keeps its user id only in the row that made it.
std::map<std::string, std::string> utenti_uniti_nella_lista(const std::vector<RigaPackage>& righe) {
  std::map<std::string, std::string> uid_di;  // global id → user id, from any of its rows
  std::map<std::string, bool> eliminato;      // global id → whether its last row deletes it
  for (const auto& r : righe) {
    if (r.entity != "user_profile" || !r.entity_global_uid) continue;
    const std::string& gid = *r.entity_global_uid;
    eliminato[gid] = r.action == "elimina";
    for (const Json* riga : {r.prima(), r.dopo()}) {
      if (!riga) continue;
      auto uid = riga->find("user_uid");
      if (uid != riga->end() && uid->is_string()) uid_di[gid] = uid->get<std::string>();
    }
  }
  std::map<std::string, std::string> scritti;  // user id → the global id that holds it in the end
  for (const auto& [gid, via] : eliminato) {
    auto u = uid_di.find(gid);
    if (!via && u != uid_di.end()) scritti[u->second] = gid;
  }
  std::map<std::string, std::string> out;
  for (const auto& [gid, via] : eliminato) {
    auto u = uid_di.find(gid);
    if (!via || u == uid_di.end()) continue;
    auto s = scritti.find(u->second);
    if (s != scritti.end()) out[gid] = s->second;
  }
  return out;
}

Result<bool> unisci_utente(Db& db, std::string_view da, std::string_view a) {
  auto vecchio = rowid_da_global_uid(db, "user_profile", da);
  if (!vecchio) return errore(vecchio.error());
  if (!*vecchio) return false;
  auto nuovo = rowid_da_global_uid(db, "user_profile", a);
  if (!nuovo) return errore(nuovo.error());
  if (!*nuovo) {
    auto st = db.prepare("UPDATE user_profile SET global_uid = ?2 WHERE id = ?1");
    if (!st) return errore(st.error());
    st->bind_int64(1, **vecchio);
    st->bind_text(2, a);
    auto x = st->execute();
    if (!x) return errore("user_profile (global_uid " + std::string(da) + "): " + x.error());
    return true;
  }
  // Every reference to a user in this file's own schema, the tables that never travel included.
  std::vector<std::pair<std::string, std::string>> colonne;
  {
    auto st = db.prepare(
        "SELECT m.name, f.\"from\" FROM sqlite_schema m, pragma_foreign_key_list(m.name) f "
        "WHERE m.type = 'table' AND f.\"table\" = 'user_profile'");
    if (!st) return errore(st.error());
    for (;;) {
      auto r = st->step();
      if (!r) return errore(r.error());
      if (!*r) break;
      colonne.emplace_back(st->col_text(0), st->col_text(1));
    }
  }
  auto nome_sql = [](const std::string& n) {
    std::string out = "\"";
    for (char c : n) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
  };
  for (const auto& [tabella, colonna] : colonne) {
    // A role the user that stays holds already is not given twice: the one left behind goes with its user.
    auto st = db.prepare("UPDATE OR IGNORE " + nome_sql(tabella) + " SET " + nome_sql(colonna) + " = ?2 WHERE " +
                         nome_sql(colonna) + " = ?1");
    if (!st) return errore(st.error());
    st->bind_int64(1, **vecchio);
    st->bind_int64(2, **nuovo);
    auto x = st->execute();
    if (!x) return errore(tabella + "." + colonna + ": " + x.error());
  }
  auto pw = db.prepare(
      "UPDATE user_profile SET password_hash = (SELECT password_hash FROM user_profile WHERE id = ?1) "
      "WHERE id = ?2 AND password_hash IS NULL");
  if (!pw) return errore(pw.error());
  pw->bind_int64(1, **vecchio);
  pw->bind_int64(2, **nuovo);
  auto x = pw->execute();
  if (!x) return errore(x.error());
  auto del = db.prepare("DELETE FROM user_profile WHERE id = ?1");
  if (!del) return errore(del.error());
  del->bind_int64(1, **vecchio);
  auto d = del->execute();
  if (!d) return errore("user_profile (global_uid " + std::string(da) + "): " + d.error());
  return true;
}

}  // namespace sincro
