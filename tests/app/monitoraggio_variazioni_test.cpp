// The monitoring reply with `variazioni`: each snapshot's rows as what changed since the snapshot before it. Taken in
// order, the snapshots rebuilt from it hold exactly the rows of the reply in columns, value for value.
#include <gtest/gtest.h>

#include <map>

#include "tests/app/aiuto_evm.h"

namespace {

// A task's row: its progress and AC as the reply writes them (the text keeps 0.5 apart from 0.50000000000000001).
using Righe = std::map<std::string, std::pair<std::string, std::string>>;

class SnapshotVariati : public ProgettoEvm {
 protected:
  void SetUp() override {
    ProgettoEvm::SetUp();
    sql("INSERT INTO wbs (id, project_id, code, name, bac) VALUES (1, 1, '1', 'Opere', 10000)");
    for (const char* uid : {"A", "B", "C", "D", "E"}) id_[uid] = task(uid, uid, ", wbs_id", ", 1");
    id_["S"] = task("S", "Fase", ", is_summary", ", 1");
  }

  // A snapshot of the given rows (UID, pct, AC as SQL literals).
  int64_t istantanea(const std::string& data, const std::vector<std::array<std::string, 3>>& righe) {
    const int64_t s = snapshot(data);
    for (const auto& [uid, pct, ac] : righe) riga(s, id_.at(uid), pct, ac);
    return s;
  }

  // Each snapshot's rows as the reply in columns holds them.
  std::vector<Righe> dalle_colonne(const Json& r) {
    std::vector<Righe> esito;
    for (const Json& s : r["snapshot"]) {
      Righe righe;
      const Json& l = s["righe"];
      for (std::size_t k = 0; k < l["uid"].size(); ++k) righe[l["uid"][k]] = {l["pct"][k].dump(), l["ac"][k].dump()};
      esito.push_back(righe);
    }
    return esito;
  }

  // Each snapshot's rows rebuilt from the changes, in order.
  std::vector<Righe> dalle_variazioni(const Json& r) {
    std::vector<Righe> esito;
    Righe correnti;
    for (const Json& s : r["snapshot"]) {
      const Json& l = s["righe"];
      for (const Json& p : l["tolte"]) correnti.erase(r["task"][p.get<std::size_t>()]["uid"]);
      for (std::size_t k = 0; k < l["posizione"].size(); ++k) {
        correnti[r["task"][l["posizione"][k].get<std::size_t>()]["uid"]] = {l["pct"][k].dump(), l["ac"][k].dump()};
      }
      esito.push_back(correnti);
    }
    return esito;
  }

