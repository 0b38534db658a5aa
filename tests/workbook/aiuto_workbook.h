/*
 * Carries one set of workbook inputs through a round trip: records built in memory are stored in a
 * project file, exported to a spreadsheet by the application's command, then read back as cells or
 * as raw ZIP entries. Storing must come before exporting, because the export call passes a
 * destination, a cache and options but not the inputs themselves. The cached figures are computed
 * separately from the same records, and a test hands them to the export. Helpers that return a
 * value record a failure and then return something empty or unusable, so a test goes on after it.
 */
#pragma once
// Shared by the workbook tests: a project made by the application, whose workbook inputs a test sets through the
// store, and workbook records built in code.
#include <gtest/gtest.h>

#include <string>

#include "base/workbook/dati_workbook.h"
#include "evm-db/workbook/archivio.h"
#include "tests/app/aiuto_piano.h"

// A small workbook whose figures are easy to follow: three activities, two checkpoints, two risks.
inline DatiWorkbook workbook_di_prova() {
  DatiWorkbook d;
  // These rates are percentages, so 10 means 10%, while the progress in the checkpoints below is a
  // fraction, so 0.2 means 20%.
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
  // The name starts like a formula and some optional values are missing; cache_come_il_motore
  // counts the missing amounts as zero.
  d.attivita.push_back(
      {"A2", "=HYPERLINK(\"x\")", "Civile", std::nullopt, 50, 2, 3, 7, 8, std::nullopt, 0, "2025-01-20", std::nullopt});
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
    // ASSERT works here because the function returns void, but it leaves this function alone: the
    // calling test carries on after a failed store.
    ASSERT_TRUE(r.has_value()) << r.error();
  }
  DatiWorkbook carica() {
    Db c = db();
    auto r = carica_dati_workbook(c, 1);
    // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a value; a
    // failed load yields default inputs.
    EXPECT_TRUE(r.has_value()) << (r ? "" : r.error());
    return r ? std::move(*r) : DatiWorkbook{};
  }
  // The inputs stored in another project file (one an import made).
  DatiWorkbook carica_da(const std::string& progetto) {
    auto c = apri_connessione(progetto);
    EXPECT_TRUE(c.has_value()) << (c ? "" : c.error());
    if (!c) return {};
    // The project id comes from the opened file, unlike carica, which reads project 1.
    auto d = carica_dati_workbook(c->db, c->project_id);
    EXPECT_TRUE(d.has_value()) << (d ? "" : d.error());
    return d ? std::move(*d) : DatiWorkbook{};
  }
};

#include <zip.h>

#include "formati/foglio.h"

// One entry of a ZIP file as text ("" when missing), and the names of all its entries.
inline std::string voce_zip(const std::string& percorso, const std::string& voce) {
  int err = 0;
  zip_t* z = zip_open(percorso.c_str(), ZIP_RDONLY, &err);
  if (!z) return {};
  std::string out;
  zip_stat_t st;
  // zip_stat returns 0 when the entry exists, and its size is the uncompressed one, which the
  // buffer needs before reading.
  if (zip_stat(z, voce.c_str(), 0, &st) == 0) {
    if (zip_file_t* f = zip_fopen(z, voce.c_str(), 0)) {
      out.resize(static_cast<std::size_t>(st.size));
      zip_fread(f, out.data(), st.size);
      zip_fclose(f);
    }
  }
  // Closes the archive without writing anything back, which suits a file opened for reading.
  zip_discard(z);
  return out;
}

inline std::vector<std::string> voci_zip(const std::string& percorso) {
  std::vector<std::string> out;
  int err = 0;
  zip_t* z = zip_open(percorso.c_str(), ZIP_RDONLY, &err);
  if (!z) return out;
  for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i)
    out.emplace_back(zip_get_name(z, static_cast<zip_uint64_t>(i), 0));
  zip_discard(z);
  return out;
}

