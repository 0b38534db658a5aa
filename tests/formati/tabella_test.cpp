/*
 * Checks the path from text to plan: CSV bytes become rows of strings, a header row is found among
 * them, and the rows below it become tasks, resources, assignments and predecessor links. Tables
 * are written in the tests, either as CSV text or directly as rows, so each stage can be tested
 * without a file. Notes about sheet cells travel beside the rows and refer to them by position.
 * Bad input ends in one of two ways, and the tests pin the exact Italian text of both: an error
 * that refuses the whole table, or a warning that leaves a value out and goes on.
 */
#include "formati/tabella.h"

#include <gtest/gtest.h>

namespace {

// Uses EXPECT because ASSERT cannot be used in a function that returns a value; on failure the
// caller gets an empty table, and its own comparison fails too.
RigheTabella csv_ok(std::string_view s) {
  auto r = leggi_csv(s);
  EXPECT_TRUE(r.has_value()) << (r ? "" : r.error());
  return r ? *r : RigheTabella{};
}

// With two semicolons and two commas in the first line the comma is chosen, so "a;b;c" stays one
// field. A lone CR ends a line as CR LF does, blank lines give no record, and a delimiter at the
// end of a line adds an empty field. A quote opens a quoted field only at its start: in ab"c it is
// plain text. Bytes that are not UTF-8 are read as Windows-1252, where E0 is "à" and 80 is "€".
TEST(Csv, DelimitatoreVirgoletteRighe) {
  struct Caso {
    const char* nome;
    std::string testo;
    RigheTabella righe;
  } casi[] = {
      {"punto_e_virgola", "UID;Nome;Durata;Predecessori\n1;A;2;", {{"UID", "Nome", "Durata", "Predecessori"}, {"1", "A", "2", ""}}},
      {"pareggio_virgola", "a;b;c,d,e\n1,2", {{"a;b;c", "d", "e"}, {"1", "2"}}},
      {"crlf_e_cr", "a,b\r\n1,2\r3,4\r\n", {{"a", "b"}, {"1", "2"}, {"3", "4"}}},
      {"righe_vuote_saltate", "a\n\n\nb\n", {{"a"}, {"b"}}},
      {"virgolette", "\"x,y\",\"a \"\"b\"\"\",\"riga\nnuova\"\n", {{"x,y", "a \"b\"", "riga\nnuova"}}},
      {"virgoletta_interna", "ab\"c,d", {{"ab\"c", "d"}}},
      {"campi_non_tagliati", " a , b ", {{" a ", " b "}}},
      {"bom", "\xEF\xBB\xBFUID,Nome", {{"UID", "Nome"}}},
      {"cp1252", "Attivit\xE0;Costo\nx;\x80 5", {{"Attività", "Costo"}, {"x", "€ 5"}}},
      {"vuoto", "", {}},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(csv_ok(c.testo), c.righe);
  }
}

TEST(Csv, RecordRifiutati) {
  EXPECT_EQ(leggi_csv("a,\"b\nc").error(), "CSV non valido: virgolette non chiuse nel record 1");
  // Records are counted from 1, the header included, so the bad one here is the second.
  EXPECT_EQ(leggi_csv("a\n\"b\"x,c").error(), "CSV non valido: testo dopo le virgolette di chiusura nel record 2");
  // As many columns as a sheet holds, and not one more: a line of millions of separators is no plan.
  std::string campi(16383, ',');
  // 16383 separators make 16384 empty fields, exactly the limit; one more comma, as below, makes
  // 16385.
  auto al_limite = leggi_csv("a\n" + campi + "\n");
  ASSERT_TRUE(al_limite.has_value()) << al_limite.error();
  EXPECT_EQ((*al_limite)[1].size(), 16384u);
  auto oltre_vuoti = leggi_csv("a\n" + campi + ",\n");
  ASSERT_FALSE(oltre_vuoti.has_value());
  EXPECT_EQ(oltre_vuoti.error(), "CSV non valido: più di 16384 campi nel record 2");
  // The same excess after a quoted first field: the limit must hold however the fields before it
  // were written.
  auto oltre = leggi_csv("a\n\"x\"" + campi + ",\n");
  ASSERT_FALSE(oltre.has_value());
  EXPECT_EQ(oltre.error(), "CSV non valido: più di 16384 campi nel record 2");
}

// Read in pieces of any size, a byte-order mark, a quote and a CR LF cut between them included, the records are
// those of the text read whole; the receiver keeps of each cell only what it asks.
TEST(Csv, LetturaAPezzi) {
  // Five line ends give only four records: one closes a blank line, one lies inside quotes, and
  // the last record has none. The whole reading gives the expected rows for the readings in
  // pieces.
  const std::string testo = "\xEF\xBB\xBFUID;Nome;Note\r\n1;\"Scavo \"\"A\"\"\";lunga nota\r\n\r\n2;B;\"x;\ny\"\n3;C;";
  auto intero = leggi_csv(testo);
  ASSERT_TRUE(intero.has_value()) << intero.error();
  ASSERT_EQ(intero->size(), 4u);
  EXPECT_EQ((*intero)[1], (std::vector<std::string>{"1", "Scavo \"A\"", "lunga nota"}));
  EXPECT_EQ((*intero)[3], (std::vector<std::string>{"3", "C", ""}));
  struct Prime : RicevitoreCsv {
    RigheTabella righe;
    // Columns count from 0, so this shortens the third: "lunga nota" is kept as "lun", and "Note"
    // in the header as "Not".
    std::size_t da_tenere(std::size_t colonna) const override { return colonna == 2 ? 3 : 100; }
    void record(std::span<const std::string> celle) override { righe.emplace_back(celle.begin(), celle.end()); }
  };
  // Steps of one byte split every sequence there is, the byte-order mark, doubled quotes and CR LF
  // among them; 64 exceeds the 63 bytes of the text and hands it over in one piece.
  for (std::size_t passo : {1u, 2u, 3u, 5u, 64u}) {
    SCOPED_TRACE(passo);
    Prime r;
    LetturaCsv l(';', false, r);
    for (std::size_t i = 0; i < testo.size(); i += passo) ASSERT_TRUE(l.analizza(std::string_view(testo).substr(i, passo)));
    // "3;C;" has no line end, so only this call can tell that the record is complete. Without it
    // the count would stop at three.
    auto n = l.concludi();
    ASSERT_TRUE(n.has_value()) << n.error();
    EXPECT_EQ(*n, 4u);
    ASSERT_EQ(r.righe.size(), 4u);
    for (std::size_t k = 0; k < 4; ++k) {
      auto atteso = (*intero)[k];
      if (atteso.size() > 2) atteso[2] = atteso[2].substr(0, 3);
      EXPECT_EQ(r.righe[k], atteso);
    }
  }
}

TEST(Tabella, NumeriGiorniFlag) {
  // When both signs occur, the last one is the decimal mark: "1.234,56" and "1,234.56" are the
  // same number. A comma alone is always decimal, so "1,234" is 1.234 and not a thousand. The
  // percent sign is dropped without dividing, and text that is not wholly a number, such as "1-2",
  // gives no value rather than its first part.
  struct CasoNumero {
    const char* nome;
    const char* testo;
    std::optional<double> valore;
  } numeri[] = {
      {"migliaia_punto", "1.234,56", 1234.56}, {"euro", "€ 1.234,56", 1234.56}, {"virgola", "12,5", 12.5},
      {"virgola_sola", "1,234", 1.234},        {"migliaia_virgola", "12,500.00", 12500},
      {"migliaia_virgola_decimali", "1,234.56", 1234.56}, {"percento", "50%", 50}, {"negativo", "-3", -3},
      {"lettere", "abc", std::nullopt},        {"vuoto", "", std::nullopt},  {"trattino", "1-2", std::nullopt},
  };
  for (const auto& c : numeri) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(numero_da_testo(c.testo), c.valore);
  }
  // Hours become days of 8 hours, so "16h" is 2. A bare number is already in days, and text
  // without a number gives nothing.
  struct CasoGiorni {
    const char* nome;
    const char* testo;
    std::optional<double> giorni;
  } giorni[] = {{"numero", "5", 5},       {"g", "5g", 5},          {"giorni", "5 giorni", 5}, {"d", "5d", 5},
                {"days", "5 days", 5},    {"ore_h", "16h", 2},     {"ore", "16 ore", 2},      {"virgola", "2,5", 2.5},
                {"settimana", "1 settimana", 1}, {"hrs", "8 hrs", 1}, {"gg", "10 gg", 10},   {"niente", "x", std::nullopt}};
  for (const auto& c : giorni) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(giorni_da_testo(c.testo), c.giorni);
  }
  // Case and outer spaces do not matter. What is not a known yes, "2" and the empty text included,
  // counts as no.
  struct CasoFlag {
    const char* testo;
    bool v;
  } flag[] = {{"X", true}, {"sì", true}, {"SI", true}, {"TRUE", true}, {"vero", true}, {" 1 ", true},
              {"no", false}, {"2", false}, {"falso", false}, {"", false}};
  for (const auto& c : flag) {
    SCOPED_TRACE(c.testo);
    EXPECT_EQ(flag_da_testo(c.testo), c.v);
  }
}

