/*
 * Turns a single cell into a text, a number, an ISO date or a whole percent, and reports what it
 * drops or reinterprets in the caller's list of findings. valore_cella comes first: it filters out
 * the cells that hold no value, and its null result is accepted by the readers below as an empty
 * cell, so it can be passed straight on. The readers switch on the cell's kind before using its
 * number or text. A blank text counts as an empty cell and gives no finding. Nothing is kept
 * between calls.
 */
#include "formati/workbook/celle_lette.h"

#include <cmath>
#include <cstdio>

#include "base/data_ora.h"
#include "base/testo.h"

namespace {

// Six decimals, then trailing zeros and a trailing point dropped: 1234.5, 7, 0.3 for 0.1 + 0.2.
std::string testo_numero(double x) {
  if (!std::isfinite(x)) return numero_in_testo(x);
  // The largest double has 309 digits before the point; with sign, point, six decimals and
  // terminator that makes 318, so the buffer holds every finite value.
  char b[400];
  std::snprintf(b, sizeof b, "%.6f", x);
  std::string s = b;
  while (!s.empty() && s.back() == '0') s.pop_back();
  // The loop above stops at the point, so an integer keeps its own zeros: 100 goes "100.000000",
  // "100.", "100".
  if (!s.empty() && s.back() == '.') s.pop_back();
  // A tiny negative ends up here: -0.0000001 prints as "-0.000000" and is trimmed to "-0".
  if (s == "-0") s = "0";
  return s;
}

// A cell that holds no value although it is not empty: an error (#DIV/0!, or a number beyond a spreadsheet's
// range), or a formula saved without its result (openpyxl and pandas save every formula so).
bool senza_valore(const Cella& c) {
  return c.tipo == TipoCella::errore || (c.tipo == TipoCella::vuota && c.formula.has_value());
}

}  // namespace

bool numerica(const Cella& c) {
  return c.tipo == TipoCella::numero || c.tipo == TipoCella::percentuale || c.tipo == TipoCella::data ||
         c.tipo == TipoCella::durata;
}

std::optional<std::string> testo_cella(const Cella* c) {
  if (!c) return std::nullopt;
  switch (c->tipo) {
    case TipoCella::numero:
    case TipoCella::percentuale:
      return testo_numero(c->numero);
    case TipoCella::testo: {
      std::string_view t = taglia_spazi(c->testo);
      if (t.empty()) return std::nullopt;
      return std::string(t);
    }
    // Dates and durations end here too, although numerica accepts them: they give no text rather
    // than their bare serial.
    default:
      return std::nullopt;
  }
}

std::optional<double> numero_cella(const Cella* c) {
  if (!c || !numerica(*c)) return std::nullopt;
  return c->numero;
}

std::optional<double> leggi_numero_cella(const Cella* c, const char* foglio, const std::function<std::string()>& rif,
                                         std::vector<AvvisoWorkbook>& avvisi) {
  // Only a text can lead to the finding below; an absent cell or another kind without a number
  // gives none silently.
  if (!c || c->tipo != TipoCella::testo) return numero_cella(c);
  if (vuoto_dopo_taglio(c->testo)) return std::nullopt;
  // Numbers come from number cells only: what a text means ("55,50", "5.000,00") is no guess to make here.
  nuovo_avviso_workbook(avvisi, "avviso", foglio, rif(), "XL_NUMBER_TEXT",
                        "Numero scritto come testo non letto: «" + std::string(taglia_spazi(c->testo)) + "»",
                        "Scrivi il numero in una cella numerica");
  return std::nullopt;
}

const Cella* valore_cella(const Area& a, std::size_t r, std::size_t c, const char* foglio,
                          std::vector<AvvisoWorkbook>& avvisi) {
  const Cella* x = a.cella(r, c);
  if (!x || !senza_valore(*x)) return x;
  if (x->tipo == TipoCella::errore) {
    nuovo_avviso_workbook(avvisi, "avviso", foglio, a.rif(r, c), "XL_CELL_ERROR",
                          "La cella contiene l'errore " + std::string(x->testo) +
                              ", non un valore: cella lasciata vuota",
                          "Correggi la formula o il valore della cella");
  } else {
    nuovo_avviso_workbook(avvisi, "info", foglio, a.rif(r, c), "XL_NO_RESULT",
                          "La cella è una formula salvata senza il suo risultato: cella lasciata vuota",
                          "Apri e salva il file con Excel o LibreOffice, che calcolano le formule");
  }
  // The same answer as for a place outside the area, so the readers stay silent and the cell gets
  // one finding, not two.
  return nullptr;
}

std::optional<std::string> testo_da_tenere(const Cella* c, const char* foglio, const std::string& rif,
                                           std::vector<AvvisoWorkbook>& avvisi) {
  auto t = testo_cella(c);
  if (!t) return t;
  const TestoRipulito r = ripulisci_testo_importato(*t);
  if (r.controlli) {
    nuovo_avviso_workbook(avvisi, "info", foglio, rif, "XL_TEXT_CONTROL",
                          "Il testo contiene caratteri di controllo: rimossi", "Verifica il testo della cella");
  }
  if (r.troncato) {
    nuovo_avviso_workbook(avvisi, "avviso", foglio, rif, "XL_TEXT_LONG",
                          "Testo più lungo di " + std::to_string(kMassimoCaratteriCella) +
                              " caratteri, il massimo di una cella: troncato",
                          "Accorcia il testo della cella");
  }
  // Dropping control characters can leave blanks at the ends that the first trim could not reach,
  // so the text is trimmed again; one with nothing left becomes none.
  if (r.controlli) {
    const std::string_view s = taglia_spazi(*t);
    if (s.empty()) return std::nullopt;
    // `s` is a view into `*t`, so the trimmed text is copied out before `*t` is overwritten.
    if (s.size() != t->size()) *t = std::string(s);
  }
  return t;
}

