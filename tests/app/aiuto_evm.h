#pragma once
// Shared by the progress and monitoring command tests: a fresh project file per test, rows written straight in SQL
// where the test needs exact values, commands run through the dispatcher as the page runs them.
#include <gtest/gtest.h>

#include <string>

#include "app/comandi/dispatcher.h"
#include "base/data_ora.h"
#include "evm-db/apertura.h"
#include "tests/db/aiuto_db.h"

class ProgettoEvm : public testing::Test {
 protected:
  void SetUp() override {
    percorso_ = cartella_.file("p.evmproj");
    auto r = smista_comando_json("nuovo_progetto", Json{{"percorso", percorso_}, {"nome", "Prova"}});
    ASSERT_TRUE(r && *r) << (r && !*r ? r->error() : "");
  }

  [[nodiscard]] const std::string& percorso() const { return percorso_; }

  // The command's reply or its error sentence.
  RispostaComando chiama(const std::string& comando, Json args) {
    args["percorso"] = percorso_;
    auto r = smista_comando_json(comando, args);
    EXPECT_TRUE(r.has_value()) << comando << " is not in the table";
    return r ? *r : RispostaComando(std::unexpected(std::string("?")));
  }

  // The parsed reply of a command that must succeed.
  Json ok(const std::string& comando, Json args = Json::object()) {
    auto r = chiama(comando, std::move(args));
    EXPECT_TRUE(r.has_value()) << comando << ": " << (r ? "" : r.error());
    return r ? Json::parse(*r) : Json();
  }

  // The error of a command that must fail, checking that the file did not change by one byte.
  std::string fallisce(const std::string& comando, Json args) {
    const std::string prima = contenuto_file(percorso_);
    auto r = chiama(comando, std::move(args));
    EXPECT_FALSE(r.has_value()) << comando << " answered " << (r ? *r : "");
    EXPECT_TRUE(contenuto_file(percorso_) == prima) << comando << " changed the project file";
    return r ? std::string() : r.error();
  }

  // A connection of the test's own, for the rows it sets up and the values it checks.
  Db db() {
    auto c = apri_database(percorso_, ModoApertura::esistente);
    EXPECT_TRUE(c.has_value());
    return std::move(*c);
  }

  void sql(const std::string& testo) {
    Db d = db();
    esegui(d, testo);
  }

  std::string val(const std::string& testo) {
    Db d = db();
    return valore(d, testo);
  }

  // A work task (not a summary) with the given UID; answers its id.
  int64_t task(const std::string& uid, const std::string& nome, const std::string& extra_colonne = "",
               const std::string& extra_valori = "") {
    sql("INSERT INTO task (project_id, uid_source, name" + extra_colonne + ") VALUES (1, '" + uid + "', '" + nome +
        "'" + extra_valori + ")");
    return std::stoll(val("SELECT id FROM task WHERE uid_source = '" + uid + "'"));
  }

  // A status snapshot; answers its id.
  int64_t snapshot(const std::string& data, const std::string& source = "import_piano") {
    sql("INSERT INTO status_snapshot (project_id, status_date, label, source) VALUES (1, '" + data + "', 'S', '" +
        source + "')");
    return std::stoll(val("SELECT MAX(id) FROM status_snapshot"));
  }

  // A row of a snapshot; the values are SQL literals ("NULL" allowed).
  void riga(int64_t snapshot_id, int64_t task_id, const std::string& pct, const std::string& ac = "NULL",
            const std::string& inizio = "NULL", const std::string& fine = "NULL") {
    sql("INSERT INTO snapshot_task (snapshot_id, task_id, pct_complete, ac_cost, actual_start, actual_finish) VALUES (" +
        std::to_string(snapshot_id) + ", " + std::to_string(task_id) + ", " + pct + ", " + ac + ", " + inizio + ", " +
        fine + ")");
  }

  // An active user with the given roles (comma-separated SQL literals); answers its id.
  int64_t utente(const std::string& uid, const std::string& nome, const std::string& ruoli) {
    sql("INSERT INTO user_profile (user_uid, display_name) VALUES ('" + uid + "', '" + nome + "')");
    const int64_t id = std::stoll(val("SELECT id FROM user_profile WHERE user_uid = '" + uid + "'"));
    if (!ruoli.empty()) {
      std::string valori;
      std::size_t inizio = 0;
      while (inizio <= ruoli.size()) {
        std::size_t fine = ruoli.find(',', inizio);
        if (fine == std::string::npos) fine = ruoli.size();
        if (!valori.empty()) valori += ", ";
        valori += "(" + std::to_string(id) + ", '" + ruoli.substr(inizio, fine - inizio) + "')";
        inizio = fine + 1;
      }
      sql("INSERT INTO user_role (user_profile_id, role) VALUES " + valori);
    }
    return id;
  }

 private:
  CartellaTemporanea cartella_;
  std::string percorso_;
};