// Headers are matched without regard to case or outer spaces but returned as written. Title rows
// above the header are passed over within the first ten rows only: a header in the eleventh is not
// found. When two columns mean the same field the first wins, so the second "Costo" and "Duration"
// after "Durata" are left out. No header gives an empty list.
TEST(Tabella, RilevaIntestazione) {
  struct Caso {
    const char* nome;
    RigheTabella righe;
    std::vector<std::string> colonne;
  } casi[] = {
      {"nome_con_spazi", {{" Nome ", "Uid"}}, {" Nome ", "Uid"}},
      {"maiuscole_accento", {{"ATTIVITÀ", "ID"}}, {"ATTIVITÀ", "ID"}},
      {"titoli_sopra", {{"Progetto Alfa"}, {}, {"UID", "Task Name", "Costo", "Costo", "Durata", "Duration"}},
       {"UID", "Task Name", "Costo", "Durata"}},
      {"nome_task_non_riconosciuto", {{"Nome task", "UID"}}, {}},
      {"oltre_la_decima", {{"x"}, {"x"}, {"x"}, {"x"}, {"x"}, {"x"}, {"x"}, {"x"}, {"x"}, {"x"}, {"Nome", "UID"}}, {}},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(colonne_rilevate(c.righe), c.colonne);
  }
}

