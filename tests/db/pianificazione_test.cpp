// Date propagation and the summary roll-up on plans held in memory (Monday to Friday unless a case says otherwise;
// March 2025 starts on a Saturday, so the 3rd is a Monday and the 7th a Friday).
#include "evm-db/pianificazione/pianificazione.h"

#include <gtest/gtest.h>


namespace {

// One task row of a test plan. The parent and the summary flag come last with defaults, so a case
// can stop at the duration and get a top-level, ordinary task.
struct T {
  int64_t id;
  std::optional<std::string> inizio;
  std::optional<std::string> fine;
  std::optional<double> durata;
  std::optional<int64_t> padre = std::nullopt;
  bool riepilogo = false;
};

// Builds a plan from literal rows. The default mask 31 sets the five lowest bits, which is the
// Monday to Friday week the cases count in.
Piano piano(const std::vector<T>& tasks, std::vector<Legame> legami, uint64_t maschera = 31) {
  CalendarioLavorativo cal;
  cal.maschera = maschera;
  std::unordered_map<int64_t, NodoPiano> nodi;
  // NodoPiano is filled by position with the parent first, while T has it after the duration, so
  // the order here matters. Two rows with the same id would leave the later one in the map.
  for (const auto& t : tasks) nodi[t.id] = NodoPiano{t.padre, t.inizio, t.fine, t.durata, t.riepilogo};
  return Piano(std::move(cal), std::move(legami), std::move(nodi));
}

// Renders a task's dates as one string, so a single comparison covers both. A missing date shows
// as "-", and an id that is not in the plan throws from at().
std::string date(const Piano& p, int64_t id) {
  const auto& n = p.nodi().at(id);
  return n.inizio.value_or("-") + ".." + n.fine.value_or("-");
}

const std::optional<std::string> kNessuna;  // no date

// One propagation case: the plan before the run, where the run starts, and the dates expected
// afterwards. Tasks left out of attese are not checked.
struct CasoPropagazione {
  const char* nome;
  std::vector<T> tasks;
  // Each link gives predecessor, successor, type and lag in minutes, with 480 to a working day. A
  // lag of 960 on an SS link from Monday 3 March therefore starts the successor on Wednesday 5.
  std::vector<Legame> legami;
  int64_t avvio;
  // With false the starting task keeps its dates and the run moves what follows it. With true the
  // starting task is first placed after its own predecessors.
  bool includi_avvio;
  std::vector<std::pair<int64_t, std::string>> attese;  // id → "start..finish" after the run
};

class Propagazione : public testing::TestWithParam<CasoPropagazione> {};

// propaga changes the plan in place and its result tells whether the run succeeded, so the dates
// are read back from p. A failed run stops the case before any date is compared.
TEST_P(Propagazione, SpostaISuccessori) {
  const auto& c = GetParam();
  Piano p = piano(c.tasks, c.legami);
  auto r = p.propaga(c.avvio, c.includi_avvio);
  ASSERT_TRUE(r) << r.error();
  for (const auto& [id, attese] : c.attese) EXPECT_EQ(date(p, id), attese) << "task " << id;
}

// A: Monday 3 to Friday 7 March; B: two days, planned somewhere else at first.
const T kA{1, "2025-03-03", "2025-03-07", 5.0};
// The February dates lie before anything kA could give, so a case that still finds them afterwards
// proves that the task was not moved.
const T kB{2, "2025-02-03", "2025-02-04", 2.0};

// FS starts on the next working day after the finish: Friday 7 gives Monday 10, and two days end
// on the 11th. A lag of -480 goes back to Friday 7, so the finish crosses the weekend to Monday
// 10. FF and SF fix the finish and count the duration backwards: finishing on Wednesday 12 with
// two days starts on the 11th. With several predecessors the latest candidate wins, here the 13th
// over the 10th. A task without a duration or a summary stays put but still passes the run on,
// while tasks in a cycle and those behind it stay still.
INSTANTIATE_TEST_SUITE_P(
    Pianificazione, Propagazione,
    testing::Values(
        CasoPropagazione{"fs_senza_ritardo_il_lunedi", {kA, kB}, {{1, 2, "FS", 0}}, 1, false,
                         {{1, "2025-03-03..2025-03-07"}, {2, "2025-03-10..2025-03-11"}}},
        CasoPropagazione{"fs_piu_un_giorno", {kA, kB}, {{1, 2, "FS", 480}}, 1, false, {{2, "2025-03-11..2025-03-12"}}},
        CasoPropagazione{"fs_meno_un_giorno_il_venerdi", {kA, kB}, {{1, 2, "FS", -480}}, 1, false,
                         {{2, "2025-03-07..2025-03-10"}}},
        CasoPropagazione{"fs_mezza_giornata_vale_un_giorno", {kA, kB}, {{1, 2, "FS", 240}}, 1, false,
                         {{2, "2025-03-11..2025-03-12"}}},
        CasoPropagazione{"fs_meno_mezza_giornata", {kA, kB}, {{1, 2, "FS", -240}}, 1, false,
                         {{2, "2025-03-07..2025-03-10"}}},
        CasoPropagazione{"fs_meno_di_mezza_giornata_non_conta", {kA, kB}, {{1, 2, "FS", 239}}, 1, false,
                         {{2, "2025-03-10..2025-03-11"}}},
        CasoPropagazione{"fs_meno_due_settimane", {kA, kB}, {{1, 2, "FS", -4800}}, 1, false,
                         {{2, "2025-02-24..2025-02-25"}}},
        CasoPropagazione{"ss_da_inizio_festivo", {{1, "2025-03-08", "2025-03-12", 3.0}, kB}, {{1, 2, "SS", 0}}, 1, false,
                         {{2, "2025-03-10..2025-03-11"}}},
        CasoPropagazione{"ss_con_ritardo", {kA, kB}, {{1, 2, "SS", 960}}, 1, false, {{2, "2025-03-05..2025-03-06"}}},
        CasoPropagazione{"ff_finisce_col_predecessore", {{1, "2025-03-03", "2025-03-05", 3.0}, {2, kNessuna, kNessuna, 3.0}},
                         {{1, 2, "FF", 0}}, 1, false, {{2, "2025-03-03..2025-03-05"}}},
        CasoPropagazione{"sf_finisce_all_inizio_del_predecessore",
                         {{1, "2025-03-12", "2025-03-14", 3.0}, kB}, {{1, 2, "SF", 0}}, 1, false,
                         {{2, "2025-03-11..2025-03-12"}}},
        CasoPropagazione{"due_predecessori_vince_il_piu_tardi",
                         {kA, kB, {3, "2025-03-03", "2025-03-12", 8.0}}, {{1, 2, "FS", 0}, {3, 2, "FS", 0}}, 1, false,
                         {{2, "2025-03-13..2025-03-14"}}},
        CasoPropagazione{"predecessore_senza_fine_nessun_candidato", {{1, "2025-03-03", kNessuna, 5.0}, kB},
                         {{1, 2, "FS", 0}, {1, 2, "FF", 0}}, 1, false, {{2, "2025-02-03..2025-02-04"}}},
        CasoPropagazione{"durata_zero_fine_uguale_inizio", {kA, {2, kNessuna, kNessuna, 0.0}}, {{1, 2, "FS", 0}}, 1,
                         false, {{2, "2025-03-10..2025-03-10"}}},
        CasoPropagazione{"senza_durata_resta_ma_i_successori_si_muovono",
                         {kA, {2, "2025-03-17", "2025-03-18", std::nullopt}, {3, kNessuna, kNessuna, 1.0}},
                         {{1, 2, "FS", 0}, {2, 3, "FS", 0}}, 1, false,
                         {{2, "2025-03-17..2025-03-18"}, {3, "2025-03-19..2025-03-19"}}},
        CasoPropagazione{"riepilogo_resta_ma_i_successori_si_muovono",
                         {kA, {2, "2025-03-17", "2025-03-18", 2.0, std::nullopt, true}, {3, kNessuna, kNessuna, 1.0}},
                         {{1, 2, "FS", 0}, {2, 3, "FS", 0}}, 1, false,
                         {{2, "2025-03-17..2025-03-18"}, {3, "2025-03-19..2025-03-19"}}},
        CasoPropagazione{"avvio_escluso_resta_come_impostato", {{0, "2025-03-03", "2025-03-07", 5.0}, kB,
                         {3, kNessuna, kNessuna, 1.0}}, {{0, 2, "FS", 0}, {2, 3, "FS", 0}}, 2, false,
                         {{2, "2025-02-03..2025-02-04"}, {3, "2025-02-05..2025-02-05"}}},
        CasoPropagazione{"avvio_incluso_segue_i_predecessori", {{0, "2025-03-03", "2025-03-07", 5.0}, kB,
                         {3, kNessuna, kNessuna, 1.0}}, {{0, 2, "FS", 0}, {2, 3, "FS", 0}}, 2, true,
                         {{2, "2025-03-10..2025-03-11"}, {3, "2025-03-12..2025-03-12"}}},
        CasoPropagazione{"ciclo_nessuno_si_muove",
                         {kA, {2, "2025-01-06", "2025-01-07", 2.0}, {3, "2025-01-06", "2025-01-07", 2.0},
                          {4, "2025-01-06", "2025-01-06", 1.0}},
                         {{1, 2, "FS", 0}, {2, 3, "FS", 0}, {3, 2, "FS", 0}, {3, 4, "FS", 0}}, 1, false,
                         {{2, "2025-01-06..2025-01-07"}, {3, "2025-01-06..2025-01-07"}, {4, "2025-01-06..2025-01-06"}}},
        CasoPropagazione{"tipo_sconosciuto_nessun_candidato", {kA, kB}, {{1, 2, "XX", 0}}, 1, false,
                         {{2, "2025-02-03..2025-02-04"}}},
        CasoPropagazione{"la_catena_si_muove_tutta", {kA, kB, {3, kNessuna, kNessuna, 3.0}, {4, kNessuna, kNessuna, 1.0}},
                         {{1, 2, "FS", 0}, {2, 3, "FS", 0}, {3, 4, "SS", 480}}, 1, false,
                         {{2, "2025-03-10..2025-03-11"}, {3, "2025-03-12..2025-03-14"}, {4, "2025-03-13..2025-03-13"}}}),
    [](const auto& info) { return std::string(info.param.nome); });

// Task 99 appears in a link but has no node. A link alone does not make it a valid starting point,
// so the run answers with an error.
TEST(Propagazione, PredecessoreFuoriDalPianoETaskNonTrovato) {
  Piano p = piano({kB}, {{99, 2, "FS", 0}});
  auto r = p.propaga(99, false);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "task non trovato");
}

