// Numbers typed in a plan's cells: every reading of the rules kept, and each text the reader cannot take as written
// named with its row, its column and what was taken.
#include "formati/numeri.h"

#include <gtest/gtest.h>

#include "formati/tabella.h"

namespace {

// One row of the table: a text placed in a given column. The column matters as much as the text,
// because it sets the unit a bare number or an unknown word is read in. An empty valore means the
// cell must stay without a value, which is not the same as 0.
struct Caso {
  const char* nome;
  const char* colonna;
  const char* testo;
  std::optional<double> valore;
  const char* avviso;  // the warning after "riga 2: «colonna» ", or nullptr for none
};

// Any column not listed falls through to the completion. A case for a new column needs its own
// branch here, or it would be compared with the wrong field.
std::optional<double> valore_letto(const TaskImportato& t, std::string_view colonna) {
  if (colonna == "Costo") return t.cost;
  if (colonna == "Durata") return t.duration_days;
  if (colonna == "Lavoro") return t.work_hours;
  if (colonna == "Margine totale") return t.float_days;
  return t.pct_complete;
}

TEST(NumeriDaTesto, LettiComeScrittiOAvvisati) {
  // With both separators present the last one marks the decimals. A single separator before three
  // digits is taken as decimal and reported, as 12.500 could be twelve thousand; 0,500 stays
  // silent because no thousands group follows a lone zero. Days and hours convert at 8 hours a
  // day: 16h is 2 days, 5d of work is 40 hours. An unknown word leaves the number in the column's
  // unit, so 2 settimane is 2 days, not 10. Two numbers in a cell give no value at all.
  const Caso casi[] = {
      // Readings of the rules, without a word.
      {"migliaia_e_decimali", "Costo", "1.234,56", 1234.56, nullptr},
      {"euro", "Costo", "€ 1.234,56", 1234.56, nullptr},
      {"euro_dopo", "Costo", "1.234,56 EUR", 1234.56, nullptr},
      {"virgola", "Costo", "12,5", 12.5, nullptr},
      {"zero_virgola", "Costo", "0,500", 0.5, nullptr},
      {"migliaia_virgola", "Costo", "12,500.00", 12500, nullptr},
      {"negativo", "Costo", "-3", -3, nullptr},
      {"percento", "% completato", "50%", 50, nullptr},
      {"giorni_g", "Durata", "5g", 5, nullptr},
      {"giorni_parola", "Durata", "5 giorni", 5, nullptr},
      {"ore", "Durata", "16h", 2, nullptr},
      {"ore_parola", "Durata", "16 ore", 2, nullptr},
      {"hrs", "Durata", "8 hrs", 1, nullptr},
      {"lavoro_giorni", "Lavoro", "5d", 40, nullptr},
      {"trattino", "Costo", "—", std::nullopt, nullptr},
      // Thousands without decimals: unambiguous when repeated.
      {"migliaia_ripetute", "Costo", "1.234.568", 1234568, nullptr},
      {"migliaia_spazi", "Costo", "1 234 568,50", 1234568.5, nullptr},
      // Texts that are not taken as written.
      {"timedelta", "Durata", "10 days 00:00:00", std::nullopt,
       "«10 days 00:00:00»: più di un numero, nessun valore preso"},
      {"giorni_e_ore", "Durata", "10d 4h", std::nullopt, "«10d 4h»: più di un numero, nessun valore preso"},
      {"settimane", "Durata", "2 settimane", 2, "«2 settimane»: parola «settimane» non riconosciuta, preso 2 giorni"},
      {"iva", "Costo", "€ 1.200 + IVA 22%", std::nullopt, "«€ 1.200 + IVA 22%»: più di un numero, nessun valore preso"},
      {"migliaia_punto", "Costo", "12.500", 12.5,
       "«12.500»: separatore seguito da tre cifre, forse delle migliaia, preso 12,5"},
      {"migliaia_virgola_sola", "Costo", "12,500", 12.5,
       "«12,500»: separatore seguito da tre cifre, forse delle migliaia, preso 12,5"},
      {"dollari", "Costo", "$12,500", 12.5,
       "«$12,500»: separatore seguito da tre cifre, forse delle migliaia, preso 12,5"},
      {"parentesi", "Costo", "(1.234,00)", -1234, "«(1.234,00)»: numero tra parentesi, letto come negativo, preso -1234"},
      {"lettere", "Costo", "circa mille", std::nullopt, "«circa mille»: nessun numero, nessun valore preso"},
      {"lavoro_mesi", "Lavoro", "3 mesi", 3, "«3 mesi»: parola «mesi» non riconosciuta, preso 3 ore"},
      {"data_in_costo", "Costo", "1-2", std::nullopt, "«1-2»: più di un numero, nessun valore preso"},
      {"segno_oltre_ascii", "Costo", "5 ™", 5, "«5 ™»: segno «™» non riconosciuto, preso 5"},
      {"lettere_accentate", "Durata", "3 settimàne", 3, "«3 settimàne»: parola «settimàne» non riconosciuta, preso 3 giorni"},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    // The header is row 1 and the single task row 2, hence the "riga 2" that opens the expected
    // warnings.
    auto p = leggi_tabella(RigheTabella{{"UID", "Nome", c.colonna}, {"1", "A", c.testo}});
    ASSERT_TRUE(p.has_value()) << p.error();
    ASSERT_EQ(p->tasks.size(), 1u);
    const auto v = valore_letto(p->tasks[0], c.colonna);
    // Once both sides are known to be filled or empty together, the two dereferences below are
    // valid.
    ASSERT_EQ(v.has_value(), c.valore.has_value());
    if (v) {
      EXPECT_DOUBLE_EQ(*v, *c.valore);
    }
    // The list stays empty for readings that should be silent, so the comparison also catches a
    // warning nobody asked for.
    std::vector<std::string> attesi;
    if (c.avviso) attesi.push_back(std::string("riga 2: «") + c.colonna + "» " + c.avviso);
    EXPECT_EQ(p->warnings, attesi);
  }
}

}  // namespace

