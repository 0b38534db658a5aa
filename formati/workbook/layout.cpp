#include "formati/workbook/layout.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <span>

#include "base/piano_importato.h"
#include "base/testo.h"
#include "formati/workbook/celle_foglio.h"
#include "formati/workbook/risultati_formule.h"

namespace {

struct Stili {
  lxw_format* titolo = nullptr;
  lxw_format* intestazione = nullptr;
  lxw_format* input = nullptr;
  lxw_format* input_pct = nullptr;
  lxw_format* input_data = nullptr;
  lxw_format* input_importo = nullptr;
  lxw_format* calcolato = nullptr;
  lxw_format* calcolato_importo = nullptr;
  lxw_format* calcolato_pct = nullptr;
  lxw_format* calcolato_data = nullptr;  // the activity's end date: a date, so it reads as one
  lxw_format* nota = nullptr;
};

constexpr lxw_color_t kBluIntestazione = 0xD9E1F2;
constexpr lxw_color_t kBluInput = 0xDDEBF7;
constexpr lxw_color_t kGrigio = 0xEDEDED;

lxw_format* stile(lxw_workbook* wb, lxw_color_t sfondo, const char* formato) {
  lxw_format* f = workbook_add_format(wb);
  if (sfondo) {
    format_set_pattern(f, LXW_PATTERN_SOLID);
    format_set_bg_color(f, sfondo);
  }
  if (formato) format_set_num_format(f, formato);
  return f;
}

Stili crea_stili(lxw_workbook* wb) {
  Stili s;
  s.titolo = workbook_add_format(wb);
  format_set_bold(s.titolo);
  format_set_font_size(s.titolo, 13);
  s.intestazione = stile(wb, kBluIntestazione, nullptr);
  format_set_bold(s.intestazione);
  s.input = stile(wb, kBluInput, nullptr);
  s.input_pct = stile(wb, kBluInput, "0.0%");
  s.input_data = stile(wb, kBluInput, "dd/mm/yyyy");
  s.input_importo = stile(wb, kBluInput, "#,##0.00");
  s.calcolato = stile(wb, kGrigio, nullptr);
  s.calcolato_importo = stile(wb, kGrigio, "#,##0.00");
  s.calcolato_pct = stile(wb, kGrigio, "0.0%");
  s.calcolato_data = stile(wb, kGrigio, "dd/mm/yyyy");
  s.nota = workbook_add_format(wb);
  format_set_italic(s.nota);
  return s;
}

// The formats' places in the styles part. The XLSX writer gives a format its place on its first use, and the order
// of first uses is the order of the styles part; each place is asked once and remembered here. The rows made after
// the writer has saved the workbook (and freed its formats) find every format they use here: one of their kind was
// made before, with the same formats.
class PostiStili {
 public:
  // None for a format first used after the save (no place exists for it in the styles part).
  std::optional<int32_t> posto(lxw_format* f) {
    if (!f) return -1;
    for (const auto& [formato, posto] : noti_) {
      if (formato == f) return posto;
    }
    if (salvati_) return std::nullopt;
    const int32_t p = lxw_format_get_xf_index(f);
    noti_.emplace_back(f, p);
    return p;
  }
  void salvati() { salvati_ = true; }

 private:
  std::vector<std::pair<const lxw_format*, int32_t>> noti_;
  bool salvati_ = false;
};

// One sheet being filled. Cells go into the sheet's own cell list (celle_foglio.h), column widths to the XLSX
// writer. The first refusal is kept and every later write is skipped, so the export ends with exactly that
// refusal's text, the XLSX writer's own.
class Foglio {
 public:
  Foglio(lxw_worksheet* ws, CelleFoglio& celle, std::string& errore, bool con_formule, PostiStili& posti)
      : ws_(ws), celle_(celle), errore_(errore), formule_(con_formule), posti_(posti) {}

  void esito(lxw_error e) {
    if (e != LXW_NO_ERROR && errore_.empty()) errore_ = lxw_strerror(e);
  }
  [[nodiscard]] bool fermo() const { return !errore_.empty(); }

  // Whose texts the next writes are ("attività «A1»"): a text too long for a cell is refused with a sentence
  // naming it and the field, so that the user knows what to shorten.
  // The views must outlive the writes; the sentence is built only for a refusal.
  void di(std::string_view genere, std::string_view nome) {
    genere_ = genere;
    nome_ = nome;
  }

