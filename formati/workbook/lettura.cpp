/*
 * Reads a workbook back into one DatiWorkbook: the file is opened, each known sheet is looked up
 * by its normalised name and handed to a reader of its own, which converts the cells it
 * recognises. The table readers first locate a header row, then take the rows below it as far as
 * the table's end. The readers append to the same object, and problems in the content become
 * findings in its `avvisi` while reading goes on. An error is returned just for a file that cannot
 * be opened or that yields neither an overhead nor an activity. `verifica_workbook` is a separate
 * pass that compares values already read, so it has to run after `leggi_workbook`, which does not
 * call it.
 */
#include "formati/workbook/lettura.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <span>
#include <unordered_map>

#include "base/data_ora.h"
#include "base/testo.h"
#include "base/workbook/etichetta.h"
#include "formati/foglio.h"
#include "formati/numeri.h"
#include "formati/workbook/celle_lette.h"

namespace {

// The sheet names serve twice: normalised, to find the sheet, and as written here, as the sheet
// that the readers' findings name.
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

// Row and columns are indices within the Area, not sheet positions: `prima_riga` has to be added
// to a row before it is shown to the user. The map's keys are normalised names, so a lookup must
// normalise too, as `indice_colonna` does.
struct IntestazioneFoglio {
  std::size_t riga = 0;
  std::unordered_map<std::string, std::size_t> colonne;
};

// What of the WBS sheet is read: the rows the header is looked for in, the first two columns (the totals), and
// the columns headed by a name of `kColonneStima`. A large WBS is mostly computed columns no one reads here.
const CelleLette kCelleStima{kRigheRicercaIntestazione, [](std::string_view testo) {
                               // Built at the first call and kept, since this predicate may run
                               // for many header cells. The names are normalised here because they
                               // are compared with normalised text below.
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

// The first sheet whose normalised name matches decides the outcome: if it cannot be read, no
// later sheet of an equivalent name is tried. The caller gets nullopt both for an absent sheet and
// for an unreadable one, and just the second leaves a finding, provided `avvisi` is not null.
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

// The header is the first row, among the top 30 of the area, with a cell in any column whose whole
// normalised text equals the key; a cell that merely contains the key does not count. That row is
// then scanned again from its first column, because the search stops at the key and the other
// names may lie on either side of it.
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

// A missing column does not stop the reading: its values simply come out empty. The finding points
// at the first cell of the header row, as a column that is not there has no address.
void verifica_colonne(const char* foglio, const Area& a, const IntestazioneFoglio& h,
                      std::initializer_list<const char*> richieste, std::vector<AvvisoWorkbook>& avvisi) {
  for (const char* nome : richieste) {
    if (indice_colonna(h, nome)) continue;
    nuovo_avviso_workbook(avvisi, "avviso", foglio, a.rif(h.riga, 0), "XL_MISSING_COLUMN",
                          std::string("Colonna «") + nome + "» non trovata: valore di default",
                          "Verifica l'intestazione del foglio o usa il template Serdana");
  }
}

// The labels that begin the rows under a table that are no rows of it (the totals the export writes), normalised.
constexpr std::array<std::string_view, 11> kTotaliStima{
    "efforttotale",         "deviazionestandard", "costopersonetotale", "costodirettototale",
    "costoindirettototale", "subtotale",          "contingency",        "bac",
    "misuraev",             "managementreserve",  "budgettotaleapprovato"};
constexpr std::array<std::string_view, 3> kTotaliRischi{"totalecontingencystanziata", "totaleutilizzato",
                                                        "contingencyabudget"};

// Matches by prefix, so a label followed by a unit or a note is still recognised. The list must
// hold names in the form that `normalizza_etichetta` returns. With an empty list nothing is a
// total, which is how the monitoring sheet is read.
bool etichetta_di_totale(const Cella* c, std::span<const std::string_view> totali) {
  if (!c || c->tipo != TipoCella::testo || totali.empty()) return false;
  const std::string n = normalizza_etichetta(c->testo);
  return std::any_of(totali.begin(), totali.end(), [&](std::string_view t) { return n.starts_with(t); });
}

// A formula without a result counts as full, blank text does not. `righe_dati` therefore has to
// test for the formula without a result before it calls this.
bool cella_piena(const Cella* c) {
  return c && (c->tipo != TipoCella::vuota || c->formula) && !(c->tipo == TipoCella::testo && vuoto_dopo_taglio(c->testo));
}

// "righe 7, 9–11" for sheet rows given in order.
std::string elenco_righe(const Area& a, const std::vector<std::size_t>& righe) {
  std::string out = righe.size() == 1 ? "riga " : "righe ";
  // Each pass takes one run of consecutive rows, from i to j. With `prima_riga` 0, the indices 6,
  // 8, 9, 10 give first "7", then "9–11"; the added 1 turns an index into the row number that
  // Excel shows.
  for (std::size_t i = 0; i < righe.size();) {
    std::size_t j = i;
    while (j + 1 < righe.size() && righe[j + 1] == righe[j] + 1) ++j;
    if (i > 0) out += ", ";
    out += std::to_string(a.foglio.prima_riga + righe[i] + 1);
    if (j > i) out += "–" + std::to_string(a.foglio.prima_riga + righe[j] + 1);
    i = j + 1;
  }
  return out;
}

// The rows of a table sheet under its header, down to the first whose key cell is empty or blank text (a number, a
// boolean or an error in it do not stop the rows). A key saved as a formula without its result is empty too, with a
// finding naming it. A totals label (`etichette_totali`) ends the table as well: it is never a row of it, however
// many rows were appended above it. Rows with a key below the end are not read, and are named in a finding, never dropped
// without a word.
std::vector<std::size_t> righe_dati(const Area& a, std::size_t riga_intestazione, std::size_t colonna_chiave,
                                    const char* foglio, std::vector<AvvisoWorkbook>& avvisi,
                                    std::span<const std::string_view> etichette_totali = {}) {
  std::vector<std::size_t> out, non_lette;
  std::optional<std::size_t> vuota;  // the row whose blank key ended the table
  // `finita` is set once the end is met, `totali` once a totals label has been seen, and
  // `dopo_totali` records whether that label came before the first unread row. The last two choose
  // the wording of the finding.
  bool finita = false, totali = false, dopo_totali = false;
  for (std::size_t r = riga_intestazione + 1; r < a.righe(); ++r) {
    const Cella* c = a.cella(r, colonna_chiave);
    if (!finita) {
      // Tested ahead of the other cases because `cella_piena` would take this cell for a key and
      // keep the row. `vuota` stays unset, so the later finding does not speak of a blank row.
      if (c && c->tipo == TipoCella::vuota && c->formula) {
        (void)valore_cella(a, r, colonna_chiave, foglio, avvisi);  // for its finding
        finita = true;
      } else if (etichetta_di_totale(c, etichette_totali)) {
        finita = totali = true;
      } else if (!cella_piena(c)) {
        vuota = r;
        finita = true;
      } else {
        out.push_back(r);
      }
      continue;
    }
    // Below the end: the totals block and blank keys say nothing, any other key is a row left unread.
    if (etichetta_di_totale(c, etichette_totali)) {
      totali = true;
    } else if (cella_piena(c)) {
      // Fixed at the first unread row: a totals label further down must not change the advice
      // given for rows that stand above it.
      if (non_lette.empty()) dopo_totali = totali;
      non_lette.push_back(r);
    }
  }
  if (non_lette.empty()) return out;
  // Two situations need different advice. Keys in rows 5 and 6, a blank in 7 and a key in 8 mean
  // that a gap split the table, so row 7 is named. With a totals label in row 8 and a key in row
  // 10, the row lies outside the table and has to be moved or deleted.
  if (vuota && !dopo_totali) {
    nuovo_avviso_workbook(avvisi, "avviso", foglio, a.rif(non_lette.front(), colonna_chiave), "XL_ROWS_IGNORED",
                          "La tabella finisce alla riga " + std::to_string(a.foglio.prima_riga + *vuota + 1) +
                              ", senza chiave: non lette le righe sotto (" + elenco_righe(a, non_lette) + ")",
                          "Togli la riga vuota dalla tabella o dalle la sua chiave");
  } else {
    nuovo_avviso_workbook(avvisi, "avviso", foglio, a.rif(non_lette.front(), colonna_chiave), "XL_ROWS_IGNORED",
                          "Contenuto fuori dalla tabella non letto: " + elenco_righe(a, non_lette),
                          "Sposta le righe dentro la tabella, sopra i totali, o cancellale");
  }
  return out;
}

// One data row of a table sheet, its values found by column name.
struct Riga {
  // The members are references, so a Riga lives no longer than the loop pass that makes it. Its
  // methods are const yet still add findings, through the reference to `avvisi`.
  const Area& area;
  const IntestazioneFoglio& h;
  std::size_t r;
  const char* foglio;
  std::vector<AvvisoWorkbook>& avvisi;

  [[nodiscard]] std::optional<std::size_t> col(const char* nome) const { return indice_colonna(h, nome); }
  // Null when the sheet has no such column, so an absent column and an absent cell look the same
  // to the converters.
  [[nodiscard]] const Cella* cella(const char* nome) const {
    auto c = col(nome);
    return c ? valore_cella(area, r, *c, foglio, avvisi) : nullptr;
  }
  // Without the column, the address falls back to the first cell of the row, so a finding still
  // leads to the right row.
  [[nodiscard]] std::string rif(const char* nome) const { return area.rif(r, col(nome).value_or(0)); }
  [[nodiscard]] std::optional<std::string> testo(const char* nome) const {
    const Cella* c = cella(nome);
    // The address is spelled out just for a text that will be cleaned, which spares building a
    // string for every ordinary cell.
    return testo_da_tenere(c, foglio, testo_da_ripulire(c) ? rif(nome) : std::string(), avvisi);
  }
  [[nodiscard]] std::optional<double> numero(const char* nome) const {
    return leggi_numero_cella(cella(nome), foglio, [&] { return rif(nome); }, avvisi);
  }
};

// Truncates towards zero (3.9 gives 3, -3.9 gives -3) and clamps what does not fit, because
// converting an out-of-range double to an integer is undefined behaviour. NaN becomes 0.
int64_t intero_saturato(double x) {
  if (std::isnan(x)) return 0;
  const double t = std::trunc(x);
  // As a double this literal rounds up to 2^63, one past the largest int64_t, so the test must be
  // `>=`: with `>` the value 2^63 itself would reach the cast.
  if (t >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
  if (t <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(t);
}

// Takes the keys from the first column and the values from the second. Apart from surrounding
// blanks the keys must match exactly, case included, unlike the labels of the other sheets.
// Unknown keys are skipped, and a repeated key takes the value of its last row, even when that one
// is empty.
MetaWorkbook leggi_meta(const Area& a) {
  MetaWorkbook m;
  for (std::size_t r = 0; r < a.righe(); ++r) {
    const Cella* k = a.cella(r, 0);
    if (!k || k->tipo != TipoCella::testo) continue;
    const std::string chiave(taglia_spazi(k->testo));
    const Cella* v = a.colonne() > 1 ? a.cella(r, 1) : nullptr;
    auto testo = [&]() -> std::optional<std::string> { return testo_cella(v); };
    // A whole number written as text is not converted: the field stays empty unless the cell
    // itself is numeric.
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

// Labels stand in the first column and values in the second, in any row order. They are matched by
// prefix, so words after the expected label do no harm, and when a parameter is repeated its last
// row wins.
void leggi_parametri(const Area& a, DatiWorkbook& d) {
  if (a.colonne() < 2) return;
  ParametriWorkbook& p = d.parametri;
  for (std::size_t r = 0; r < a.righe(); ++r) {
    auto etichetta = testo_cella(a.cella(r, 0));
    if (!etichetta) continue;
    const std::string n = normalizza_etichetta(*etichetta);
    auto inizia = [&](std::string_view k) { return n.starts_with(k); };
    // This list and the chain of branches below must be kept in step: a parameter added just to
    // the chain would be skipped before its branch is reached.
    static constexpr std::array<std::string_view, 9> kChiavi{
        "tassodioverhead",    "contingencyriservarischi", "managementreserve", "sogliaverde",  "sogliagialla",
        "datainizioprogetto", "datafinepianificata",      "bufferdiprogetto",  "basedimisuraev"};
    // Only the value of a parameter that is read is looked at: a row of the user's own says nothing.
    if (std::none_of(kChiavi.begin(), kChiavi.end(), inizia)) continue;
    const Cella* v = valore_cella(a, r, 1, kParametri, d.avvisi);
    const std::string rif = a.rif(r, 1);
    // Called inside the chosen branch alone, so a date or a text is never put through the
    // percentage reader and cannot gain a finding from it.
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
      p.buffer_giorni = leggi_numero_cella(v, kParametri, [&] { return rif; }, d.avvisi);
    else if (inizia("basedimisuraev"))
      p.base_ev = testo_da_tenere(v, kParametri, rif, d.avvisi);
  }
}

// Reads the activities first, then the totals. Without an "ID" header it returns at once, so the
// cached totals are not read either.
void leggi_stima(const Area& a, DatiWorkbook& d) {
  auto h = trova_intestazione(a, "ID");
  if (!h) {
    nuovo_avviso_workbook(d.avvisi, "critico", kWbs, "", "XL_NO_STIMA",
                          "Intestazione «ID» non trovata: nessuna riga di stima",
                          "Verifica il foglio WBS e Stima Costi");
    return;
  }
  // Only the columns an estimate is built on are reported when missing. The rest, such as "Fase"
  // or "Materiali", may be absent without a finding.
  verifica_colonne(kWbs, a, *h, {"ID", "Attivita", "CostoOrario", "O", "M", "P", "OreGiorno"}, d.avvisi);
  // Each column is found by its name once for the sheet, not once per row: a large WBS has tens of thousands.
  using Colonna = std::optional<std::size_t>;
  const Colonna id(indice_colonna(*h, "ID")), attivita(indice_colonna(*h, "Attivita")),
      fase(indice_colonna(*h, "Fase")), risorsa(indice_colonna(*h, "Risorsa")),
      costo_orario(indice_colonna(*h, "CostoOrario")), o(indice_colonna(*h, "O")), m(indice_colonna(*h, "M")),
      p(indice_colonna(*h, "P")), ore_giorno(indice_colonna(*h, "OreGiorno")),
      materiali(indice_colonna(*h, "Materiali")), servizi_esterni(indice_colonna(*h, "ServiziEsterni")),
      data_inizio(indice_colonna(*h, "DataInizio")), filone(indice_colonna(*h, "Filone"));
  const std::vector<std::size_t> righe = righe_dati(a, h->riga, id.value_or(0), kWbs, d.avvisi, kTotaliStima);
  d.attivita.reserve(d.attivita.size() + righe.size());
  // A row copied without a new ID would be two activities of one key: both cells named before the import meets it.
  std::unordered_map<std::string, std::size_t> righe_id;
  for (std::size_t r : righe) {
    // Yields null for a column the sheet lacks, which leaves the activity's field empty.
    const auto cella = [&](const Colonna& k) { return k ? valore_cella(a, r, *k, kWbs, d.avvisi) : nullptr; };
    const auto testo = [&](const Colonna& k) {
      const Cella* c = cella(k);
      return testo_da_tenere(c, kWbs, testo_da_ripulire(c) ? a.rif(r, k.value_or(0)) : std::string(), d.avvisi);
    };
    const auto numero = [&](const Colonna& k) {
      return leggi_numero_cella(cella(k), kWbs, [&] { return a.rif(r, k.value_or(0)); }, d.avvisi);
    };
    AttivitaWorkbook v;
    v.id = testo(id).value_or("");
    if (!v.id.empty()) {
      // `emplace` keeps the row that first had the ID, so later copies are each reported against
      // it: one ID in rows 5, 8 and 9 gives the pairs 5 and 8, then 5 and 9. The repeated activity
      // is still added to the list. Empty IDs are not compared.
      auto [it, nuovo] = righe_id.emplace(v.id, r);
      if (!nuovo) {
        const std::size_t k = id.value_or(0);
        nuovo_avviso_workbook(d.avvisi, "critico", kWbs, a.rif(r, k), kCodiceIdRipetuto,
                              "ID «" + v.id + "» ripetuto nel foglio " + kWbs + ": celle " + a.rif(it->second, k) +
                                  " e " + a.rif(r, k),
                              "Dai a ogni attività un ID suo");
      }
    }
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
    // Checked only when all three estimates are present, and equal values are accepted: 2, 2, 2
    // passes, while 3, 2, 5 gives a finding. The row is kept either way.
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
  // These labels are compared as written, case included, after trimming; they are not normalised
  // like `kTotaliStima`. `chiave` is the name under which the value goes into the cache.
  static constexpr Totale kTotali[] = {
      {"Effort totale", "effort"},         {"Deviazione standard", "sigma"},
      {"Costo diretto totale", "diretto"}, {"Costo indiretto totale", "indiretto"},
      {"Contingency", "contingency"},      {"BAC", "bac"},
      {"Management Reserve", "riserva"},   {"Budget totale approvato", "budget"},
  };
  // Goes over the whole area rather than starting where the table ended, so the totals are found
  // wherever they stand, with the label in the first column and the value in the second.
  for (std::size_t r = 0; r < a.righe(); ++r) {
    const Cella* e = a.cella(r, 0);
    if (!e || e->tipo != TipoCella::testo) continue;
    const std::string_view etichetta = taglia_spazi(e->testo);
    for (const Totale& t : kTotali) {
      if (!etichetta.starts_with(t.inizio)) continue;
      // A total without a numeric value is passed over, so it neither adds an entry nor wipes one
      // already stored.
      if (auto v = numero_cella(valore_cella(a, r, 1, kWbs, d.avvisi))) {
        bool sostituito = false;
        // Keeps one entry per key: when a label occurs twice, the later number replaces the
        // earlier one in place.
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

// A sheet without a "Data" header is passed over without a finding. Each row kept adds one
// checkpoint and one map of cached indicators.
void leggi_monitoraggio(const Area& a, DatiWorkbook& d) {
  auto h = trova_intestazione(a, "Data");
  if (!h) return;
  verifica_colonne(kMonitoraggio, a, *h, {"Data", "PctPianificato", "PctReale", "AC"}, d.avvisi);
  for (std::size_t r : righe_dati(a, h->riga, indice_colonna(*h, "Data").value_or(0), kMonitoraggio, d.avvisi)) {
    Riga x{a, *h, r, kMonitoraggio, d.avvisi};
    auto data = leggi_data_cella(x.cella("Data"), kMonitoraggio, x.rif("Data"), d.avvisi);
    if (!data) {
      // A checkpoint without its date cannot be placed: left out, and named with what it held.
      std::string tenuto;
      for (const char* col : {"PctPianificato", "PctReale", "AC"}) {
        // Only the numbers that can be read are listed, so the user can recognise the dropped
        // checkpoint; with none of them the brackets are left out of the message.
        if (auto v = numero_cella(x.cella(col)))
          tenuto += std::string(tenuto.empty() ? "" : ", ") + col + " " + numero_per_avviso(*v);
      }
      nuovo_avviso_workbook(d.avvisi, "avviso", kMonitoraggio, x.rif("Data"), "XL_CHECKPOINT_DROPPED",
                            "Checkpoint della riga " + std::to_string(a.foglio.prima_riga + r + 1) +
                                " scartato: data non leggibile" + (tenuto.empty() ? "" : " (" + tenuto + ")"),
                            "Scrivi la data del checkpoint come data vera di Excel");
      continue;
    }
    MappaValori m;
    // Indicators without a number are left out of the map rather than stored as zero, so a missing
    // key means no cached value.
    for (auto [col, chiave] : {std::pair{"CPI", "cpi"}, {"SPI", "spi"}, {"EAC", "eac"}, {"PV", "pv"}, {"EV", "ev"}}) {
      if (auto v = x.numero(col)) m.emplace_back(chiave, *v);
    }
    // Pushed even when the map is empty: the entry at index i must belong to the checkpoint at
    // index i. For the same reason a row without a date is skipped before either list grows.
    d.cache.checkpoint.push_back(std::move(m));
    d.checkpoint.push_back(
        {std::move(*data), x.testo("Nota"), x.numero("PctPianificato"), x.numero("PctReale"), x.numero("AC")});
  }
}

void leggi_rischi(const Area& a, DatiWorkbook& d) {
  auto h = trova_intestazione(a, "Rischio");
  if (!h) return;
  // Set as soon as the header is found, so a risk table with no rows can be told from a workbook
  // without one.
  d.ha_rischi = true;
  verifica_colonne(kRischi, a, *h, {"Rischio", "ContingenzaStanziata"}, d.avvisi);
  for (std::size_t r : righe_dati(a, h->riga, indice_colonna(*h, "Rischio").value_or(0), kRischi, d.avvisi, kTotaliRischi)) {
    Riga x{a, *h, r, kRischi, d.avvisi};
    RischioWorkbook v;
    // The probability goes through the percentage reader, while the amounts below are read as
    // plain numbers.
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

// Both arguments count from zero, so (0, 0) is "A1" and riga 9, colonna 27 is "AB10".
std::string riferimento_cella(uint64_t riga, uint64_t colonna) {
  std::string lettere;
  uint64_t n = colonna;
  for (;;) {
    // Column letters have no zero digit, hence the 1 taken off at each division. For 27, 27 % 26 =
    // 1 gives B, then 27 / 26 - 1 = 0 gives A in front: "AB". For 26, the remainder 0 gives A and
    // the quotient again leaves 0: "AA".
    lettere.insert(lettere.begin(), static_cast<char>('A' + n % 26));
    if (n < 26) break;
    n = n / 26 - 1;
  }
  return lettere + std::to_string(riga + 1);
}

// The strings are taken by value and moved into the finding. They are all of one type, so swapped
// arguments would compile: the order is severity, sheet, cell, code, message, suggestion.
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
  // Cleared before the sheets are read: from here on, only `leggi_rischi` sets it.
  d.ha_rischi = false;
  // A missing `_meta` gives a finding of level "info" and does not stop the import. When the sheet
  // exists but cannot be read, this finding follows the one from `trova_foglio`.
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
  // Decided after all the sheets have been tried: an overhead or a single activity is enough to
  // accept the file, while checkpoints or risks alone are not. On this error the findings gathered
  // so far are lost with `d`.
  if (!d.parametri.overhead && d.attivita.empty()) {
    return errore("nessun foglio riconosciuto: non sembra un workbook Serdana");
  }
  return d;
}

// Changes no value read, it only appends findings; a second call on the same data would therefore
// append them again.
void verifica_workbook(DatiWorkbook& d) {
  const ParametriWorkbook& p = d.parametri;
  std::optional<std::string> prima;
  for (const AttivitaWorkbook& a : d.attivita) {
    // Dates are compared as strings here and below, which relies on a format whose text order is
    // also the order in time. Activities without a start date do not count.
    if (a.data_inizio && (!prima || *a.data_inizio < *prima)) prima = a.data_inizio;
  }
  if (prima && p.inizio && *p.inizio != *prima) {
    nuovo_avviso_workbook(
        d.avvisi, "critico", kParametri, "B15", "XL_DATE_MISMATCH",
        "Inizio progetto " + *p.inizio + " diverso dalla prima data della WBS " + *prima + ": PctTempo negativo",
        "Allinea la data di inizio di Parametri alla WBS");
  }
  for (const CheckpointProgetto& c : d.checkpoint) {
    // Needs both ends of the project, and a checkpoint on the first or last day is within it.
    if (p.inizio && p.fine && (c.date < *p.inizio || c.date > *p.fine)) {
      // The findings on checkpoints name a column without a row, because the row number is not
      // kept with the checkpoint when it is read.
      nuovo_avviso_workbook(d.avvisi, "avviso", kMonitoraggio, "A", "XL_CHECKPOINT_RANGE",
                            "Checkpoint " + c.date + " fuori dall'intervallo di progetto",
                            "Verifica la data del checkpoint");
    }
    // Percentages are fractions here: 1 is 100% and passes, 1.05 is reported.
    if (c.pct_actual && *c.pct_actual > 1) {
      nuovo_avviso_workbook(d.avvisi, "critico", kMonitoraggio, "E", "XL_CHECKPOINT_PCT",
                            "Checkpoint " + c.date + ": PctReale oltre 100%", "Correggi la percentuale reale");
    }
  }
  // Compares neighbours in sheet order, without sorting by date; starting at 1 leaves an empty or
  // single-entry list alone. A pair with a value missing is skipped, so 0.4, none, 0.3 gives no
  // finding, and equal values are not a decrease.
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
