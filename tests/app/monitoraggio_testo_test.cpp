// The monitoring data of a generated project given awkward values (numbers of every form, long and accented uids,
// a stray invalid byte, a row of another project's task): in both of its forms the reply is written byte for byte
// as the JSON library writes the same values, and each snapshot holds exactly its rows of the project's tasks, in
// task id order, every number bit for bit.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "app/comandi/dispatcher.h"
#include "evm-db/apertura.h"
#include "evm-db/generatore/progetto_generato.h"
#include "evm-db/sqlite.h"
#include "tests/db/aiuto_db.h"

namespace fs = std::filesystem;

namespace {

struct Cartella {
  fs::path p;
  Cartella() {
    std::string modello = (fs::temp_directory_path() / "orvana-monitoraggio-XXXXXX").string();
    p = mkdtemp(modello.data());
  }
  ~Cartella() {
    std::error_code ec;
    fs::remove_all(p, ec);
  }
};

// Values the number writer must write as the library does: short decimals, tiny and huge ones, integral ones,
// a negative zero, 16 and 17 digits, a power of two and its neighbours, just inside and outside the ranges where
// the library changes its layout.
const std::vector<double>& valori_strani() {
  static const std::vector<double> v{
      0.1,     1e-7,    123456789.125, -0.0,    0.0,     1.0,     5.0,    -3.0,   1.0 / 3.0, 2.0 / 3.0,
      2.675,   1.005,   1234.56,       4.35,    99999.99, 0.30000000000000004,   1e-5,   9.99e-6,  1e-4,
      0.00012, 1e15,    999999999999999.0,     1e16,    1e21,    1e22,   123456789012345.6, 9007199254740993.0,
      4503599627370496.0, std::nextafter(1.0, 2.0), std::nextafter(1.0, 0.0), 0.125,  1e300, 2.5e-308, -1234.5,
      std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min(), 7.0e-3,   65536.0,  1e14};
  return v;
}

struct Progetto {
  Cartella cartella;
  std::string percorso;
};

void prepara(Progetto& p) {
  p.percorso = (p.cartella.p / "strano.evmproj").string();
  auto creato = smista_comando_json("nuovo_progetto", Json{{"percorso", p.percorso}, {"nome", "Strano"}});
  ASSERT_TRUE(creato && *creato);
  auto c = apri_connessione(p.percorso);
  ASSERT_TRUE(c.has_value()) << c.error();
  auto e = genera_progetto_massivo(c->db, c->project_id, OpzioniGenerazione{.task = 160, .snapshot = 5, .seme = 11});
  ASSERT_TRUE(e.has_value()) << e.error();
  Db& db = c->db;
  // Uids long, accented, with quotes, a backslash, a newline, a character of four bytes, a stray invalid byte.
  const std::vector<std::string> uid{
      std::string(120, 'u') + "-lunghissimo",
      "attività-è-perché",
      "con \"virgolette\" e \\barra",
      "riga\nnuova\tcon tab",
      "gru \xF0\x9F\x8F\x97",
      "x\xFFy",
      "-0.0",
      "00012",
  };
  auto rinomina = db.prepare("UPDATE task SET uid_source = ?1 WHERE id = (SELECT id FROM task WHERE project_id = 1 "
                             "AND is_summary = 0 ORDER BY id LIMIT 1 OFFSET ?2)");
  ASSERT_TRUE(rinomina.has_value());
  for (std::size_t i = 0; i < uid.size(); ++i) {
    rinomina->reset();
    rinomina->bind_text(1, uid[i]);
    rinomina->bind_int64(2, static_cast<int64_t>(i * 7 + 3));
    ASSERT_TRUE(rinomina->execute().has_value());
  }
  esegui(db, "UPDATE status_snapshot SET label = 'Settimana «dieci» — è \"quasi\" finita' WHERE id = "
             "(SELECT MIN(id) FROM status_snapshot)");
  esegui(db, "UPDATE status_snapshot SET label = NULL WHERE id = (SELECT MAX(id) FROM status_snapshot)");
  esegui(db, "UPDATE wbs SET bac = 0.1 WHERE id = (SELECT MIN(id) FROM wbs)");
  // Every row its awkward values, bound as doubles; every eleventh row NULL, every thirteenth ac NULL.
  auto righe = db.prepare("SELECT rowid FROM snapshot_task ORDER BY rowid");
  ASSERT_TRUE(righe.has_value());
  std::vector<int64_t> rowid;
  while (*righe->step()) rowid.push_back(righe->col_int64(0));
  auto metti = db.prepare("UPDATE snapshot_task SET pct_complete = ?1, ac_cost = ?2 WHERE rowid = ?3");
  ASSERT_TRUE(metti.has_value());
  const auto& v = valori_strani();
  for (std::size_t i = 0; i < rowid.size(); ++i) {
    metti->reset();
    if (i % 11 == 0) metti->bind_null(1);
    else metti->bind_double(1, v[i % v.size()]);
    if (i % 13 == 0) metti->bind_null(2);
    else metti->bind_double(2, v[(i * 7 + 5) % v.size()] * (i % 2 ? 1.0 : 1000.0));
    metti->bind_int64(3, rowid[i]);
    ASSERT_TRUE(metti->execute().has_value());
  }
  // A second project's task with a row in this project's newest snapshot: never one of this project's rows.
  esegui(db, "INSERT INTO project (id, name, source_type) VALUES (2, 'Altro', 'manuale');"
             "INSERT INTO task (project_id, uid_source, name) VALUES (2, 'estraneo', 'Estraneo');"
             "INSERT INTO snapshot_task (snapshot_id, task_id, pct_complete, ac_cost) SELECT "
             "(SELECT MAX(id) FROM status_snapshot WHERE project_id = 1), id, 0.5, 10 FROM task WHERE project_id = 2");
}

std::string risposta(const std::string& percorso, Json args) {
  args["percorso"] = percorso;
  auto r = smista_comando_json("dati_monitoraggio", args);
  EXPECT_TRUE(r && *r) << (r && !*r ? r->error() : "");
  return r && *r ? **r : std::string();
}

// A snapshot's rows straight from SQL, joined to the project's tasks: uid (as the reply writes it), pct, ac.
struct Righe {
  std::vector<std::string> uid;
  std::vector<double> pct, ac;
};

Righe righe_sql(const std::string& percorso, int64_t snapshot) {
  Righe out;
  auto db = apri_database(percorso, ModoApertura::esistente);
  EXPECT_TRUE(db.has_value());
  auto st = db->prepare(
      "SELECT t.uid_source, COALESCE(st.pct_complete, 0), COALESCE(st.ac_cost, 0) FROM snapshot_task st "
      "JOIN task t ON t.id = st.task_id WHERE st.snapshot_id = ?1 AND t.project_id = 1 ORDER BY st.task_id");
  EXPECT_TRUE(st.has_value());
  st->bind_int64(1, snapshot);
  while (*st->step()) {
    // A stray invalid byte is replaced as in every reply.
    out.uid.push_back(Json::parse(codifica_risposta(Json(st->col_text(0)))).get<std::string>());
    out.pct.push_back(st->col_double(1));
    out.ac.push_back(st->col_double(2));
  }
  return out;
}

void uguali_bit_per_bit(const Json& lista, const std::vector<double>& attesi, const char* nome) {
  ASSERT_EQ(lista.size(), attesi.size()) << nome;
  for (std::size_t i = 0; i < attesi.size(); ++i) {
    if (!std::isfinite(attesi[i])) {
      EXPECT_TRUE(lista[i].is_null()) << nome << " row " << i;  // an overflow to infinity, written as null
      continue;
    }
    EXPECT_EQ(std::bit_cast<uint64_t>(lista[i].get<double>()), std::bit_cast<uint64_t>(attesi[i]))
        << nome << " row " << i << ": " << lista[i].dump() << " against " << attesi[i];
  }
}

}  // namespace