  // Rows and columns 1-based and by letter index 0..: (riga 1, colonna 0) is A1. `campo` names a text that comes
  // from the project (see `di`).
  void testo(int riga, int col, std::string_view t, lxw_format* f = nullptr, const char* campo = nullptr) {
    if (fermo()) return;
    if (t.empty()) {
      if (f) esito(celle_.vuota(r(riga), c(col), stile(f)));
      return;
    }
    // Always a string cell, never a formula: a name beginning with "=" stays a name.
    const RifiutoCella e = celle_.testo(r(riga), c(col), t, stile(f));
    if (e == RifiutoCella::testo_troppo_lungo && campo && !genere_.empty()) {
      // A name of any length, shown in a sentence: its first characters are enough to find it.
      std::string breve(nome_.substr(0, 60));
      const bool tagliato = breve.size() < nome_.size();
      tronca_utf8(breve, 60);
      errore_ = std::string(genere_) + " «" + breve + (tagliato ? "…" : "") + "»: il testo di «" + campo +
                "» supera i " + std::to_string(kMassimoCaratteriCella) +
                " caratteri che una cella di Excel può contenere";
      return;
    }
    esito(e);
  }
  void testo_opz(int riga, int col, const std::optional<std::string>& t, lxw_format* f, const char* campo = nullptr) {
    testo(riga, col, t ? std::string_view(*t) : std::string_view(), f, campo);
  }
  void numero_opz(int riga, int col, std::optional<double> v, lxw_format* f) {
    if (fermo()) return;
    if (v && std::isfinite(*v)) {
      esito(celle_.numero(r(riga), c(col), *v, stile(f)));
    } else if (f) {
      esito(celle_.vuota(r(riga), c(col), stile(f)));
    }
  }
  void data_opz(int riga, int col, const std::optional<std::string>& t, lxw_format* f) {
    std::optional<double> seriale;
    if (t) {
      if (auto g = giorno_da_testo(*t)) seriale = static_cast<double>(*g + 25569);
    }
    numero_opz(riga, col, seriale, f);
  }
  void formula(int riga, int col, const std::string& testo_formula, std::optional<double> cache, lxw_format* f) {
    if (fermo()) return;
    if (cache && !std::isfinite(*cache)) cache.reset();
    if (!formule_) {
      numero_opz(riga, col, cache, f);
      return;
    }
    esito(celle_.formula(r(riga), c(col), testo_formula, cache ? &*cache : nullptr, stile(f)));
  }
  // A formula given in parts, joined in a text the sheet keeps for the next (no text made per formula).
  void formula(int riga, int col, std::initializer_list<std::string_view> parti, std::optional<double> cache,
               lxw_format* f) {
    if (fermo()) return;
    formula_.clear();
    for (std::string_view p : parti) formula_ += p;
    formula(riga, col, formula_, cache, f);
  }
  void larghezza(int col, double caratteri) {
    if (fermo()) return;
    esito(worksheet_set_column(ws_, static_cast<lxw_col_t>(col), static_cast<lxw_col_t>(col), caratteri, nullptr));
  }

 private:
  void esito(RifiutoCella e) {
    if (e == RifiutoCella::fuori_foglio) esito(LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE);
    if (e == RifiutoCella::testo_troppo_lungo) esito(LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED);
  }
  // The format's place in the styles part; a format without one stops the sheet (-1 is then never written).
  int32_t stile(lxw_format* f) {
    const std::optional<int32_t> p = posti_.posto(f);
    if (!p && errore_.empty()) errore_ = "formato di cella senza posto nel foglio degli stili";
    return p.value_or(-1);
  }
  // Rows past the sheet's last (1,048,576) become an index the sheet refuses, never a wrapped one.
  static uint32_t r(int riga) { return static_cast<uint32_t>(std::max(riga, 1) - 1); }
  static uint32_t c(int col) { return static_cast<uint32_t>(col); }

