// The working-day calendar: the weekday rule, the five day operations and their edges.
#include "evm-db/pianificazione/calendario.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Used while the case tables are built, before any test runs: a typo in a date throws there.
NumeroGiorno g(const char* testo) { return giorno_da_testo(testo).value(); }

// Spells a missing day as "nessuno", so that the case tables can hold a date or the lack of one in
// the same text column.
std::string t(std::optional<NumeroGiorno> d) { return d ? testo_da_giorno(*d) : "nessuno"; }

// Bit i of the mask is the weekday that giorno_settimana numbers i, Monday being 0: 31 is Monday
// to Friday, 64 Sunday alone, 127 the whole week. An exception overrides the mask for its date,
// either way; of two for the same date the later one in the list stays.
CalendarioLavorativo calendario(uint64_t maschera, std::initializer_list<std::pair<const char*, bool>> eccezioni = {}) {
  CalendarioLavorativo c;
  c.maschera = maschera;
  for (auto [data, lavora] : eccezioni) c.eccezioni[g(data)] = lavora;
  return c;
}

// Weekdays run from 0 for Monday to 6 for Sunday. The dates before 1970 matter because the
// remainder of a negative number is never positive in C++: a plain % on a negative day count could
// leave that range. 2400 is a leap year, being divisible by 400, so its 29 February must be
// accepted.
TEST(Calendario, GiornoDellaSettimana) {
  struct Caso {
    const char* nome;
    const char* data;
    int atteso;
  };
  const Caso casi[] = {
      {"epoca_giovedi", "1970-01-01", 3},   {"vigilia_epoca_mercoledi", "1969-12-31", 2},
      {"lunedi", "1970-01-05", 0},          {"domenica", "2025-03-09", 6},
      {"prima_del_1900", "1815-06-18", 6},  {"anno_2400", "2400-02-29", 1},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(giorno_settimana(g(c.data)), c.atteso);
  }
}

// Each row: an operation on a calendar, the day it starts from, its count, and the day it must answer.
struct CasoGiorni {
  // Becomes the name of the test in GoogleTest, so it must be unique in the table and made of
  // letters, digits and underscores.
  const char* nome;
  CalendarioLavorativo cal;
  // Must be spelled exactly so: with another word no operation runs and the answer reads
  // "nessuno".
  const char* operazione;  // "prossimo", "aggiungi", "sposta"
  const char* da;
  // Ignored by "prossimo", whose rows carry 0.
  int64_t n;
  const char* atteso;  // "nessuno" when there is no working day
};

class OperazioniGiorni : public testing::TestWithParam<CasoGiorni> {};

TEST_P(OperazioniGiorni, RispondeIlGiornoAtteso) {
  const auto& c = GetParam();
  std::optional<NumeroGiorno> r;
  // A std::string, so that == compares the characters and not the pointers.
  const std::string op = c.operazione;
  if (op == "prossimo") r = prossimo_giorno_lavorativo(c.cal, g(c.da));
  if (op == "aggiungi") r = aggiungi_giorni_lavorativi(c.cal, g(c.da), c.n);
  if (op == "sposta") r = sposta_giorni_lavorativi(c.cal, g(c.da), c.n);
  EXPECT_EQ(t(r), c.atteso);
}