TEST(MonitoraggioTesto, OgniFormaComeLaScriveLaLibreria) {
  Progetto p;
  ASSERT_NO_FATAL_FAILURE(prepara(p));
  struct Caso {
    const char* nome;
    Json args;
  };
  const Caso casi[] = {
      {"tutti", Json::object()},
      {"una_data", Json{{"soloData", true}}},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.nome);
    const std::string righe = risposta(p.percorso, c.args);
    Json con = c.args;
    con["colonne"] = true;
    const std::string colonne = risposta(p.percorso, con);
    ASSERT_FALSE(righe.empty());
    ASSERT_FALSE(colonne.empty());
    // Each text is the library's own writing of what it holds.
    EXPECT_EQ(codifica_risposta(Json::parse(righe)), righe);
    EXPECT_EQ(codifica_risposta(Json::parse(colonne)), colonne);

    // The columns laid out as rows by the library are the rows' text, byte for byte.
    Json j = Json::parse(colonne);
    ASSERT_FALSE(j["snapshot"].empty());
    std::size_t valori = 0;
    for (Json& s : j["snapshot"]) {
      const Json l = s["righe"];
      SCOPED_TRACE(s["id"].dump());
      const Righe attese = righe_sql(p.percorso, s["id"].get<int64_t>());
      ASSERT_EQ(l["uid"].size(), attese.uid.size());
      for (std::size_t i = 0; i < attese.uid.size(); ++i) EXPECT_EQ(l["uid"][i].get<std::string>(), attese.uid[i]);
      uguali_bit_per_bit(l["pct"], attese.pct, "pct");
      uguali_bit_per_bit(l["ac"], attese.ac, "ac");
      valori += attese.uid.size();
      Json r = Json::array();
      for (std::size_t i = 0; i < l["uid"].size(); ++i) {
        r.push_back(Json{{"uid", l["uid"][i]}, {"pct", l["pct"][i]}, {"ac", l["ac"][i]}});
      }
      s["righe"] = std::move(r);
    }
    EXPECT_GT(valori, 0u);
    EXPECT_EQ(codifica_risposta(j), righe);
  }
  // The awkward values did reach the reply in their library forms.
  const std::string tutto = risposta(p.percorso, Json{{"colonne", true}});
  for (const char* forma : {"0.1", "1e-07", "123456789.125", "5.0", "0.3333333333333333", "1e+21",
                            "attivit\xC3\xA0-\xC3\xA8-perch\xC3\xA9", "con \\\"virgolette\\\" e \\\\barra",
                            "riga\\nnuova\\tcon tab", "x\xEF\xBF\xBDy", "\xC2\xAB" "dieci" "\xC2\xBB"}) {
    EXPECT_NE(tutto.find(forma), std::string::npos) << forma;
  }
  EXPECT_EQ(tutto.find("estraneo"), std::string::npos);
}