  lxw_worksheet* ws_;
  CelleFoglio& celle_;
  std::string& errore_;
  bool formule_;
  PostiStili& posti_;
  std::string_view genere_, nome_;
  std::string formula_;
};

std::string n(int64_t v) { return std::to_string(v); }

bool senza_contingency(const ParametriWorkbook& p) {
  if (!p.base_ev) return false;
  std::string minuscolo = *p.base_ev;
  for (char& ch : minuscolo) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  return minuscolo.find("senza") != std::string::npos;
}

std::optional<double> pct(std::optional<double> intero) {
  if (!intero) return std::nullopt;
  return *intero / 100.0;
}

// Column letters of the WBS table, A to W.
constexpr std::array<const char*, 23> kIntestazioniWbs{"ID",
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
                                                       "Filone"};

constexpr std::array<const char*, 17> kIntestazioniMonitoraggio{
    "Data", "Nota", "PctPianificato", "PV",     "PctReale", "EV",  "AC", "CV", "SV", "CPI", "SPI",
    "ETC",  "EAC",  "EACott",         "EAClin", "VAC",      "TCPI"};

constexpr std::array<const char*, 8> kIntestazioniRischi{
    "Rischio",      "Probabilita",       "ImpattoStimato", "ContingenzaStanziata",
    "DataUtilizzo", "ImportoUtilizzato", "Residuo",        "Stato"};

struct Glossa {
  const char* termine;
  const char* significato;
};
constexpr std::array<Glossa, 10> kGlossario{{
    {"PV", "Valore pianificato: lavoro che doveva essere fatto alla data di stato (§3.5)."},
    {"EV", "Valore guadagnato: lavoro effettivamente fatto, valorizzato al budget (§3.5)."},
    {"AC", "Costo consuntivo: quanto è stato speso (§3.5)."},
    {"CPI", "EV / AC: efficienza di costo. Sotto 1 si spende più del valore prodotto (§3.6)."},
    {"SPI", "EV / PV: efficienza di tempo. Sotto 1 si è in ritardo (§3.6)."},
    {"BAC", "Budget At Completion: budget totale del progetto (§3.2)."},
    {"EAC", "Estimate At Completion: costo finale previsto (§3.7)."},
    {"ETC", "Estimate To Complete: costo ancora da sostenere (§3.7)."},
    {"VAC", "Variance At Completion: BAC − EAC (§3.8)."},
    {"TCPI", "Efficienza richiesta sul residuo per restare nel budget (§3.8)."},
}};

const MappaValori kVuota;

const MappaValori& mappa_a(const std::vector<MappaValori>& lista, std::size_t i) {
  return i < lista.size() ? lista[i] : kVuota;
}

void foglio_guida(Foglio& f, const Stili& s, const ProvenienzaWorkbook& prov) {
  f.larghezza(0, 110);
  f.testo(1, 0, "Serdana — workbook di analisi EVM", s.titolo);
  f.di("progetto", prov.nome);
  f.testo(2, 0, "Esportato dall'app il " + adesso_iso() + " (progetto «" + prov.nome + "»).", s.nota, "nome");
  f.testo(3, 0, "", s.nota);
  f.testo(4, 0,
          "Fogli: Guida, Parametri, WBS e Stima Costi, Monitoraggio EVM, Buffer e Contingency, Dashboard, Glossario; "
          "_meta (nascosto).",
          s.nota);
  f.testo(5, 0,
          "Celle blu = input (importati); celle grigie = calcolate (formule vive con valore in cache dal motore).",
          s.nota);
  f.testo(6, 0, "", s.nota);
  f.testo(7, 0, "Differenze volute rispetto al template:", s.titolo);
  f.testo(8, 0, "• Parametro nuovo: Base di misura EV.", s.nota);
  f.testo(9, 0, "• Colonna Filone nella WBS e Stima Costi.", s.nota);
  f.testo(10, 0, "• BAC di misura (senza contingency) mostrato accanto al BAC totale.", s.nota);
  f.testo(11, 0, "• Foglio _meta nascosto con schema_version, project_id, exported_at e app_version.", s.nota);
  f.testo(12, 0, "• Gestione dei null: CPI o EAC non definiti mostrano una cella vuota, mai #VALUE! o #DIV/0!.",
          s.nota);
}

void foglio_parametri(Foglio& f, const Stili& s, const ParametriWorkbook& p) {
  f.larghezza(0, 46);
  f.larghezza(1, 16);
  f.larghezza(3, 60);
  f.testo(1, 0, "Parametri di progetto", s.titolo);
  f.testo(5, 0, "Parametro", s.intestazione);
  f.testo(5, 1, "Valore", s.intestazione);
  f.testo(5, 2, "Unità", s.intestazione);
  f.testo(5, 3, "Descrizione", s.intestazione);
  f.testo(6, 0, "Tasso di overhead (costi indiretti)");
  f.numero_opz(6, 1, pct(p.overhead), s.input_pct);
  f.testo(6, 2, "%");
  f.testo(6, 3, "Percentuale dei costi diretti allocata a struttura");
  f.testo(7, 0, "Contingency (riserva rischi noti)");
  f.numero_opz(7, 1, pct(p.contingency), s.input_pct);
  f.testo(7, 2, "%");
  f.testo(7, 3, "Riserva per rischi noti");
  f.testo(8, 0, "Management Reserve (riserva di gestione)");
  f.numero_opz(8, 1, pct(p.riserva_gestione), s.input_pct);
  f.testo(8, 2, "%");
  f.testo(8, 3, "Riserva esterna al BAC");
  f.testo(11, 0, "Soglia verde (in linea)");
  f.numero_opz(11, 1, pct(p.soglia_verde), s.input_pct);
  f.testo(11, 3, "CPI/SPI ≥ questo valore: sano");
  f.testo(12, 0, "Soglia gialla (attenzione)");
  f.numero_opz(12, 1, pct(p.soglia_gialla), s.input_pct);
  f.testo(12, 3, "Tra questo valore e la soglia verde");
  f.testo(15, 0, "Data inizio progetto");
  f.data_opz(15, 1, p.inizio, s.input_data);
  f.testo(16, 0, "Data fine pianificata progetto");
  f.data_opz(16, 1, p.fine, s.input_data);
  f.testo(18, 0, "Buffer di progetto iniziale (Critical Chain)");
  f.numero_opz(18, 1, p.buffer_giorni, s.input_importo);
  f.testo(18, 3, "Buffer aggregato in giorni");
  f.testo(24, 0, "Base di misura EV (6-bis.1)");
  f.testo(24, 1, senza_contingency(p) ? "BAC senza contingency" : "BAC con contingency");
  f.testo(24, 3, "BAC con contingency: come nel template. Scelta di progetto.");
}

void wbs_testa(Foglio& f, const Stili& s) {
  f.larghezza(0, 40);
  f.larghezza(1, 28);
  f.testo(1, 0, "WBS e Stima Costi — pianificazione (§3.1–§3.4)", s.titolo);
  for (std::size_t c = 0; c < kIntestazioniWbs.size(); ++c)
    f.testo(3, static_cast<int>(c), kIntestazioniWbs[c], s.intestazione);
}

// The last row of the activities, as text: where the sums of the sheet's columns end (row 4 when there is none).
std::string ultima_riga_wbs(const DatiWorkbook& d) {
  return n(std::max<int>(static_cast<int>(d.attivita.size()), 1) + 3);
}

// The sheet's rows of the activities from `da` to `a_fine` (positions in the list): each writes the same columns with
// the same formats, whatever its values.
void righe_wbs(Foglio& f, const Stili& s, const DatiWorkbook& d, const CacheEsportazione& cache, std::size_t da,
               std::size_t a_fine) {
  const std::string u = ultima_riga_wbs(d);
  std::string se;
  for (std::size_t i = da; i < a_fine && !f.fermo(); ++i) {
    const AttivitaWorkbook& a = d.attivita[i];
    const MappaValori& m = mappa_a(cache.righe, i);
    const int riga = static_cast<int>(i) + 4;
    const std::string r = n(riga);
    se.assign("=IF(A").append(r).append("=\"\",\"\",");
    f.di("attività", a.id);
    f.testo(riga, 0, a.id, s.input, "ID");
    f.testo_opz(riga, 1, a.attivita, s.input, "Attivita");
    f.testo_opz(riga, 2, a.fase, s.input, "Fase");
    f.testo_opz(riga, 3, a.risorsa, s.input, "Risorsa");
    f.numero_opz(riga, 4, a.costo_orario, s.input_importo);
    f.numero_opz(riga, 5, a.o, s.input_importo);
    f.numero_opz(riga, 6, a.m, s.input_importo);
    f.numero_opz(riga, 7, a.p, s.input_importo);
    f.formula(riga, 8, {se, "(F", r, "+4*G", r, "+H", r, ")/6)"}, valore_cache(m, "pert"), s.calcolato_importo);
    f.formula(riga, 9, {se, "(H", r, "-F", r, ")/6)"}, valore_cache(m, "sigma"), s.calcolato_importo);
    f.numero_opz(riga, 10, a.ore_giorno, s.input_importo);
    f.formula(riga, 11, {se, "I", r, "*K", r, ")"}, valore_cache(m, "effortOre"), s.calcolato_importo);
    f.formula(riga, 12, {se, "L", r, "*E", r, ")"}, valore_cache(m, "costoPersone"), s.calcolato_importo);
    f.numero_opz(riga, 13, a.materiali, s.input_importo);
    f.numero_opz(riga, 14, a.servizi_esterni, s.input_importo);
    f.formula(riga, 15, {se, "M", r, "+N", r, "+O", r, ")"}, valore_cache(m, "diretto"), s.calcolato_importo);
    f.formula(riga, 16, {se, "P", r, "*Parametri!$B$6)"}, valore_cache(m, "indiretto"), s.calcolato_importo);
    f.formula(riga, 17, {se, "P", r, "+Q", r, ")"}, valore_cache(m, "attivita"), s.calcolato_importo);
    f.data_opz(riga, 18, a.data_inizio, s.input_data);
    f.formula(riga, 19, {se, "I", r, ")"}, valore_cache(m, "durata"), s.calcolato_importo);
    f.formula(riga, 20, {se, "S", r, "+T", r, ")"}, valore_cache(m, "fine"), s.calcolato_data);
    f.formula(riga, 21, {se, "IFERROR(R", r, "/SUM($R$4:$R$", u, "),\"\"))"}, valore_cache(m, "pesoPct"),
              s.calcolato_pct);
    f.testo_opz(riga, 22, a.filone, s.input, "Filone");
  }
}

void wbs_totali(Foglio& f, const Stili& s, const DatiWorkbook& d, const CacheEsportazione& cache) {
  const int na = std::max<int>(static_cast<int>(d.attivita.size()), 1);
  const std::string u = ultima_riga_wbs(d);
  struct Totale {
    const char* etichetta;
    std::string formula;
    const char* chiave;  // nullptr: never cached
  };
  const auto b = [&](int k) { return "B" + n(na + k); };
  const std::array<Totale, 11> totali{{
      {"Effort totale (giorni-persona, somma PERT)", "=SUM(I4:I" + u + ")", "effort"},
      {"Deviazione standard di progetto (σ, attività indipendenti)", "=SQRT(SUMSQ(J4:J" + u + "))", "sigmaProject"},
      {"Costo persone totale", "=SUM(M4:M" + u + ")", nullptr},
      {"Costo diretto totale", "=SUM(P4:P" + u + ")", "diretto"},
      {"Costo indiretto totale (overhead)", "=SUM(Q4:Q" + u + ")", "indiretto"},
      {"Sub-totale (diretto + indiretto)", "=" + b(9) + "+" + b(10), "subtotale"},
      {"Contingency (riserva rischi noti)", "=" + b(11) + "*Parametri!$B$7", "contingency"},
      {"BAC — Budget At Completion", "=" + b(11) + "+" + b(12), "bac"},
      {"Misura EV (senza contingency, base di misura)", "=" + b(11), "bacMisura"},
      {"Management Reserve (extra, a disposizione dello sponsor)", "=" + b(13) + "*Parametri!$B$8", "riserva"},
      {"Budget totale approvato (BAC + Management Reserve)", "=" + b(13) + "+" + b(15), "budget"},
  }};
  for (std::size_t k = 0; k < totali.size(); ++k) {
    const int riga = na + 6 + static_cast<int>(k);
    f.testo(riga, 0, totali[k].etichetta);
    std::optional<double> v;
    if (totali[k].chiave) v = valore_cache(cache.sintesi, totali[k].chiave);
    f.formula(riga, 1, totali[k].formula, v, s.calcolato_importo);
  }
}

// The checkpoints that go into the file, each with its position in the stored list.
std::vector<std::size_t> checkpoint_esportati(const DatiWorkbook& d, const OpzioniScrittura& o) {
  std::vector<std::size_t> out;
  for (std::size_t p = 0; p < d.checkpoint.size(); ++p) {
    if (o.giorno_di_stato) {
      auto g = giorno_da_testo(d.checkpoint[p].date);
      if (!g || *g > *o.giorno_di_stato) continue;
    }
    out.push_back(p);
  }
  return out;
}

void foglio_monitoraggio(Foglio& f, const Stili& s, const DatiWorkbook& d, const CacheEsportazione& cache,
                         const std::vector<std::size_t>& esportati, const std::string& bac) {
  f.larghezza(0, 14);
  f.larghezza(1, 26);
  f.testo(1, 0, "Monitoraggio EVM — esecuzione (valori di progetto)", s.titolo);
  for (std::size_t c = 0; c < kIntestazioniMonitoraggio.size(); ++c) {
    f.testo(3, static_cast<int>(c), kIntestazioniMonitoraggio[c], s.intestazione);
  }
  for (std::size_t j = 0; j < esportati.size() && !f.fermo(); ++j) {
    const CheckpointProgetto& c = d.checkpoint[esportati[j]];
    const MappaValori& m = mappa_a(cache.checkpoint, esportati[j]);
    const int riga = static_cast<int>(j) + 4;
    const std::string r = n(riga);
    const std::string se = "=IF(A" + r + "=\"\",\"\",";
    const auto F = [&](const std::string& col) { return col + r; };
    f.data_opz(riga, 0, c.date, s.input_data);
    f.di("checkpoint", c.date);
    f.testo_opz(riga, 1, c.note, s.input, "Nota");
    f.numero_opz(riga, 2, c.pct_planned, s.input_pct);
    f.formula(riga, 3, se + F("C") + "*" + bac + ")", valore_cache(m, "pv"), s.calcolato_importo);
    f.numero_opz(riga, 4, c.pct_actual, s.input_pct);
    f.formula(riga, 5, se + F("E") + "*" + bac + ")", valore_cache(m, "ev"), s.calcolato_importo);
    f.numero_opz(riga, 6, c.ac, s.input_importo);
    f.formula(riga, 7, se + F("F") + "-" + F("G") + ")", valore_cache(m, "cv"), s.calcolato_importo);
    f.formula(riga, 8, se + F("F") + "-" + F("D") + ")", valore_cache(m, "sv"), s.calcolato_importo);
    f.formula(riga, 9, se + "IF(OR(" + F("F") + "<=0," + F("G") + "<=0),\"\"," + F("F") + "/" + F("G") + "))",
              valore_cache(m, "cpi"), s.calcolato_importo);
    f.formula(riga, 10, se + "IF(OR(" + F("F") + "<=0," + F("D") + "<=0),\"\"," + F("F") + "/" + F("D") + "))",
              valore_cache(m, "spi"), s.calcolato_importo);
    f.formula(riga, 11, se + "IFERROR((" + bac + "-" + F("F") + ")/" + F("J") + "," + bac + "-" + F("F") + "))",
              valore_cache(m, "etc"), s.calcolato_importo);
    f.formula(riga, 12, se + F("G") + "+" + F("L") + ")", valore_cache(m, "eac"), s.calcolato_importo);
    f.formula(riga, 13, se + F("G") + "+(" + bac + "-" + F("F") + "))", valore_cache(m, "eacOtt"), s.calcolato_importo);
    f.formula(riga, 14, se + "IFERROR(" + bac + "/" + F("J") + ",\"\"))", valore_cache(m, "eacLin"),
              s.calcolato_importo);
    f.formula(riga, 15, se + bac + "-" + F("M") + ")", valore_cache(m, "vac"), s.calcolato_importo);
    f.formula(riga, 16, se + "IFERROR((" + bac + "-" + F("F") + ")/(" + bac + "-" + F("G") + "),\"\"))",
              valore_cache(m, "tcpi"), s.calcolato_importo);
  }
}

void foglio_rischi(Foglio& f, const Stili& s, const DatiWorkbook& d, const CacheEsportazione& cache,
                   const std::string& contingency_wbs) {
  f.larghezza(0, 34);
  f.testo(1, 0, "Buffer e Contingency — riserve", s.titolo);
  f.testo(3, 0, "Contingency — riserva rischi noti", s.titolo);
  for (std::size_t c = 0; c < kIntestazioniRischi.size(); ++c) {
    f.testo(4, static_cast<int>(c), kIntestazioniRischi[c], s.intestazione);
  }
  for (std::size_t i = 0; i < d.rischi.size() && !f.fermo(); ++i) {
    const RischioWorkbook& x = d.rischi[i];
    const int riga = static_cast<int>(i) + 5;
    const std::string r = n(riga);
    f.di("rischio", x.descrizione);
    f.testo(riga, 0, x.descrizione, s.input, "Rischio");
    f.numero_opz(riga, 1, pct(x.probabilita), s.input_pct);
    f.numero_opz(riga, 2, x.impatto, s.input_importo);
    f.numero_opz(riga, 3, x.contingenza, s.input_importo);
    f.data_opz(riga, 4, x.data_utilizzo, s.input_data);
    f.numero_opz(riga, 5, x.importo_utilizzato, s.input_importo);
    f.formula(riga, 6, "=IF(A" + r + "=\"\",\"\",D" + r + "-F" + r + ")", std::nullopt, s.calcolato_importo);
    f.formula(riga, 7,
              "=IF(A" + r + "=\"\",\"\",IF(G" + r + "<=0,\"Esaurito\",IF(F" + r + ">0,\"Parziale\",\"Non attivato\")))",
              std::nullopt, s.calcolato);
  }
  const int nr = std::max<int>(static_cast<int>(d.rischi.size()), 1);
  const std::string ultima = n(nr + 4);
  f.testo(nr + 7, 0, "Totale contingency stanziata (somma rischi)");
  f.formula(nr + 7, 1, "=SUM(D5:D" + ultima + ")", valore_cache(cache.buffer, "stanziata"), s.calcolato_importo);
  f.testo(nr + 8, 0, "Totale utilizzato");
  f.formula(nr + 8, 1, "=SUM(F5:F" + ultima + ")", valore_cache(cache.buffer, "usata"), s.calcolato_importo);
  f.testo(nr + 9, 0, "Contingency a budget (da WBS)");
  f.formula(nr + 9, 1, "=" + contingency_wbs, valore_cache(cache.sintesi, "contingency"), s.calcolato_importo);
}

void aggiungi_grafico(lxw_workbook* wb, lxw_worksheet* ws, Foglio& f, int riga, const char* titolo,
                      std::initializer_list<std::pair<const char*, char>> serie, const std::string& v) {
  if (f.fermo()) return;
  lxw_chart* g = workbook_add_chart(wb, LXW_CHART_LINE);
  if (!g) {
    f.esito(LXW_ERROR_MEMORY_MALLOC_FAILED);
    return;
  }
  chart_title_set_name(g, titolo);
  const std::string categorie = "='Monitoraggio EVM'!$A$4:$A$" + v;
  for (const auto& [nome, col] : serie) {
    const std::string valori = std::string("='Monitoraggio EVM'!$") + col + "$4:$" + col + "$" + v;
    lxw_chart_series* s = chart_add_series(g, categorie.c_str(), valori.c_str());
    if (!s) {
      f.esito(LXW_ERROR_MEMORY_MALLOC_FAILED);
      return;
    }
    chart_series_set_name(s, nome);
  }
  // The default size of an inserted chart is 480 × 288 pixels, anchored at the cell's top-left corner.
  f.esito(worksheet_insert_chart(ws, static_cast<lxw_row_t>(riga - 1), 0, g));
}

void foglio_glossario(Foglio& f, const Stili& s) {
  f.larghezza(0, 14);
  f.larghezza(1, 100);
  f.testo(1, 0, "Termine", s.intestazione);
  f.testo(1, 1, "Significato", s.intestazione);
  for (std::size_t i = 0; i < kGlossario.size(); ++i) {
    f.testo(static_cast<int>(i) + 2, 0, kGlossario[i].termine);
    f.testo(static_cast<int>(i) + 2, 1, kGlossario[i].significato);
  }
}

void foglio_meta(lxw_worksheet* ws, Foglio& f, const ProvenienzaWorkbook& prov) {
  f.testo(1, 0, "schema_version");
  f.numero_opz(1, 1, static_cast<double>(kVersioneSchemaWorkbook), nullptr);
  f.testo(2, 0, "project_id");
  f.numero_opz(2, 1, static_cast<double>(prov.project_id), nullptr);
  f.testo(3, 0, "exported_at");
  f.testo(3, 1, adesso_iso());
  f.testo(4, 0, "app_version");
  f.testo(4, 1, kVersioneScrittoreWorkbook);
  // After the rows that older readers know, so they read the sheet as before.
  if (prov.project_global_uid) {
    f.testo(5, 0, "project_global_uid");
    f.testo(5, 1, *prov.project_global_uid);
  }
  worksheet_hide(ws);
}

// A chart's series and categories with their cached points: the XLSX writer fills them from the cells it holds,
// and the sheets' cells are the program's own (celle_foglio.h). Each single-column range on a sheet of the workbook
// whose cache the writer left without points gets one point per number in the range, as the writer would have.
std::string grafico_con_punti(std::string_view xml, std::span<const char* const> nomi,
                              std::span<const CelleFoglio> celle) {
  static constexpr std::string_view kApri = "<c:f>", kChiudi = "</c:f>",
                                    kCache = "<c:numCache><c:formatCode>General</c:formatCode><c:ptCount val=\"",
                                    kFineCache = "\"/></c:numCache>";
  std::string o;
  o.reserve(xml.size() + 1024);
  std::size_t da = 0;
  for (std::size_t p = xml.find(kApri); p != std::string_view::npos; p = xml.find(kApri, p + 1)) {
    const std::size_t fine = xml.find(kChiudi, p);
    if (fine == std::string_view::npos) break;
    const std::string_view rif = xml.substr(p + kApri.size(), fine - p - kApri.size());
    const std::size_t cache = fine + kChiudi.size();
    if (xml.substr(cache, kCache.size()) != kCache) continue;
    const std::size_t conto = cache + kCache.size();
    const std::size_t chiusa = xml.find(kFineCache, conto);
    if (chiusa == std::string_view::npos || xml.substr(conto, chiusa - conto).find('"') != std::string_view::npos)
      continue;
    // 'Sheet name'!$C$4:$C$9
    const std::size_t esclamativo = rif.rfind('!');
    if (esclamativo == std::string_view::npos || esclamativo < 2 || rif.front() != '\'') continue;
    const std::string_view foglio = rif.substr(1, esclamativo - 2);
    const auto f = std::find(nomi.begin(), nomi.end(), foglio);
    if (f == nomi.end()) continue;
    uint32_t c0 = 0, r0 = 0, c1 = 0, r1 = 0;
    const std::string_view area = rif.substr(esclamativo + 1);
    const std::size_t due_punti = area.find(':');
    auto cella = [](std::string_view t, uint32_t& col, uint32_t& riga) {
      std::string senza;
      for (char ch : t) {
        if (ch != '$') senza.push_back(ch);
      }
      std::size_t i = 0;
      col = 0;
      while (i < senza.size() && senza[i] >= 'A' && senza[i] <= 'Z') {
        col = col * 26 + static_cast<uint32_t>(senza[i++] - 'A' + 1);
      }
      auto [q, ec] = std::from_chars(senza.data() + i, senza.data() + senza.size(), riga);
      return col > 0 && riga > 0 && ec == std::errc() && q == senza.data() + senza.size();
    };
    if (due_punti == std::string_view::npos || !cella(area.substr(0, due_punti), c0, r0) ||
        !cella(area.substr(due_punti + 1), c1, r1) || c0 != c1 || r1 < r0) {
      continue;
    }
    const CelleFoglio& cf = celle[static_cast<std::size_t>(f - nomi.begin())];
    std::string punti;
    for (uint32_t r = r0; r <= r1; ++r) {
      if (auto v = cf.numero_in(r - 1, c0 - 1)) {
        punti += "<c:pt idx=\"" + std::to_string(r - r0) + "\"><c:v>" + numero_per_cella(*v) + "</c:v></c:pt>";
      }
    }
    const std::size_t dopo_conto = chiusa + 3;  // after `"/>`, before </c:numCache>
    o.append(xml.substr(da, dopo_conto - da));
    o += punti;
    da = dopo_conto;
    p = dopo_conto;
  }
  o.append(xml.substr(da));
  return o;
}

// The activities' rows after the first, made only as the WBS sheet is compressed: a batch of rows at a time, in
// cells that are emptied before the next batch, so that the sheet's cells are never held whole.
struct RigheRinviate {
  const Stili* stili = nullptr;
  const DatiWorkbook* dati = nullptr;
  const CacheEsportazione* cache = nullptr;
  PostiStili* posti = nullptr;
  bool con_formule = true;
  std::size_t da = 1;  // the first activity left to the compression