// The whole chain moves; how long a chain this long takes is measured by bench/ripianifica_catena.cpp.
TEST(Propagazione, UnaCatenaDiDiecimilaTaskSiPropagaFinoInFondo) {
  std::vector<T> tasks;
  std::vector<Legame> legami;
  tasks.push_back({1, "2025-03-03", "2025-03-07", 5.0});
  // Each task lasts one day and follows the one before it, so task i falls i - 2 working days
  // after task 2.
  for (int64_t i = 2; i <= 10000; ++i) {
    tasks.push_back({i, kNessuna, kNessuna, 1.0});
    legami.push_back({i - 1, i, "FS", 0});
  }
  Piano p = piano(tasks, legami);
  ASSERT_TRUE(p.propaga(1, false));
  EXPECT_EQ(date(p, 2), "2025-03-10..2025-03-10");
  // Task 10000 is 9998 working days after Monday 10 March: 1999 whole weeks and 3 days, or 13996
  // calendar days. Counting from a Monday keeps the remainder, at most 4, clear of the weekend.
  EXPECT_EQ(date(p, 10000), testo_da_giorno(*giorno_da_testo("2025-03-10") + 9998 / 5 * 7 + 9998 % 5) + ".." +
                                 testo_da_giorno(*giorno_da_testo("2025-03-10") + 9998 / 5 * 7 + 9998 % 5));
}