namespace {

// A date column's text that is no date leaves the date empty and says so; the spellings the rules read stay silent.
TEST(DateDaTesto, NonLeggibiliAvvisate) {
  // The day comes before the month: 02/03/26 is 2 March 2026, and 3/15/2026 is refused rather than
  // swapped. Days that do not exist are refused too, 30 February as well as 29 February in 2026,
  // which is not a leap year. A weekday or a month in letters makes the whole text unreadable.
  struct CasoData {
    const char* nome;
    const char* testo;
    std::optional<std::string> data;
  } casi[] = {
      {"giorno_mese_anno", "15/03/2025", "2025-03-15"},
      {"iso", "2025-03-15", "2025-03-15"},
      {"anno_a_due_cifre", "02/03/26", "2026-03-02"},
      {"giorno_della_settimana", "lun 02/03/26", std::nullopt},
      {"mese_in_lettere", "2 marzo 2026", std::nullopt},
      {"trenta_febbraio", "2026-02-30", std::nullopt},
      {"inglese_con_giorno", "Mon 3/2/26", std::nullopt},
      {"mese_prima", "3/15/2026", std::nullopt},
      {"ventinove_febbraio", "29/02/2026", std::nullopt},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    // The same text fills two date columns, so one bad spelling must give two warnings, in column
    // order, and leave both fields empty.
    auto p = leggi_tabella(RigheTabella{{}, {"UID", "Nome", "Inizio", "Fine effettiva"}, {"1", "A", c.testo, c.testo}});
    ASSERT_TRUE(p.has_value()) << p.error();
    EXPECT_EQ(p->tasks[0].start, c.data);
    EXPECT_EQ(p->tasks[0].actual_finish, c.data);
    std::vector<std::string> attesi;
    if (!c.data) {
      // A blank row, the header, then the task on row 3.
      for (const char* colonna : {"Inizio", "Fine effettiva"})
        attesi.push_back(std::string("riga 3: «") + colonna + "» «" + c.testo +
                         "»: data non leggibile, cella lasciata vuota");
    }
    EXPECT_EQ(p->warnings, attesi);
  }
}

}  // namespace