// A row with Nome and another known column but no UID is still taken for a header, so its error
// names the missing column instead of saying that no header was found.
TEST(Tabella, Errori) {
  struct Caso {
    const char* nome;
    RigheTabella righe;
    const char* errore;
  } casi[] = {
      {"senza_intestazione", {{"a", "b"}}, "intestazione non riconosciuta: servono almeno le colonne Nome e UID/ID"},
      {"vuoto", {}, "intestazione non riconosciuta: servono almeno le colonne Nome e UID/ID"},
      {"senza_uid", {{"Nome", "Durata"}, {"A", "1"}},
       "colonna UID/ID non trovata: serve per collegare predecessori e assegnazioni"},
      {"righe_senza_nome", {{"Nome", "UID"}, {"", "1"}}, "nessuna riga di attività trovata sotto l'intestazione"},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    auto r = leggi_tabella(c.righe);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), c.errore);
  }
}

TEST(Tabella, RigheInTask) {
  // The title line is row 1 and the header row 2, so the nameless-UID case "Nessuno" is reported
  // as row 5. The last line has a UID but no name and gives no task.
  auto righe = csv_ok(
      "Piano;;\n"
      "UID;Nome;WBS;Milestone;Inizio;Fine;Durata;% completato;Costo;Lavoro;Predecessori;Risorse;Critico\n"
      "1;Scavo;1.1;X;15/03/2025;2025-03-20;80h;50%;€ 12.500,00;5d;;\"Rossi; Bianchi [50%]; Rossi\";sì\n"
      "2;Getto;1.2;no;;;10 gg;0,5;12,500.00;16;1;Rossi [metà];\n"
      ";Nessuno;;;;;;;;;;;\n"
      "3;;\n");
  auto r = leggi_tabella(righe);
  ASSERT_TRUE(r.has_value()) << r.error();
  const auto& p = *r;
  ASSERT_EQ(p.tasks.size(), 2u);
  const auto& a = p.tasks[0];
  EXPECT_EQ(a.uid, "1");
  EXPECT_EQ(a.wbs, "1.1");
  EXPECT_TRUE(a.is_milestone);
  EXPECT_EQ(a.start, "2025-03-15");
  EXPECT_EQ(a.finish, "2025-03-20");
  // "80h" in the duration column is 80 / 8 = 10 days.
  EXPECT_DOUBLE_EQ(*a.duration_days, 10);
  EXPECT_DOUBLE_EQ(*a.pct_complete, 50);
  EXPECT_DOUBLE_EQ(*a.cost, 12500);
  EXPECT_DOUBLE_EQ(*a.work_hours, 40);  // five days of hours
  const auto& b = p.tasks[1];
  EXPECT_FALSE(b.is_milestone);
  // "0,5" is taken as half a percent, not as a fraction meaning 50, and agrees with "50%" giving
  // 50 above.
  EXPECT_DOUBLE_EQ(*b.pct_complete, 0.5);
  EXPECT_DOUBLE_EQ(*b.cost, 12500);
  // A number without a unit in the work column is already hours, unlike in the duration column,
  // where it is days.
  EXPECT_DOUBLE_EQ(*b.work_hours, 16);
  ASSERT_EQ(b.predecessors.size(), 1u);
  // Resources Rossi; Bianchi [50%]; Rossi, then Rossi [metà].
  ASSERT_EQ(p.resources.size(), 2u);
  EXPECT_EQ(p.resources[0].uid, "Rossi");
  EXPECT_EQ(p.resources[1].uid, "Bianchi");
  // A resource is known by its name, which serves as its UID, so three mentions of Rossi make one
  // resource. Assignments are not merged: three from the first task and one from the second.
  // "[50%]" gives 0.5 units, and "[metà]", which cannot be read, falls back to 1.
  ASSERT_EQ(p.assignments.size(), 4u);
  EXPECT_DOUBLE_EQ(p.assignments[1].units, 0.5);
  EXPECT_DOUBLE_EQ(p.assignments[3].units, 1.0);

  // Every piece of the predecessor syntax in one cell.
  RigheTabella h = {{"UID", "Nome", "Predecessori"},
                    {"9", "Pareti", "4FS+1,5g; 2 ss ; 7 FF -1g;7SS+4h;7FI;A12;3,5;7FS+2"}};
  // A day of lag is 480 minutes and a lag without a unit is in days, so "+2" is 960 and "+4h" is
  // 240. A missing type means FS. An entry whose number is readable keeps its link even when the
  // rest is not: "7FI" links to 7 with no lag and a warning. "A12" has no leading number and gives
  // only a warning.
  auto q = leggi_tabella(h);
  ASSERT_TRUE(q.has_value());
  struct Legame {
    const char* pred;
    const char* tipo;
    int64_t lag;
  } attesi[] = {{"4", "FS", 480}, {"5", "FS", 0}, {"2", "SS", 0}, {"7", "FF", -480}, {"7", "SS", 240},
                {"7", "FS", 0},   {"3", "FS", 0}, {"5", "FS", 0},  {"7", "FS", 960}};
  const auto& l = q->tasks[0].predecessors;
  ASSERT_EQ(l.size(), std::size(attesi));
  for (std::size_t i = 0; i < l.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(l[i].pred_uid, attesi[i].pred);
    EXPECT_EQ(l[i].type, attesi[i].tipo);
    EXPECT_EQ(l[i].lag_minutes, attesi[i].lag);
  }
  EXPECT_EQ(q->warnings, (std::vector<std::string>{"riga 2: ritardo di «5g» non riconosciuto",
                                                   "riga 2: ritardo di «7FI» non riconosciuto",
                                                   "riga 2: predecessore «A12» non riconosciuto"}));
  ASSERT_GE(p.warnings.size(), 1u);
  EXPECT_EQ(p.warnings[0], "riga 5 (Nessuno): UID mancante, riga scartata");
}

