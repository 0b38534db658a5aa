// The workbook reader and its checks: every finding with its severity, sheet, cell, message and suggestion, the
// two fatal errors, and the matching of sheets, labels and headers.
#include "formati/workbook/lettura.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/db/aiuto_db.h"
#include "tests/workbook/libro_prova.h"

namespace {

const AvvisoWorkbook kNoMeta{"info",
                             "_meta",
                             "",
                             "XL_NO_META",
                             "Foglio _meta assente: file trattato come template manuale",
                             "Esporta il progetto dall'app per avere il foglio _meta"};

AvvisoWorkbook pct_scala(const char* foglio, const char* cella, const char* valore) {
  return {"info",
          foglio,
          cella,
          "XL_PCT_SCALE",
          std::string("Valore ") + valore + " letto come percento intero (" + valore + "%)",
          "Inserisci la percentuale come 15% o 0,15"};
}

AvvisoWorkbook data_testo(const char* foglio, const char* cella) {
  return {"info",
          foglio,
          cella,
          "XL_DATE_TEXT",
          "Data scritta come testo: convertita in ISO",
          "Usa una data vera di Excel (formato data)"};
}

AvvisoWorkbook colonna_mancante(const char* foglio, const char* cella, const char* nome) {
  return {"avviso",
          foglio,
          cella,
          "XL_MISSING_COLUMN",
          std::string("Colonna «") + nome + "» non trovata: valore di default",
          "Verifica l'intestazione del foglio o usa il template Serdana"};
}

// The WBS header of the template, in row `riga` from column A.
void intestazione_wbs(LibroProva& l, const char* cella = "A3") {
  l.foglio("WBS e Stima Costi")
      .riga_testi(cella, {"ID",
                          "Attivita",
                          "Fase",
                          "Risorsa",
                          "CostoOrario",
                          "O",
                          "M",
                          "P",
                          "PERT",
                          "Sigma",
                          "OreGiorno",
                          "EffortOre",
                          "CostoPersone",
                          "Materiali",
                          "ServiziEsterni",
                          "CostoDiretto",
                          "CostoIndiretto",
                          "CostoAttivita",
                          "DataInizio",
                          "DurataGg",
                          "DataFine",
                          "PesoPct",
                          "Filone"});
}

class Lettura : public testing::Test {
 protected:
  std::string percorso(const char* nome = "w.xlsx") { return cartella_.file(nome); }
  Result<DatiWorkbook> leggi(const char* nome = "w.xlsx") { return leggi_workbook(percorso(nome)); }
  DatiWorkbook ok(const char* nome = "w.xlsx") {
    auto r = leggi(nome);
    EXPECT_TRUE(r.has_value()) << (r ? "" : r.error());
    return r ? std::move(*r) : DatiWorkbook{};
  }
  CartellaTemporanea cartella_;
};

TEST_F(Lettura, ParametriPercentualiEDate) {
  {
    LibroProva l(percorso());
    l.foglio("Parametri")
        .testo("A6", "Tasso di overhead (costi indiretti)")
        .numero("B6", 15)
        .testo("A7", "Contingency (riserva rischi noti)")
        .numero("B7", 0.15)
        .testo("A8", "Management Reserve (riserva di gestione)")
        .numero("B8", 1)
        .testo("A11", "Soglia verde (in linea)")
        .numero("B11", 1.5)
        .testo("A12", "Soglia gialla (attenzione)")
        .testo("B12", "15%")
        .testo("A15", "Data inizio progetto")
        .testo("B15", "31/03/2024")
        .testo("A16", "Data fine pianificata progetto")
        .testo("B16", "fine marzo")
        .testo("A18", "Buffer di progetto iniziale (Critical Chain)")
        .numero("B18", 12.5)
        .testo("A24", "Base di misura EV (6-bis.1)")
        .testo("B24", "  BAC senza contingency ");
  }
  DatiWorkbook d = ok();
  EXPECT_EQ(d.parametri.overhead, 15);
  EXPECT_EQ(d.parametri.contingency, 15);
  EXPECT_EQ(d.parametri.riserva_gestione, 100) << "1 is a fraction: 100 %";
  EXPECT_EQ(d.parametri.soglia_verde, 2) << "1.5 rounded half away from zero";
  EXPECT_EQ(d.parametri.soglia_gialla, std::nullopt) << "a text holding 15% is no number";
  EXPECT_EQ(d.parametri.inizio, "2024-03-31");
  EXPECT_EQ(d.parametri.fine, std::nullopt);
  EXPECT_EQ(d.parametri.buffer_giorni, 12.5);
  EXPECT_EQ(d.parametri.base_ev, "BAC senza contingency");
  EXPECT_FALSE(d.meta.has_value());
  EXPECT_EQ(d.avvisi,
            (std::vector<AvvisoWorkbook>{kNoMeta, pct_scala("Parametri", "B6", "15"),
                                         pct_scala("Parametri", "B11", "1.5"), data_testo("Parametri", "B15")}));
}

TEST_F(Lettura, PercentualeConFormatoLettaDalFormato) {
  {
    LibroProva l(percorso());
    l.foglio("Parametri")
        .testo("A1", "Tasso di overhead")
        .percento("B1", 0.5)
        .testo("A2", "Contingency (riserva rischi noti)")
        .percento("B2", 1.5)
        .testo("A3", "Management Reserve")
        .percento("B3", 0.155)
        .testo("A4", "Soglia verde")
        .numero("B4", -0.05)
        .testo("A5", "Soglia gialla")
        .percento("B5", -0.1);
  }
  DatiWorkbook d = ok();
  EXPECT_EQ(d.parametri.overhead, 50);
  EXPECT_EQ(d.parametri.contingency, 150) << "150 % shown is 150, not a whole-percent guess";
  EXPECT_EQ(d.parametri.riserva_gestione, 16);
  EXPECT_EQ(d.parametri.soglia_verde, std::nullopt);
  EXPECT_EQ(d.parametri.soglia_gialla, std::nullopt);
  const AvvisoWorkbook neg1{"avviso",
                            "Parametri",
                            "B4",
                            "XL_PCT_NEGATIVE",
                            "Percentuale negativa (-5%): valore ignorato",
                            "Inserisci una percentuale tra 0% e 100%"};
  const AvvisoWorkbook neg2{"avviso",
                            "Parametri",
                            "B5",
                            "XL_PCT_NEGATIVE",
                            "Percentuale negativa (-10%): valore ignorato",
                            "Inserisci una percentuale tra 0% e 100%"};
  EXPECT_EQ(d.avvisi, (std::vector<AvvisoWorkbook>{kNoMeta, neg1, neg2}));
}

TEST_F(Lettura, AttivitaTotaliEAvvisiDellaWbs) {
  {
    LibroProva l(percorso());
    l.foglio("_meta")
        .testo("A1", "schema_version")
        .numero("B1", 2.9)
        .testo("A2", "project_id")
        .testo("B2", "7")
        .testo("A3", "exported_at")
        .testo("B3", "2025-01-01T00:00:00Z");
    intestazione_wbs(l);
    l.foglio("WBS e Stima Costi")
        .testo("A1", "WBS e Stima Costi — pianificazione")
        .testo("A4", "A1")
        .testo("B4", " Scavi ")
        .numero("E4", 45)
        .numero("F4", 5)
        .numero("G4", 4)
        .numero("H4", 6)
        .numero("K4", 8)
        .testo("S4", "31/03/2024")
        .testo("W4", "Opere")
        .numero("A5", 12)
        .numero("F5", 3)
        .numero("G5", 3)
        .numero("H5", 3)
        .data("S5", 45382)
        .booleano("A6", true)
        .testo("S6", "fine marzo")
        .testo("A7", "   ")
        .testo("A8", "dopo il vuoto")
        .testo("A10", "Effort totale (giorni-persona, somma PERT)")
        .numero("B10", 12.5)
        .testo("A11", "bac — budget at completion")
        .numero("B11", 1)
        .testo("A12", "BAC — Budget At Completion")
        .numero("B12", 2000)
        .testo("A13", "Budget totale approvato")
        .testo("B13", "molto")
        .testo("A14", "Contingency (riserva rischi noti)")
        .numero("B14", 100)
        .testo("A15", "Contingency")
        .numero("B15", 150);
  }
  DatiWorkbook d = ok();
  ASSERT_EQ(d.attivita.size(), 3u);
  EXPECT_EQ(d.attivita[0].id, "A1");
  EXPECT_EQ(d.attivita[0].attivita, "Scavi");
  EXPECT_EQ(d.attivita[0].data_inizio, "2024-03-31");
  EXPECT_EQ(d.attivita[0].filone, "Opere");
  EXPECT_EQ(d.attivita[1].id, "12");
  EXPECT_EQ(d.attivita[1].data_inizio, "2024-03-31");
  EXPECT_EQ(d.attivita[2].id, "") << "a boolean ID gives no text but does not end the rows";
  EXPECT_EQ(d.attivita[2].data_inizio, std::nullopt);
  ASSERT_TRUE(d.meta.has_value());
  EXPECT_EQ(d.meta->schema_version, 2);
  EXPECT_EQ(d.meta->project_id, std::nullopt) << "a text \"7\" is no number";
  EXPECT_EQ(d.meta->exported_at, "2025-01-01T00:00:00Z");
  EXPECT_EQ(d.cache.totali, (MappaValori{{"effort", 12.5}, {"bac", 2000}, {"contingency", 150}}));
  const AvvisoWorkbook ordine{"avviso",       "WBS e Stima Costi",          "F4",
                              "XL_WBS_ORDER", "Attività A1: O > M o M > P", "Verifica le stime a tre punti"};
  EXPECT_EQ(d.avvisi, (std::vector<AvvisoWorkbook>{data_testo("WBS e Stima Costi", "S4"), ordine}));
}

TEST_F(Lettura, IntestazioneMancanteColonneMancanti) {
  {
    LibroProva l(percorso());
    l.foglio("Parametri").testo("A1", "Tasso di overhead").numero("B1", 0.1);
    l.foglio("wbs_e_stima_costi").testo("A1", "nessuna intestazione");
    l.foglio("Monitoraggio EVM").riga_testi("B2", {"Data", "Nota", "PctReale"}).data("B3", 45382).testo("C3", "nota");
    l.foglio("Buffer e Contingency")
        .riga_testi("A4", {"Rischio", "Probabilita", "DataUtilizzo"})
        .testo("A5", "Pioggia")
        .numero("B5", 30)
        .testo("C5", "01/02/2025")
        .testo("A6", "Sciopero")
        .numero("B6", 0.3);
  }
  DatiWorkbook d = ok();
  const AvvisoWorkbook no_stima{"critico",
                                "WBS e Stima Costi",
                                "",
                                "XL_NO_STIMA",
                                "Intestazione «ID» non trovata: nessuna riga di stima",
                                "Verifica il foglio WBS e Stima Costi"};
  EXPECT_EQ(d.avvisi, (std::vector<AvvisoWorkbook>{
                          kNoMeta, no_stima, colonna_mancante("Monitoraggio EVM", "B2", "PctPianificato"),
                          colonna_mancante("Monitoraggio EVM", "B2", "AC"),
                          colonna_mancante("Buffer e Contingency", "A4", "ContingenzaStanziata"),
                          pct_scala("Buffer e Contingency", "B5", "30"), data_testo("Buffer e Contingency", "C5")}));
  ASSERT_EQ(d.checkpoint.size(), 1u);
  EXPECT_EQ(d.checkpoint[0].date, "2024-03-31");
  EXPECT_EQ(d.checkpoint[0].note, "nota");
  ASSERT_EQ(d.rischi.size(), 2u);
  EXPECT_EQ(d.rischi[0].probabilita, 30);
  EXPECT_EQ(d.rischi[0].data_utilizzo, "2025-02-01");
  EXPECT_EQ(d.rischi[1].probabilita, 30);
  EXPECT_TRUE(d.ha_rischi);
}

TEST_F(Lettura, ColonneMancantiDellaWbs) {
  {
    LibroProva l(percorso());
    l.foglio("WBS e Stima Costi").riga_testi("A3", {"ID", "Attività", "Costo Orario", "o", "M", "p"}).testo("A4", "X");
  }
  DatiWorkbook d = ok();
  EXPECT_EQ(d.avvisi, (std::vector<AvvisoWorkbook>{kNoMeta, colonna_mancante("WBS e Stima Costi", "A3", "OreGiorno")}));
  EXPECT_FALSE(d.ha_rischi) << "no risk sheet: the project's risks are kept on saving";
}

TEST_F(Lettura, NomiDiFoglioEIntestazioni) {
  struct Caso {
    const char* nome;
    const char* foglio;
    const char* colonna_costo;
    int riga_intestazione;
    bool trovata;
  };
  const Caso casi[] = {
      {"minuscole", "wbs e stima costi", "Costo Orario", 3, true},
      {"sottolineati", "WBS_e_Stima_Costi", "costo_orario", 3, true},
      {"copia_non_trovata", "WBS e Stima Costi (2)", "CostoOrario", 3, false},
      {"intestazione_alla_riga_30", "WBS e Stima Costi", "CostoOrario", 30, true},
      {"intestazione_oltre_la_riga_30", "WBS e Stima Costi", "CostoOrario", 31, false},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.nome);
    const std::string f = percorso(c.nome);
    {
      LibroProva l(f);
      l.foglio("Parametri").testo("A1", "Tasso di overhead").numero("B1", 0.1);
      l.foglio(c.foglio).testo("A1", "titolo");
      const std::string h = "A" + std::to_string(c.riga_intestazione),
                        v = "A" + std::to_string(c.riga_intestazione + 1),
                        e = "B" + std::to_string(c.riga_intestazione + 1);
      l.riga_testi(h.c_str(), {"ID", c.colonna_costo}).testo(v.c_str(), "A1").numero(e.c_str(), 40);
    }
    auto d = leggi_workbook(f);
    ASSERT_TRUE(d.has_value()) << d.error();
    EXPECT_EQ(d->attivita.size(), c.trovata ? 1u : 0u);
    if (c.trovata && !d->attivita.empty()) {
      EXPECT_EQ(d->attivita[0].costo_orario, 40);
    }
  }
}

