#include "formati/workbook/lettura.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <unordered_map>

#include "base/data_ora.h"
#include "base/testo.h"
#include "base/workbook/etichetta.h"
#include "formati/foglio.h"

namespace {

constexpr const char* kMeta = "_meta";
constexpr const char* kParametri = "Parametri";
constexpr const char* kWbs = "WBS e Stima Costi";
constexpr const char* kMonitoraggio = "Monitoraggio EVM";
constexpr const char* kRischi = "Buffer e Contingency";

// How far down the header of a table sheet is looked for.
constexpr std::size_t kRigheRicercaIntestazione = 30;

// Every column of the WBS sheet that `leggi_stima` reads, by its header name.
constexpr std::array<std::string_view, 13> kColonneStima{
    "ID", "Attivita", "Fase", "Risorsa", "CostoOrario", "O", "M", "P", "OreGiorno", "Materiali", "ServiziEsterni",
    "DataInizio", "Filone"};

// A sheet's used area, with the position of its top-left cell so that findings cite the sheet's own addresses.
struct Area {
  explicit Area(Foglio f) : foglio(std::move(f)) {}
  // Moved, never copied: the row kept below points into this sheet's own cells.
  Area(Area&&) = default;
  Area(const Area&) = delete;
  Area& operator=(const Area&) = delete;

  Foglio foglio;
  [[nodiscard]] std::size_t righe() const { return foglio.righe.size(); }
  [[nodiscard]] std::size_t colonne() const { return foglio.righe.empty() ? 0 : foglio.righe[0].size(); }
  [[nodiscard]] const Cella* cella(std::size_t r, std::size_t c) const {
    if (r >= foglio.righe.size()) return nullptr;
    // The sheets are read row by row, each row's cells one after another: the row found last is kept, so a row
    // is looked up among all of the sheet's cells once, not once per cell read.
    if (!riga_ || riga_->first != r) riga_.emplace(r, foglio.righe[r]);
    const RigaFoglio& riga = riga_->second;
    if (c >= riga.size()) return nullptr;
    return &riga[c];
  }
  [[nodiscard]] std::string rif(std::size_t r, std::size_t c) const {
    return riferimento_cella(foglio.prima_riga + r, foglio.prima_colonna + c);
  }

 private:
  mutable std::optional<std::pair<std::size_t, RigaFoglio>> riga_;
};

struct IntestazioneFoglio {
  std::size_t riga = 0;
  std::unordered_map<std::string, std::size_t> colonne;
};

bool numerica(const Cella& c) {
  return c.tipo == TipoCella::numero || c.tipo == TipoCella::percentuale || c.tipo == TipoCella::data ||
         c.tipo == TipoCella::durata;
}

// Six decimals, then trailing zeros and a trailing point dropped: 1234.5, 7, 0.3 for 0.1 + 0.2.
std::string testo_numero(double x) {
  if (!std::isfinite(x)) return numero_in_testo(x);
  char b[400];
  std::snprintf(b, sizeof b, "%.6f", x);
  std::string s = b;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  if (s == "-0") s = "0";
  return s;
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
    default:
      return std::nullopt;
  }
}

std::optional<double> numero_cella(const Cella* c) {
  if (!c || !numerica(*c)) return std::nullopt;
  return c->numero;
}

// A cell that holds no value although it is not empty: an error (#DIV/0!, or a number beyond a spreadsheet's
// range), or a formula saved without its result (openpyxl and pandas save every formula so).
bool senza_valore(const Cella& c) {
  return c.tipo == TipoCella::errore || (c.tipo == TipoCella::vuota && c.formula.has_value());
}

