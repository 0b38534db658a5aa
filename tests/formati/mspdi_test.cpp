/*
 * Feeds small MS Project XML documents, built in memory as strings, to the plan reader and checks
 * the tasks, links, resources, assignments, warnings and error sentences that come out. Most tests
 * go through leggi_mspdi, which takes the whole text and returns either the lists or an error; the
 * piecewise tests drive LetturaMspdi by hand: pieces go to analizza, the last call says the input
 * is over, and concludi then gives the outcome while the records sit in the receiver. Expected
 * values rest on two conventions: durations and slack are days of the project's own working day,
 * while lag_minutes counts 480 minutes for one such day.
 */
#include "formati/mspdi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

// The altro text lands before the Tasks element and testa between the XML declaration and the
// root, which is where a DOCTYPE has to stand. Cases that need something after the tasks, such as
// a late MinutesPerDay, cannot use this helper and write out their own root.
std::string progetto(const std::string& tasks, const std::string& altro = "", const std::string& testa = "") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + testa +
         "<Project xmlns=\"http://schemas.microsoft.com/project\">" + altro + "<Tasks>" + tasks +
         "</Tasks></Project>";
}

// The elements are opened and never closed, so the finished document is also badly nested. A
// reader that checked depth late would report the mismatched closing tag instead of the depth
// limit.
std::string annidati(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "<a>";
  return s;
}

// EXPECT rather than ASSERT, because googletest's ASSERT macros need a function returning void. On
// a refused document the test is marked failed and an empty ListePiano comes back, so a size
// asserted before indexing keeps the rest of a test from reading past the end.
ListePiano leggi_ok(const std::string& xml) {
  auto r = leggi_mspdi(xml);
  EXPECT_TRUE(r.has_value()) << (r ? "" : r.error());
  return r ? *r : ListePiano{};
}

// Three tasks go in and one comes out: UID 0, the project's own summary row, and the task without
// a UID are both left out, and the empty warnings list at the end shows that neither is reported.
TEST(Mspdi, CampiDelTask) {
  auto p = leggi_ok(progetto(
      "<Task><UID>0</UID><Name>Progetto</Name></Task>"
      "<Task><UID> 007 </UID><Name>  Scavo </Name><WBS>1.2</WBS><Summary>1</Summary><Milestone>true</Milestone>"
      "<Critical>1</Critical><Start>2025-03-10T08:00:00</Start><Finish>nope</Finish>"
      "<ActualStart>2025-03-11T08:00:00</ActualStart><Duration>PT16H0M0S</Duration><Work>PT16H0M0S</Work>"
      "<PercentComplete>40</PercentComplete><Cost>1500.5</Cost><TotalSlack>4800</TotalSlack>"
      "<Baseline><Start>2020-01-01T08:00:00</Start><Cost>9</Cost></Baseline></Task>"
      "<Task><Name>senza UID</Name></Task>"));
  ASSERT_EQ(p.tasks.size(), 1u);
  const auto& t = p.tasks[0];
  // Blanks around the text are dropped but the leading zeros stay: a UID is kept as text, not as a
  // number, so 007 and 7 would be different tasks.
  EXPECT_EQ(t.uid, "007");
  EXPECT_EQ(t.name, "Scavo");
  EXPECT_EQ(t.wbs, "1.2");
  EXPECT_TRUE(t.is_summary);
  // The flag was written as the word true, which does not count as set; the Summary and Critical
  // flags around it were written as 1 and do.
  EXPECT_FALSE(t.is_milestone);
  EXPECT_TRUE(t.is_critical);
  // The time of day is dropped. The Baseline element holds a Start and a Cost of its own, and
  // these must not reach the task's fields: texts of a repeated element are joined, so confusing
  // the two levels would spoil both values.
  EXPECT_EQ(t.start, "2025-03-10");
  // A date that cannot be read leaves the field empty, without refusing the document and without a
  // warning.
  EXPECT_FALSE(t.finish.has_value());
  EXPECT_EQ(t.actual_start, "2025-03-11");
  EXPECT_DOUBLE_EQ(*t.duration_days, 2);
  EXPECT_DOUBLE_EQ(*t.work_hours, 16);
  EXPECT_DOUBLE_EQ(*t.pct_complete, 40);
  EXPECT_DOUBLE_EQ(*t.cost, 1500.5);
  // Slack is given in tenths of a minute: 4800 is 480 minutes, one day of the default length,
  // since this document has no MinutesPerDay.
  EXPECT_DOUBLE_EQ(*t.float_days, 1);
  EXPECT_TRUE(p.warnings.empty());
}