namespace {

// The dashboard's figures worked out straight in SQL, in the task list's order: counts, the mean progress summed in
// that order, the anomalies in that order.
Json dashboard_atteso(const std::string& percorso) {
  auto db = apri_database(percorso, ModoApertura::esistente);
  EXPECT_TRUE(db.has_value());
  auto st = db->prepare(
      "SELECT t.uid_source, t.name, t.is_critical, t.is_milestone, t.start_planned IS NULL OR t.finish_planned IS NULL, "
      "st.task_id IS NOT NULL, COALESCE(st.pct_complete, 0), st.actual_start IS NULL FROM task t "
      "LEFT JOIN snapshot_task st ON st.task_id = t.id AND st.snapshot_id = (SELECT id FROM status_snapshot WHERE "
      "project_id = 1 ORDER BY status_date DESC, id DESC LIMIT 1) "
      "WHERE t.project_id = 1 AND t.is_summary = 0 ORDER BY CAST(t.uid_source AS INTEGER), t.uid_source");
  EXPECT_TRUE(st.has_value());
  int64_t totali = 0, critici = 0, milestone = 0;
  double somma = 0;
  Json anomalie = Json::array();
  while (*st->step()) {
    ++totali;
    critici += st->col_int64(2);
    milestone += st->col_int64(3);
    auto anomalia = [&](const char* m) {
      anomalie.push_back(Json{{"uid", st->col_text(0)}, {"nome", st->col_text(1)}, {"messaggio", m}});
    };
    if (st->col_int64(4)) anomalia("date pianificate mancanti");
    if (st->col_int64(5)) {
      somma += st->col_double(6);
      if (st->col_double(6) > 0 && st->col_int64(7)) anomalia("avanzamento senza data di inizio effettiva");
    }
  }
  Json j = Json::object();
  j["taskTotali"] = totali;
  j["taskCritici"] = critici;
  j["milestone"] = milestone;
  auto bac = db->prepare("SELECT bac_total FROM baseline WHERE project_id = 1 AND archiviata = 0 ORDER BY id DESC LIMIT 1");
  EXPECT_TRUE(bac.has_value());
  j["bacTotale"] = *bac->step() && !bac->col_is_null(0) ? Json(bac->col_double(0)) : Json(nullptr);
  j["avanzamentoMedioPct"] = totali ? Json(somma / static_cast<double>(totali) * 100.0) : Json(nullptr);
  j["dataDiStato"] = valore(*db, "SELECT MAX(status_date) FROM status_snapshot WHERE project_id = 1");
  j["anomalie"] = std::move(anomalie);
  return j;
}

}  // namespace

// The dashboard of a generated project with anomalies of both kinds, summaries, progress of every form and a row of
// another project's task in the newest snapshot: its reply is the figures worked out plainly, byte for byte, with
// the tasks in id order and out of it.
TEST(MonitoraggioTesto, DashboardComeICalcoliInSql) {
  Progetto p;
  ASSERT_NO_FATAL_FAILURE(prepara(p));
  {
    auto db = apri_database(p.percorso, ModoApertura::esistente);
    ASSERT_TRUE(db.has_value());
    esegui(*db, "UPDATE task SET start_planned = NULL WHERE project_id = 1 AND id % 17 = 0;"
                "UPDATE task SET finish_planned = NULL WHERE project_id = 1 AND id % 23 = 0;"
                "UPDATE task SET is_critical = 1 WHERE project_id = 1 AND id % 5 = 0;"
                "UPDATE snapshot_task SET actual_start = NULL WHERE task_id % 3 = 0;");
  }
  for (const char* ordine : {"per_id", "fuori_ordine"}) {
    SCOPED_TRACE(ordine);
    if (std::string(ordine) == "fuori_ordine") {
      auto db = apri_database(p.percorso, ModoApertura::esistente);
      ASSERT_TRUE(db.has_value());
      esegui(*db, "INSERT INTO task (project_id, uid_source, name) VALUES (1, '0', 'Prima di tutti');"
                  "UPDATE task SET uid_source = 'zz' WHERE id = (SELECT MIN(id) FROM task WHERE project_id = 1 AND "
                  "is_summary = 0 AND uid_source GLOB '[0-9]*')");
    }
    auto r = smista_comando_json("dashboard", Json{{"percorso", p.percorso}});
    ASSERT_TRUE(r && *r);
    const Json atteso = dashboard_atteso(p.percorso);
    ASSERT_GT(atteso["anomalie"].size(), 10u);
    EXPECT_EQ(**r, codifica_risposta(atteso));
  }
}