TEST(Riepilogo, IlPadreCopreIFigli) {
  // One child from 3 to 14 March, one from 24 February without a finish.
  Piano p = piano({{1, kNessuna, kNessuna, std::nullopt}, {2, "2025-03-03", "2025-03-14", 10.0, 1},
                   {3, "2025-02-24", kNessuna, std::nullopt, 1}},
                  {});
  // The parent takes the earliest start and the latest finish independently, so a child without a
  // finish still pulls the start back to 24 February.
  ASSERT_TRUE(p.ricalcola_riepiloghi());
  const auto& padre = p.nodi().at(1);
  EXPECT_EQ(date(p, 1), "2025-02-24..2025-03-14");
  // The duration is counted in working days over the whole span, not summed from the children: 24
  // February to 14 March is three weeks of five days.
  EXPECT_EQ(padre.durata, 15.0);
  // The row did not set the flag; having children is what makes the task a summary.
  EXPECT_TRUE(padre.riepilogo);
}

TEST(Riepilogo, FigliSenzaDateDannoUnPadreVuoto) {
  Piano p = piano({{1, "2025-03-03", "2025-03-07", 5.0}, {2, kNessuna, kNessuna, 3.0, 1}}, {});
  ASSERT_TRUE(p.ricalcola_riepiloghi());
  // The parent's own dates and duration are dropped, not kept as a fallback, and the child's
  // duration of 3 does not reach it without dates.
  EXPECT_EQ(p.nodi().at(1), (NodoPiano{std::nullopt, std::nullopt, std::nullopt, std::nullopt, true}));
}