// The cell at (r, c) read as a value: one that holds none gives nothing and a finding naming it, as it would
// otherwise vanish without a word.
const Cella* valore_cella(const Area& a, std::size_t r, std::size_t c, const char* foglio,
                          std::vector<AvvisoWorkbook>& avvisi) {
  const Cella* x = a.cella(r, c);
  if (!x || !senza_valore(*x)) return x;
  if (x->tipo == TipoCella::errore) {
    nuovo_avviso_workbook(avvisi, "avviso", foglio, a.rif(r, c), "XL_CELL_ERROR",
                          "La cella contiene l'errore " + std::string(x->testo) + ", non un valore: cella lasciata vuota",
                          "Correggi la formula o il valore della cella");
  } else {
    nuovo_avviso_workbook(avvisi, "info", foglio, a.rif(r, c), "XL_NO_RESULT",
                          "La cella è una formula salvata senza il suo risultato: cella lasciata vuota",
                          "Apri e salva il file con Excel o LibreOffice, che calcolano le formule");
  }
  return nullptr;
}

// A text the project keeps, fit for what the export writes back: control characters dropped, cut at a cell's
// characters, each with a finding naming the cell.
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
  if (r.controlli) {
    const std::string_view s = taglia_spazi(*t);
    if (s.empty()) return std::nullopt;
    if (s.size() != t->size()) *t = std::string(s);
  }
  return t;
}

// Whether a text read from the cell may need a finding: only then is the cell's address spelled.
bool testo_da_ripulire(const Cella* c) {
  if (!c || c->tipo != TipoCella::testo) return false;
  std::size_t caratteri = 0;
  for (const char ch : c->testo) {
    const auto u = static_cast<unsigned char>(ch);
    if (u < 0x20 || u == 0x7F || u == 0xC2) return true;
    caratteri += (u & 0xC0) != 0x80;
  }
  return caratteri > kMassimoCaratteriCella;
}

// What of the WBS sheet is read: the rows the header is looked for in, the first two columns (the totals), and
// the columns headed by a name of `kColonneStima`. A large WBS is mostly computed columns no one reads here.
const CelleLette kCelleStima{kRigheRicercaIntestazione, [](std::string_view testo) {
                               static const std::vector<std::string> nomi = [] {
                                 std::vector<std::string> v;
                                 for (std::string_view n : kColonneStima) v.push_back(normalizza_etichetta(n));
                                 return v;
                               }();
                               const std::string_view t = taglia_spazi(testo);
                               if (t.empty()) return false;
                               const std::string n = normalizza_etichetta(t);
                               return std::find(nomi.begin(), nomi.end(), n) != nomi.end();
                             }};

std::optional<Area> trova_foglio(const Cartella& cartella, std::string_view nome,
                                 std::vector<AvvisoWorkbook>* avvisi, const CelleLette* lette = nullptr) {
  const std::string cercato = normalizza_etichetta(nome);
  for (const std::string& n : cartella.nomi_fogli()) {
    if (normalizza_etichetta(n) != cercato) continue;
    // Only the cached values are read: the formulas' text would be copied for nothing.
    auto f = cartella.leggi_foglio(n, Formule::lasciate, lette);
    // A sheet whose cells cannot be read counts as missing, and says why.
    if (!f) {
      if (avvisi) {
        nuovo_avviso_workbook(*avvisi, "critico", n, "", "XL_SHEET_UNREADABLE",
                              "Foglio non leggibile, trattato come assente: " + f.error(),
                              "Salva di nuovo il file con Excel o LibreOffice");
      }
      return std::nullopt;
    }
    return Area{std::move(*f)};
  }
  return std::nullopt;
}

std::optional<IntestazioneFoglio> trova_intestazione(const Area& a, std::string_view chiave) {
  const std::string cercata = normalizza_etichetta(chiave);
  for (std::size_t r = 0; r < a.righe() && r < kRigheRicercaIntestazione; ++r) {
    bool trovata = false;
    for (std::size_t c = 0; c < a.colonne() && !trovata; ++c) {
      auto t = testo_cella(a.cella(r, c));
      trovata = t && normalizza_etichetta(*t) == cercata;
    }
    if (!trovata) continue;
    IntestazioneFoglio h;
    h.riga = r;
    for (std::size_t c = 0; c < a.colonne(); ++c) {
      if (auto t = testo_cella(a.cella(r, c))) h.colonne.emplace(normalizza_etichetta(*t), c);  // leftmost kept
    }
    return h;
  }
  return std::nullopt;
}