  std::map<std::string, int64_t> id_;
};

TEST_F(SnapshotVariati, LeStesseRigheDelleColonneConSoloCioCheCambia) {
  istantanea("2025-01-03", {{"A", "0.1", "100"}, {"B", "0", "0"}, {"C", "0.5", "NULL"}});
  // B unchanged, A moved on, C gone, D new, the summary's row as any other.
  istantanea("2025-01-10", {{"A", "0.2", "100"}, {"B", "0", "0"}, {"D", "1", "7.25"}, {"S", "0.3", "1"}});
  // Nothing changed at all.
  istantanea("2025-01-17", {{"A", "0.2", "100"}, {"B", "0", "0"}, {"D", "1", "7.25"}, {"S", "0.3", "1"}});
  // C back with the values it had before it went; an AC that changes by a cent; every row but one gone.
  istantanea("2025-01-24", {{"C", "0.5", "NULL"}, {"D", "1", "7.26"}});
  // A snapshot with no rows, then rows again.
  istantanea("2025-01-31", {});
  istantanea("2025-02-07", {{"E", "0.75", "3"}});
  // Two snapshots of one date: the reply's order (status date, then id) is the order of the changes.
  istantanea("2025-02-07", {{"E", "0.5", "2"}});

  for (const Json& opzioni : {Json::object(), Json{{"soloData", true}}}) {
    SCOPED_TRACE(opzioni.dump());
    Json con_colonne = opzioni;
    con_colonne["colonne"] = true;
    Json con_variazioni = opzioni;
    con_variazioni["variazioni"] = true;
    const Json colonne = ok("dati_monitoraggio", con_colonne);
    const Json variazioni = ok("dati_monitoraggio", con_variazioni);
    EXPECT_EQ(dalle_variazioni(variazioni), dalle_colonne(colonne));
    // Nothing else of the reply changes.
    for (const char* k : {"wbs", "task", "checkpoint"}) EXPECT_EQ(variazioni[k], colonne[k]) << k;
    ASSERT_EQ(variazioni["snapshot"].size(), colonne["snapshot"].size());
    for (std::size_t i = 0; i < colonne["snapshot"].size(); ++i) {
      for (const char* k : {"data", "etichetta", "sorgente", "id"}) {
        EXPECT_EQ(variazioni["snapshot"][i][k], colonne["snapshot"][i][k]) << k;
      }
    }
  }

  // What each snapshot carries: only what differs from the one written before it, tasks by their position in the
  // task list.
  const Json r = ok("dati_monitoraggio", {{"variazioni", true}});
  std::vector<std::string> uid;
  for (const Json& t : r["task"]) uid.push_back(t["uid"]);
  ASSERT_EQ(uid, (std::vector<std::string>{"A", "B", "C", "D", "E", "S"}));
  struct Atteso {
    std::string posizione, pct, ac, tolte;
  };
  const Atteso attesi[] = {
      {"[0,1,2]", "[0.1,0.0,0.5]", "[100.0,0.0,0.0]", "[]"},
      {"[0,3,5]", "[0.2,1.0,0.3]", "[100.0,7.25,1.0]", "[2]"},
      {"[]", "[]", "[]", "[]"},
      {"[2,3]", "[0.5,1.0]", "[0.0,7.26]", "[0,1,5]"},
      {"[]", "[]", "[]", "[2,3]"},
      {"[4]", "[0.75]", "[3.0]", "[]"},
      {"[4]", "[0.5]", "[2.0]", "[]"},
  };
  ASSERT_EQ(r["snapshot"].size(), std::size(attesi));
  for (std::size_t i = 0; i < std::size(attesi); ++i) {
    SCOPED_TRACE(i);
    const Json& l = r["snapshot"][i]["righe"];
    EXPECT_EQ(l["posizione"].dump(), attesi[i].posizione);
    EXPECT_EQ(l["pct"].dump(), attesi[i].pct);
    EXPECT_EQ(l["ac"].dump(), attesi[i].ac);
    EXPECT_EQ(l["tolte"].dump(), attesi[i].tolte);
  }
  EXPECT_NE(fallisce("dati_monitoraggio", {{"variazioni", "sì"}}).find("`variazioni`"), std::string::npos);
}

// A snapshot's rows come in the order the tasks were made, which need not be the list's: each still finds its task.
TEST_F(SnapshotVariati, RigheInUnAltroOrdineDiQuelloDellElenco) {
  // Made after the others, listed last and first.
  id_["9"] = task("9", "Nove", ", wbs_id", ", 1");
  id_["0"] = task("0", "Zero", ", wbs_id", ", 1");
  istantanea("2025-01-03", {{"0", "0.1", "1"}, {"A", "0.2", "2"}, {"9", "0.3", "3"}, {"C", "0.4", "4"}});
  istantanea("2025-01-10", {{"9", "0.3", "3"}, {"0", "0.5", "1"}, {"E", "1", "9"}, {"S", "0", "0"}});
  const Json colonne = ok("dati_monitoraggio", {{"colonne", true}});
  const Json variazioni = ok("dati_monitoraggio", {{"variazioni", true}});
  std::vector<std::string> uid;
  for (const Json& t : variazioni["task"]) uid.push_back(t["uid"]);
  ASSERT_EQ(uid, (std::vector<std::string>{"0", "A", "B", "C", "D", "E", "S", "9"}));
  EXPECT_EQ(dalle_variazioni(variazioni), dalle_colonne(colonne));
  EXPECT_EQ(variazioni["snapshot"][1]["righe"]["posizione"].dump(), "[5,6,0]");
  EXPECT_EQ(variazioni["snapshot"][1]["righe"]["tolte"].dump(), "[1,3]");
}

// Without the option the reply is what it was, in either form.
TEST_F(SnapshotVariati, SenzaLOpzioneLaRispostaNonCambia) {
  istantanea("2025-01-03", {{"A", "0.1", "100"}, {"B", "0", "0"}});
  for (const Json& opzioni : {Json::object(), Json{{"colonne", true}}}) {
    Json falso = opzioni;
    falso["variazioni"] = false;
    auto a = chiama("dati_monitoraggio", opzioni);
    auto b = chiama("dati_monitoraggio", falso);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(*a, *b);
  }
}

}  // namespace