// A sheet of a workbook file, read by the spreadsheet reader; cells are looked up by their address.
class FoglioLetto {
 public:
  // If opening or reading fails, the failure is recorded and foglio_ stays default-constructed.
  FoglioLetto(const std::string& percorso, const std::string& nome) {
    auto c = apri_cartella(percorso);
    EXPECT_TRUE(c.has_value()) << (c ? "" : c.error());
    if (!c) return;
    auto f = c->leggi_foglio(nome);
    EXPECT_TRUE(f.has_value()) << nome << ": " << (f ? "" : f.error());
    if (f) foglio_ = std::move(*f);
  }
  // "B16" → the cell; an empty cell outside the used range.
  [[nodiscard]] Cella cella(const std::string& rif) const {
    std::size_t i = 0;
    uint32_t col = 0;
    while (i < rif.size() && rif[i] >= 'A' && rif[i] <= 'Z') col = col * 26 + static_cast<uint32_t>(rif[i++] - 'A' + 1);
    const uint32_t riga = static_cast<uint32_t>(std::stoul(rif.substr(i))) - 1;
    col -= 1;
    // Checked before subtracting: the numbers are unsigned, so an address above or left of the
    // used range would wrap to a huge index.
    if (riga < foglio_.prima_riga || col < foglio_.prima_colonna) return {};
    const std::size_t r = riga - foglio_.prima_riga, c = col - foglio_.prima_colonna;
    // The width is checked on the row itself, so rows of different lengths are handled.
    if (r >= foglio_.righe.size() || c >= foglio_.righe[r].size()) return {};
    return foglio_.righe[r][c];
  }
  [[nodiscard]] std::string formula(const std::string& rif) const {
    return std::string(cella(rif).formula.value_or(""));
  }
  [[nodiscard]] std::string testo(const std::string& rif) const { return std::string(cella(rif).testo); }
  [[nodiscard]] double numero(const std::string& rif) const { return cella(rif).numero; }
  [[nodiscard]] const Foglio& foglio() const { return foglio_; }

 private:
  Foglio foglio_;
};

// A project whose workbook inputs are set, exported through the command.
class ProgettoEsportato : public ProgettoWorkbook {
 protected:
  std::string esporta(Json cache = Json::object(), Json opzioni = Json::object(), const std::string& nome = "w.xlsx") {
    const std::string dest = cartella_prova_.file(nome);
    auto r = chiama("esporta_workbook", {{"destinazione", dest}, {"cache", cache}, {"opzioni", opzioni}});
    EXPECT_TRUE(r.has_value()) << (r ? "" : r.error());
    // The path is returned even when the export failed, and a second call with the same name gives
    // the same path.
    return dest;
  }
  [[nodiscard]] std::string file(const std::string& nome) const { return cartella_prova_.file(nome); }

  CartellaTemporanea cartella_prova_;
};

#include <cmath>

#include "base/data_ora.h"