// "aggiungi" counts the starting day as the first, "sposta" counts the steps away from it: 5 added
// to Monday 3 March gives Friday 7, while 1 step from Friday 7 gives Monday 10. With 0, "aggiungi"
// leaves Saturday 8 as it is and "sposta" goes on to Monday 10; a step back from that Saturday
// gives Friday 7, with no move forward first. The two search rows fix the limit: 2035-03-12 is
// 3659 days after 2025-03-05 and is still found, one day more is not.
INSTANTIATE_TEST_SUITE_P(
    Calendario, OperazioniGiorni,
    testing::Values(
        // 1970-01-03 is a Saturday; the built-in calendar is Monday to Friday.
        CasoGiorni{"sabato_scatta_al_lunedi", calendario(31), "prossimo", "1970-01-03", 0, "1970-01-05"},
        CasoGiorni{"giorno_lavorativo_resta", calendario(31), "prossimo", "2025-03-05", 0, "2025-03-05"},
        CasoGiorni{"maschera_zero_nessuno", calendario(0), "prossimo", "2025-03-05", 0, "nessuno"},
        CasoGiorni{"eccezione_lavorativa_all_ultimo_giorno_cercato", calendario(0, {{"2035-03-12", true}}), "prossimo",
                   "2025-03-05", 0, "2035-03-12"},
        CasoGiorni{"eccezione_oltre_la_ricerca", calendario(0, {{"2035-03-13", true}}), "prossimo", "2025-03-05", 0,
                   "nessuno"},
        CasoGiorni{"festivo_di_martedi_saltato", calendario(31, {{"2025-03-04", false}}), "prossimo", "2025-03-04", 0,
                   "2025-03-05"},
        CasoGiorni{"domenica_lavorativa_per_eccezione", calendario(31, {{"2025-03-09", true}}), "prossimo",
                   "2025-03-08", 0, "2025-03-09"},
        CasoGiorni{"prima_del_1970", calendario(31), "prossimo", "1969-12-27", 0, "1969-12-29"},

        CasoGiorni{"aggiungi_zero_lascia_il_festivo", calendario(31), "aggiungi", "2025-03-08", 0, "2025-03-08"},
        CasoGiorni{"aggiungi_negativo_lascia_il_giorno", calendario(31), "aggiungi", "2025-03-08", -4, "2025-03-08"},
        CasoGiorni{"aggiungi_uno_scatta", calendario(31), "aggiungi", "2025-03-08", 1, "2025-03-10"},
        CasoGiorni{"cinque_giorni_da_lunedi_a_venerdi", calendario(31), "aggiungi", "2025-03-03", 5, "2025-03-07"},
        CasoGiorni{"tutti_i_giorni_tre_da_sabato", calendario(127), "aggiungi", "2025-03-08", 3, "2025-03-10"},
        CasoGiorni{"festivo_allunga", calendario(31, {{"2025-03-04", false}}), "aggiungi", "2025-03-03", 3,
                   "2025-03-06"},
        CasoGiorni{"sabato_lavorativo_accorcia", calendario(31, {{"2025-03-08", true}}), "aggiungi", "2025-03-06", 3,
                   "2025-03-08"},
        CasoGiorni{"maschera_zero_aggiungi_nessuno", calendario(0), "aggiungi", "2025-03-03", 1, "nessuno"},

        CasoGiorni{"sposta_zero_da_festivo_scatta", calendario(31), "sposta", "2025-03-08", 0, "2025-03-10"},
        CasoGiorni{"sposta_uno_avanti", calendario(31), "sposta", "2025-03-07", 1, "2025-03-10"},
        CasoGiorni{"indietro_da_lunedi_a_venerdi", calendario(31), "sposta", "2025-03-10", -1, "2025-03-07"},
        CasoGiorni{"indietro_da_mercoledi_a_martedi", calendario(31), "sposta", "2025-03-05", -1, "2025-03-04"},
        CasoGiorni{"indietro_da_sabato_a_venerdi", calendario(31), "sposta", "2025-03-08", -1, "2025-03-07"},
        CasoGiorni{"indietro_salta_il_festivo", calendario(31, {{"2025-03-07", false}}), "sposta", "2025-03-10", -1,
                   "2025-03-06"},
        CasoGiorni{"indietro_dieci", calendario(31), "sposta", "2025-03-17", -10, "2025-03-03"},
        CasoGiorni{"indietro_con_maschera_zero", calendario(0), "sposta", "2025-03-10", -1, "nessuno"}),
    [](const auto& info) { return std::string(info.param.nome); });

