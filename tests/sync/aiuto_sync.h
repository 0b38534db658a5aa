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
#include "base/data_ora.h"
#include "evm-db/apertura.h"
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

// Saves a version of the copy, as the version history screen does.
inline void salva_versione(const std::string& file) {
  Json r = comando("salva_versione", {{"percorso", file}});
  ASSERT_TRUE(r.is_object() && r.contains("entitaVersionate")) << r.dump();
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