// The value cache the page sends with an export, computed the way its engine computes it: the estimate of the
// activities, the project totals, the EVM figures of each checkpoint on the measure base, the reserve sums.
inline Json cache_come_il_motore(const DatiWorkbook& d) {
  Json c = {
      {"righe", Json::array()}, {"sintesi", Json::object()}, {"checkpoint", Json::array()}, {"buffer", Json::object()}};
  // Without activities the result keeps its four keys but they stay empty, even if there are
  // checkpoints or risks.
  if (d.attivita.empty()) return c;
  const auto v = [](const std::optional<double>& x) { return x.value_or(0); };
  const double ov = v(d.parametri.overhead) / 100, co = v(d.parametri.contingency) / 100,
               mr = v(d.parametri.riserva_gestione) / 100;
  double effort = 0, var = 0, diretto = 0, somma = 0;
  for (const AttivitaWorkbook& a : d.attivita) {
    // With o 4, m 5 and p 9, pert is 33 / 6 = 5.5 and sigma is 5 / 6.
    const double pert = (v(a.o) + 4 * v(a.m) + v(a.p)) / 6, sigma = (v(a.p) - v(a.o)) / 6;
    const double dir = pert * v(a.ore_giorno) * v(a.costo_orario) + v(a.materiali) + v(a.servizi_esterni);
    Json r = {{"pert", pert},
              {"sigma", sigma},
              {"effortOre", pert * v(a.ore_giorno)},
              {"costoPersone", pert * v(a.ore_giorno) * v(a.costo_orario)},
              {"diretto", dir},
              {"indiretto", dir * ov},
              {"attivita", dir * (1 + ov)},
              {"durata", pert}};
    // "fine" is left out when the start date is missing or cannot be parsed; otherwise it keeps
    // the fraction of a day from pert.
    if (a.data_inizio) {
      if (auto g = giorno_da_testo(*a.data_inizio)) r["fine"] = static_cast<double>(*g + 25569) + pert;
    }
    c["righe"].push_back(r);
    effort += pert;
    // Variances are added and the root taken at the end, since summing the sigmas would give a
    // larger spread.
    var += sigma * sigma;
    diretto += dir;
    somma += dir * (1 + ov);
  }
  // A second pass, because a weight needs the total of the activities; a zero total gives weight 0
  // instead of a division by zero.
  for (Json& r : c["righe"]) r["pesoPct"] = somma > 0 ? r["attivita"].get<double>() / somma : 0.0;
  // For workbook_di_prova: direct 16205, overhead 1620.5, subtotal 17825.5, contingency 891.275,
  // bac 18716.775. The reserve is taken on bac and stays outside it.
  const double ind = diretto * ov, sub = diretto + ind, cont = sub * co, bac = sub + cont, ris = bac * mr;
  c["sintesi"] = {{"effort", effort},   {"sigmaProject", std::sqrt(var)},
                  {"diretto", diretto}, {"indiretto", ind},
                  {"subtotale", sub},   {"contingency", cont},
                  {"bac", bac},         {"bacMisura", sub},
                  {"riserva", ris},     {"budget", bac + ris}};
  std::string base_ev = d.parametri.base_ev.value_or("");
  for (char& ch : base_ev) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  // Text containing "senza", in whatever case, selects the subtotal; other text, or none, selects
  // bac with contingency.
  const double base = base_ev.find("senza") != std::string::npos ? sub : bac;
  for (const CheckpointProgetto& k : d.checkpoint) {
    const double pv = v(k.pct_planned) * base, ev = v(k.pct_actual) * base, ac = v(k.ac);
    Json m = {{"pv", pv}, {"ev", ev}, {"cv", ev - ac}, {"sv", ev - pv}};
    std::optional<double> cpi;
    // Ratios with a near-zero divisor are left out of the JSON rather than written as 0; cpi also
    // needs a positive ev because it divides later.
    if (ac > 1e-9 && ev > 1e-9) cpi = ev / ac;
    if (cpi) m["cpi"] = *cpi;
    if (pv > 1e-9) m["spi"] = ev / pv;
    // With base 1000, ev 400 and ac 500: cpi 0.8, etc 750, eac 1250, eacOtt 1100, vac -250, tcpi
    // 1.2. Without a cpi the remaining work is taken at its planned cost.
    const double etc = cpi ? (base - ev) / *cpi : base - ev;
    m["etc"] = etc;
    m["eac"] = ac + etc;
    m["eacOtt"] = ac + (base - ev);
    if (cpi) m["eacLin"] = base / *cpi;
    m["vac"] = base - (ac + etc);
    if (base - ac > 1e-9) m["tcpi"] = (base - ev) / (base - ac);
    c["checkpoint"].push_back(m);
  }
  double stanziata = 0, usata = 0;
  for (const RischioWorkbook& r : d.rischi) {
    stanziata += v(r.contingenza);
    usata += v(r.importo_utilizzato);
  }
  c["buffer"] = {{"stanziata", stanziata}, {"usata", usata}};
  return c;
}
