// The workbook inputs kept in a project: loading, saving, the EV base rule, the label normalisation.
#include <gtest/gtest.h>

#include "base/workbook/etichetta.h"
#include "tests/workbook/aiuto_workbook.h"

namespace {

using Archivio = ProgettoWorkbook;

// These tests save workbook inputs into a project database, then check them by loading them back
// or by reading the rows with SQL. The failing cases call salva_dati_workbook and
// carica_dati_workbook directly on an open connection, because they compare the exact error text.
// Together they fix what storage fills in or converts (missing numbers, the EV base) and what it
// must hand back unchanged. The last test stands apart: label normalisation needs no project.
TEST_F(Archivio, ProgettoSenzaWorkbookCaricaListeVuote) {
  DatiWorkbook d = carica();
  EXPECT_FALSE(d.meta.has_value());
  EXPECT_TRUE(d.attivita.empty());
  EXPECT_TRUE(d.checkpoint.empty());
  EXPECT_TRUE(d.rischi.empty());
  EXPECT_TRUE(d.avvisi.empty());
  EXPECT_EQ(d.parametri.soglia_verde, 95);
  EXPECT_EQ(d.parametri.soglia_gialla, 85);
  EXPECT_EQ(d.parametri.inizio, std::nullopt);
}

TEST_F(Archivio, SalvaECaricaNellOrdineDelWorkbook) {
  DatiWorkbook d = workbook_di_prova();
  std::swap(d.attivita[0], d.attivita[2]);  // C, B, A: the workbook's order, not the ids', is kept
  salva(d);
  // The ordine column is the position in the saved list counted from 0, so after the swap A3 gets
  // 0 and A1 gets 2.
  EXPECT_EQ(righe("SELECT id_attivita, ordine FROM wbs_attivita ORDER BY id"),
            (std::vector<std::string>{"A3|0", "A2|1", "A1|2"}));
  DatiWorkbook l = carica();
  ASSERT_EQ(l.attivita.size(), 3u);
  EXPECT_EQ(l.attivita[0].id, "A3");
  EXPECT_EQ(l.attivita[1].attivita, "=HYPERLINK(\"x\")");
  EXPECT_EQ(l.attivita[1].risorsa, std::nullopt);
  EXPECT_EQ(l.attivita[2].ore_giorno, 8);
  ASSERT_EQ(l.checkpoint.size(), 2u);
  EXPECT_EQ(l.checkpoint[0].pct_actual, 0.15);
  EXPECT_EQ(l.checkpoint[1].note, std::nullopt);
  ASSERT_EQ(l.rischi.size(), 2u);
  EXPECT_EQ(l.rischi[0].probabilita, 30);
  EXPECT_EQ(l.parametri.base_ev, "bac_con_contingency");
  EXPECT_EQ(l.parametri.buffer_giorni, 12);
  // Not synchronised: no dirty mark.
  EXPECT_TRUE(marcati("risk").empty());
}

TEST_F(Archivio, BaseEv) {
  struct Caso {
    const char* nome;
    std::optional<std::string> base;
    const char* modo;
  };
  // The label and the stored mode name are both accepted, in capitals too. Unknown text and a
  // missing value fall back to bac_con_contingency instead of failing.
  const Caso casi[] = {
      {"etichetta_senza", "BAC senza contingency", "bac_senza_contingency"},
      {"modo_senza", "bac_senza_contingency", "bac_senza_contingency"},
      {"maiuscole", "BAC SENZA CONTINGENCY", "bac_senza_contingency"},
      {"etichetta_con", "BAC con contingency", "bac_con_contingency"},
      {"altro_testo", "qualcosa", "bac_con_contingency"},
      {"assente", std::nullopt, "bac_con_contingency"},
  };
  // The cases save into one project in turn, so the fourth also shows that a stored
  // bac_senza_contingency is overwritten.
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.nome);
    DatiWorkbook d;
    d.parametri.base_ev = c.base;
    salva(d);
    EXPECT_EQ(val("SELECT ev_base_mode FROM project_params"), c.modo);
  }
}

TEST_F(Archivio, NumeriAssentiPrendonoIlDefault) {
  DatiWorkbook d = workbook_di_prova();
  d.parametri = {};
  salva(d);
  EXPECT_EQ(righe("SELECT overhead_pct, contingency_pct, mgmt_reserve_pct, green_threshold, yellow_threshold, "
                  "time_buffer_days, start_date FROM project_params"),
            (std::vector<std::string>{"0.0|0.0|0.0|95.0|85.0|0.0|-"}));
}

