// Calendars and durations; resources and assignments; through the dispatcher.
#include <cmath>
#include <limits>

#include "tests/app/aiuto_piano.h"

namespace {

using CalendariComandi = ProgettoPiano;

// Emptying the calendar table first lets the test see the rule for the default: the first calendar
// made in a project with none becomes it, and later ones leave it alone.
TEST_F(CalendariComandi, CreazioneEScelta) {
  // The new project's own calendar is the default: the next ones are not.
  sql("DELETE FROM calendar");
  EXPECT_EQ(ok("calendari_elenco"), Json::array());
  // The mask holds one bit per weekday, Sunday being bit 6: 63 is bits 0 to 5, so every day but
  // Sunday, 64 is Sunday alone and 127 the whole week. The holidays mix two date forms and name
  // Christmas twice, to be folded into one ISO date.
  const Json primo = ok("crea_calendario", {{"nome", " Cantiere "}, {"maschera", 63},
                                            {"festivi", {"25/12/2025", "2025-12-25", "2025-01-06"}}});
  const Json secondo = ok("crea_calendario", {{"nome", "Domenica"}, {"maschera", 64}, {"festivi", Json::array()}});
  ok("crea_calendario", {{"nome", "Tutti"}, {"maschera", 127}, {"festivi", Json::array()}});
  // Comparing the dumped text pins the key order as well as the values. The name comes back
  // trimmed, and the three holidays given come back as two, sorted by date. The third id is taken
  // as the second plus one.
  EXPECT_EQ(ok("calendari_elenco").dump(),
            R"([{"id":)" + primo.dump() + R"(,"nome":"Cantiere","predefinito":true,"maschera":63,)"
            R"("festivi":["2025-01-06","2025-12-25"]},)"
            R"({"id":)" + secondo.dump() + R"(,"nome":"Domenica","predefinito":false,"maschera":64,"festivi":[]},)"
            R"({"id":)" + std::to_string(secondo.get<int64_t>() + 1) +
                R"(,"nome":"Tutti","predefinito":false,"maschera":127,"festivi":[]}])");

  ok("imposta_calendario_predefinito", {{"calendarioId", secondo}});
  ok("imposta_calendario_predefinito", {{"calendarioId", secondo}});  // again: nothing changes
  // Exactly one row may carry the default flag, so choosing the second calendar must also clear it
  // on the first.
  EXPECT_EQ(righe("SELECT id FROM calendar WHERE is_default = 1"), std::vector<std::string>{secondo.dump()});
  EXPECT_TRUE(marcati("task").empty());
}

TEST_F(CalendariComandi, RichiesteRifiutate) {
  struct Caso {
    const char* nome;
    const char* comando;
    Json args;
    const char* errore;
  };
  // A valid mask lies between 1 and 127: 0 has no day, 128 sets only a bit past Sunday, and -1 is
  // negative. The refused holiday is quoted untrimmed, which is why its message has two spaces
  // after the colon.
  const Caso casi[] = {
      {"nome_vuoto", "crea_calendario", {{"nome", " \t"}, {"maschera", 31}, {"festivi", Json::array()}},
       "il nome dello schema è obbligatorio"},
      {"maschera_zero", "crea_calendario", {{"nome", "x"}, {"maschera", 0}, {"festivi", Json::array()}},
       "scegli almeno un giorno lavorativo"},
      {"maschera_oltre_la_domenica", "crea_calendario", {{"nome", "x"}, {"maschera", 128}, {"festivi", Json::array()}},
       "scegli almeno un giorno lavorativo"},
      {"maschera_negativa", "crea_calendario", {{"nome", "x"}, {"maschera", -1}, {"festivi", Json::array()}},
       "scegli almeno un giorno lavorativo"},
      {"festivo_non_data", "crea_calendario", {{"nome", "x"}, {"maschera", 31}, {"festivi", {"2025-01-01", " Natale "}}},
       "festivo non valido:  Natale "},
      {"calendario_di_nessuno", "imposta_calendario_predefinito", {{"calendarioId", 99}},
       "lo schema non appartiene a questo progetto"},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(fallisce(c.comando, c.args), c.errore);
  }
}

TEST_F(CalendariComandi, RicalcoloDelleDurate) {
  // The command answers with a count of tasks, which is 0 while the project has none.
  EXPECT_EQ(ok("ricalcola_durate"), 0);
  // 7 March 2025 is a Friday and 10 March a Monday. The 9 days passed in disagree with those
  // dates, and the recalculation must replace them with 2, the weekend not counting.
  const int64_t ven_lun = crea_da({{"nome", "A"}, {"inizio", "2025-03-07"}, {"fine", "2025-03-10"}, {"durataGiorni", 9}});
  const int64_t rovescio = crea_da({{"nome", "B"}, {"inizio", "2025-03-07"}, {"durataGiorni", 1}});
  // The finish is put before the start directly in the table; such a task must come out at 0 days,
  // not at a negative number.
  sql("UPDATE task SET finish_planned = '2025-03-06' WHERE id = " + std::to_string(rovescio));
  const int64_t solo_inizio = crea("C", "2025-03-07");
  const int64_t riepilogo = crea("S");
  const int64_t figlio = crea_da({{"nome", "F"}, {"inizio", "2025-03-03"}, {"fine", "2025-03-04"}});
  // S was the fourth task created, hence uid 4; taking F as a child makes it a summary.
  ok("task_imposta_padre", {{"id", figlio}, {"padreUid", "4"}});
  // The 99 is a sentinel: a summary's duration is not recalculated, so it must still be there
  // afterwards.
  sql("UPDATE task SET duration_planned_days = 99 WHERE id = " + std::to_string(riepilogo));
  pulisci_marche();

  // Of the five tasks, C has no finish and S is a summary, which leaves A, B and F.
  EXPECT_EQ(ok("ricalcola_durate"), 3);
  auto durata = [&](int64_t id) { return val("SELECT duration_planned_days FROM task WHERE id = " + std::to_string(id)); };
  EXPECT_EQ(durata(ven_lun), "2.0");
  EXPECT_EQ(durata(rovescio), "0.0");
  EXPECT_EQ(durata(solo_inizio), "");
  EXPECT_EQ(durata(riepilogo), "99.0");
  // Durations follow from the calendar, which each copy keeps for itself: nothing is marked.
  EXPECT_TRUE(marcati("task").empty());

  // With the Monday a holiday of a new default calendar: one day.
  const Json cal = ok("crea_calendario", {{"nome", "Feste"}, {"maschera", 31}, {"festivi", {"2025-03-10"}}});
  // A new calendar is not the default while another one is, so it counts for durations only after
  // this call.
  ok("imposta_calendario_predefinito", {{"calendarioId", cal}});
  // Still 3, though only A changes (2 days to 1): the count covers the tasks recalculated, not
  // those whose value moved.
  EXPECT_EQ(ok("ricalcola_durate"), 3);
  EXPECT_EQ(durata(ven_lun), "1.0");
}

using RisorseComandi = ProgettoPiano;

TEST_F(RisorseComandi, Risorse) {
  EXPECT_EQ(ok("risorse_elenco"), Json::array());
  // A blank type is stored as null, while a rate of 0 stays a real 0.0, distinct from a rate left
  // out.
  const Json esc = ok("crea_risorsa", {{"nome", "  Escavatore "}, {"tipo", "  "}, {"tariffa", 0}});
  // Names differing only in case are two different resources.
  ok("crea_risorsa", {{"nome", "escavatore"}, {"tipo", " lavoro "}, {"tariffa", 40.5}, {"tariffaStraordinario", 60}});
  EXPECT_EQ(marcati("resource"), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(ok("risorse_elenco").dump(),
            R"([{"id":1,"nome":"Escavatore","tipo":null,"tariffa":0.0,"tariffaStraordinario":null,"costoPerUso":null,)"
            R"("costoOrarioReale":null,"fonte":"importata","task":0,"unita":0.0},)"
            R"({"id":2,"nome":"escavatore","tipo":"lavoro","tariffa":40.5,"tariffaStraordinario":60.0,"costoPerUso":null,)"
            R"("costoOrarioReale":null,"fonte":"importata","task":0,"unita":0.0}])");

  // A real cost of 0 counts as given and switches the rate source; only null takes the cost away
  // and returns the source to its first value.
  ok("imposta_costo_reale", {{"id", esc}, {"costo", 0}});
  EXPECT_EQ(righe("SELECT real_hourly_cost, rate_source FROM resource WHERE id = 1"), std::vector<std::string>{"0.0|costo_reale"});
  ok("imposta_costo_reale", {{"id", esc}, {"costo", nullptr}});
  EXPECT_EQ(righe("SELECT real_hourly_cost, rate_source FROM resource WHERE id = 1"), std::vector<std::string>{"-|importata"});
  ok("imposta_tariffa", {{"id", esc}, {"tariffa", 12}});
  // Leaving the rate out clears the stored one: 40.5 becomes null, which `righe` shows as "-".
  ok("imposta_tariffa", {{"id", 2}});
  EXPECT_EQ(righe("SELECT std_rate FROM resource ORDER BY id"), (std::vector<std::string>{"12.0", "-"}));
}

TEST_F(RisorseComandi, Assegnazioni) {
  crea("A");                                    // uid 1
  for (int i = 2; i <= 10; ++i) crea("T");      // uids 2..10
  const int64_t s = crea("S");                  // uid 11, made a summary below
  ok("task_imposta_padre", {{"id", 1}, {"padreUid", std::to_string(s)}});
  ok("crea_risorsa", {{"nome", "Zeta"}});
  ok("crea_risorsa", {{"nome", "Alfa"}});
  pulisci_marche();
  const Json a1 = ok("crea_assegnazione", {{"taskUid", "10"}, {"risorsaId", 1}, {"unita", 0.5}});
  ok("crea_assegnazione", {{"taskUid", "10"}, {"risorsaId", 2}, {"unita", 1}});
  ok("crea_assegnazione", {{"taskUid", "2"}, {"risorsaId", 1}, {"unita", 2}});
  ok("crea_assegnazione", {{"taskUid", "2"}, {"risorsaId", 1}, {"unita", 1}});  // the same pair twice is allowed
  EXPECT_EQ(marcati("assignment").size(), 4u);
  std::vector<std::string> ordine;
  for (const auto& r : ok("assegnazioni_elenco")) ordine.push_back(r["taskUid"].get<std::string>() + r["risorsaNome"].get<std::string>());
  // Uids sort as numbers, since as text "10" would come before "2"; within a task the order is by
  // resource name, so Alfa precedes Zeta although it was created later.
  EXPECT_EQ(ordine, (std::vector<std::string>{"2Zeta", "2Zeta", "10Alfa", "10Zeta"}));
  // Index 1 is Zeta, the resource with id 1, because the list goes by name. Its `task` figure
  // counts assignments, not distinct tasks: one on uid 10 and two on uid 2 make 3, with units 0.5
  // + 2 + 1 = 3.5.
  EXPECT_EQ(ok("risorse_elenco")[1]["task"], 3);
  EXPECT_EQ(ok("risorse_elenco")[1]["unita"], 3.5);

  ok("imposta_unita_assegnazione", {{"id", a1}, {"unita", 0.25}});
  EXPECT_EQ(val("SELECT units FROM assignment WHERE id = " + a1.dump()), "0.25");
  ok("elimina_assegnazione", {{"id", a1}});
  EXPECT_EQ(val("SELECT count(*) FROM assignment"), "3");
  // The mark outlives the deleted row.
  EXPECT_EQ(marcati("assignment").front(), a1.dump());

  // Deleting a task takes its assignments with it.
  ok("task_elimina", {{"id", 2}});
  // Three assignments were left, and the two on task 2 go with it; Alfa on uid 10 remains.
  EXPECT_EQ(ok("assegnazioni_elenco").size(), 1u);
}

TEST_F(RisorseComandi, RichiesteRifiutate) {
  crea("A");
  const int64_t s = crea("S");
  // This makes S, uid 2, a summary, which the case on summary tasks relies on.
  ok("task_imposta_padre", {{"id", 1}, {"padreUid", "2"}});
  ok("crea_risorsa", {{"nome", "Escavatore"}});
  ok("crea_assegnazione", {{"taskUid", "1"}, {"risorsaId", 1}, {"unita", 1}});
  // NaN compares false with every number, so a bare `< 0` test would let it through; infinity
  // likewise passes any test for being positive.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Caso {
    const char* nome;
    const char* comando;
    Json args;
    const char* errore;
  };
  // The first case breaks two rules at once, and the name is the one reported. A resource name is
  // trimmed before the duplicate check, but a task uid is matched as it stands, so " 1" finds
  // nothing. Units must be strictly above zero, which also excludes -0.0.
  const Caso casi[] = {
      {"nome_vuoto", "crea_risorsa", {{"nome", "  "}, {"tariffa", -1}}, "il nome della risorsa è obbligatorio"},
      {"tariffa_negativa", "crea_risorsa", {{"nome", "X"}, {"tariffa", -1}}, "la tariffa deve essere un importo positivo o zero"},
      {"straordinario_infinito", "crea_risorsa", {{"nome", "X"}, {"tariffaStraordinario", inf}},
       "la tariffa straordinaria deve essere un importo positivo o zero"},
      {"nome_gia_usato", "crea_risorsa", {{"nome", " Escavatore"}}, "esiste già una risorsa «Escavatore»"},
      {"tariffa_nan", "imposta_tariffa", {{"id", 1}, {"tariffa", nan}}, "la tariffa deve essere un importo positivo o zero"},
      {"tariffa_risorsa_assente", "imposta_tariffa", {{"id", 9}, {"tariffa", 1}}, "risorsa non trovata"},
      {"costo_negativo", "imposta_costo_reale", {{"id", 1}, {"costo", -0.01}},
       "il costo orario reale deve essere un importo positivo o zero"},
      {"costo_risorsa_assente", "imposta_costo_reale", {{"id", 9}, {"costo", nullptr}}, "risorsa non trovata"},
      {"unita_zero", "crea_assegnazione", {{"taskUid", "1"}, {"risorsaId", 1}, {"unita", 0}},
       "le unità devono essere maggiori di zero (1 = 100%)"},
      {"unita_meno_zero", "crea_assegnazione", {{"taskUid", "1"}, {"risorsaId", 1}, {"unita", -0.0}},
       "le unità devono essere maggiori di zero (1 = 100%)"},
      {"task_di_riepilogo", "crea_assegnazione", {{"taskUid", "2"}, {"risorsaId", 1}, {"unita", 1}},
       "task UID 2 non trovato o di riepilogo"},
      {"task_assente", "crea_assegnazione", {{"taskUid", " 1"}, {"risorsaId", 1}, {"unita", 1}},
       "task UID  1 non trovato o di riepilogo"},
      {"risorsa_assente", "crea_assegnazione", {{"taskUid", "1"}, {"risorsaId", 7}, {"unita", 1}}, "risorsa non trovata"},
      {"unita_infinite", "imposta_unita_assegnazione", {{"id", 1}, {"unita", inf}},
       "le unità devono essere maggiori di zero (1 = 100%)"},
      {"assegnazione_assente", "imposta_unita_assegnazione", {{"id", 5}, {"unita", 1}}, "assegnazione non trovata"},
      {"elimina_assente", "elimina_assegnazione", {{"id", 5}}, "assegnazione non trovata"},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(fallisce(c.comando, c.args), c.errore);
  }
  (void)s;
}

}  // namespace