// The day length divides both durations and slack, and slack keeps its sign. 15 hours are 900
// minutes, hence 2 days of 450; with the length given as 0, 16 hours are 960 minutes, hence 2 days
// of 480.
TEST(Mspdi, GiornataDelProgettoDaMinutesPerDay) {
  auto p = leggi_ok(progetto("<Task><UID>1</UID><Name>A</Name><Duration>PT15H0M0S</Duration>"
                             "<TotalSlack>-4500</TotalSlack></Task>",
                             "<MinutesPerDay>450</MinutesPerDay>"));
  EXPECT_DOUBLE_EQ(*p.tasks[0].duration_days, 2);      // 15 h of a 7.5 h day
  EXPECT_DOUBLE_EQ(*p.tasks[0].float_days, -1);        // 450 minutes
  auto q = leggi_ok(progetto("<Task><UID>1</UID><Name>A</Name><Duration>PT16H0M0S</Duration></Task>",
                             "<MinutesPerDay>0</MinutesPerDay>"));
  EXPECT_DOUBLE_EQ(*q.tasks[0].duration_days, 2);  // an impossible day length falls back to 480 minutes
}

// Lags are days of the project's working day like durations and slack: with 450 minutes a day, a one-day lag
// (LinkLag 4500, tenths of minutes) is 480 minutes of the plan beside a five-day task, and a lag of 50 % of that
// task is two and a half days.
TEST(Mspdi, RitardiNellaGiornataDelProgetto) {
  // The first task lasts 37.5 hours, 2250 minutes, which is 5 days of 450. LagFormat 19 makes
  // LinkLag a percentage in tenths, so 500 is 50 % of 2250, or 1125 minutes: 2.5 days, stored as
  // 2.5 x 480 = 1200. The last lag, -2250 tenths, is -225 minutes, half a day backwards, stored as
  // -240.
  const std::string compiti =
      "<Task><UID>1</UID><Name>A</Name><Duration>PT37H30M0S</Duration><TotalSlack>4500</TotalSlack></Task>"
      "<Task><UID>2</UID><Name>B</Name>"
      "<PredecessorLink><PredecessorUID>1</PredecessorUID><LinkLag>4500</LinkLag></PredecessorLink>"
      "<PredecessorLink><PredecessorUID>1</PredecessorUID><LinkLag>500</LinkLag><LagFormat>19</LagFormat>"
      "</PredecessorLink><PredecessorLink><PredecessorUID>1</PredecessorUID><LinkLag>-2250</LinkLag>"
      "</PredecessorLink></Task>";
  struct Caso {
    const char* nome;
    std::string xml;
  } casi[] = {
      {"giornata_prima_dei_task", progetto(compiti, "<MinutesPerDay>450</MinutesPerDay>")},
      // Out of the export's usual order: the tasks read before it are told again in the project's day.
      {"giornata_dopo_i_task", "<Project><Tasks>" + compiti + "</Tasks><MinutesPerDay>450</MinutesPerDay></Project>"},
  };
  // Both documents must give identical numbers, so durations, slack and lags read before the day
  // length is known have to be converted again once it turns up.
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    auto p = leggi_ok(c.xml);
    ASSERT_EQ(p.tasks.size(), 2u);
    EXPECT_DOUBLE_EQ(*p.tasks[0].duration_days, 5);
    EXPECT_DOUBLE_EQ(*p.tasks[0].float_days, 1);
    const auto& l = p.tasks[1].predecessors;
    ASSERT_EQ(l.size(), 3u);
    EXPECT_EQ(l[0].lag_minutes, 480);
    EXPECT_EQ(l[1].lag_minutes, 1200);
    EXPECT_EQ(l[2].lag_minutes, -240);
  }
}