  [[nodiscard]] bool vuote() const { return da >= dati->attivita.size(); }
  // The 0-based sheet row of the first of them.
  [[nodiscard]] uint32_t prima_riga() const { return static_cast<uint32_t>(da + 3); }
  // Rows `i` up to `fine` into `celle`; the first refusal's sentence, empty for none.
  std::string fai(std::size_t i, std::size_t fine, CelleFoglio& celle) const {
    std::string err;
    Foglio f(nullptr, celle, err, con_formule, *posti);
    righe_wbs(f, *stili, *dati, *cache, i, fine);
    return err;
  }
  // The sentence of the first row that would be refused, empty for none (each batch emptied after it is made).
  [[nodiscard]] std::string primo_rifiuto() const {
    CelleFoglio celle;
    for (std::size_t i = da; i < dati->attivita.size(); i += kLotto) {
      celle.svuota();
      std::string err = fai(i, std::min(i + kLotto, dati->attivita.size()), celle);
      if (!err.empty()) return err;
    }
    return {};
  }
  static constexpr std::size_t kLotto = 256;
};

// The sheet's XML in pieces: the writer's text before the rows, the rows of the cells held, with the rows left to
// the compression (if any) in their place, and the writer's text after the rows.
PezziParte pezzi_foglio(CelleFoglio::Attorno attorno, const CelleFoglio& celle, const RigheRinviate* rinviate) {
  struct Stato {
    CelleFoglio::Attorno attorno;
    const CelleFoglio* celle;
    const RigheRinviate* rinviate;
    int fase = 0;
    std::size_t cursore = 0, prossima = 0;
    CelleFoglio lotto;
  };
  auto st = std::make_shared<Stato>();
  st->attorno = std::move(attorno);
  st->celle = &celle;
  st->rinviate = rinviate && !rinviate->vuote() ? rinviate : nullptr;
  if (st->rinviate) st->prossima = st->rinviate->da;
  return [st](std::string& pezzo) -> Result<bool> {
    Stato& s = *st;
    if (s.fase == 0) {
      pezzo += s.attorno.testa;
      s.celle->righe(pezzo, s.cursore, s.rinviate ? s.rinviate->prima_riga() : UINT32_MAX);
      s.fase = s.rinviate ? 1 : 2;
      return true;
    }
    if (s.fase == 1) {
      const std::size_t fine = std::min(s.prossima + RigheRinviate::kLotto, s.rinviate->dati->attivita.size());
      s.lotto.svuota();
      if (std::string err = s.rinviate->fai(s.prossima, fine, s.lotto); !err.empty()) return errore(std::move(err));
      std::size_t da = 0;
      s.lotto.righe(pezzo, da);
      s.prossima = fine;
      if (fine == s.rinviate->dati->attivita.size()) s.fase = 2;
      return true;
    }
    s.celle->righe(pezzo, s.cursore);
    pezzo += s.attorno.coda;
    return false;
  };
}

}  // namespace