TEST_F(Archivio, ScalaComeNelRecord) {
  DatiWorkbook d;
  // Storage does no percent scaling: 0.15 must stay 0.15 and not become 15, just as the 30 of the
  // sample workbook stays 30.
  d.rischi.push_back({"r", 0.15, std::nullopt, std::nullopt, std::nullopt, std::nullopt});
  d.checkpoint.push_back({"2025-01-01", std::nullopt, std::nullopt, 0.4, std::nullopt});
  salva(d);
  EXPECT_EQ(val("SELECT probability_pct FROM risk"), "0.15");
  EXPECT_EQ(carica().checkpoint.at(0).pct_actual, 0.4);
}

TEST_F(Archivio, ListeVuoteCancellanoTutto) {
  salva(workbook_di_prova());
  // A default DatiWorkbook counts as having a risk sheet, so its empty risk list deletes the
  // stored risks as well.
  salva(DatiWorkbook{});
  EXPECT_EQ(val("SELECT COUNT(*) FROM wbs_attivita"), "0");
  EXPECT_EQ(val("SELECT COUNT(*) FROM project_checkpoint"), "0");
  EXPECT_EQ(val("SELECT COUNT(*) FROM risk"), "0");
}

TEST_F(Archivio, SenzaFoglioRischiIRischiRestano) {
  salva(workbook_di_prova());
  sql("UPDATE risk SET status = 'chiuso' WHERE description = 'Pioggia'");
  DatiWorkbook d = workbook_di_prova();
  d.rischi.clear();
  // This flag, not the empty list, is what protects the risks. The 'chiuso' set by hand shows that
  // the rows were left alone: deleting and inserting them again would have brought back 'aperto'.
  d.ha_rischi = false;
  salva(d);
  EXPECT_EQ(righe("SELECT description, status FROM risk ORDER BY id"),
            (std::vector<std::string>{"Pioggia|chiuso", "Ritardo forniture|aperto"}));
  // Loading returns every risk, closed ones too.
  EXPECT_EQ(carica().rischi.size(), 2u);
}

TEST_F(Archivio, DuplicatiFallisconoConIlTestoDelDatabase) {
  DatiWorkbook d = workbook_di_prova();
  d.attivita[1].id = "A1";
  Db c = db();
  auto r = salva_dati_workbook(c, 1, d);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "UNIQUE constraint failed: wbs_attivita.project_id, wbs_attivita.id_attivita");
  d = workbook_di_prova();
  // The activities are unique again in the rebuilt record, so the save gets past them and fails on
  // the checkpoints. It uses the same connection, which must still work after the first failure.
  d.checkpoint[1].date = d.checkpoint[0].date;
  r = salva_dati_workbook(c, 1, d);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "UNIQUE constraint failed: project_checkpoint.project_id, project_checkpoint.date");
}

TEST_F(Archivio, ColonnaDiTipoErratoFermaIlCaricamento) {
  salva(workbook_di_prova());
  // SQLite keeps text it cannot convert even in a numeric column, so the update succeeds and the
  // wrong type only shows when the row is read.
  sql("UPDATE wbs_attivita SET o = 'tre' WHERE id_attivita = 'A1'");
  Db c = db();
  auto r = carica_dati_workbook(c, 1);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "Invalid column type Text at index: 5, name: o");
}

TEST_F(Archivio, SenzaParametriNessunaRiga) {
  // Defaults stand in for empty values, not for a missing row: without its project_params row a
  // project does not load.
  sql("DELETE FROM project_params");
  Db c = db();
  auto r = carica_dati_workbook(c, 1);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "Query returned no rows");
}

TEST(NormalizzaEtichetta, Casi) {
  struct Caso {
    const char* nome;
    const char* testo;
    const char* atteso;
  };
  // Spaces and punctuation go, digits stay, ASCII letters become lower case and some accented
  // vowels lose their accent. Other characters pass through as they are, so "ÑÅ É" gives "ÑÅe":
  // only the É is folded.
  const Caso casi[] = {
      {"parametro", "Tasso di overhead (costi indiretti)", "tassodioverheadcostiindiretti"},
      {"foglio", "WBS e Stima Costi", "wbsestimacosti"},
      {"accento", "Attività", "attivita"},
      {"sottolineato", "WBS_e_Stima_Costi", "wbsestimacosti"},
      {"trattino_lungo", "BAC — Budget", "bacbudget"},
      {"percento", "Contingency %", "contingency"},
      {"sigma_resta", "σ Progetto", "σprogetto"},
      {"maiuscole_non_ascii_restano", "ÑÅ É", "ÑÅe"},
      {"cifre", "Base di misura EV (6-bis.1)", "basedimisuraev6bis1"},
      {"vuoto", "", ""},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(normalizza_etichetta(c.testo), c.atteso);
  }
}

}  // namespace
