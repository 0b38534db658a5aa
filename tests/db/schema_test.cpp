// A new file at version 36 holds exactly the schema of the description: every table with its columns in order,
// types, NOT NULL, defaults, keys, foreign keys with their delete actions, CHECKs, UNIQUE constraints, indexes and
// triggers, and nothing else.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>

#include "evm-db/apertura.h"
#include "tests/db/aiuto_db.h"
#include "tests/db/schema_atteso.h"

namespace {

// Makes the CHECK comparison independent of line breaks and indentation in the stored CREATE TABLE
// text. Both sides go through it, so spaces inside quoted values vanish on both alike. The lambda
// takes unsigned char because isspace is undefined for negative values.
std::string senza_spazi(std::string s) {
  s.erase(std::remove_if(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c); }), s.end());
  return s;
}

// One column of the description after parsing. An empty predefinito, fk or check means that the
// column has none.
struct ColonnaAttesa {
  std::string nome, tipo, predefinito, fk, check;
  bool not_null = false, pk = false;
};

// Reads name, type and then flags in any order, with CHK last. For example "stato TEXT NN DEF='a'
// CHK=stato IN ('a', 'b')" gives name stato, type TEXT, not_null true, default 'a' with its
// quotes, and the rest as the check.
ColonnaAttesa leggi_colonna(const std::string& testo) {
  ColonnaAttesa c;
  std::string resto = testo;
  // The check is cut off before the split on blanks because its expression may contain blanks
  // itself. The 5 skips the characters of " CHK=".
  if (auto k = resto.find(" CHK="); k != std::string::npos) {
    c.check = resto.substr(k + 5);
    resto = resto.substr(0, k);
  }
  std::istringstream in(resto);
  in >> c.nome >> c.tipo;
  // The remaining flags are split on blanks, so a default or a foreign key cannot contain one. An
  // unknown flag fails the test instead of being dropped, which would leave part of the
  // description unchecked.
  for (std::string f; in >> f;) {
    if (f == "NN") c.not_null = true;
    else if (f == "PK") c.pk = true;
    else if (f.starts_with("DEF=")) c.predefinito = f.substr(4);
    else if (f.starts_with("FK=")) c.fk = f.substr(3);
    else ADD_FAILURE() << "flag sconosciuto " << f << " in " << testo;
  }
  return c;
}

// Translates SQLite's wording into that of the description, where a flag cannot hold a blank, so
// SET NULL becomes SETNULL. Every other action, NO ACTION and RESTRICT included, reads as NONE.
std::string azione_fk(const std::string& on_delete) {
  if (on_delete == "CASCADE") return "CASCADE";
  if (on_delete == "SET NULL") return "SETNULL";
  return "NONE";
}

// Gives each test a file freshly created by apri_database. db_ is declared after cartella_, so the
// connection is destroyed before the folder object that holds its file.
class SchemaVersione36 : public ::testing::Test {
 protected:
  void SetUp() override {
    auto db = apri_database(cartella_.file("nuovo.evmproj"), ModoApertura::crea);
    ASSERT_TRUE(db.has_value()) << db.error();
    db_.emplace(std::move(*db));
  }
  Db& db() { return *db_; }
  // Returns the rows of a query as text, with NULL written as "<null>" so that it differs from an
  // empty string. It uses EXPECT because ASSERT cannot be used in a function that returns a value;
  // after an error it returns the rows read so far.
  std::vector<std::vector<std::string>> righe(const std::string& sql) {
    std::vector<std::vector<std::string>> out;
    auto st = db().prepare(sql);
    EXPECT_TRUE(st.has_value()) << (st ? "" : st.error());
    if (!st) return out;
    for (;;) {
      auto r = st->step();
      EXPECT_TRUE(r.has_value());
      if (!r || !*r) break;
      std::vector<std::string> riga;
      for (int i = 0; i < st->col_count(); ++i) riga.push_back(st->col_is_null(i) ? "<null>" : st->col_text(i));
      out.push_back(std::move(riga));
    }
    return out;
  }