TEST_F(Lettura, ErroriFatali) {
  { std::ofstream(percorso("rotto.xlsx")) << "non è uno zip"; }
  auto r = leggi("rotto.xlsx");
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(r.error().starts_with("file non leggibile come Excel (protetto da password, corrotto o non .xlsx): "))
      << r.error();
  EXPECT_GT(r.error().size(),
            std::string("file non leggibile come Excel (protetto da password, corrotto o non .xlsx): ").size());
  {
    LibroProva l(percorso());
    l.foglio("Altro").testo("A1", "niente");
    l.foglio("WBS e Stima Costi").riga_testi("A1", {"ID", "Attivita"});
  }
  r = leggi();
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "nessun foglio riconosciuto: non sembra un workbook Serdana");
  // A meta sheet with no rows gives a meta whose fields are empty, and no finding.
  {
    LibroProva l(percorso("meta.xlsx"));
    l.foglio("_meta");
    l.foglio("Parametri").testo("A1", "Tasso di overhead").numero("B1", 0.1);
  }
  DatiWorkbook d = ok("meta.xlsx");
  ASSERT_TRUE(d.meta.has_value());
  EXPECT_EQ(d.meta->schema_version, std::nullopt);
  EXPECT_TRUE(d.avvisi.empty());
}

TEST(VerificaWorkbook, ControlliIncrociati) {
  DatiWorkbook d;
  d.parametri.inizio = "2025-01-06";
  d.parametri.fine = "2025-06-30";
  d.attivita.push_back({"A1", {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, "2025-01-07", {}});
  d.attivita.push_back({"A2", {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, "2025-01-05", {}});
  d.attivita.push_back({"A3", {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, std::nullopt, {}});
  d.checkpoint = {
      {"2025-03-01", {}, 0.5, 1.2, 2000}, {"2025-02-01", {}, 0.3, 1, 1000}, {"2025-07-01", {}, std::nullopt, 85, 3000}};
  verifica_workbook(d);
  const std::vector<AvvisoWorkbook> attesi{
      {"critico", "Parametri", "B15", "XL_DATE_MISMATCH",
       "Inizio progetto 2025-01-06 diverso dalla prima data della WBS 2025-01-05: PctTempo negativo",
       "Allinea la data di inizio di Parametri alla WBS"},
      {"critico", "Monitoraggio EVM", "E", "XL_CHECKPOINT_PCT", "Checkpoint 2025-03-01: PctReale oltre 100%",
       "Correggi la percentuale reale"},
      {"avviso", "Monitoraggio EVM", "A", "XL_CHECKPOINT_RANGE",
       "Checkpoint 2025-07-01 fuori dall'intervallo di progetto", "Verifica la data del checkpoint"},
      {"critico", "Monitoraggio EVM", "E", "XL_CHECKPOINT_PCT", "Checkpoint 2025-07-01: PctReale oltre 100%",
       "Correggi la percentuale reale"},
      {"avviso", "Monitoraggio EVM", "C", "XL_CHECKPOINT_PV", "PctPianificato decrescente al checkpoint 2025-02-01",
       "Verifica la curva pianificata"},
      {"avviso", "Monitoraggio EVM", "G", "XL_CHECKPOINT_AC", "AC decrescente al checkpoint 2025-02-01",
       "Il costo consuntivo non può diminuire"},
  };
  EXPECT_EQ(d.avvisi, attesi);
}

TEST(VerificaWorkbook, NienteDaSegnalare) {
  DatiWorkbook d;
  d.parametri.inizio = "2025-01-05";
  d.attivita.push_back({"A1", {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, "2025-01-05", {}});
  d.checkpoint = {{"2025-02-01", {}, 0.3, 1, 1000}, {"2025-03-01", {}, 0.3, 1, 1000}};
  verifica_workbook(d);
  EXPECT_TRUE(d.avvisi.empty());
}

TEST(RiferimentoCella, Colonne) {
  EXPECT_EQ(riferimento_cella(0, 0), "A1");
  EXPECT_EQ(riferimento_cella(9, 25), "Z10");
  EXPECT_EQ(riferimento_cella(0, 26), "AA1");
  EXPECT_EQ(riferimento_cella(0, 27), "AB1");
  EXPECT_EQ(riferimento_cella(0, 701), "ZZ1");
  EXPECT_EQ(riferimento_cella(0, 702), "AAA1");
}

}  // namespace
