#pragma once
// Shared by the database tests: a private folder per test and files built at an older schema.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "evm-db/migrazioni.h"
#include "evm-db/sqlite.h"

// A fresh folder under the system's temporary folder, removed at the end of the test.
class CartellaTemporanea {
 public:
  CartellaTemporanea() {
    std::string modello = (std::filesystem::temp_directory_path() / "orvana-db-XXXXXX").string();
    percorso_ = ::mkdtemp(modello.data());
  }
  ~CartellaTemporanea() {
    std::error_code ec;
    std::filesystem::remove_all(percorso_, ec);
  }
  [[nodiscard]] std::string file(const std::string& nome) const { return (percorso_ / nome).string(); }
  [[nodiscard]] const std::filesystem::path& percorso() const { return percorso_; }

 private:
  std::filesystem::path percorso_;
};

// A connection to a file at schema version `versione`, as an earlier release would have left it: no default
// account, no synchronisation identity.
inline Db file_alla_versione(const std::string& percorso, int64_t versione) {
  auto db = apri_sqlite(percorso, true);
  EXPECT_TRUE(db.has_value()) << db.error();
  auto m = migrations::migra_fino_a(*db, versione);
  EXPECT_TRUE(m.has_value()) << m.error();
  return std::move(*db);
}

// Runs SQL written by the test itself; a failure fails the test with SQLite's text.
inline void esegui(Db& db, const std::string& sql) {
  auto r = db.exec(sql);
  ASSERT_TRUE(r.has_value()) << r.error() << "\n" << sql;
}

// The first column of the first row, as text ("" for NULL or no row).
inline std::string valore(Db& db, const std::string& sql) {
  auto st = db.prepare(sql);
  EXPECT_TRUE(st.has_value()) << (st ? "" : st.error());
  if (!st) return {};
  auto r = st->step();
  EXPECT_TRUE(r.has_value()) << (r ? "" : r.error());
  if (!r || !*r || st->col_is_null(0)) return {};
  return st->col_text(0);
}

inline std::string contenuto_file(const std::string& percorso) {
  std::ifstream f(percorso, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}