bool testo_da_ripulire(const Cella* c) {
  // A control character starts with a byte below 0x20, 0x7F or 0xC2 (U+0080..U+009F): 0xC2 alone may be a false
  // alarm, which only costs the address.
  if (!c || c->tipo != TipoCella::testo) return false;
  std::size_t caratteri = 0;
  for (const char ch : c->testo) {
    // Where char is signed, bytes from 0x80 up are negative and would pass the `< 0x20` test
    // without this cast.
    const auto u = static_cast<unsigned char>(ch);
    if (u < 0x20 || u == 0x7F || u == 0xC2) return true;
    // UTF-8 continuation bytes (10xxxxxx) are not counted: "è" is C3 A8, two bytes but one
    // character.
    caratteri += (u & 0xC0) != 0x80;
  }
  // Counted before trimming, so a text padded with blanks may answer true and still fit once
  // trimmed.
  return caratteri > kMassimoCaratteriCella;
}

std::optional<std::string> leggi_data_cella(const Cella* c, const char* foglio, const std::string& rif,
                                            std::vector<AvvisoWorkbook>& avvisi) {
  if (!c) return std::nullopt;
  // This must precede the numerica test, which accepts durations too: the 1.5 of 36:00 would
  // otherwise be converted as a serial.
  if (c->tipo == TipoCella::durata) {
    // 36:00 is a day and a half, not the first days of 1900 (nor of 1904).
    nuovo_avviso_workbook(avvisi, "avviso", foglio, rif, "XL_DATE_DURATION",
                          "La cella contiene un'ora o una durata, non una data: cella lasciata vuota",
                          "Usa una data vera di Excel (formato data)");
    return std::nullopt;
  }
  // The number format is not required to be a date: a plain number is taken as a serial as well,
  // with no finding.
  if (numerica(*c)) return data_da_seriale_excel(c->numero);
  if (c->tipo != TipoCella::testo) return std::nullopt;
  if (vuoto_dopo_taglio(c->testo)) return std::nullopt;
  auto d = interpreta_data(c->testo);
  if (d) {
    nuovo_avviso_workbook(avvisi, "info", foglio, rif, "XL_DATE_TEXT", "Data scritta come testo: convertita in ISO",
                          "Usa una data vera di Excel (formato data)");
  } else {
    nuovo_avviso_workbook(avvisi, "avviso", foglio, rif, "XL_DATE_UNREADABLE",
                          "Data non leggibile: «" + std::string(taglia_spazi(c->testo)) + "», cella lasciata vuota",
                          "Scrivi la data come 15/03/2026 o usa una data vera di Excel (formato data)");
  }
  return d;
}

std::optional<double> leggi_percentuale(const Cella* c, const char* foglio, const std::string& rif,
                                        std::vector<AvvisoWorkbook>& avvisi) {
  if (c && c->tipo == TipoCella::testo && !vuoto_dopo_taglio(c->testo)) {
    // Whether "15%" typed as text means 15 % or, as a fraction column would have it, 0.15 % is the guess a
    // percentage cell exists to avoid: named, not taken.
    nuovo_avviso_workbook(avvisi, "avviso", foglio, rif, "XL_NUMBER_TEXT",
                          "Percentuale scritta come testo non letta: «" + std::string(taglia_spazi(c->testo)) + "»",
                          "Inserisci la percentuale come 15% o 0,15 in una cella numerica");
    return std::nullopt;
  }
  if (!c || !numerica(*c)) return std::nullopt;
  const double x = c->numero;
  // NaN fails both `x <= 1` and `v < 0`, so it would otherwise come out as a whole percent.
  if (!std::isfinite(x)) return std::nullopt;
  double v;
  // In a general format 0.15 gives 15, 1 gives 100 and 15 stays 15; in a percentage format 1.5
  // gives 150. Negatives also take the first branch, so -0.2 is reported as -20%.
  if (c->tipo == TipoCella::percentuale || x <= 1) {
    v = x * 100;
  } else {
    v = x;
    const std::string t = numero_in_testo(x);
    nuovo_avviso_workbook(avvisi, "info", foglio, rif, "XL_PCT_SCALE",
                          "Valore " + t + " letto come percento intero (" + t + "%)",
                          "Inserisci la percentuale come 15% o 0,15");
  }
  // Tested before rounding, as -0.4 would round to minus zero and pass. There is no upper limit
  // here: 150 is returned as it is.
  if (v < 0) {
    nuovo_avviso_workbook(avvisi, "avviso", foglio, rif, "XL_PCT_NEGATIVE",
                          "Percentuale negativa (" + numero_in_testo(v) + "%): valore ignorato",
                          "Inserisci una percentuale tra 0% e 100%");
    return std::nullopt;
  }
  // Rounding also absorbs the error of the multiplication: 0.29 * 100 is 28.999999999999996 and
  // gives 29. Halves go away from zero, so 12.5 gives 13.
  return std::round(v);
}