// Both ends count, so Friday 7 to Monday 10 March makes 2, and an end before the start makes 0.
// The thousand years check the leap days: 250 multiples of 4, less 10 centuries, plus 2000, 2400
// and 2800, give 243 beyond 365000.
TEST(Calendario, ContaGiorniLavorativi) {
  struct Caso {
    const char* nome;
    CalendarioLavorativo cal;
    const char* a;
    const char* b;
    int64_t atteso;
  };
  const Caso casi[] = {
      {"lunedi_domenica", calendario(31), "2025-03-03", "2025-03-09", 5},
      {"fine_prima_dell_inizio", calendario(31), "2025-03-04", "2025-03-03", 0},
      {"stesso_giorno_lavorativo", calendario(31), "2025-03-04", "2025-03-04", 1},
      {"stesso_giorno_festivo", calendario(31), "2025-03-08", "2025-03-08", 0},
      {"venerdi_lunedi", calendario(31), "2025-03-07", "2025-03-10", 2},
      {"lunedi_festivo", calendario(31, {{"2025-03-10", false}}), "2025-03-07", "2025-03-10", 1},
      {"sabato_lavorativo", calendario(31, {{"2025-03-08", true}}), "2025-03-07", "2025-03-10", 3},
      {"eccezione_fuori_intervallo", calendario(31, {{"2025-03-11", false}}), "2025-03-07", "2025-03-10", 2},
      {"solo_domenica", calendario(64), "2025-03-01", "2025-03-31", 5},
      {"un_anno", calendario(31), "2025-01-01", "2025-12-31", 261},
      {"mille_anni", calendario(127), "2000-01-01", "2999-12-31", 365243},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(conta_giorni_lavorativi(c.cal, g(c.a), g(c.b)), c.atteso);
  }
}

// The duration is rounded up and the start counts as its first day: 2.2 becomes 3, which from
// Friday 7 March takes the 7th, the 10th and the 11th. A duration of zero or less needs no working
// day, so it gives back the start even with an empty mask.
TEST(Calendario, FineDaDurata) {
  struct Caso {
    const char* nome;
    CalendarioLavorativo cal;
    const char* inizio;
    double durata;
    const char* atteso;  // the finish, or the error
  };
  const Caso casi[] = {
      {"zero_lascia_l_inizio_anche_di_sabato", calendario(31), "2025-03-08", 0, "2025-03-08"},
      {"negativa_lascia_l_inizio", calendario(31), "2025-03-08", -3, "2025-03-08"},
      {"mezza_giornata_scatta", calendario(31), "2025-03-08", 0.5, "2025-03-10"},
      {"uno_scatta", calendario(31), "2025-03-08", 1, "2025-03-10"},
      {"due_virgola_due_conta_tre", calendario(31), "2025-03-07", 2.2, "2025-03-11"},
      {"inizio_giorno_mese_anno", calendario(31), "03/03/2025", 5, "2025-03-07"},
      {"inizio_non_data", calendario(31), "domani", 2, "data non valida: domani"},
      {"maschera_zero_durata_zero", calendario(0), "2025-03-03", 0, "2025-03-03"},
      {"maschera_zero_durata_uno", calendario(0), "2025-03-03", 1, "lo schema di calendario non ha giorni lavorativi"},
      // Far beyond any date: refused at once instead of counting for ever.
      {"durata_enorme", calendario(31), "2025-03-03", 1e300, "lo schema di calendario non ha giorni lavorativi"},
      {"anni_prima_del_1970", calendario(31), "1969-12-26", 3, "1969-12-30"},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    auto r = fine_da_durata(c.cal, c.inizio, c.durata);
    EXPECT_EQ(r ? *r : r.error(), c.atteso);
  }
}

// Converting a double outside the range of int64_t, or a NaN, is undefined behaviour in C++, so
// these inputs need fixed answers: the nearest limit, and 0 for NaN.
TEST(Calendario, ArrotondaSuSatura) {
  EXPECT_EQ(arrotonda_su(2.2), 3);
  EXPECT_EQ(arrotonda_su(-0.0), 0);
  EXPECT_EQ(arrotonda_su(-2.5), -2);
  EXPECT_EQ(arrotonda_su(1e300), INT64_MAX);
  EXPECT_EQ(arrotonda_su(-1e300), INT64_MIN);
  EXPECT_EQ(arrotonda_su(std::nan("")), 0);
}

