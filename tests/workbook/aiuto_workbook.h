#pragma once
// Shared by the workbook tests: a project made by the application, whose workbook inputs a test sets through the
// store, and workbook records built in code.
#include <gtest/gtest.h>

#include <string>

#include "tests/app/aiuto_piano.h"
#include "evm-db/workbook/archivio.h"
#include "evm-db/workbook/dati_workbook.h"

// A small workbook whose figures are easy to follow: three activities, two checkpoints, two risks.
inline DatiWorkbook workbook_di_prova() {
  DatiWorkbook d;
  d.parametri.overhead = 10;
  d.parametri.contingency = 5;
  d.parametri.riserva_gestione = 8;
  d.parametri.soglia_verde = 95;
  d.parametri.soglia_gialla = 85;
  d.parametri.inizio = "2025-01-06";
  d.parametri.fine = "2025-06-30";
  d.parametri.buffer_giorni = 12;
  d.parametri.base_ev = "BAC con contingency";
  d.attivita.push_back({"A1", "Scavi", "Civile", "Squadra 1", 45, 4, 5, 9, 8, 1200, 300, "2025-01-06", "Opere"});
  d.attivita.push_back({"A2", "=HYPERLINK(\"x\")", "Civile", std::nullopt, 50, 2, 3, 7, 8, std::nullopt, 0,
                        "2025-01-20", std::nullopt});
  d.attivita.push_back({"A3", "Impianti", "Impianti", "Ditta", 60, 6, 8, 13, 7.5, 5000, 2500, "2025-02-10", "MEP"});
  d.checkpoint.push_back({"2025-02-01", "primo mese", 0.2, 0.15, 6000});
  d.checkpoint.push_back({"2025-03-01", std::nullopt, 0.45, 0.4, 14000});
  d.rischi.push_back({"Pioggia", 30, 10000, 1500, "2025-02-15", 400});
  d.rischi.push_back({"Ritardo forniture", 20, 5000, 400, std::nullopt, std::nullopt});
  return d;
}

class ProgettoWorkbook : public ProgettoPiano {
 protected:
  void salva(const DatiWorkbook& d) {
    Db c = db();
    auto r = salva_dati_workbook(c, 1, d);
    ASSERT_TRUE(r.has_value()) << r.error();
  }
  DatiWorkbook carica() {
    Db c = db();
    auto r = carica_dati_workbook(c, 1);
    EXPECT_TRUE(r.has_value()) << (r ? "" : r.error());
    return r ? std::move(*r) : DatiWorkbook{};
  }
};