// Every ";" and every "," separates entries, a comma inside a lag too: "4FS+1,5g" is 4FS+1 and 5g, the latter
// predecessor 5 with a lag that cannot be read.
TEST(Tabella, OgniVirgolaSeparaLeVoci) {
  // The unit goes with the entry it is written in. In "4SS+1,5h;2" the h belongs to the 5, so the
  // lag of 4 is one day, 480 minutes, and not an hour; the entry "5h" becomes a link to 5 without
  // lag and gives the one warning.
  struct Caso {
    const char* nome;
    const char* cella;
    const char* legami;  // pred type lag, ...
    std::size_t avvisi;
  } casi[] = {
      {"tre_voci", "1+1,5,3", "1FS480 5FS0 3FS0", 0},
      {"due_voci", "1FS+2,3", "1FS960 3FS0", 0},
      {"decimale_con_unita", "4FS+1,5g", "4FS480 5FS0", 1},
      {"decimale_in_ore", "4SS+1,5h;2", "4SS480 5FS0 2FS0", 1},
      {"decimale_poi_voce", "4FS-0,5g,3", "4FS0 5FS0 3FS0", 1},
      {"ritardo_in_ore", "4SS+12h", "4SS720", 0},
      {"senza_segno", "3,5", "3FS0 5FS0", 0},
      {"punto_e_virgola", "1+1;5", "1FS480 5FS0", 0},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    auto p = leggi_tabella(RigheTabella{{"UID", "Nome", "Predecessori"}, {"9", "X", c.cella}});
    ASSERT_TRUE(p.has_value()) << p.error();
    std::string legami;
    for (const auto& l : p->tasks[0].predecessors)
      legami += (legami.empty() ? "" : " ") + l.pred_uid + l.type + std::to_string(l.lag_minutes);
    EXPECT_EQ(legami, c.legami);
    EXPECT_EQ(p->warnings.size(), c.avvisi);
  }
}