std::optional<std::size_t> indice_colonna(const IntestazioneFoglio& h, std::string_view nome) {
  auto it = h.colonne.find(normalizza_etichetta(nome));
  if (it == h.colonne.end()) return std::nullopt;
  return it->second;
}

void verifica_colonne(const char* foglio, const Area& a, const IntestazioneFoglio& h,
                      std::initializer_list<const char*> richieste, std::vector<AvvisoWorkbook>& avvisi) {
  for (const char* nome : richieste) {
    if (indice_colonna(h, nome)) continue;
    nuovo_avviso_workbook(avvisi, "avviso", foglio, a.rif(h.riga, 0), "XL_MISSING_COLUMN",
                          std::string("Colonna «") + nome + "» non trovata: valore di default",
                          "Verifica l'intestazione del foglio o usa il template Serdana");
  }
}

// The rows under the header up to the first blank key cell (a number, a boolean or an error does not stop them).
std::vector<std::size_t> righe_dati(const Area& a, std::size_t riga_intestazione, std::size_t colonna_chiave) {
  std::vector<std::size_t> out;
  for (std::size_t r = riga_intestazione + 1; r < a.righe(); ++r) {
    const Cella* c = a.cella(r, colonna_chiave);
    if (!c || c->tipo == TipoCella::vuota) break;
    if (c->tipo == TipoCella::testo && vuoto_dopo_taglio(c->testo)) break;
    out.push_back(r);
  }
  return out;
}

// One data row of a table sheet, its values found by column name.
struct Riga {
  const Area& area;
  const IntestazioneFoglio& h;
  std::size_t r;
  const char* foglio;
  std::vector<AvvisoWorkbook>& avvisi;

  [[nodiscard]] std::optional<std::size_t> col(const char* nome) const { return indice_colonna(h, nome); }
  [[nodiscard]] const Cella* cella(const char* nome) const {
    auto c = col(nome);
    return c ? valore_cella(area, r, *c, foglio, avvisi) : nullptr;
  }
  [[nodiscard]] std::string rif(const char* nome) const { return area.rif(r, col(nome).value_or(0)); }
  [[nodiscard]] std::optional<std::string> testo(const char* nome) const {
    const Cella* c = cella(nome);
    return testo_da_tenere(c, foglio, testo_da_ripulire(c) ? rif(nome) : std::string(), avvisi);
  }
  [[nodiscard]] std::optional<double> numero(const char* nome) const { return numero_cella(cella(nome)); }
};

std::optional<std::string> leggi_data_cella(const Cella* c, const char* foglio, const std::string& rif,
                                            std::vector<AvvisoWorkbook>& avvisi) {
  if (!c) return std::nullopt;
  if (c->tipo == TipoCella::durata) {
    // 36:00 is a day and a half, not the first days of 1900 (nor of 1904).
    nuovo_avviso_workbook(avvisi, "avviso", foglio, rif, "XL_DATE_DURATION",
                          "La cella contiene un'ora o una durata, non una data: cella lasciata vuota",
                          "Usa una data vera di Excel (formato data)");
    return std::nullopt;
  }
  if (numerica(*c)) return data_da_seriale_excel(c->numero);
  if (c->tipo != TipoCella::testo) return std::nullopt;
  auto d = interpreta_data(c->testo);
  if (d) {
    nuovo_avviso_workbook(avvisi, "info", foglio, rif, "XL_DATE_TEXT", "Data scritta come testo: convertita in ISO",
                          "Usa una data vera di Excel (formato data)");
  }
  return d;
}

