#pragma once
// Shared by the planning command tests: a fresh project per test, commands run through the dispatcher as the page
// runs them, and a check that every refused command leaves the project file exactly as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/comandi/dispatcher.h"
#include "evm-db/apertura.h"
#include "tests/db/aiuto_db.h"

class ProgettoPiano : public testing::Test {
 protected:
  void SetUp() override {
    percorso_ = cartella_.file("piano.evmproj");
    auto r = smista_comando_json("nuovo_progetto", Json{{"percorso", percorso_}, {"nome", "Piano"}});
    ASSERT_TRUE(r && *r) << (r && !*r ? r->error() : "");
  }

  [[nodiscard]] const std::string& percorso() const { return percorso_; }

  // The reply or the error sentence; `percorso` is added unless the arguments carry their own.
  RispostaComando chiama(const std::string& comando, Json args = Json::object()) {
    if (args.is_object() && !args.contains("percorso")) args["percorso"] = percorso_;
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

  // The error of a command that must fail, after checking that the file did not change by one byte.
  std::string fallisce(const std::string& comando, Json args = Json::object()) {
    const std::string prima = contenuto_file(percorso_);
    auto r = chiama(comando, std::move(args));
    EXPECT_FALSE(r.has_value()) << comando << " answered " << (r ? *r : "");
    EXPECT_TRUE(contenuto_file(percorso_) == prima) << comando << " changed the project file";
    return r ? std::string() : r.error();
  }

  // A connection of the test's own, for the rows it sets up and the values it checks.
  Db db() {
    auto c = apri_database(percorso_, ModoApertura::esistente);
    EXPECT_TRUE(c.has_value()) << (c ? "" : c.error());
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
  // Every row of a query, its columns joined with "|", NULL as "-".
  std::vector<std::string> righe(const std::string& testo) {
    Db d = db();
    auto st = d.prepare(testo);
    EXPECT_TRUE(st.has_value()) << (st ? "" : st.error());
    std::vector<std::string> out;
    if (!st) return out;
    for (;;) {
      auto r = st->step();
      if (!r || !*r) break;
      std::string riga;
      for (int i = 0; i < st->col_count(); ++i) {
        if (i) riga += "|";
        riga += st->col_is_null(i) ? "-" : st->col_text(i);
      }
      out.push_back(riga);
    }
    return out;
  }

  // Creates a task through the command; answers its id.
  int64_t crea_da(const Json& input) {
    Json r = ok("crea_task", {{"input", input}});
    return r.is_object() ? r["id"].get<int64_t>() : 0;
  }
  int64_t crea(const std::string& nome, const char* inizio = nullptr, double durata = -1) {
    Json input{{"nome", nome}};
    if (inizio) input["inizio"] = inizio;
    if (durata >= 0) input["durataGiorni"] = durata;
    return crea_da(input);
  }

  // "start..finish" of a task, "-" for a missing date.
  std::string date(int64_t id) {
    auto r = righe("SELECT start_planned, finish_planned FROM task WHERE id = " + std::to_string(id));
    if (r.empty()) return "nessun task";
    auto p = r[0].find('|');
    return r[0].substr(0, p) + ".." + r[0].substr(p + 1);
  }

  std::vector<std::string> marcati(const std::string& entita) {
    return righe("SELECT entity_id FROM dirty_entity WHERE entity = '" + entita + "' ORDER BY entity_id");
  }
  void pulisci_marche() { sql("DELETE FROM dirty_entity"); }

 private:
  CartellaTemporanea cartella_;
  std::string percorso_;
};