  CartellaTemporanea cartella_;
  std::optional<Db> db_;
};

// Names are compared as whole sets, so an extra object fails the test just as a missing one does.
TEST_F(SchemaVersione36, VersioneENomiDegliOggetti) {
  EXPECT_EQ(valore(db(), "PRAGMA user_version"), "36");

  // SQLite creates sqlite_sequence by itself when a table uses AUTOINCREMENT, so it is expected
  // here without being in the description.
  std::set<std::string> tabelle, attese{"sqlite_sequence"};
  for (auto& r : righe("SELECT name FROM sqlite_master WHERE type = 'table'")) tabelle.insert(r[0]);
  for (auto& t : kTabelleAttese) attese.insert(t.nome);
  // The set would hide a table listed twice in the description; the count does not.
  EXPECT_EQ(kTabelleAttese.size(), 51u);
  EXPECT_EQ(tabelle, attese);

  std::set<std::string> indici, indici_attesi;
  // SQLite names the indexes behind UNIQUE and PRIMARY KEY constraints sqlite_autoindex_ and so
  // on. They are left out here, and the UNIQUE ones are checked by their columns in
  // VincoliUniciEIndici.
  for (auto& r : righe("SELECT name FROM sqlite_master WHERE type = 'index' AND name NOT LIKE 'sqlite_autoindex_%'")) {
    indici.insert(r[0]);
  }
  for (auto& i : kIndiciAttesi) indici_attesi.insert(i.nome);
  EXPECT_EQ(indici, indici_attesi);

  // Pairs each trigger with its table, so a trigger of the right name on the wrong table is
  // caught.
  std::set<std::pair<std::string, std::string>> trigger, trigger_attesi;
  for (auto& r : righe("SELECT name, tbl_name FROM sqlite_master WHERE type = 'trigger'")) trigger.insert({r[0], r[1]});
  for (auto& [n, t] : kTriggerAttesi) trigger_attesi.insert({n, t});
  EXPECT_EQ(trigger, trigger_attesi);
  EXPECT_TRUE(righe("SELECT name FROM sqlite_master WHERE type = 'view'").empty());
  EXPECT_TRUE(righe("SELECT name FROM sqlite_temp_master").empty());
}

TEST_F(SchemaVersione36, ColonneDiOgniTabella) {
  for (const auto& t : kTabelleAttese) {
    SCOPED_TRACE(t.nome);
    const std::string sql_tabella =
        senza_spazi(valore(db(), std::string("SELECT sql FROM sqlite_master WHERE name = '") + t.nome + "'"));
    auto info = righe(std::string("PRAGMA table_info(") + t.nome + ")");
    // Must stop the test on a mismatch, because the loop uses one index for both lists.
    ASSERT_EQ(info.size(), t.colonne.size());
    // The pk field of table_info is the 1-based place of the column in the primary key, or 0. With
    // two key columns the expected values are 1 and 2, so the key must follow the order of the
    // columns.
    int ordine_pk = 0;
    for (std::size_t i = 0; i < info.size(); ++i) {
      const ColonnaAttesa c = leggi_colonna(t.colonne[i]);
      SCOPED_TRACE(c.nome);
      // table_info: cid, name, type, notnull, dflt_value, pk
      EXPECT_EQ(info[i][1], c.nome);
      EXPECT_EQ(info[i][2], c.tipo);
      EXPECT_EQ(info[i][3], c.not_null ? "1" : "0");
      // The default is compared as SQL text, quotes included; a column without one reads NULL.
      EXPECT_EQ(info[i][4], c.predefinito.empty() ? "<null>" : c.predefinito);
      EXPECT_EQ(info[i][5], c.pk ? std::to_string(++ordine_pk) : "0");
      if (!c.check.empty()) {
        EXPECT_NE(sql_tabella.find(senza_spazi(c.check)), std::string::npos) << c.check;
      }
    }
    // The CHECKs listed are all the table has.
    std::size_t check_attesi = 0, check_trovati = 0;
    for (const char* col : t.colonne) check_attesi += leggi_colonna(col).check.empty() ? 0 : 1;
    // The search above only proves that each listed check is present. Counting "CHECK(" in the
    // text, where blanks are already gone, also catches a constraint that the description lacks. A
    // column can list one check at most, so the expected count is the number of columns with one.
    for (std::size_t p = sql_tabella.find("CHECK("); p != std::string::npos; p = sql_tabella.find("CHECK(", p + 1)) {
      ++check_trovati;
    }
    EXPECT_EQ(check_trovati, check_attesi);
  }
}