// A percentage as a whole percent. A cell formatted as a percentage is read through its format (50 % is 50); only
// a cell in a general format is guessed at: up to 1 a fraction, above 1 already a whole percent (with a finding).
// A negative value is never a percentage: a finding and no value.
std::optional<double> leggi_percentuale(const Cella* c, const char* foglio, const std::string& rif,
                                        std::vector<AvvisoWorkbook>& avvisi) {
  if (!c || !numerica(*c)) return std::nullopt;
  const double x = c->numero;
  if (!std::isfinite(x)) return std::nullopt;
  double v;
  if (c->tipo == TipoCella::percentuale || x <= 1) {
    v = x * 100;
  } else {
    v = x;
    const std::string t = numero_in_testo(x);
    nuovo_avviso_workbook(avvisi, "info", foglio, rif, "XL_PCT_SCALE",
                          "Valore " + t + " letto come percento intero (" + t + "%)",
                          "Inserisci la percentuale come 15% o 0,15");
  }
  if (v < 0) {
    nuovo_avviso_workbook(avvisi, "avviso", foglio, rif, "XL_PCT_NEGATIVE",
                          "Percentuale negativa (" + numero_in_testo(v) + "%): valore ignorato",
                          "Inserisci una percentuale tra 0% e 100%");
    return std::nullopt;
  }
  return std::round(v);
}