TEST(Riepilogo, DalPiuProfondoAlPiuEsterno) {
  // 1 ⊃ 2 ⊃ 3: the inner summary is settled first and the outer one reads its new dates.
  Piano p = piano({{1, kNessuna, kNessuna, std::nullopt}, {2, kNessuna, kNessuna, std::nullopt, 1},
                   {3, "2025-03-03", "2025-03-07", 5.0, 2}, {4, "2025-03-10", "2025-03-12", 3.0, 1}},
                  {});
  ASSERT_TRUE(p.ricalcola_riepiloghi());
  EXPECT_EQ(date(p, 2), "2025-03-03..2025-03-07");
  EXPECT_EQ(date(p, 1), "2025-03-03..2025-03-12");
  // From Monday 3 to Wednesday 12 March there are 5 + 3 working days.
  EXPECT_EQ(p.nodi().at(1).durata, 8.0);
  // Depth counts the ancestors: 3 lies under 2, which lies under 1.
  EXPECT_EQ(p.profondita(3), 2);
}

TEST(Riepilogo, SoloUnRiepilogoSpostatoPropagaAiSuccessori) {
  struct Caso {
    const char* nome;
    std::optional<std::string> inizio_padre, fine_padre;
    const char* attese_successore;
  };
  // The child spans 3 to 7 March in both cases, so the parent's stored dates decide. Without dates
  // the roll-up changes the parent and pushes the successor to Monday 10. With the same dates
  // nothing changes, and the successor stays in January although its link would ask for March.
  const Caso casi[] = {
      {"padre_spostato_propaga", std::nullopt, std::nullopt, "2025-03-10..2025-03-10"},
      {"padre_invariato_non_propaga", "2025-03-03", "2025-03-07", "2025-01-06..2025-01-06"},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    Piano p = piano({{1, c.inizio_padre, c.fine_padre, 5.0, std::nullopt, true}, {2, "2025-03-03", "2025-03-07", 5.0, 1},
                     {3, "2025-01-06", "2025-01-06", 1.0}},
                    {{1, 3, "FS", 0}});
    ASSERT_TRUE(p.ricalcola_riepiloghi());
    EXPECT_EQ(date(p, 1), "2025-03-03..2025-03-07");
    EXPECT_EQ(date(p, 3), c.attese_successore);
  }
}