TEST_F(SchemaVersione36, ChiaviEsterneConLeLoroAzioni) {
  for (const auto& t : kTabelleAttese) {
    SCOPED_TRACE(t.nome);
    std::set<std::string> trovate, attese;
    // foreign_key_list: id, seq, table, from, to, on_update, on_delete, match
    for (auto& r : righe(std::string("PRAGMA foreign_key_list(") + t.nome + ")")) {
      // Builds for example "task_id>task.id/CASCADE": column, target table, target column and
      // delete action, in the form of the FK flag. A reference that names no target column would
      // read "<null>" there.
      trovate.insert(r[3] + ">" + r[2] + "." + r[4] + "/" + azione_fk(r[6]));
    }
    for (const char* col : t.colonne) {
      auto c = leggi_colonna(col);
      if (!c.fk.empty()) attese.insert(c.nome + ">" + c.fk);
    }
    EXPECT_EQ(trovate, attese);
  }
}

TEST_F(SchemaVersione36, VincoliUniciEIndici) {
  for (const auto& t : kTabelleAttese) {
    SCOPED_TRACE(t.nome);
    std::set<std::string> unici, attesi(t.unici.begin(), t.unici.end());
    // index_list: seq, name, unique, origin, partial
    for (auto& r : righe(std::string("PRAGMA index_list(") + t.nome + ")")) {
      // Origin u marks an index that comes from a UNIQUE constraint; c is a CREATE INDEX, handled
      // in the second loop, and pk is the primary key.
      if (r[3] != "u") continue;
      std::string colonne;
      // index_info lists the columns in index order, so "a,b" and "b,a" count as different
      // constraints.
      for (auto& c : righe("PRAGMA index_info(" + r[1] + ")")) colonne += (colonne.empty() ? "" : ",") + c[2];
      unici.insert(colonne);
    }
    EXPECT_EQ(unici, attesi);
  }
  for (const auto& i : kIndiciAttesi) {
    SCOPED_TRACE(i.nome);
    EXPECT_EQ(valore(db(), std::string("SELECT tbl_name FROM sqlite_master WHERE name = '") + i.nome + "'"), i.tabella);
    std::string colonne;
    for (auto& c : righe(std::string("PRAGMA index_info(") + i.nome + ")")) {
      colonne += (colonne.empty() ? "" : ",") + c[2];
    }
    EXPECT_EQ(colonne, i.colonne);
    // The unique flag is found only in the index list of the table, not in index_info, so the list
    // is searched for this index by name.
    bool unico = false;
    for (auto& r : righe(std::string("PRAGMA index_list(") + i.tabella + ")")) {
      if (r[1] == i.nome) unico = r[2] == "1";
    }
    EXPECT_EQ(unico, i.unico);
  }
}

// The 22 synchronised tables are exactly those with global_uid; seven were born NOT NULL.
TEST_F(SchemaVersione36, RegolaDellIdentitaGlobale) {
  auto tabelle_con = righe(
      "SELECT m.name, c.\"notnull\" FROM sqlite_master m, pragma_table_info(m.name) c "
      "WHERE m.type = 'table' AND c.name = 'global_uid' ORDER BY m.name");
  EXPECT_EQ(tabelle_con.size(), 22u);
  int not_null = 0;
  for (auto& r : tabelle_con) not_null += r[1] == "1";
  EXPECT_EQ(not_null, 7);
}

}  // namespace
