#pragma once
// A file at the current schema, without users or project, built once per test binary and copied for each test:
// running the migrations costs more than most of the tests that need them.
#include <filesystem>
#include <string>

#include "tests/db/aiuto_db.h"

inline Db copia_file_migrato(const std::string& percorso) {
  static CartellaTemporanea cartella;
  static const std::string modello = [] {
    const std::string p = cartella.file("modello.evmproj");
    { Db db = file_alla_versione(p, migrations::kVersioneSchema); }
    return p;
  }();
  std::filesystem::copy_file(modello, percorso);
  auto db = apri_sqlite(percorso, false);
  EXPECT_TRUE(db.has_value()) << db.error();
  return std::move(*db);
}
