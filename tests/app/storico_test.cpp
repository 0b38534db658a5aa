// The progress history through the dispatcher: one task's entries, the project's, and those outside daily reports.
#include <gtest/gtest.h>

#include "tests/app/aiuto_evm.h"

namespace {

// Each test gets its own tasks 9 and 10 and one snapshot; every entry that voce writes hangs from
// that snapshot, so entries differ in date only by their own instant.
class Storico : public ProgettoEvm {
 protected:
  void SetUp() override {
    // The base set-up must come first, because the tasks and the snapshot are created in the
    // project it prepares.
    ProgettoEvm::SetUp();
    dieci_ = task("10", "Dieci");
    nove_ = task("9", "Nove");
    snap_ = snapshot("2025-03-01", "manuale");
  }

  // An entry written directly, so the test controls its id, instant, state and link to a daily report.
  void voce(int64_t id, int64_t task_id, const std::string& registrato, const std::string& valori = "0.35, NULL, NULL",
            const std::string& stato = "inviato", const std::string& rapporto = "NULL") {
    // The arguments are pasted in as SQL text. valori fills three columns and must hold exactly
    // three values, in the order percentage, cost, hours; rapporto goes in unquoted, so that
    // "NULL" becomes a real null and "1" a report id.
    sql("INSERT INTO progress_entry (id, snapshot_id, task_id, entered_at, pct_complete, actual_cost, actual_work_h, "
        "state, daily_report_id) VALUES (" + std::to_string(id) + ", " + std::to_string(snap_) + ", " +
        std::to_string(task_id) + ", '" + registrato + "', " + valori + ", '" + stato + "', " + rapporto + ")");
  }

  // Size and upload instant are the same for every attachment, so only the entry, the name and the
  // insertion order tell two of them apart.
  void allegato(int64_t voce_id, const std::string& nome) {
    sql("INSERT INTO progress_entry_attachment (progress_entry_id, file_name, size_bytes, content, uploaded_at) "
        "VALUES (" + std::to_string(voce_id) + ", '" + nome + "', 1, x'00', '2025-01-01T00:00:00Z')");
  }

  // Keeps the order of the reply, so comparing the result checks the sorting as well as which
  // entries are listed.
  static std::vector<int64_t> ids(const Json& lista) {
    std::vector<int64_t> out;
    for (const Json& v : lista) out.push_back(v["id"].get<int64_t>());
    return out;
  }