// A lag is rounded once, from the file's own tenths of minutes, wherever MinutesPerDay stands: 15 tenths at 600
// minutes a day are 1.2 minutes of a day of 480, never the 2 minutes rounded again from 2.
TEST(Mspdi, RitardoArrotondatoUnaVolta) {
  // At 600 minutes a day a lag shrinks by 480/600. -15 tenths give -1.2 and round to -1, 45 tenths
  // are 4.5 minutes, then 3.6, and round to 4, and 6000 tenths are one whole day, 480. The 15 and
  // -15 cases tell one rounding from two: 1.5 rounded first to 2 would become 1.6 and end as 2.
  const std::string compiti =
      "<Task><UID>1</UID><Name>A</Name></Task><Task><UID>2</UID><Name>B</Name>"
      "<PredecessorLink><PredecessorUID>1</PredecessorUID><LinkLag>15</LinkLag></PredecessorLink>"
      "<PredecessorLink><PredecessorUID>1</PredecessorUID><LinkLag>-15</LinkLag></PredecessorLink>"
      "<PredecessorLink><PredecessorUID>1</PredecessorUID><LinkLag>45</LinkLag></PredecessorLink>"
      "<PredecessorLink><PredecessorUID>1</PredecessorUID><LinkLag>6000</LinkLag></PredecessorLink></Task>";
  struct Caso {
    const char* nome;
    std::string xml;
  } casi[] = {
      {"giornata_prima", progetto(compiti, "<MinutesPerDay>600</MinutesPerDay>")},
      {"giornata_dopo", "<Project><Tasks>" + compiti + "</Tasks><MinutesPerDay>600</MinutesPerDay></Project>"},
      {"giornata_tra_i_task", "<Project><Tasks>" + compiti + "</Tasks><MinutesPerDay>600</MinutesPerDay><Tasks>"
                              "<Task><UID>3</UID><Name>C</Name></Task></Tasks></Project>"},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    auto p = leggi_ok(c.xml);
    // At least two rather than exactly two, because the case with a second Tasks block after the
    // day length adds a third task. Tasks from both blocks end up in one list.
    ASSERT_GE(p.tasks.size(), 2u);
    // Gathering the lags first lets one comparison cover their number, order and values, with no
    // indexing that a missing link could push out of range.
    std::vector<int64_t> lag;
    for (const auto& l : p.tasks[1].predecessors) lag.push_back(l.lag_minutes);
    EXPECT_EQ(lag, (std::vector<int64_t>{1, -1, 4, 480}));
  }
}

// Eight links go in and seven come out: the one without a PredecessorUID is dropped in silence.
// The codes seen here are 0 for FF, 1 for FS, 2 for SF and 3 for SS; an unknown code such as 4, or
// no Type at all, falls back to FS.
TEST(Mspdi, Legami) {
  auto p = leggi_ok(progetto(
      "<Task><UID>1</UID><Name>A</Name><Duration>PT40H0M0S</Duration></Task>"
      "<Task><UID>2</UID><Name>B</Name>"
      "<PredecessorLink><PredecessorUID>1</PredecessorUID><Type>1</Type><LinkLag>4800</LinkLag></PredecessorLink>"
      "<PredecessorLink><PredecessorUID>1</PredecessorUID><Type>3</Type><LinkLag>-15</LinkLag></PredecessorLink>"
      "<PredecessorLink><Type>0</Type></PredecessorLink>"
      "<PredecessorLink><PredecessorUID>1</PredecessorUID><Type>0</Type><LinkLag>15</LinkLag></PredecessorLink>"
      "<PredecessorLink><PredecessorUID>1</PredecessorUID><Type>4</Type></PredecessorLink>"
      "<PredecessorLink><PredecessorUID>1</PredecessorUID><Type>2</Type><LinkLag>500</LinkLag>"
      "<LagFormat>19</LagFormat></PredecessorLink>"
      "<PredecessorLink><PredecessorUID>1</PredecessorUID><LinkLag>250</LinkLag><LagFormat>20</LagFormat>"
      "</PredecessorLink>"
      "<PredecessorLink><PredecessorUID>99</PredecessorUID><LinkLag>500</LinkLag><LagFormat>19</LagFormat>"
      "</PredecessorLink>"
      "</Task>"));
  const auto& l = p.tasks[1].predecessors;
  // The rows follow the document order of the surviving links, since they are matched by position
  // below. Halves round away from zero in both directions: 15 tenths are 1.5 minutes and become 2,
  // -15 become -2. The percentages are taken on a predecessor of 2400 minutes, so 50 % is 1200 and
  // 25 % is 600.
  struct Caso {
    const char* nome;
    const char* pred;
    const char* tipo;
    int64_t lag;
  } casi[] = {
      {"fs_un_giorno", "1", "FS", 480},
      {"ss_anticipo_arrotondato", "1", "SS", -2},
      {"ff_mezzo_minuto_per_eccesso", "1", "FF", 2},
      {"tipo_sconosciuto", "1", "FS", 0},
      {"percento_della_durata", "1", "SF", 1200},     // 50 % of 40 h
      {"percento_trascorso", "1", "FS", 600},         // 25 % of 40 h
      {"percento_senza_predecessore", "99", "FS", 0},
  };
  // The sizes must agree before the loop, which uses the same index for the links and for the
  // table.
  ASSERT_EQ(l.size(), std::size(casi));
  for (std::size_t i = 0; i < l.size(); ++i) {
    SCOPED_TRACE(casi[i].nome);
    EXPECT_EQ(l[i].pred_uid, casi[i].pred);
    EXPECT_EQ(l[i].type, casi[i].tipo);
    EXPECT_EQ(l[i].lag_minutes, casi[i].lag);
  }
  // A percentage needs the predecessor's duration, and task 99 does not exist: the link is kept
  // with a lag of 0 and a warning. Neither the unknown type nor the dropped link adds one.
  ASSERT_EQ(p.warnings.size(), 1u);
  EXPECT_EQ(p.warnings[0], "task 2: ritardo in percentuale verso il predecessore UID 99 senza durata nota: ritardo posto a 0");
}

