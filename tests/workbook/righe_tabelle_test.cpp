// Where the workbook's tables end: rows appended above the totals, a blank key that ends a table, notes and forgotten
// rows under it; and numbers typed as text in its number columns, which are not read.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "app/comandi/dispatcher.h"
#include "formati/workbook/lettura.h"
#include "tests/db/aiuto_db.h"
#include "tests/workbook/libro_prova.h"

namespace {

// The header sits on row 4, so the first activity is on row 5. The tests count on the column
// order: CostoOrario is E, Materiali is N, and O stays free for a test that adds a column. The WBS
// sheet is left selected.
void intestazione_wbs(LibroProva& l) {
  l.foglio("WBS e Stima Costi")
      .riga_testi("A4", {"ID", "Attivita", "Fase", "Risorsa", "CostoOrario", "O", "M", "P", "PERT", "Sigma",
                         "OreGiorno", "EffortOre", "CostoPersone", "Materiali"});
}

// A workbook with the WBS header, filled in by `riempi`, as the reader reads it.
Result<DatiWorkbook> leggi_libro(const std::function<void(LibroProva&)>& riempi) {
  CartellaTemporanea cartella;
  const std::string percorso = cartella.file("w.xlsx");
  {
    // The inner block ends the workbook's life before the read: its destructor writes the file,
    // and without it `leggi_workbook` would find nothing complete at that path.
    LibroProva l(percorso);
    intestazione_wbs(l);
    // Runs after the header, so `riempi` finds the WBS sheet already there and selected, and may
    // add header cells or other sheets.
    riempi(l);
  }
  return leggi_workbook(percorso);
}

// Writes `righe` (cell, text) under the WBS header, or on the risk sheet when the cell is prefixed by "R!".
struct CasoRighe {
  const char* nome;
  std::vector<std::pair<const char*, const char*>> celle;
  // Expected IDs in the order they are read; a row missing here must not have been read as an
  // activity.
  std::vector<std::string> attivita;
  std::vector<std::string> rischi;
  std::vector<std::string> avvisi;  // code, cell, message
};

// A table ends at a totals label or at the first row whose key cell is blank, even if its other
// cells are filled. In `riga_vuota_inserita` A6 is blank, so rows 7 and 8 are left out and
// reported once, at A7, with their range, while the totals label in A11 is not counted among them.
// Content under the totals gets a different message, as for rows 11 and 12 of
// `riga_dopo_i_totali`.
TEST(RigheTabelle, FineDellaTabella) {
  const char* kEffort = "Effort totale (giorni-persona, somma PERT)";
  const char* kBac = "BAC — Budget At Completion";
  const CasoRighe casi[] = {
      {"due_righe_aggiunte_sopra_i_totali",
       {{"A5", "A1"}, {"B5", "Scavi"}, {"A6", "A2"}, {"B6", "Getti"}, {"A7", "A3"}, {"B7", "Solai"},
        {"A8", kEffort}, {"A9", "Deviazione standard di progetto (σ, attività indipendenti)"},
        {"A10", "Costo persone totale"}, {"A11", kBac}, {"A12", "Misura EV (senza contingency, base di misura)"},
        {"A13", "Sub-totale (diretto + indiretto)"}},
       {"A1", "A2", "A3"}, {}, {}},
      {"riga_vuota_inserita",
       {{"A5", "A1"}, {"B5", "Scavi"}, {"A7", "A2"}, {"B7", "Getti"}, {"A8", "A3"}, {"C8", "Strutture"}, {"A11", kEffort}},
       {"A1"}, {},
       {"XL_ROWS_IGNORED A7 La tabella finisce alla riga 6, senza chiave: non lette le righe sotto (righe 7–8)"}},
      {"id_vuoto_con_altre_celle",
       {{"A5", "A1"}, {"B5", "Scavi"}, {"B6", "Senza ID"}, {"A7", "A2"}, {"B7", "Getti"}},
       {"A1"},
       {},
       {"XL_ROWS_IGNORED A7 La tabella finisce alla riga 6, senza chiave: non lette le righe sotto (riga 7)"}},
      {"nota_sotto_la_tabella",
       {{"A5", "A1"}, {"B5", "Scavi"}, {"A8", "Nota: stime di marzo"}, {"A10", kEffort}},
       {"A1"},
       {},
       {"XL_ROWS_IGNORED A8 La tabella finisce alla riga 6, senza chiave: non lette le righe sotto (riga 8)"}},
      {"riga_dopo_i_totali",
       {{"A5", "A1"}, {"B5", "Scavi"}, {"A8", kEffort}, {"A9", kBac}, {"A11", "A9"}, {"B11", "Dimenticata"},
        {"A12", "A10"}},
       {"A1"}, {}, {"XL_ROWS_IGNORED A11 Contenuto fuori dalla tabella non letto: righe 11–12"}},
      {"due_rischi_aggiunti",
       {{"A5", "A1"}, {"B5", "Scavi"}, {"R!A6", "Frana"}, {"R!A7", "Pioggia"}, {"R!A8", "Sciopero"},
        {"R!A9", "Totale contingency stanziata (somma rischi)"}, {"R!A10", "Totale utilizzato"},
        {"R!A11", "Contingency a budget (da WBS)"}},
       {"A1"}, {"Frana", "Pioggia", "Sciopero"}, {}},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    auto d = leggi_libro([&](LibroProva& l) {
      // The risk header is on row 5, one lower than the WBS one, so risks start at row 6. The
      // sheet is there in every case, also in those that expect no risk.
      l.foglio("Buffer e Contingency").riga_testi("A5", {"Rischio", "Probabilita", "ImpattoStimato",
                                                         "ContingenzaStanziata"});
      for (const auto& [rif, testo] : c.celle) {
        const std::string_view r = rif;
        // The prefix only chooses the sheet: "R!A6" skips two characters and writes to A6 of the
        // risk sheet. The sheet is picked again for each cell because the previous one may have
        // selected the other.
        if (r.starts_with("R!"))
          l.foglio("Buffer e Contingency").testo(rif + 2, testo);
        else
          l.foglio("WBS e Stima Costi").testo(rif, testo);
      }
    });
    ASSERT_TRUE(d.has_value()) << d.error();
    std::vector<std::string> ids, rischi, avvisi;
    for (const auto& a : d->attivita) ids.push_back(a.id);
    for (const auto& r : d->rischi) rischi.push_back(r.descrizione);
    // These two codes are dropped because the workbook built here has no `_meta` sheet and only
    // part of the columns. Every other finding stays in the list, so an unexpected one fails the
    // case.
    for (const auto& a : d->avvisi)
      if (a.codice != "XL_NO_META" && a.codice != "XL_MISSING_COLUMN")
        avvisi.push_back(a.codice + " " + a.cella + " " + a.messaggio);
    EXPECT_EQ(ids, c.attivita);
    EXPECT_EQ(rischi, c.rischi);
    EXPECT_EQ(avvisi, c.avvisi);
  }
}

// A number typed as text is not read: its cell stays empty, named in a finding.
TEST(RigheTabelle, NumeriScrittiComeTesto) {
  struct Caso {
    const char* nome;
    const char* testo;
    // Empty in every case: even "55,50", which a person would read as 55.5, must not become a
    // number.
    std::optional<double> valore;
    // The message quotes the text without its outer spaces: " 12 " is reported as «12».
    const char* avviso;
  } casi[] = {
      {"decimali", "55,50", std::nullopt, "avviso XL_NUMBER_TEXT E5 Numero scritto come testo non letto: «55,50»"},
      {"migliaia", "5.000,00", std::nullopt,
       "avviso XL_NUMBER_TEXT E5 Numero scritto come testo non letto: «5.000,00»"},
      {"intero", " 12 ", std::nullopt, "avviso XL_NUMBER_TEXT E5 Numero scritto come testo non letto: «12»"},
      {"parole", "da definire", std::nullopt,
       "avviso XL_NUMBER_TEXT E5 Numero scritto come testo non letto: «da definire»"},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    // The same text goes into two number columns, CostoOrario (E) and Materiali (N), to show that
    // the rule isn't tied to one of them. The ID alone is enough for the row to count as an
    // activity.
    auto d = leggi_libro(
        [&](LibroProva& l) { l.foglio("WBS e Stima Costi").testo("A5", "A1").testo("E5", c.testo).testo("N5", c.testo); });
    ASSERT_TRUE(d.has_value()) << d.error();
    ASSERT_EQ(d->attivita.size(), 1u);
    EXPECT_EQ(d->attivita[0].costo_orario, c.valore);
    EXPECT_EQ(d->attivita[0].materiali, c.valore);
    std::vector<std::string> avvisi;
    // N5 holds the same text, so the filter on the cell leaves just the finding for E5 to compare.
    for (const auto& a : d->avvisi)
      if (a.codice == "XL_NUMBER_TEXT" && a.cella == "E5")
        avvisi.push_back(a.gravita + " " + a.codice + " " + a.cella + " " + a.messaggio);
    EXPECT_EQ(avvisi, std::vector<std::string>{c.avviso});
  }
}

}  // namespace