// The bounds of a plan's texts hold for tables too: a name beyond 4096 bytes is cut with a warning, any other cell
// a task is read from refuses the file with the row and the column's header; cells of other columns and rows that
// give no task are not looked at.
TEST(Tabella, TestiOltreIlLimite) {
  // All digits, so that it could pass for a UID, a cost or a predecessor: only its length can be
  // the reason for a refusal.
  const std::string lungo(5000, '7');
  struct Caso {
    const char* nome;
    RigheTabella righe;
    const char* errore;
    std::string nome_letto;
    std::vector<std::string> avvisi;
  } casi[] = {
      {"nome_tagliato", {{"UID", "Nome"}, {"1", " " + std::string(5000, 'n')}}, nullptr, std::string(4095, 'n'),
       {"riga 2: nome più lungo di 4096 byte, troncato"}},
      {"colonna_non_letta", {{"UID", "Nome", "Note"}, {"1", "A", lungo}}, nullptr, "A", {}},
      {"riga_senza_nome", {{"UID", "Nome"}, {"1", "A"}, {lungo, ""}}, nullptr, "A", {}},
      {"uid", {{"UID", "Nome"}, {"1", "A"}, {lungo, "B"}}, "riga 3: testo oltre 4096 byte nella colonna «UID»", "",
       {}},
      {"costo", {{" Costo ", "UID", "Nome"}, {lungo, "1", "A"}}, "riga 2: testo oltre 4096 byte nella colonna « Costo »",
       "", {}},
      {"elenco_di_predecessori", {{"UID", "Nome", "Predecessori"}, {"1", "A", std::string((1 << 20) + 1, ';')}},
       "riga 2: testo oltre 1048576 byte nella colonna «Predecessori»", "", {}},
      {"predecessore", {{"UID", "Nome", "Predecessori"}, {"1", "A", "2;" + lungo}},
       "riga 2: testo oltre 4096 byte nella colonna «Predecessori»", "", {}},
      {"risorsa", {{"UID", "Nome", "Risorse"}, {"1", "A", "Rossi;" + lungo + " [50%]"}},
       "riga 2: testo oltre 4096 byte nella colonna «Risorse»", "", {}},
  };
  // The name is cut before its spaces are trimmed: the leading space takes one of the 4096 bytes,
  // which leaves 4095 letters. Lists have two bounds, 1048576 bytes for the whole predecessor cell
  // and 4096 for each entry, so "2;" followed by 5000 digits passes the first and fails the
  // second. Errors quote the header as written, spaces included.
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    auto r = leggi_tabella(c.righe);
    if (c.errore) {
      ASSERT_FALSE(r.has_value());
      EXPECT_EQ(r.error(), c.errore);
      continue;
    }
    ASSERT_TRUE(r.has_value()) << r.error();
    EXPECT_EQ(r->tasks[0].name, c.nome_letto);
    EXPECT_EQ(r->warnings, c.avvisi);
  }
}

// A warning repeated for thousands of rows is given a hundred times, then counted in one line, each kind apart.
TEST(Tabella, AvvisiRipetutiRaggruppati) {
  RigheTabella righe{{"UID", "Nome", "Predecessori"}, {"1", "A", "x"}};
  for (int i = 0; i < 150; ++i) righe.push_back({"", "Senza " + std::to_string(i)});
  righe.push_back({"2", "B", "y"});
  auto p = leggi_tabella(righe);
  ASSERT_TRUE(p.has_value()) << p.error();
  // One for "x", a hundred for the missing UIDs, one for "y" and one count: 103. The warning for
  // "y" still appears although the other kind is used up, and the count comes after all single
  // warnings.
  ASSERT_EQ(p->warnings.size(), 103u);
  EXPECT_EQ(p->warnings[0], "riga 2: predecessore «x» non riconosciuto");
  EXPECT_EQ(p->warnings[1], "riga 3 (Senza 0): UID mancante, riga scartata");
  EXPECT_EQ(p->warnings[100], "riga 102 (Senza 99): UID mancante, riga scartata");
  EXPECT_EQ(p->warnings[101], "riga 153: predecessore «y» non riconosciuto");
  EXPECT_EQ(p->warnings[102], "… e altre 50 righe senza UID");
}