// Resource 0 is left out, so resources[0] is the one with UID 1. Of five assignments two remain:
// those whose ResourceUID is 65535 or -65535 and the one on task 0 are skipped.
TEST(Mspdi, RisorseEAssegnazioni) {
  auto p = leggi_ok(progetto(
      "<Task><UID>1</UID><Name>A</Name></Task>",
      "<Resources><Resource><UID>0</UID></Resource><Resource><UID>1</UID><Name>Rossi</Name><Type>1</Type>"
      "<StandardRate>50</StandardRate><OvertimeRate>70</OvertimeRate><CostPerUse>10</CostPerUse></Resource>"
      "<Resource><UID>2</UID><Type>01</Type></Resource><Resource><UID>3</UID><Type>0</Type></Resource>"
      "<Resource><UID>4</UID><Type>2</Type></Resource></Resources>"
      "<Assignments><Assignment><TaskUID>1</TaskUID><ResourceUID>1</ResourceUID><Units>0.5</Units></Assignment>"
      "<Assignment><TaskUID>1</TaskUID><ResourceUID>65535</ResourceUID></Assignment>"
      "<Assignment><TaskUID>1</TaskUID><ResourceUID>-65535</ResourceUID></Assignment>"
      "<Assignment><TaskUID>0</TaskUID><ResourceUID>1</ResourceUID></Assignment>"
      "<Assignment><TaskUID>1</TaskUID><ResourceUID>2</ResourceUID></Assignment></Assignments>"));
  ASSERT_EQ(p.resources.size(), 4u);
  EXPECT_EQ(p.resources[0].name, "Rossi");
  EXPECT_EQ(*p.resources[0].std_rate, 50);
  EXPECT_EQ(p.resources[1].type, "lavoro");
  // A resource without a name is kept with an empty one, as its UID is what assignments refer to.
  EXPECT_EQ(p.resources[1].name, "");
  EXPECT_EQ(p.resources[2].type, "materiale");
  EXPECT_EQ(p.resources[3].type, "costo");
  ASSERT_EQ(p.assignments.size(), 2u);
  EXPECT_DOUBLE_EQ(p.assignments[0].units, 0.5);
  EXPECT_EQ(p.assignments[1].resource_uid, "2");
  // No Units element means one full unit, not zero.
  EXPECT_DOUBLE_EQ(p.assignments[1].units, 1.0);
}

TEST(Mspdi, TestoEntitaCdataNamespace) {
  // Element names match by their local part, whatever the prefix or the namespace address. Text
  // inside CDATA does not count, so that task ends up nameless and brings the single warning
  // expected in the table. Two Name elements in one task are joined into AB rather than one
  // replacing the other.
  struct Caso {
    const char* nome;
    std::string xml;
    const char* nome_task;
    std::size_t avvisi;
  } casi[] = {
      {"entita_predefinita", progetto("<Task><UID>1</UID><Name>A &amp; B</Name></Task>"), "A & B", 0},
      {"riferimento_carattere", progetto("<Task><UID>1</UID><Name>A &#38; B &#x20AC;</Name></Task>"), "A & B €", 0},
      {"solo_cdata", progetto("<Task><UID>1</UID><Name><![CDATA[Nascosto]]></Name></Task>"), "", 1},
      {"prefisso", "<p:Project xmlns:p=\"urn:x\"><p:Tasks><p:Task><p:UID>1</p:UID><p:Name>N</p:Name></p:Task>"
                   "</p:Tasks></p:Project>", "N", 0},
      {"bom", "\xEF\xBB\xBF" + progetto("<Task><UID>1</UID><Name>B</Name></Task>"), "B", 0},
      {"due_nomi", progetto("<Task><UID>1</UID><Name>A</Name><Name>B</Name></Task>"), "AB", 0},
      {"commento_e_pi", progetto("<Task><UID>1</UID><!-- x --><?pi y?><Name>C</Name></Task>"), "C", 0},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    auto p = leggi_ok(c.xml);
    ASSERT_EQ(p.tasks.size(), 1u);
    EXPECT_EQ(p.tasks[0].name, c.nome_task);
    EXPECT_EQ(p.warnings.size(), c.avvisi);
  }
}