// The day-by-day definitions, written as plainly as possible: the fast paths must give exactly the same days.
std::optional<NumeroGiorno> prossimo_lento(const CalendarioLavorativo& c, NumeroGiorno d) {
  // The starting day is the first one tried, so the last is d + kGiorniRicerca - 1.
  for (int64_t i = 0; i < kGiorniRicerca; ++i) {
    if (e_giorno_lavorativo(c, d + i)) return d + i;
  }
  return std::nullopt;
}
std::optional<NumeroGiorno> sposta_lento(const CalendarioLavorativo& c, NumeroGiorno d, int64_t n) {
  if (n >= 0) {
    // Going forward, the start first moves to a working day and that move is not counted; n = 0 is
    // therefore the same as prossimo_lento.
    auto x = prossimo_lento(c, d);
    for (int64_t k = 0; x && k < n; ++k) x = prossimo_lento(c, *x + 1);
    return x;
  }
  // Going back, the start stays where it is, working or not, and the search begins the day before.
  std::optional<NumeroGiorno> x = d;
  for (int64_t k = 0; x && k < -n; ++k) {
    // Empty again at each step: if the window holds no working day, x becomes empty and ends the
    // outer loop too.
    std::optional<NumeroGiorno> prima;
    for (int64_t i = 1; i <= kGiorniRicerca && !prima; ++i) {
      if (e_giorno_lavorativo(c, *x - i)) prima = *x - i;
    }
    x = prima;
  }
  return x;
}
int64_t conta_lento(const CalendarioLavorativo& c, NumeroGiorno a, NumeroGiorno b) {
  int64_t n = 0;
  for (NumeroGiorno d = a; d <= b; ++d) n += e_giorno_lavorativo(c, d) ? 1 : 0;
  return n;
}

TEST(Calendario, SaltiDiSettimaneDannoGliStessiGiorniDelConteggioGiornoPerGiorno) {
  // The fixed seed makes each run repeat the same trials. A draw added, removed or moved changes
  // all those after it.
  std::mt19937_64 rng(20250307);
  const NumeroGiorno base = g("2025-01-01");
  for (int prova = 0; prova < 300; ++prova) {
    CalendarioLavorativo c;
    c.maschera = rng() % 128;
    const int quante = static_cast<int>(rng() % 40);
    // Since C++17 the right side of an assignment is evaluated first, so the flag is drawn before
    // the day. A day drawn twice keeps its last flag.
    for (int i = 0; i < quante; ++i) c.eccezioni[base + static_cast<int64_t>(rng() % 1500)] = (rng() % 2) == 0;
    // From 200 days before the first possible exception to 100 after the last, so some searches
    // start outside their range.
    const NumeroGiorno d = base - 200 + static_cast<int64_t>(rng() % 1800);
    const int64_t n = static_cast<int64_t>(rng() % 900) - 450;
    SCOPED_TRACE("prova " + std::to_string(prova) + " maschera " + std::to_string(c.maschera) + " n " + std::to_string(n));
    EXPECT_EQ(t(sposta_giorni_lavorativi(c, d, n)), t(sposta_lento(c, d, n)));
    // Adding n days counts the start as the first, hence the same day as moving by n - 1. Zero and
    // negative counts, which leave the day unchanged, are in the table above.
    if (n > 0) {
      auto atteso = n == 1 ? prossimo_lento(c, d) : sposta_lento(c, d, n - 1);
      EXPECT_EQ(t(aggiungi_giorni_lavorativi(c, d, n)), t(atteso));
    }
    // Never before d; the reversed interval has its own row in ContaGiorniLavorativi.
    const NumeroGiorno b = d + static_cast<int64_t>(rng() % 1000);
    EXPECT_EQ(conta_giorni_lavorativi(c, d, b), conta_lento(c, d, b));
  }
}

}  // namespace
