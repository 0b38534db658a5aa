#pragma once
// Shared by the synchronisation tests: a private folder, commands through the dispatcher, and the saving of a
// version written here in its simplest form (one net commit per marked row) so the tests can make commits.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/comandi/dispatcher.h"
#include "evm-db/apertura.h"
#include "evm-db/data_ora.h"
#include "evm-db/sqlite.h"
#include "evm-db/sync/commit_log.h"

namespace prova_sync {

class Cartella {
 public:
  Cartella() {
    std::string modello = (std::filesystem::temp_directory_path() / "orvana-sync-XXXXXX").string();
    percorso_ = ::mkdtemp(modello.data());
  }
  ~Cartella() {
    std::error_code ec;
    std::filesystem::remove_all(percorso_, ec);
  }
  [[nodiscard]] std::string file(const std::string& nome) const { return (percorso_ / nome).string(); }
  [[nodiscard]] const std::filesystem::path& percorso() const { return percorso_; }

 private:
  std::filesystem::path percorso_;
};

// The reply of a command, or its error sentence under "errore".
inline Json comando(const std::string& nome, const Json& args) {
  auto r = smista_comando_json(nome, args);
  if (!r) return Json{{"errore", "comando sconosciuto"}};
  if (!*r) return Json{{"errore", r->error()}};
  return Json::parse(**r);
}

inline Json ok(const std::string& nome, const Json& args) {
  Json r = comando(nome, args);
  EXPECT_FALSE(r.is_object() && r.contains("errore") && r.size() == 1) << nome << ": " << r.dump();
  return r;
}

inline std::string errore_di(const std::string& nome, const Json& args) {
  Json r = comando(nome, args);
  if (r.is_object() && r.size() == 1 && r.contains("errore")) return r["errore"];
  return "(riuscito: " + r.dump() + ")";
}

inline Db apri(const std::string& percorso) {
  auto db = apri_database(percorso, ModoApertura::esistente);
  EXPECT_TRUE(db.has_value()) << db.error();
  return std::move(*db);
}

inline std::string valore(Db& db, const std::string& sql) {
  auto st = db.prepare(sql);
  EXPECT_TRUE(st.has_value()) << (st ? "" : st.error());
  if (!st) return {};
  auto r = st->step();
  if (!r || !*r || st->col_is_null(0)) return {};
  return st->col_text(0);
}

inline std::string valore(const std::string& file, const std::string& sql) {
  Db db = apri(file);
  return valore(db, sql);
}

// Turns the marks into commits: the net effect against the row's last commit, as a saved version does.
inline void salva_versione(const std::string& file) {
  Db db = apri(file);
  auto tx = Transaction::begin(db);
  ASSERT_TRUE(tx.has_value());
  auto st = db.prepare("SELECT entity, entity_id FROM dirty_entity ORDER BY rowid");
  ASSERT_TRUE(st.has_value());
  std::vector<std::pair<std::string, int64_t>> marche;
  while (*st->step()) marche.emplace_back(st->col_text(0), st->col_int64(1));
  for (const auto& [entita, id] : marche) {
    auto ultima = db.prepare(
        "SELECT after_json FROM audit_log WHERE entity = ?1 AND entity_id = ?2 ORDER BY local_seq DESC LIMIT 1");
    ASSERT_TRUE(ultima.has_value());
    ultima->bind_text(1, entita);
    ultima->bind_int64(2, id);
    std::optional<std::string> prima;
    bool conosciuta = false;
    if (*ultima->step()) {
      conosciuta = true;
      prima = ultima->col_opt_text(0);
    }
    auto adesso = riga_completa(db, entita, id);
    ASSERT_TRUE(adesso.has_value()) << adesso.error();
    std::optional<std::string> dopo;
    if (*adesso) dopo = (*adesso)->dump();
    std::string azione;
    if (!dopo && (!conosciuta || !prima)) continue;
    if (!dopo) azione = "elimina";
    else if (!conosciuta || !prima) azione = "crea";
    else if (*prima == *dopo) continue;
    else azione = "modifica";
    auto ins = db.prepare(
        "INSERT INTO audit_log (ts, user, entity, entity_id, action, before_json, after_json, local_seq) "
        "VALUES (?1, 'locale', ?2, ?3, ?4, ?5, ?6, (SELECT COALESCE(MAX(local_seq), 0) + 1 FROM audit_log))");
    ASSERT_TRUE(ins.has_value());
    ins->bind_text(1, adesso_iso());
    ins->bind_text(2, entita);
    ins->bind_int64(3, id);
    ins->bind_text(4, azione);
    ins->bind_opt_text(5, prima);
    ins->bind_opt_text(6, dopo);
    ASSERT_TRUE(ins->execute().has_value());
  }
  ASSERT_TRUE(db.exec("DELETE FROM dirty_entity").has_value());
  ASSERT_TRUE(tx->commit().has_value());
}

inline std::string leggi_tutto(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// The synchronised content of the tasks, independent of local ids: "uid|name|duration|wbs code" lines by global id.
inline std::string impronta_task(const std::string& file) {
  Db db = apri(file);
  auto st = db.prepare(
      "SELECT group_concat(x, char(10)) FROM (SELECT t.global_uid || '|' || t.uid_source || '|' || t.name || '|' || "
      "COALESCE(t.duration_planned_days, '') || '|' || COALESCE(w.code, '') AS x FROM task t "
      "LEFT JOIN wbs w ON w.id = t.wbs_id ORDER BY t.global_uid)");
  EXPECT_TRUE(st.has_value());
  if (!st) return {};
  auto r = st->step();
  if (!r || !*r || st->col_is_null(0)) return {};
  return st->col_text(0);
}

}  // namespace prova_sync