TEST(Mspdi, Errori) {
  // The third field is the start of the sentence, because what follows the colon in several
  // messages varies with the input. Entity references other than the predefined ones are refused
  // with the same sentence whether the name is undeclared, declared with plain text, nested or
  // external, so a DOCTYPE changes nothing for the text. A Task directly under Project is not
  // counted, which leaves a document without tasks. The 300 open elements sit inside Project and
  // Tasks, 302 levels against a limit of 256.
  struct Caso {
    const char* nome;
    std::string xml;
    const char* inizio;
  } casi[] = {
      {"solo_riepilogo", progetto("<Task><UID>0</UID><Name>P</Name></Task>"),
       "nessun task trovato nel file XML: è un export di MS Project?"},
      {"task_fuori_da_tasks", "<Project><Task><UID>1</UID></Task></Project>",
       "nessun task trovato nel file XML: è un export di MS Project?"},
      {"entita_html", progetto("<Task><UID>1</UID><Name>A&nbsp;B</Name></Task>"), "entità XML non valida: "},
      {"entita_dichiarata", progetto("<Task><UID>1</UID><Name>&x;</Name></Task>", "",
                                     "<!DOCTYPE Project [<!ENTITY x \"ciao\">]>"),
       "entità XML non valida: "},
      {"miliardo_di_risate",
       progetto("<Task><UID>1</UID><Name>&l3;</Name></Task>", "",
                "<!DOCTYPE Project [<!ENTITY l0 \"ha\"><!ENTITY l1 \"&l0;&l0;&l0;&l0;&l0;&l0;&l0;&l0;\">"
                "<!ENTITY l2 \"&l1;&l1;&l1;&l1;&l1;&l1;&l1;&l1;\"><!ENTITY l3 \"&l2;&l2;&l2;&l2;&l2;&l2;\">]>"),
       "entità XML non valida: "},
      {"entita_esterna",
       progetto("<Task><UID>1</UID><Name>&e;</Name></Task>", "",
                "<!DOCTYPE Project [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>"),
       "entità XML non valida: "},
      {"dtd_esterno_con_entita_ignota",
       progetto("<Task><UID>1</UID><Name>&z;</Name></Task>", "", "<!DOCTYPE Project SYSTEM \"http://x/y.dtd\">"),
       "entità XML non valida: "},
      {"carattere_vietato", progetto("<Task><UID>1</UID><Name>&#0;</Name></Task>"), "testo XML non valido: "},
      {"tag_non_corrispondente", progetto("<Task><UID>1</Task></UID>"), "XML non valido: "},
      {"vuoto", "", "XML non valido: "},
      {"annidamento_profondo", progetto(annidati(300)),
       "XML non valido: annidamento oltre 256 livelli"},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    // Called directly, since leggi_ok would mark the expected refusal as a failure.
    auto r = leggi_mspdi(c.xml);
    ASSERT_FALSE(r.has_value());
    EXPECT_TRUE(r.error().starts_with(c.inizio)) << r.error();
  }
}

TEST(Mspdi, TaskSenzaNomeConAvviso) {
  // A name made of blanks is trimmed to nothing and counts as missing, just like an absent
  // element.
  auto p = leggi_ok(progetto("<Task><UID>5</UID></Task><Task><UID>6</UID><Name>   </Name></Task>"));
  ASSERT_EQ(p.warnings.size(), 2u);
  EXPECT_EQ(p.warnings[0], "task UID 5 senza nome: importato comunque");
}

