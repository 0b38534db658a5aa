#pragma once
// Shared by the synchronisation tests: a private folder, commands through the dispatcher, and the saving of a
// version written here in its simplest form (one net commit per marked row) so the tests can make commits.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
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

// A file that does not open stops the test with its reason: there is no Db to hand back, and going on with an empty
// result would crash the whole test binary instead of failing one test.
inline Db apri(const std::string& percorso) {
  auto db = apri_database(percorso, ModoApertura::esistente);
  if (!db) throw std::runtime_error("apertura di " + percorso + ": " + db.error());
  return std::move(*db);
}

// A copy of a project file as it stands between two transactions, through SQLite's online backup: a push running in
// another process may be writing that very file, and a plain copy of its bytes could take half of its pages.
inline void copia_coerente(const std::string& da, const std::string& a) {
  // The plain opener: nothing of the source is written, yet a journal left by a killed push is still rolled back.
  auto sorgente = apri_sqlite(da, false);
  ASSERT_TRUE(sorgente) << sorgente.error();
  auto destinazione = apri_sqlite(a, true);
  ASSERT_TRUE(destinazione) << destinazione.error();
  sqlite3_backup* b = sqlite3_backup_init(destinazione->handle(), "main", sorgente->handle(), "main");
  ASSERT_NE(b, nullptr) << destinazione->last_error();
  int rc = SQLITE_OK;
  for (;;) {
    rc = sqlite3_backup_step(b, -1);
    if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED) break;
    sqlite3_sleep(10);
  }
  sqlite3_backup_finish(b);
  ASSERT_EQ(rc, SQLITE_DONE) << sqlite3_errstr(rc);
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

// The id of the copy's task with this name (the tests' names hold no quote).
inline int64_t id_task(const std::string& file, const std::string& nome) {
  return std::stoll(valore(file, "SELECT id FROM task WHERE name = '" + nome + "'"));
}

// Renames a task on the copy and saves the version, as a person does before a push.
inline void rinomina(const std::string& f, const std::string& da, const std::string& a) {
  ok("task_imposta_nome", {{"percorso", f}, {"id", id_task(f, da)}, {"nome", a}});
  salva_versione(f);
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

#include <algorithm>
#include <vector>

#include "evm-sync/uscita.h"

namespace prova_sync {

// Every synchronised row of a file as the other copies see it: the table, then the row in outgoing form (global
// ids for references, local columns dropped), sorted. Two files hold the same synchronised data exactly when their
// prints are equal. Progress entries stay local to each copy and are left out.
inline std::string impronta_sync(const std::string& file) {
  Db db = apri(file);
  std::vector<std::string> righe;
  for (std::string_view t : kTabelleSyncabili) {
    if (t == "progress_entry") continue;
    auto st = db.prepare("SELECT rowid FROM \"" + std::string(t) + "\"");
    EXPECT_TRUE(st.has_value());
    if (!st) return {};
    std::vector<int64_t> ids;
    for (;;) {
      auto r = st->step();
      if (!r || !*r) break;
      ids.push_back(st->col_int64(0));
    }
    for (int64_t id : ids) {
      auto riga = riga_completa(db, t, id);
      EXPECT_TRUE(riga && *riga);
      if (!riga || !*riga) continue;
      auto uscita = sincro::traduci_riferimenti_in_uscita(db, t, testo_fotografia(**riga));
      EXPECT_TRUE(uscita && *uscita);
      if (!uscita || !*uscita) continue;
      righe.push_back(std::string(t) + " " + **uscita);
    }
  }
  std::sort(righe.begin(), righe.end());
  std::string out;
  for (const auto& r : righe) out += r + "\n";
  return out;
}

// The lines of one print that the other lacks, for a readable failure.
inline std::string differenze(const std::string& a, const std::string& b) {
  auto linee = [](const std::string& s) {
    std::vector<std::string> v;
    std::size_t i = 0;
    while (i < s.size()) {
      auto j = s.find('\n', i);
      v.push_back(s.substr(i, j - i));
      i = j + 1;
    }
    return v;
  };
  auto la = linee(a), lb = linee(b);
  std::string out;
  for (const auto& x : la) {
    if (!std::binary_search(lb.begin(), lb.end(), x)) out += "- " + x + "\n";
  }
  for (const auto& x : lb) {
    if (!std::binary_search(la.begin(), la.end(), x)) out += "+ " + x + "\n";
  }
  return out;
}

}  // namespace prova_sync