// A sheet's cells that hold no value stay empty, each warning naming its row and column, grouped by kind as the
// others: 150 error cells and 120 durations in a date column give a hundred lines of each and two counts. A duration
// in the duration column is read as hours and says nothing; a note on the header row is none of the plan's.
TEST(Tabella, NoteDelleCelleRaggruppate) {
  RigheTabella righe{{"UID", "Nome", "Costo", "Fine", "Durata"}};
  // Notes count rows and columns from 0, while warnings count rows from 1: a note on row 1 is
  // reported as "riga 2". This first one lies on the header row.
  std::vector<NotaCella> note{{0, 1, NotaCella::Tipo::errore, "#REF!"}};
  for (std::size_t i = 1; i <= 150; ++i) {
    righe.push_back({std::to_string(i), "T" + std::to_string(i), "#DIV/0!", "12h", "36h"});
    note.push_back({i, 2, NotaCella::Tipo::errore, "#DIV/0!"});
    // Beyond row 120 the "12h" in Fine has no note, so it is judged as ordinary text.
    if (i <= 120) note.push_back({i, 3, NotaCella::Tipo::durata, {}});
    note.push_back({i, 4, NotaCella::Tipo::durata, {}});
  }
  auto p = leggi_tabella(righe, note);
  ASSERT_TRUE(p.has_value()) << p.error();
  ASSERT_EQ(p->tasks.size(), 150u);
  EXPECT_EQ(p->tasks[0].cost, std::nullopt);
  EXPECT_EQ(p->tasks[0].finish, std::nullopt);
  EXPECT_EQ(p->tasks[0].duration_days, 4.5);
  // The 30 rows whose "12h" is a text, no cell of a duration, say that it is no date.
  ASSERT_EQ(p->warnings.size(), 232u);
  EXPECT_EQ(p->warnings[0], "riga 2: «Costo» contiene l'errore #DIV/0!, non un valore: cella lasciata vuota");
  EXPECT_EQ(p->warnings[1], "riga 2: «Fine» contiene un'ora o una durata, non una data: cella lasciata vuota");
  // Rows 2 to 101 give two warnings each and fill places 0 to 199. By then both kinds have reached
  // a hundred, so the next 20 rows only add to the counts, and the first text "12h", on row 122,
  // takes place 200. With its 30 lines and the two counts the total is 232.
  EXPECT_EQ(p->warnings[200], "riga 122: «Fine» «12h»: data non leggibile, cella lasciata vuota");
  EXPECT_EQ(p->warnings[230], "… e altre 50 celle con un errore lasciate vuote");
  EXPECT_EQ(p->warnings[231], "… e altre 20 ore o durate in colonne di date lasciate vuote");
}

// Cells are turned into the text the table reader parses. A whole number has no decimal part, a
// percentage is multiplied by 100 to match what "50%" gives in a CSV file, and a date is written
// as year-month-day. A serial below one, such as 0.5, holds no day and stays a number. A boolean
// gives "true" in lower case, whatever its own text says.
TEST(Tabella, TestoDelleCelleDelFoglio) {
  struct Caso {
    const char* nome;
    Cella c;
    const char* testo;
  } casi[] = {
      {"intero", {TipoCella::numero, 12, "", "", {}}, "12"},
      {"negativo", {TipoCella::numero, -12.0, "", "", {}}, "-12"},
      {"frazione", {TipoCella::numero, 0.25, "", "", {}}, "0.25"},
      {"booleano", {TipoCella::booleano, 1, "TRUE", "", {}}, "true"},
      {"data", {TipoCella::data, 45731, "", "", {}}, "2025-03-15"},
      {"solo_ora", {TipoCella::data, 0.5, "", "", {}}, "0.5"},
      {"percento", {TipoCella::percentuale, 0.5, "", "", {}}, "50"},
      {"percento_decimale", {TipoCella::percentuale, 0.125, "", "", {}}, "12.5"},
      {"errore", {TipoCella::errore, 0, "#N/A", "", {}}, "#N/A"},
      {"vuota", {}, ""},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(testo_cella(c.c), c.testo);
  }
}

}  // namespace