// Read in pieces of any size, a byte-order mark cut between them included, the plan is the plan read whole; the
// scheduling fields the file carries are those some task holds, empty or not.
TEST(Mspdi, LetturaAPezzi) {
  const std::string xml = "\xEF\xBB\xBF" +
                          progetto("<Task><UID>1</UID><Name>Scavo &amp; getto</Name><Start></Start>"
                                   "<Duration>PT8H0M0S</Duration><Critical>1</Critical></Task>"
                                   "<Task><UID>2</UID><Name>B</Name><Finish>2025-03-10T17:00:00</Finish>"
                                   "<PredecessorLink><PredecessorUID>1</PredecessorUID><LinkLag>250</LinkLag>"
                                   "<LagFormat>20</LagFormat></PredecessorLink></Task><Task><UID>3</UID></Task>",
                                   "<MinutesPerDay>240</MinutesPerDay>");
  // The reading in one go is the reference. The day is 240 minutes, so the 8 hour task lasts 2
  // days; the third task has no name, which gives the warnings something to compare.
  auto intero = leggi_ok(xml);
  ASSERT_EQ(intero.tasks.size(), 3u);
  EXPECT_DOUBLE_EQ(*intero.tasks[0].duration_days, 2);
  EXPECT_EQ(intero.tasks[1].predecessors[0].lag_minutes, 240);  // 25 % of 8 h is half a day of 4 h
  EXPECT_TRUE(intero.colonne.start && intero.colonne.finish && intero.colonne.is_critical);
  // No task carries a TotalSlack element, so the column is absent, unlike start, whose element is
  // there but empty.
  EXPECT_FALSE(intero.colonne.float_days);
  // Steps of 1 and 2 bytes cut the three-byte mark, the tags and the &amp; reference in the
  // middle; 64 leaves long pieces with a few cuts in random spots of the records.
  for (std::size_t passo : {1u, 2u, 3u, 7u, 64u}) {
    SCOPED_TRACE(passo);
    // The receiver is declared first, so it outlives the reader that delivers records to it.
    RaccoltaMspdi r;
    LetturaMspdi l(r);
    // When fewer than passo bytes remain, substr stops at the end of the text, so the last piece
    // may be shorter.
    for (std::size_t i = 0; i < xml.size(); i += passo)
      ASSERT_TRUE(l.analizza(std::string_view(xml).substr(i, passo), false));
    // An empty piece is enough to declare the end; concludi comes after it and returns the number
    // of tasks.
    ASSERT_TRUE(l.analizza({}, true));
    auto n = l.concludi();
    ASSERT_TRUE(n.has_value()) << n.error();
    EXPECT_EQ(*n, 3u);
    ASSERT_EQ(r.liste.tasks.size(), 3u);
    EXPECT_EQ(r.liste.tasks[0].name, "Scavo & getto");
    EXPECT_EQ(r.liste.tasks[1].finish, "2025-03-10");
    EXPECT_EQ(r.liste.tasks[1].predecessors[0].lag_minutes, 240);
    EXPECT_EQ(r.liste.warnings, intero.warnings);
  }
}

// Every text a record gives is bounded far above real plans: a name beyond 4096 bytes is cut there, at the start of
// a UTF-8 sequence, with a warning; any other text refuses the file with a sentence naming the element.
TEST(Mspdi, TestiOltreIlLimite) {
  // One single-byte letter followed by two-byte ones puts the start of each è at an odd offset.
  // The letter starting at 4095 would straddle the 4096 limit, so the cut has to fall back to 4095
  // bytes, the length expected below.
  std::string accenti = "a";
  for (int i = 0; i < 2500; ++i) accenti += "è";
  const std::string cifre(5000, '7');
  const std::string compito = "<Task><UID>1</UID><Name>A</Name></Task>";
  // At exactly 4096 bytes a name passes whole and without a warning; the bound is the last
  // accepted length.
  struct Caso {
    const char* nome;
    std::string xml;
    const char* errore;      // nullptr: read
    std::string nome_letto;  // of the first task, or of the first resource when the case has one
    std::vector<std::string> avvisi;
  } casi[] = {
      {"nome_al_limite", progetto("<Task><UID>1</UID><Name>" + std::string(4096, 'x') + "</Name></Task>"), nullptr,
       std::string(4096, 'x'), {}},
      {"nome_oltre_tagliato_tra_caratteri", progetto("<Task><UID>1</UID><Name>" + accenti + "</Name></Task>"),
       nullptr, accenti.substr(0, 4095), {"task UID 1: nome più lungo di 4096 byte, troncato"}},
      {"nome_di_risorsa",
       progetto(compito, "<Resources><Resource><UID>4</UID><Name>" + std::string(9000, 'r') +
                             "</Name></Resource></Resources>"),
       nullptr, std::string(4096, 'r'), {"risorsa UID 4: nome più lungo di 4096 byte, troncato"}},
      {"uid_di_task", progetto("<Task><UID>" + cifre + "</UID><Name>A</Name></Task>"),
       "elemento «UID» di un task oltre 4096 byte", "", {}},
      {"uid_del_predecessore",
       progetto("<Task><UID>1</UID><PredecessorLink><PredecessorUID>" + cifre +
                "</PredecessorUID></PredecessorLink></Task>"),
       "elemento «PredecessorUID» di un task oltre 4096 byte", "", {}},
      {"durata", progetto("<Task><UID>1</UID><Duration>PT" + cifre + "H</Duration></Task>"),
       "elemento «Duration» di un task oltre 4096 byte", "", {}},
      {"risorsa_di_assegnazione",
       progetto(compito, "<Assignments><Assignment><TaskUID>1</TaskUID><ResourceUID>" + cifre +
                             "</ResourceUID></Assignment></Assignments>"),
       "elemento «ResourceUID» di un'assegnazione oltre 4096 byte", "", {}},
      {"giornata", progetto(compito, "<MinutesPerDay>" + cifre + "</MinutesPerDay>"),
       "elemento «MinutesPerDay» oltre 4096 byte", "", {}},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    auto r = leggi_mspdi(c.xml);
    if (c.errore) {
      ASSERT_FALSE(r.has_value());
      // The full sentence is compared here, not its start, because it must name both the element
      // and the kind of record it belongs to.
      EXPECT_EQ(r.error(), c.errore);
      continue;
    }
    ASSERT_TRUE(r.has_value()) << r.error();
    EXPECT_EQ(r->resources.empty() ? r->tasks[0].name : r->resources[0].name, c.nome_letto);
    EXPECT_EQ(r->warnings, c.avvisi);
  }
}