namespace {

// A row copied without a new ID: the preview names both cells; the import, which findings never stop, is refused by
// the project's key, leaving no file behind.
TEST(RigheTabelle, IdRipetuto) {
  CartellaTemporanea cartella;
  const std::string percorso = cartella.file("w.xlsx");
  {
    LibroProva l(percorso);
    intestazione_wbs(l);
    l.foglio("WBS e Stima Costi")
        .riga_testi("A5", {"A1", "Scavi"})
        .riga_testi("A6", {"A2", "Getti"})
        .riga_testi("A7", {"A2", "Getti"})
        .riga_testi("A8", {"A3", "Solai"});
  }
  // The finding sits on the second occurrence, A7, while its sentence names both cells.
  const std::string frase = "ID «A2» ripetuto nel foglio WBS e Stima Costi: celle A6 e A7";
  auto d = leggi_workbook(percorso);
  ASSERT_TRUE(d.has_value()) << d.error();
  // The reader keeps both A2 rows and only reports them; dropping one would hide the repetition
  // from the import below.
  ASSERT_EQ(d->attivita.size(), 4u);
  std::vector<std::string> avvisi;
  for (const auto& a : d->avvisi)
    if (a.codice == "XL_DUPLICATE_ID") avvisi.push_back(a.gravita + " " + a.cella + " " + a.messaggio);
  EXPECT_EQ(avvisi, std::vector<std::string>{"critico A7 " + frase});
  const std::string nuovo = cartella.file("nuovo.evmproj");
  auto r = smista_comando_json("importa_workbook", Json{{"origine", percorso}, {"destinazione", nuovo}, {"nome", "X"}});
  ASSERT_TRUE(r.has_value());
  // The outer value must be there, while the inner result carries the command's own failure.
  ASSERT_FALSE(r->has_value());
  // The message is SQLite's, after the step that failed. The key pairs the project with the
  // activity ID, so an ID has to be unique only within its project.
  EXPECT_EQ(r->error(), "scrittura del progetto: UNIQUE constraint failed: wbs_attivita.project_id, "
                        "wbs_attivita.id_attivita");
  // The destination did not exist before, so a refused import must not leave a half-filled project
  // there.
  EXPECT_FALSE(std::filesystem::exists(nuovo));
}

}  // namespace