  int64_t dieci_ = 0;
  int64_t nove_ = 0;
  int64_t snap_ = 0;
};

TEST_F(Storico, DiUnTaskDallaPiuRecenteConIlNumeroDiAllegati) {
  // With all three values null, the reply gives 0.0 for the percentage but keeps null for cost and
  // hours, as checked on r[2] below.
  voce(4, dieci_, "2025-03-01T08:00:00Z", "NULL, NULL, NULL");
  voce(12, dieci_, "2025-03-03T08:00:00Z", "0.35, 250.5, 8", "respinto");
  voce(9, dieci_, "2025-03-02T08:00:00Z");
  voce(5, nove_, "2025-03-01T09:00:00Z");
  sql("UPDATE progress_entry SET note = 'foto', author_note = 'ok' WHERE id = 12");
  allegato(12, "a.pdf");
  allegato(12, "b.pdf");

  Json r = ok("storico_avanzamento", {{"uid", "10"}});
  EXPECT_EQ(ids(r), (std::vector<int64_t>{12, 9, 4}));
  // Comparing the dumped text also fixes key order and number format: the stored fraction 0.35
  // comes out as 35.0 and 8 as 8.0. statusDate is the snapshot's date, not the day of the entry.
  EXPECT_EQ(r[0].dump(), R"({"id":12,"statusDate":"2025-03-01","registratoIl":"2025-03-03T08:00:00Z",)"
                         R"("stato":"respinto","pct":35.0,"inizioEffettivo":null,"fineEffettiva":null,"ac":250.5,)"
                         R"("ore":8.0,"notaAutore":"ok","notaRifiuto":"foto","allegati":2})");
  EXPECT_EQ(r[2]["pct"], 0.0);
  EXPECT_EQ(r[2]["ac"], nullptr);
  EXPECT_EQ(r[2]["ore"], nullptr);
  EXPECT_EQ(r[2]["allegati"], 0);

  // A uid with no entries answers an empty array, not a failure.
  EXPECT_EQ(ok("storico_avanzamento", {{"uid", "77"}}), Json::array());
  EXPECT_EQ(ok("storico_avanzamento", {{"uid", "1"}}), Json::array());
}

TEST_F(Storico, DelProgettoPerTaskEPoiDallaPiuVecchia) {
  voce(4, dieci_, "2025-03-01T08:00:00Z");
  voce(12, dieci_, "2025-03-03T08:00:00Z", "0.35, NULL, NULL", "applicato");
  voce(9, dieci_, "2025-03-02T08:00:00Z", "0.35, NULL, NULL", "bozza");
  voce(7, nove_, "2025-03-01T09:00:00Z");
  allegato(9, "primo.jpg");
  allegato(7, "altro.txt");
  allegato(9, "secondo.jpg");

  Json r = ok("storico_avanzamento_progetto");
  // Task 9 precedes task 10, so uids sort as numbers; as text "10" would come first. Within task
  // 10 the instants run 1, 2, 3 March, giving 4, 9, 12.
  EXPECT_EQ(ids(r), (std::vector<int64_t>{7, 4, 9, 12}));
  EXPECT_EQ(r[0]["taskUid"], "9");
  EXPECT_EQ(r[0]["taskNome"], "Nove");
  // Here attachments are a list of names, not a count. The one for entry 7 was inserted between
  // these two, so the grouping must go by entry.
  EXPECT_EQ(r[2]["allegati"], Json::array({"primo.jpg", "secondo.jpg"}));
  EXPECT_EQ(r[1]["allegati"], Json::array());
  EXPECT_EQ(r[2]["stato"], "bozza");
  std::vector<std::string> chiavi;
  for (const auto& [k, v] : r[0].items()) chiavi.push_back(k);
  EXPECT_EQ(chiavi, (std::vector<std::string>{"taskUid", "taskNome", "id", "statusDate", "registratoIl", "stato", "pct",
                                              "inizioEffettivo", "fineEffettiva", "ac", "ore", "notaAutore",
                                              "notaRifiuto", "allegati"}));
}

// The name becomes part of the test's name, so it must be unique and made of letters and digits.
struct CasoPeriodo {
  const char* nome;
  const char* da;
  const char* a;
  std::vector<int64_t> attesi;
};

class StoricoSenzaGiorno : public Storico, public testing::WithParamInterface<CasoPeriodo> {};

TEST_P(StoricoSenzaGiorno, FiltraPerGiornoUtcERapporto) {
  sql("INSERT INTO daily_report (id, project_id, report_date, created_at, global_uid) VALUES "
      "(1, 1, '2025-03-02', '2025-03-02T00:00:00Z', 'g')");
  // Entries 1 and 5 lie one second outside 2 March and entries 2 and 4 on its first and last
  // second, so an off-by-one at either limit changes the result.
  voce(1, dieci_, "2025-03-01T23:59:59Z");
  voce(2, dieci_, "2025-03-02T00:00:00Z");
  voce(3, dieci_, "2025-03-02T10:00:00Z", "0.35, NULL, NULL", "inviato", "1");  // linked: never listed
  voce(4, nove_, "2025-03-02T23:59:59Z");
  voce(5, nove_, "2025-03-03T00:00:00Z");
  allegato(5, "fuori.pdf");  // listed only when entry 5 is in the period
  allegato(2, "dentro.pdf");

  const CasoPeriodo& c = GetParam();
  Json r = ok("storico_avanzamento_senza_giorno", {{"da", c.da}, {"a", c.a}});
  EXPECT_EQ(ids(r), c.attesi);
  for (const Json& v : r) {
    const int64_t id = v["id"];
    EXPECT_EQ(v["allegati"], id == 2 ? Json::array({"dentro.pdf"}) : id == 5 ? Json::array({"fuori.pdf"}) : Json::array());
  }
}

// In the whole period task 9 gives 4, 5 and task 10 gives 1, 2, each oldest first. A start after
// the end is an empty period, not an error.
const CasoPeriodo kPeriodi[] = {
    {"UnGiornoLimitiInclusi", "2025-03-02", "2025-03-02", {4, 2}},
    {"TuttoIlPeriodo", "2025-03-01", "2025-03-03", {4, 5, 1, 2}},
    {"DaDopoA", "2025-03-03", "2025-03-01", {}},
    {"NessunaVoce", "2024-01-01", "2024-12-31", {}},
};

INSTANTIATE_TEST_SUITE_P(Casi, StoricoSenzaGiorno, testing::ValuesIn(kPeriodi),
                         [](const auto& i) { return std::string(i.param.nome); });

}  // namespace