// A reader that keeps nothing and reads what a use reads: the preview's sums, the inspection's count, or every field.
class RicevitoreVuoto : public RicevitoreMspdi {
 public:
  // The use is fixed at construction and handed back by uso(), so one class can stand for all
  // three kinds of reading.
  explicit RicevitoreVuoto(UsoMspdi uso) : uso_(uso) {}
  void task(TaskImportato&&) override {}
  void risorsa(RisorsaImportata&&) override {}
  void assegnazione(AssegnazioneImportata&&) override {}
  void avviso(std::string) override {}
  [[nodiscard]] UsoMspdi uso() const override { return uso_; }

 private:
  UsoMspdi uso_;
};

// Every field the import refuses beyond its bound is refused by every other reading of the file too, with the same
// sentence, whether or not that reading looks at the field: a preview must not call clean a file the import refuses.
TEST(Mspdi, OgniLetturaRifiutaICampiOltreIlLimite) {
  // Every field the reader knows but the name, which is cut rather than refused.
  const char* const kCampi[] = {"ActualFinish", "ActualStart", "Cost", "CostPerUse", "Critical", "Duration",
                                "Finish", "LagFormat", "LinkLag", "Milestone", "OvertimeRate", "PercentComplete",
                                "PredecessorUID", "ResourceUID", "StandardRate", "Start", "Summary", "TaskUID",
                                "TotalSlack", "Type", "UID", "Units", "WBS", "Work"};
  struct Posto {
    const char* nome;
    const char* record;  // as the sentence names it
    std::function<std::string(const std::string& campo)> xml;
    // Repeated elements add up, so one character already present lowers what the test may add from
    // 4096 to 4095.
    std::vector<std::string> gia;  // the fields the record already gives, one character each
  };
  const std::string compito = "<Task><UID>1</UID><Name>A</Name></Task>";
  // Each entry wraps a given piece of XML in an otherwise valid record. A link has no wording of
  // its own: it belongs to its task, so its errors say "di un task". The last two lambdas hold
  // compito by reference and must not outlive it.
  const Posto posti[] = {
      {"task", "di un task",
       [](const std::string& c) { return progetto("<Task><UID>1</UID><Name>A</Name>" + c + "</Task>"); },
       {"UID"}},
      {"legame", "di un task",
       [](const std::string& c) {
         return progetto("<Task><UID>1</UID><Name>A</Name><PredecessorLink><PredecessorUID>2</PredecessorUID>" + c +
                         "</PredecessorLink></Task>");
       },
       {"PredecessorUID"}},
      {"risorsa", "di una risorsa",
       [&](const std::string& c) {
         return progetto(compito, "<Resources><Resource><UID>4</UID>" + c + "</Resource></Resources>");
       },
       {"UID"}},
      {"assegnazione", "di un'assegnazione",
       [&](const std::string& c) {
         return progetto(compito, "<Assignments><Assignment><TaskUID>1</TaskUID><ResourceUID>4</ResourceUID>" + c +
                                      "</Assignment></Assignments>");
       },
       {"TaskUID", "ResourceUID"}},
  };
  struct Uso {
    const char* nome;
    UsoMspdi uso;
  } usi[] = {{"piano", UsoMspdi::piano}, {"sintesi", UsoMspdi::sintesi}, {"conteggio", UsoMspdi::conteggio}};
  // The result of analizza is not looked at, because concludi is expected to return the same
  // refusal when called after it.
  auto leggi = [](UsoMspdi uso, const std::string& xml) {
    RicevitoreVuoto r(uso);
    LetturaMspdi lettura(r);
    lettura.analizza(xml, true);
    return lettura.concludi();
  };
  // All 24 fields are tried in all four places under the three uses, even where a field has no
  // meaning, such as Units in a task: the bound holds for the name, not for the place where it
  // makes sense.
  for (const Posto& p : posti) {
    for (const char* campo : kCampi) {
      const std::string nome(campo);
      auto elemento = [&](const std::string& testo) { return "<" + nome + ">" + testo + "</" + nome + ">"; };
      const std::string oltre = p.xml(elemento(std::string(4097, '7')));
      // An element given twice counts with both texts.
      const std::string due_volte = p.xml(elemento(std::string(2049, '7')) + elemento(std::string(2048, '7')));
      // Up to 4096 bytes with what the record already gives of the field.
      const bool gia = std::find(p.gia.begin(), p.gia.end(), nome) != p.gia.end();
      // For UID in a task, the 1 already there plus 4095 digits makes 4096. A UID inside a link
      // gets the full 4096, since the task's own UID is a separate text and must not be added to
      // it.
      const std::string al_limite = p.xml(elemento(std::string(gia ? 4095 : 4096, '7')));
      const std::string frase = "elemento «" + nome + "» " + p.record + " oltre 4096 byte";
      for (const Uso& u : usi) {
        SCOPED_TRACE(std::string(p.nome) + "_" + nome + "_" + u.nome);
        auto r = leggi(u.uso, oltre);
        // The word read stands in for a missing error, so a document wrongly accepted shows up as
        // a mismatch instead of a call to error() on a result that has none.
        EXPECT_EQ(r ? std::string("read") : r.error(), frase);
        r = leggi(u.uso, due_volte);
        EXPECT_EQ(r ? std::string("read") : r.error(), frase);
        r = leggi(u.uso, al_limite);
        // Thousands of sevens are no sensible date or type, yet they must pass: length alone
        // refuses a field here.
        EXPECT_TRUE(r.has_value()) << r.error();
      }
    }
  }
}