std::optional<double> valore_cache(const MappaValori& m, std::string_view chiave) {
  const double* v = valore_in(m, chiave);
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return *v;
}

Result<void> scrivi_libro_workbook(const std::string& percorso, const DatiWorkbook& dati,
                                   const ProvenienzaWorkbook& provenienza, const CacheEsportazione& cache,
                                   const OpzioniScrittura& opzioni) {
  lxw_workbook* wb = workbook_new(percorso.c_str());
  if (!wb) return errore(std::string("impossibile creare il workbook: ") + percorso);
  std::string err;
  const Stili s = crea_stili(wb);
  PostiStili posti;

  const int na = std::max<int>(static_cast<int>(dati.attivita.size()), 1);
  const std::string contingency_wbs = "'WBS e Stima Costi'!$B$" + n(na + 12);
  const std::string bac = "'WBS e Stima Costi'!$B$" + n(senza_contingency(dati.parametri) ? na + 14 : na + 13);
  const auto esportati = checkpoint_esportati(dati, opzioni);

  const std::array<const char*, 8> nomi{
      "Guida",     "Parametri", "WBS e Stima Costi", "Monitoraggio EVM", "Buffer e Contingency", "Dashboard",
      "Glossario", "_meta"};
  std::array<lxw_worksheet*, 8> fogli{};
  std::array<CelleFoglio, 8> celle;
  for (std::size_t i = 0; i < nomi.size(); ++i) {
    fogli[i] = workbook_add_worksheet(wb, nomi[i]);
    if (!fogli[i]) {
      workbook_close(wb);
      return errore(std::string("impossibile aggiungere il foglio ") + nomi[i]);
    }
  }
  auto foglio = [&](std::size_t i) { return Foglio(fogli[i], celle[i], err, opzioni.con_formule, posti); };

  Foglio guida = foglio(0);
  foglio_guida(guida, s, provenienza);
  Foglio parametri = foglio(1);
  foglio_parametri(parametri, s, dati.parametri);
  Foglio wbs = foglio(2);
  wbs_testa(wbs, s);
  // The first activity's row now: every format of the activities' rows then has its place in the styles part, in
  // the order of first use, before the XLSX writer saves it. The other rows are made as the sheet is compressed.
  righe_wbs(wbs, s, dati, cache, 0, std::min<std::size_t>(dati.attivita.size(), 1));
  const RigheRinviate rinviate{&s, &dati, &cache, &posti, opzioni.con_formule, 1};
  // A refusal in what follows those rows is the export's answer only when none of them would be refused first.
  const bool prima_delle_rinviate = !err.empty();
  const auto primo_rifiuto = [&](std::string dopo) {
    if (prima_delle_rinviate) return dopo;
    std::string prima = rinviate.primo_rifiuto();
    return prima.empty() ? dopo : prima;
  };
  wbs_totali(wbs, s, dati, cache);
  Foglio monitoraggio = foglio(3);
  foglio_monitoraggio(monitoraggio, s, dati, cache, esportati, bac);
  Foglio rischi = foglio(4);
  foglio_rischi(rischi, s, dati, cache, contingency_wbs);

  Foglio dashboard = foglio(5);
  dashboard.testo(1, 0, "Dashboard — curve e trend (grafici collegati a Monitoraggio EVM)", s.titolo);
  if (esportati.empty()) {
    dashboard.testo(3, 0, "Nessun checkpoint: i grafici compaiono quando il monitoraggio ha almeno una data.");
  } else {
    const std::string v = n(static_cast<int64_t>(esportati.size()) + 3);
    aggiungi_grafico(wb, fogli[5], dashboard, 3, "Curva S: PV, EV, AC", {{"PV", 'D'}, {"EV", 'F'}, {"AC", 'G'}}, v);
    aggiungi_grafico(wb, fogli[5], dashboard, 23, "Trend CPI / SPI", {{"CPI", 'J'}, {"SPI", 'K'}}, v);
  }
  Foglio glossario = foglio(6);
  foglio_glossario(glossario, s);
  Foglio meta = foglio(7);
  foglio_meta(fogli[7], meta, provenienza);

  if (!err.empty()) {
    // Nothing useful is on disk yet; closing still frees the workbook (and writes a file the caller removes).
    workbook_close(wb);
    return errore(primo_rifiuto(err));
  }
  lxw_error e = workbook_close(wb);
  posti.salvati();
  if (e != LXW_NO_ERROR) return errore(primo_rifiuto(lxw_strerror(e)));
  // The cells into the sheets the writer left empty (sheetN.xml is the N-th sheet added), their numbers into the
  // charts' cached points.
  auto r = riscrivi_fogli_nel_file(
      percorso,
      [&](std::string_view nome, std::string&& xml) -> Result<std::optional<PezziParte>> {
        if (nome.starts_with("xl/charts/")) return pezzo_unico(grafico_con_punti(xml, nomi, celle));
        static constexpr std::string_view kFoglio = "xl/worksheets/sheet";
        if (!nome.starts_with(kFoglio)) return std::nullopt;
        std::size_t i = 0;
        const std::string_view numero = nome.substr(kFoglio.size());
        const char* const fine_nome = numero.data() + numero.size();
        auto [fine, ec] = std::from_chars(numero.data(), fine_nome, i);
        if (ec != std::errc() || std::string_view(fine, static_cast<std::size_t>(fine_nome - fine)) != ".xml" ||
            i == 0 || i > celle.size() || celle[i - 1].vuote()) {
          return std::nullopt;
        }
        auto attorno = celle[i - 1].attorno(xml);
        if (!attorno) {
          return errore("il foglio " + std::string(nome) + " scritto dal writer XLSX non ha la forma attesa");
        }
        return pezzi_foglio(std::move(*attorno), celle[i - 1], i == 3 ? &rinviate : nullptr);
      },
      true);
  if (!r) return errore(r.error());
  return {};
}