namespace {

// Smaller readings: a UID as written (12.0 is not 12), link types of another language and lags in a unit the reader
// does not know read by the lag rule and said, completions that all look like fractions.
TEST(LettureMinori, DetteOLetteComeScritte) {
  // Lags become minutes at 480 a day: 2 days are 960 and -1g is -480. An unknown type with a
  // readable lag, 1FI+2, becomes FS and keeps the lag, while 1II, with no number after the
  // letters, becomes FS with lag 0. The predecessor 7 is kept although no task has that UID.
  // Completions of 0.5 and 1 stay percentages and bring one warning for the whole column, without
  // a row number; a 50 beside them settles the question and nothing is said.
  struct CasoPiccolo {
    const char* nome;
    RigheTabella righe;
    std::vector<std::string> uid;
    std::vector<std::string> legami;  // "pred type lag" of the last task
    std::vector<std::string> avvisi;
  } casi[] = {
      {"uid_come_scritto", {{"UID", "Nome", "Predecessori"}, {"1.0", "A", ""}, {"12.0", "B", "1"}, {"012", "C", ""}},
       {"1.0", "12.0", "012"}, {}, {}},
      {"uid_non_intero", {{"UID", "Nome"}, {"1.5", "A"}}, {"1.5"}, {}, {}},
      {"tipo_ii", {{"UID", "Nome", "Predecessori"}, {"1", "A", ""}, {"2", "B", "1II"}}, {"1", "2"}, {"1FS0"},
       {"riga 3: ritardo di «1II» non riconosciuto"}},
      {"tipo_fi", {{"UID", "Nome", "Predecessori"}, {"1", "A", ""}, {"2", "B", "7FI"}}, {"1", "2"}, {"7FS0"},
       {"riga 3: ritardo di «7FI» non riconosciuto"}},
      {"tipo_fi_con_ritardo", {{"UID", "Nome", "Predecessori"}, {"1", "A", ""}, {"2", "B", "1FI+2"}}, {"1", "2"},
       {"1FS960"}, {"riga 3: tipo di legame di «1FI+2» non riconosciuto: letto come FS con ritardo di 2 giorni"}},
      {"tipo_if_con_ritardo", {{"UID", "Nome", "Predecessori"}, {"1", "A", ""}, {"2", "B", "1IF-1g"}}, {"1", "2"},
       {"1FS-480"}, {"riga 3: tipo di legame di «1IF-1g» non riconosciuto: letto come FS con ritardo di -1 giorni"}},
      {"ritardo_unita_ignota", {{"UID", "Nome", "Predecessori"}, {"1", "A", ""}, {"2", "B", "1FS+2x"}}, {"1", "2"},
       {"1FS960"}, {"riga 3: ritardo di «1FS+2x»: parola «x» non riconosciuta, preso 2 giorni"}},
      {"tipo_ff", {{"UID", "Nome", "Predecessori"}, {"1", "A", ""}, {"2", "B", "1FF"}}, {"1", "2"}, {"1FF0"}, {}},
      {"ritardo_settimane", {{"UID", "Nome", "Predecessori"}, {"1", "A", ""}, {"2", "B", "1FS+2 settimane"}},
       {"1", "2"},
       {"1FS960"},
       {"riga 3: ritardo di «1FS+2 settimane»: parola «settimane» non riconosciuta, preso 2 giorni"}},
      {"ritardo_due_numeri", {{"UID", "Nome", "Predecessori"}, {"1", "A", ""}, {"2", "B", "1FS+10d 4h"}},
       {"1", "2"}, {"1FS0"}, {"riga 3: ritardo di «1FS+10d 4h» non riconosciuto"}},
      {"completamenti_frazioni", {{"UID", "Nome", "% completato"}, {"1", "A", "0.5"}, {"2", "B", "1"}}, {"1", "2"},
       {},
       {"«% completato»: nessun completamento del file supera 1, letti come percentuali (0,5 è lo 0,5 %): se sono "
        "frazioni, scrivili come 50%"}},
      {"completamenti_percento", {{"UID", "Nome", "% completato"}, {"1", "A", "0.5"}, {"2", "B", "50"}}, {"1", "2"},
       {}, {}},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    auto p = leggi_tabella(c.righe);
    ASSERT_TRUE(p.has_value()) << p.error();
    std::vector<std::string> uid, legami;
    // UIDs are collected as text, so 12.0 turned into 12, or 012 losing its zero, would show.
    for (const auto& t : p->tasks) uid.push_back(t.uid);
    // Links are taken from the last task alone, the one that carries the spelling under test.
    // Gluing predecessor, type and lag together, as in 1FS960, checks all three in one comparison.
    for (const auto& l : p->tasks.back().predecessors)
      legami.push_back(l.pred_uid + l.type + std::to_string(l.lag_minutes));
    EXPECT_EQ(uid, c.uid);
    EXPECT_EQ(legami, c.legami);
    EXPECT_EQ(p->warnings, c.avvisi);
  }
}

}  // namespace