// A warning repeated for thousands of records is given a hundred times, then counted in one line.
TEST(Mspdi, AvvisiRipetutiRaggruppati) {
  std::string compiti;
  // None of the 250 tasks has a name, so each raises the same warning. Grouping shortens the list
  // of warnings, not the plan: all the tasks are still imported.
  for (int i = 1; i <= 250; ++i) compiti += "<Task><UID>" + std::to_string(i) + "</UID></Task>";
  auto p = leggi_ok(progetto(compiti));
  ASSERT_EQ(p.tasks.size(), 250u);
  ASSERT_EQ(p.warnings.size(), 101u);
  EXPECT_EQ(p.warnings[0], "task UID 1 senza nome: importato comunque");
  EXPECT_EQ(p.warnings[99], "task UID 100 senza nome: importato comunque");
  EXPECT_EQ(p.warnings[100], "… e altri 150 task senza nome");
}

// Comparing optionals keeps an unreadable text apart from a zero: PT is 0 hours, while PTH, a unit
// without digits, gives nothing. Days and lower-case letters are not read either. Digits left
// without a unit are ignored, so PT2H5 is 2, and 90 minutes are 1.5 hours.
TEST(Mspdi, DurataIso) {
  struct Caso {
    const char* nome;
    const char* testo;
    std::optional<double> ore;
  } casi[] = {{"ore_minuti", "PT8H30M0S", 8.5}, {"zero", "PT0H0M0S", 0}, {"solo_ore", "PT7H", 7},
              {"frazione", "PT1.5H", 1.5},     {"minuti", "PT90M", 1.5},  {"vuota", "PT", 0},
              {"giorni", "P2D", std::nullopt}, {"buffer_vuoto", "PTH", std::nullopt},
              {"minuscole", "pt8h", std::nullopt}, {"coda_ignorata", "PT2H5", 2}};
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(durata_iso_in_ore(c.testo), c.ore);
  }
}

}  // namespace