namespace {

// A date typed as text the reader cannot read is named with its cell; a checkpoint left out for it is named with
// what it held.
TEST(RigheTabelle, DateNonLeggibili) {
  CartellaTemporanea cartella;
  const std::string percorso = cartella.file("w.xlsx");
  {
    LibroProva l(percorso);
    intestazione_wbs(l);
    l.foglio("Parametri").testo("A1", "Tasso di overhead").numero("B1", 0.1);
    // The month is spelled out, which is what makes the date unreadable for the reader; the same
    // form is used on all three sheets.
    l.foglio("Parametri").testo("A2", "Data inizio progetto").testo("B2", "1 aprile 2026");
    // Adds DataInizio in O4, the first column after the shared header, so that O5 is read as a
    // start date.
    l.foglio("WBS e Stima Costi").testo("O4", "DataInizio").riga_testi("A5", {"A1", "Scavi"}).testo("O5", "2 marzo 2026");
    // Row 5 has a text date and three numbers; row 6 has a true date, serial 46143, which is 1 May
    // 2026. Only the first should be lost.
    l.foglio("Monitoraggio EVM")
        .riga_testi("A4", {"Data", "Nota", "PctPianificato", "PctReale", "AC"})
        .testo("A5", "1 aprile 2026")
        .numero("C5", 0.4)
        .numero("D5", 0.35)
        .numero("E5", 9000.5)
        .data("A6", 46143)
        .numero("E6", 10000);
  }
  auto d = leggi_workbook(percorso);
  ASSERT_TRUE(d.has_value()) << d.error();
  // An unreadable date leaves the field empty rather than failing the whole read.
  EXPECT_EQ(d->parametri.inizio, std::nullopt);
  ASSERT_EQ(d->attivita.size(), 1u);
  EXPECT_EQ(d->attivita[0].data_inizio, std::nullopt);
  // The activity above survives without its date, but a checkpoint doesn't: only the one on row 6
  // remains.
  ASSERT_EQ(d->checkpoint.size(), 1u);
  std::vector<std::string> avvisi;
  for (const auto& a : d->avvisi)
    if (a.codice.starts_with("XL_DATE") || a.codice.starts_with("XL_CHECKPOINT"))
      avvisi.push_back(a.foglio + " " + a.cella + " " + a.codice + " " + a.messaggio);
  // Findings follow the order Parametri, WBS, Monitoraggio. Cell A5 of the last sheet gives two,
  // the unreadable date and then the dropped checkpoint, whose numbers are written with a decimal
  // comma and no thousands separator: 9000.5 becomes "9000,5".
  EXPECT_EQ(avvisi, (std::vector<std::string>{
                        "Parametri B2 XL_DATE_UNREADABLE Data non leggibile: «1 aprile 2026», cella lasciata vuota",
                        "WBS e Stima Costi O5 XL_DATE_UNREADABLE Data non leggibile: «2 marzo 2026», cella lasciata "
                        "vuota",
                        "Monitoraggio EVM A5 XL_DATE_UNREADABLE Data non leggibile: «1 aprile 2026», cella lasciata "
                        "vuota",
                        "Monitoraggio EVM A5 XL_CHECKPOINT_DROPPED Checkpoint della riga 5 scartato: data non "
                        "leggibile (PctPianificato 0,4, PctReale 0,35, AC 9000,5)",
                    }));
}

}  // namespace