TEST(Riepilogo, UnRiepilogoCopreAncheIFigliSpostatiDallaSuaPropagazione) {
  // 1 ⊃ 3 and 2 ⊃ 4; 2 → 3. Summary 1 is computed before 2 moves 3: a single pass would leave 1 behind.
  Piano p = piano({{1, "2025-01-06", "2025-01-06", 1.0, std::nullopt, true}, {2, kNessuna, kNessuna, std::nullopt},
                   {3, "2025-01-06", "2025-01-06", 1.0, 1}, {4, "2025-03-03", "2025-03-07", 5.0, 2}},
                  {{2, 3, "FS", 0}});
  // Summary 2 takes 3 to 7 March from its child and pushes task 3 to Monday 10. Summary 1 has to
  // be computed again after that, because task 3 is its one child.
  ASSERT_TRUE(p.ricalcola_riepiloghi());
  EXPECT_EQ(date(p, 2), "2025-03-03..2025-03-07");
  EXPECT_EQ(date(p, 3), "2025-03-10..2025-03-10");
  EXPECT_EQ(date(p, 1), "2025-03-10..2025-03-10");
}

TEST(Riepilogo, CicliNonBloccanoIlCalcolo) {
  struct Caso {
    const char* nome;
    std::vector<T> tasks;
    std::vector<Legame> legami;
  };
  const Caso casi[] = {
      // A cycle of parents, as a damaged file or another copy could bring.
      {"padri_in_ciclo", {{1, "2025-03-03", "2025-03-04", 2.0, 2}, {2, "2025-03-05", "2025-03-06", 2.0, 1}}, {}},
      // Two summaries, each linked into the other's subtree: no plan satisfies both, the rounds are bounded.
      {"riepiloghi_incrociati",
       {{1, kNessuna, kNessuna, std::nullopt}, {2, kNessuna, kNessuna, std::nullopt},
        {3, "2025-03-03", "2025-03-04", 2.0, 1}, {4, "2025-03-03", "2025-03-04", 2.0, 2}},
       {{1, 4, "FS", 0}, {2, 3, "FS", 0}}},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    Piano p = piano(c.tasks, c.legami);
    // No dates are compared, since neither plan has a consistent answer. What counts is that the
    // calculation returns with success.
    EXPECT_TRUE(p.ricalcola_riepiloghi());
    // Climbing the parents must stop even when they form a ring, so the depth cannot exceed the
    // number of tasks.
    EXPECT_LE(p.profondita(1), static_cast<int64_t>(c.tasks.size()));
  }
}

TEST(Riepilogo, UnLegameVersoIlProprioFiglioNonLoSpingeAncora) {
  // Child 2 after its own summary 1 cannot hold; the roll-up settles instead of pushing the child round after round.
  Piano p = piano({{1, kNessuna, kNessuna, std::nullopt}, {2, "2025-03-03", "2025-03-04", 2.0, 1},
                   {3, "2025-01-06", "2025-01-06", 1.0}},
                  {{1, 2, "FS", 0}, {1, 3, "FS", 0}});
  // Following the link 1 → 2 would start the child after the summary's finish, which moves that
  // finish and asks for another push. The child therefore keeps its dates.
  ASSERT_TRUE(p.ricalcola_riepiloghi());
  EXPECT_EQ(date(p, 2), "2025-03-03..2025-03-04");
  EXPECT_EQ(date(p, 1), "2025-03-03..2025-03-04");
  // Its other successors still follow it.
  EXPECT_EQ(date(p, 3), "2025-03-05..2025-03-05");
}

TEST(Ritardo, GiorniArrotondatiAllaMetaLontanaDaZero) {
  struct Caso {
    int64_t minuti;
    int64_t giorni;
  };
  // Half a day is 240 minutes, so 720 minutes, a day and a half, become 2 days and -720 become -2.
  // At the two limits, adding half a day before dividing would overflow. Their remainders, 127 and
  // -128 minutes, are under half a day, so the plain quotient is the rounded value.
  for (const auto& c : {Caso{0, 0}, Caso{239, 0}, Caso{240, 1}, Caso{-240, -1}, Caso{-239, 0}, Caso{720, 2},
                        Caso{-720, -2}, Caso{INT64_MAX, INT64_MAX / 480}, Caso{INT64_MIN, INT64_MIN / 480}}) {
    SCOPED_TRACE(c.minuti);
    EXPECT_EQ(giorni_di_ritardo(c.minuti), c.giorni);
  }
}

}  // namespace