int64_t intero_saturato(double x) {
  if (std::isnan(x)) return 0;
  const double t = std::trunc(x);
  if (t >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
  if (t <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(t);
}

MetaWorkbook leggi_meta(const Area& a) {
  MetaWorkbook m;
  for (std::size_t r = 0; r < a.righe(); ++r) {
    const Cella* k = a.cella(r, 0);
    if (!k || k->tipo != TipoCella::testo) continue;
    const std::string chiave(taglia_spazi(k->testo));
    const Cella* v = a.colonne() > 1 ? a.cella(r, 1) : nullptr;
    auto testo = [&]() -> std::optional<std::string> { return testo_cella(v); };
    auto intero = [&]() -> std::optional<int64_t> {
      if (!v || !numerica(*v)) return std::nullopt;
      return intero_saturato(v->numero);
    };
    if (chiave == "exported_at")
      m.exported_at = testo();
    else if (chiave == "app_version")
      m.app_version = testo();
    else if (chiave == "schema_version")
      m.schema_version = intero();
    else if (chiave == "project_id")
      m.project_id = intero();
    else if (chiave == "project_global_uid")
      m.project_global_uid = testo();
  }
  return m;
}

void leggi_parametri(const Area& a, DatiWorkbook& d) {
  if (a.colonne() < 2) return;
  ParametriWorkbook& p = d.parametri;
  for (std::size_t r = 0; r < a.righe(); ++r) {
    auto etichetta = testo_cella(a.cella(r, 0));
    if (!etichetta) continue;
    const std::string n = normalizza_etichetta(*etichetta);
    auto inizia = [&](std::string_view k) { return n.starts_with(k); };
    static constexpr std::array<std::string_view, 9> kChiavi{
        "tassodioverhead",    "contingencyriservarischi", "managementreserve", "sogliaverde",  "sogliagialla",
        "datainizioprogetto", "datafinepianificata",      "bufferdiprogetto",  "basedimisuraev"};
    // Only the value of a parameter that is read is looked at: a row of the user's own says nothing.
    if (std::none_of(kChiavi.begin(), kChiavi.end(), inizia)) continue;
    const Cella* v = valore_cella(a, r, 1, kParametri, d.avvisi);
    const std::string rif = a.rif(r, 1);
    auto pct = [&] { return leggi_percentuale(v, kParametri, rif, d.avvisi); };
    if (inizia("tassodioverhead"))
      p.overhead = pct();
    else if (inizia("contingencyriservarischi"))
      p.contingency = pct();
    else if (inizia("managementreserve"))
      p.riserva_gestione = pct();
    else if (inizia("sogliaverde"))
      p.soglia_verde = pct();
    else if (inizia("sogliagialla"))
      p.soglia_gialla = pct();
    else if (inizia("datainizioprogetto"))
      p.inizio = leggi_data_cella(v, kParametri, rif, d.avvisi);
    else if (inizia("datafinepianificata"))
      p.fine = leggi_data_cella(v, kParametri, rif, d.avvisi);
    else if (inizia("bufferdiprogetto"))
      p.buffer_giorni = numero_cella(v);
    else if (inizia("basedimisuraev"))
      p.base_ev = testo_da_tenere(v, kParametri, rif, d.avvisi);
  }
}

void leggi_stima(const Area& a, DatiWorkbook& d) {
  auto h = trova_intestazione(a, "ID");
  if (!h) {
    nuovo_avviso_workbook(d.avvisi, "critico", kWbs, "", "XL_NO_STIMA",
                          "Intestazione «ID» non trovata: nessuna riga di stima",
                          "Verifica il foglio WBS e Stima Costi");
    return;
  }
  verifica_colonne(kWbs, a, *h, {"ID", "Attivita", "CostoOrario", "O", "M", "P", "OreGiorno"}, d.avvisi);
  // Each column is found by its name once for the sheet, not once per row: a large WBS has tens of thousands.
  using Colonna = std::optional<std::size_t>;
  const Colonna id(indice_colonna(*h, "ID")), attivita(indice_colonna(*h, "Attivita")),
      fase(indice_colonna(*h, "Fase")), risorsa(indice_colonna(*h, "Risorsa")),
      costo_orario(indice_colonna(*h, "CostoOrario")), o(indice_colonna(*h, "O")), m(indice_colonna(*h, "M")),
      p(indice_colonna(*h, "P")), ore_giorno(indice_colonna(*h, "OreGiorno")),
      materiali(indice_colonna(*h, "Materiali")), servizi_esterni(indice_colonna(*h, "ServiziEsterni")),
      data_inizio(indice_colonna(*h, "DataInizio")), filone(indice_colonna(*h, "Filone"));
  const std::vector<std::size_t> righe = righe_dati(a, h->riga, id.value_or(0));
  d.attivita.reserve(d.attivita.size() + righe.size());
  for (std::size_t r : righe) {
    const auto cella = [&](const Colonna& k) { return k ? valore_cella(a, r, *k, kWbs, d.avvisi) : nullptr; };
    const auto testo = [&](const Colonna& k) {
      const Cella* c = cella(k);
      return testo_da_tenere(c, kWbs, testo_da_ripulire(c) ? a.rif(r, k.value_or(0)) : std::string(), d.avvisi);
    };
    const auto numero = [&](const Colonna& k) { return numero_cella(cella(k)); };
    AttivitaWorkbook v;
    v.id = testo(id).value_or("");
    v.attivita = testo(attivita);
    v.fase = testo(fase);
    v.risorsa = testo(risorsa);
    v.costo_orario = numero(costo_orario);
    v.o = numero(o);
    v.m = numero(m);
    v.p = numero(p);
    v.ore_giorno = numero(ore_giorno);
    v.materiali = numero(materiali);
    v.servizi_esterni = numero(servizi_esterni);
    // The cell's address is spelled only for a date written as text or a time, the cases that cite it.
    const Cella* inizio = cella(data_inizio);
    v.data_inizio = inizio && (inizio->tipo == TipoCella::testo || inizio->tipo == TipoCella::durata)
                        ? leggi_data_cella(inizio, kWbs, a.rif(r, data_inizio.value_or(0)), d.avvisi)
                        : leggi_data_cella(inizio, kWbs, std::string(), d.avvisi);
    v.filone = testo(filone);
    if (v.o && v.m && v.p && (*v.m < *v.o || *v.p < *v.m)) {
      nuovo_avviso_workbook(d.avvisi, "avviso", kWbs, a.rif(r, o.value_or(0)), "XL_WBS_ORDER",
                            "Attività " + v.id + ": O > M o M > P", "Verifica le stime a tre punti");
    }
    d.attivita.push_back(std::move(v));
  }

  struct Totale {
    const char* inizio;
    const char* chiave;
  };
  static constexpr Totale kTotali[] = {
      {"Effort totale", "effort"},         {"Deviazione standard", "sigma"},
      {"Costo diretto totale", "diretto"}, {"Costo indiretto totale", "indiretto"},
      {"Contingency", "contingency"},      {"BAC", "bac"},
      {"Management Reserve", "riserva"},   {"Budget totale approvato", "budget"},
  };
  for (std::size_t r = 0; r < a.righe(); ++r) {
    const Cella* e = a.cella(r, 0);
    if (!e || e->tipo != TipoCella::testo) continue;
    const std::string_view etichetta = taglia_spazi(e->testo);
    for (const Totale& t : kTotali) {
      if (!etichetta.starts_with(t.inizio)) continue;
      if (auto v = numero_cella(valore_cella(a, r, 1, kWbs, d.avvisi))) {
        bool sostituito = false;
        for (auto& [k, x] : d.cache.totali) {
          if (k == t.chiave) {
            x = *v;
            sostituito = true;
          }
        }
        if (!sostituito) d.cache.totali.emplace_back(t.chiave, *v);
      }
      break;
    }
  }
}

void leggi_monitoraggio(const Area& a, DatiWorkbook& d) {
  auto h = trova_intestazione(a, "Data");
  if (!h) return;
  verifica_colonne(kMonitoraggio, a, *h, {"Data", "PctPianificato", "PctReale", "AC"}, d.avvisi);
  for (std::size_t r : righe_dati(a, h->riga, indice_colonna(*h, "Data").value_or(0))) {
    Riga x{a, *h, r, kMonitoraggio, d.avvisi};
    auto data = leggi_data_cella(x.cella("Data"), kMonitoraggio, x.rif("Data"), d.avvisi);
    if (!data) continue;
    MappaValori m;
    for (auto [col, chiave] : {std::pair{"CPI", "cpi"}, {"SPI", "spi"}, {"EAC", "eac"}, {"PV", "pv"}, {"EV", "ev"}}) {
      if (auto v = x.numero(col)) m.emplace_back(chiave, *v);
    }
    d.cache.checkpoint.push_back(std::move(m));
    d.checkpoint.push_back(
        {std::move(*data), x.testo("Nota"), x.numero("PctPianificato"), x.numero("PctReale"), x.numero("AC")});
  }
}

void leggi_rischi(const Area& a, DatiWorkbook& d) {
  auto h = trova_intestazione(a, "Rischio");
  if (!h) return;
  d.ha_rischi = true;
  verifica_colonne(kRischi, a, *h, {"Rischio", "ContingenzaStanziata"}, d.avvisi);
  for (std::size_t r : righe_dati(a, h->riga, indice_colonna(*h, "Rischio").value_or(0))) {
    Riga x{a, *h, r, kRischi, d.avvisi};
    RischioWorkbook v;
    v.probabilita = leggi_percentuale(x.cella("Probabilita"), kRischi, x.rif("Probabilita"), d.avvisi);
    v.descrizione = x.testo("Rischio").value_or("");
    v.impatto = x.numero("ImpattoStimato");
    v.contingenza = x.numero("ContingenzaStanziata");
    v.data_utilizzo = leggi_data_cella(x.cella("DataUtilizzo"), kRischi, x.rif("DataUtilizzo"), d.avvisi);
    v.importo_utilizzato = x.numero("ImportoUtilizzato");
    d.rischi.push_back(std::move(v));
  }
}

}  // namespace

std::string riferimento_cella(uint64_t riga, uint64_t colonna) {
  std::string lettere;
  uint64_t n = colonna;
  for (;;) {
    lettere.insert(lettere.begin(), static_cast<char>('A' + n % 26));
    if (n < 26) break;
    n = n / 26 - 1;
  }
  return lettere + std::to_string(riga + 1);
}

void nuovo_avviso_workbook(std::vector<AvvisoWorkbook>& avvisi, std::string gravita, std::string foglio,
                           std::string cella, std::string codice, std::string messaggio, std::string suggerimento) {
  avvisi.push_back({std::move(gravita), std::move(foglio), std::move(cella), std::move(codice), std::move(messaggio),
                    std::move(suggerimento)});
}

Result<DatiWorkbook> leggi_workbook(const std::string& percorso) {
  auto cartella = apri_cartella(percorso);
  if (!cartella) {
    return errore("file non leggibile come Excel (protetto da password, corrotto o non .xlsx): " + cartella.error());
  }
  DatiWorkbook d;
  d.ha_rischi = false;
  if (auto meta = trova_foglio(*cartella, kMeta, &d.avvisi)) {
    d.meta = leggi_meta(*meta);
  } else {
    nuovo_avviso_workbook(d.avvisi, "info", kMeta, "", "XL_NO_META",
                          "Foglio _meta assente: file trattato come template manuale",
                          "Esporta il progetto dall'app per avere il foglio _meta");
  }
  if (auto a = trova_foglio(*cartella, kParametri, &d.avvisi)) leggi_parametri(*a, d);
  if (auto a = trova_foglio(*cartella, kWbs, &d.avvisi, &kCelleStima)) leggi_stima(*a, d);
  if (auto a = trova_foglio(*cartella, kMonitoraggio, &d.avvisi)) leggi_monitoraggio(*a, d);
  if (auto a = trova_foglio(*cartella, kRischi, &d.avvisi)) leggi_rischi(*a, d);
  if (!d.parametri.overhead && d.attivita.empty()) {
    return errore("nessun foglio riconosciuto: non sembra un workbook Serdana");
  }
  return d;
}

void verifica_workbook(DatiWorkbook& d) {
  const ParametriWorkbook& p = d.parametri;
  std::optional<std::string> prima;
  for (const AttivitaWorkbook& a : d.attivita) {
    if (a.data_inizio && (!prima || *a.data_inizio < *prima)) prima = a.data_inizio;
  }
  if (prima && p.inizio && *p.inizio != *prima) {
    nuovo_avviso_workbook(
        d.avvisi, "critico", kParametri, "B15", "XL_DATE_MISMATCH",
        "Inizio progetto " + *p.inizio + " diverso dalla prima data della WBS " + *prima + ": PctTempo negativo",
        "Allinea la data di inizio di Parametri alla WBS");
  }
  for (const CheckpointProgetto& c : d.checkpoint) {
    if (p.inizio && p.fine && (c.date < *p.inizio || c.date > *p.fine)) {
      nuovo_avviso_workbook(d.avvisi, "avviso", kMonitoraggio, "A", "XL_CHECKPOINT_RANGE",
                            "Checkpoint " + c.date + " fuori dall'intervallo di progetto",
                            "Verifica la data del checkpoint");
    }
    if (c.pct_actual && *c.pct_actual > 1) {
      nuovo_avviso_workbook(d.avvisi, "critico", kMonitoraggio, "E", "XL_CHECKPOINT_PCT",
                            "Checkpoint " + c.date + ": PctReale oltre 100%", "Correggi la percentuale reale");
    }
  }
  for (std::size_t i = 1; i < d.checkpoint.size(); ++i) {
    const CheckpointProgetto& prec = d.checkpoint[i - 1];
    const CheckpointProgetto& c = d.checkpoint[i];
    if (prec.pct_planned && c.pct_planned && *prec.pct_planned > *c.pct_planned) {
      nuovo_avviso_workbook(d.avvisi, "avviso", kMonitoraggio, "C", "XL_CHECKPOINT_PV",
                            "PctPianificato decrescente al checkpoint " + c.date, "Verifica la curva pianificata");
    }
    if (prec.ac && c.ac && *prec.ac > *c.ac) {
      nuovo_avviso_workbook(d.avvisi, "avviso", kMonitoraggio, "G", "XL_CHECKPOINT_AC",
                            "AC decrescente al checkpoint " + c.date, "Il costo consuntivo non può diminuire");
    }
  }
}