namespace {

// Findings, critical ones too, stop neither the import nor the update: they come back with the data.
TEST(RigheTabelle, AvvisiCriticiNonFermanoImportEAggiornamento) {
  CartellaTemporanea cartella;
  const std::string origine = std::string(ORVANA_DIR_TEST) + "/fixtures/workbook/critico.xlsx";
  const std::string progetto = cartella.file("critico.evmproj");
  // Counts the critical findings in a command's reply; each comparison adds 1 when true and 0 when
  // false.
  const auto critici = [](const Json& risposta) {
    std::size_t n = 0;
    for (const auto& a : risposta["dati"]["avvisi"]) n += a["gravita"] == "critico";
    return n;
  };
  auto importato =
      smista_comando_json("importa_workbook", Json{{"origine", origine}, {"destinazione", progetto}, {"nome", "C"}});
  ASSERT_TRUE(importato.has_value());
  ASSERT_TRUE(importato->has_value()) << importato->error();
  // The two dereferences unwrap the outer value and the inner result, down to the JSON text of the
  // reply.
  EXPECT_EQ(critici(Json::parse(**importato)), 2u);
  // Needs the project created by the import above. Updating it from the same workbook must report
  // the same two critical findings and still succeed.
  auto aggiornato = smista_comando_json("aggiorna_workbook", Json{{"progetto", progetto}, {"origine", origine}});
  ASSERT_TRUE(aggiornato.has_value());
  ASSERT_TRUE(aggiornato->has_value()) << aggiornato->error();
  EXPECT_EQ(critici(Json::parse(**aggiornato)), 2u);
}

}  // namespace
