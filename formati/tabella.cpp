/*
 * Turns a table of texts, typed or taken from a workbook's sheet, into tasks with their links,
 * resources and assignments. Rows go one at a time through `LetturaTabella::record`: until a
 * header is recognised each row is tried as one, and after that each row is read as a task and
 * handed to `r_`, its assignments after it. `concludi` closes the reading and answers which
 * columns the table had. The first text in `errore_` ends the reading for good, while a doubtful
 * cell costs a warning and the row stays. A sheet is first made into the same texts, with notes on
 * the cells whose text is no value; the notes must come in row order, because they are consumed
 * from the front as the rows pass.
 */
#include "formati/tabella.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "base/data_ora.h"
#include "base/testo.h"

namespace {

// One accepted spelling of a header and the kind of column it stands for.
struct NomeColonna {
  const char* testo;
  TipoColonna tipo;
};

// The spellings are lower case and without outer spaces because `tipo_da_intestazione` compares
// whole strings after lowering and trimming the cell: an entry with a capital would match nothing.
// Accents are not folded, so "attivita" and "attività" each need an entry. Since no prefix is
// matched, "id attivita" can be a UID while "attivita" is a name.
constexpr NomeColonna kIntestazioni[] = {
    {"id", TipoColonna::Uid}, {"uid", TipoColonna::Uid}, {"codice", TipoColonna::Uid},
    {"unique id", TipoColonna::Uid}, {"activity id", TipoColonna::Uid}, {"id attivita", TipoColonna::Uid},
    {"id attività", TipoColonna::Uid},
    {"nome", TipoColonna::Nome}, {"name", TipoColonna::Nome}, {"task", TipoColonna::Nome},
    {"task name", TipoColonna::Nome}, {"attivita", TipoColonna::Nome}, {"attività", TipoColonna::Nome},
    {"nome attivita", TipoColonna::Nome}, {"nome attività", TipoColonna::Nome},
    {"wbs", TipoColonna::Wbs}, {"wbs code", TipoColonna::Wbs},
    {"summary", TipoColonna::Riepilogo}, {"riepilogo", TipoColonna::Riepilogo},
    {"summary task", TipoColonna::Riepilogo}, {"task riepilogo", TipoColonna::Riepilogo},
    {"milestone", TipoColonna::Milestone},
    {"critica", TipoColonna::Critico}, {"critico", TipoColonna::Critico}, {"critical", TipoColonna::Critico},
    {"start", TipoColonna::Inizio}, {"inizio", TipoColonna::Inizio}, {"start date", TipoColonna::Inizio},
    {"data inizio", TipoColonna::Inizio}, {"inizio pianificato", TipoColonna::Inizio},
    {"fine", TipoColonna::Fine}, {"finish", TipoColonna::Fine}, {"data fine", TipoColonna::Fine},
    {"finish date", TipoColonna::Fine}, {"fine pianificata", TipoColonna::Fine},
    {"durata", TipoColonna::Durata}, {"duration", TipoColonna::Durata},
    {"predecessor", TipoColonna::Predecessori}, {"predecessori", TipoColonna::Predecessori},
    {"predecessors", TipoColonna::Predecessori},
    {"% complete", TipoColonna::PercentualeCompletamento}, {"% completato", TipoColonna::PercentualeCompletamento},
    {"completamento", TipoColonna::PercentualeCompletamento},
    {"% completamento", TipoColonna::PercentualeCompletamento},
    {"percent complete", TipoColonna::PercentualeCompletamento},
    {"actual start", TipoColonna::InizioEffettivo}, {"inizio effettivo", TipoColonna::InizioEffettivo},
    {"actual finish", TipoColonna::FineEffettiva}, {"fine effettiva", TipoColonna::FineEffettiva},
    {"risorse", TipoColonna::Risorse}, {"resources", TipoColonna::Risorse}, {"nomi risorse", TipoColonna::Risorse},
    {"resource names", TipoColonna::Risorse},
    {"cost", TipoColonna::Costo}, {"costo", TipoColonna::Costo}, {"planned cost", TipoColonna::Costo},
    {"costo pianificato", TipoColonna::Costo},
    {"work", TipoColonna::Lavoro}, {"lavoro", TipoColonna::Lavoro},
    {"total slack", TipoColonna::MargineTotale}, {"margine totale", TipoColonna::MargineTotale},
    {"galleggiamento", TipoColonna::MargineTotale},
};

// The bound is checked on the raw cell, before it is trimmed or copied. A supplier that cuts cells
// to `da_tenere` leaves one byte over the bound, so a cut text is still refused here instead of
// matching by its beginning.
std::optional<TipoColonna> tipo_da_intestazione(std::string_view cella) {
  if (cella.size() > kMassimoIntestazione) return std::nullopt;
  std::string t = minuscole(taglia_spazi(cella));
  for (const auto& n : kIntestazioni)
    if (t == n.testo) return n.tipo;
  return std::nullopt;
}

// The trimmed cell of a kind, or none when the row lacks it, it is blank or it is among `vuote` (cells whose text is
// no value: see `NotaCella`).
std::optional<std::string_view> cella(std::span<const std::string> riga, const IntestazioneRilevata& h,
                                      TipoColonna tipo, std::span<const std::size_t> vuote = {}) {
  // A kind stands at most once in `colonne` (see `intestazione_della_riga`), so the first match
  // settles the answer, even when that answer is none.
  for (const auto& [t, indice] : h.colonne) {
    if (t != tipo) continue;
    // Rows may be shorter than the header: a sheet's row ends at its last value.
    if (indice >= riga.size()) return std::nullopt;
    if (std::ranges::find(vuote, indice) != vuote.end()) return std::nullopt;
    auto v = taglia_spazi(riga[indice]);
    if (v.empty()) return std::nullopt;
    return v;
  }
  return std::nullopt;
}

// ASCII letters only, which is enough for link types; the bytes of multi-byte characters pass
// unchanged.
std::string maiuscole_ascii(std::string_view s) {
  std::string r(s);
  for (auto& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return r;
}

// Rounds and clamps to the range of int64_t, since converting a double outside it is undefined:
// 2.5 gives 3, -2.5 gives -3, 1e30 gives the maximum.
int64_t minuti_arrotondati(double minuti) {
  double r = std::round(minuti);  // halves away from zero
  // The comparisons are written negated so that a NaN, for which both are false, returns here and
  // does not reach the cast.
  if (!(r > -9.2233720368547758e18)) return std::numeric_limits<int64_t>::min();
  // The bound is 2^63, one more than the largest int64_t, so the value equal to it must be clamped
  // too.
  if (!(r < 9.2233720368547758e18)) return std::numeric_limits<int64_t>::max();
  return static_cast<int64_t>(r);
}

// Splits a cell into list entries at ";" and ",", trimmed, empty ones skipped.
std::vector<std::string_view> voci_elenco(std::string_view s) {
  // The entries are views into `s`, which must outlive them.
  std::vector<std::string_view> out;
  std::size_t inizio = 0;
  // The loop takes one step past the end, where the last entry is closed as if a separator stood
  // there: "12FS, ;15" gives "12FS" and "15".
  for (std::size_t i = 0; i <= s.size(); ++i) {
    if (i < s.size() && s[i] != ';' && s[i] != ',') continue;
    auto v = taglia_spazi(s.substr(inizio, i - inizio));
    if (!v.empty()) out.push_back(v);
    inizio = i + 1;
  }
  return out;
}

// How an entry was read. With `predecessore_ignoto` there is no link; the other four outcomes all
// give one and differ in the warning that goes with it.
enum class EsitoVoce { legame, predecessore_ignoto, ritardo_ignoto, ritardo_dubbio, tipo_ignoto };

// One entry of a predecessors cell: the predecessor's digits, a link type (FS, SS, FF or SF; FS when none of them
// begins the rest), and the rest as a lag in days or hours. An unreadable lag still makes the link, with lag 0. A lag
// read with a doubt (a word or a sign the reader does not know, such as the Italian link types FI or II, which are
// no types here and so stand in the lag) is taken and said: `letto` holds the reading, in days.
EsitoVoce leggi_voce_predecessore(std::string_view pezzo, LegameImportato& l, NumeroLetto& letto) {
  std::size_t k = 0;
  while (k < pezzo.size() && pezzo[k] >= '0' && pezzo[k] <= '9') ++k;
  // A UID here is a leading run of ASCII digits, kept as text: "012FS" refers to "012", and "A10"
  // has none.
  if (k == 0) return EsitoVoce::predecessore_ignoto;
  l.pred_uid = std::string(pezzo.substr(0, k));
  std::string_view r = taglia_spazi(pezzo.substr(k));
  // A rest shorter than two bytes gives a shorter string, which equals no type and leaves FS in
  // place.
  const std::string tipo = maiuscole_ascii(r.substr(0, 2));
  l.type = "FS";
  const bool tipo_letto = tipo == "FS" || tipo == "SS" || tipo == "FF" || tipo == "SF";
  if (tipo_letto) {
    l.type = tipo;
    r = taglia_spazi(r.substr(2));
  }
  if (r.empty()) return EsitoVoce::legame;
  // The sign is taken off before the number is read and put back afterwards: "12SS-2d" leaves
  // "-2d", read as 2 days and stored as -2 days, that is -960 minutes.
  const bool negativo = r.front() == '-';
  std::size_t j = 0;
  while (j < r.size() && (r[j] == '+' || r[j] == '-')) ++j;
  letto = leggi_numero(r.substr(j), TipoNumero::durata);
  if (!letto.valore) return EsitoVoce::ritardo_ignoto;
  // A day is 8 working hours, here as in the 480 minutes below: a lag of 4 hours is 0.5 days and
  // ends as 240 minutes.
  const double giorni = letto.ore ? *letto.valore * 0.125 : *letto.valore;
  letto.valore = negativo ? -giorni : giorni;
  l.lag_minutes = minuti_arrotondati(*letto.valore * 480.0);
  if (letto.dubbio.empty()) return EsitoVoce::legame;
  constexpr std::string_view kLettere = "FIS";
  const bool tipo_italiano = !tipo_letto && tipo.size() == 2 && kLettere.find(tipo[0]) != std::string_view::npos &&
                             kLettere.find(tipo[1]) != std::string_view::npos;
  return tipo_italiano ? EsitoVoce::tipo_ignoto : EsitoVoce::ritardo_dubbio;
}

// Tells where a clock time or a duration is no value. `note_della_riga` and `avvisa_note` must
// both ask it, or a cell would be emptied without a warning or warned about and still read.
bool colonna_data(TipoColonna tipo) {
  return tipo == TipoColonna::Inizio || tipo == TipoColonna::Fine || tipo == TipoColonna::InizioEffettivo ||
         tipo == TipoColonna::FineEffettiva;
}

// The bound of a whole cell. A list may be longer than a plain text, but its single entries are
// held to `kMassimoTestoPiano` when they are split.
std::size_t massimo_colonna(TipoColonna tipo) {
  return tipo == TipoColonna::Predecessori || tipo == TipoColonna::Risorse ? kMassimoElencoPiano : kMassimoTestoPiano;
}

}  // namespace

// Lowers ASCII, the Latin-1 capitals and those of Latin Extended-A, and copies other bytes as they
// are. Each character keeps its number of bytes, so the result is as long as the input.
std::string minuscole(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 'A' && c <= 'Z') {
      out += static_cast<char>(c + 32);
    } else if ((c == 0xC3) && i + 1 < s.size()) {
      // U+00C0..U+00DE (but U+00D7 ×) → +0x20: the second byte 0x80..0x9E becomes 0xA0..0xBE.
      unsigned char d = static_cast<unsigned char>(s[i + 1]);
      out += static_cast<char>(c);
      out += static_cast<char>((d >= 0x80 && d <= 0x9E && d != 0x97) ? d + 0x20 : d);
      ++i;
    } else if ((c == 0xC4 || c == 0xC5) && i + 1 < s.size()) {
      // Latin Extended-A: capitals on even code points (U+0100..U+0137, U+014A..U+0177), odd ones in between.
      unsigned char d = static_cast<unsigned char>(s[i + 1]);
      uint32_t cp = ((c & 0x1Fu) << 6) | (d & 0x3Fu);
      if ((cp >= 0x100 && cp <= 0x137 && cp % 2 == 0) || (cp >= 0x14A && cp <= 0x177 && cp % 2 == 0) ||
          (cp >= 0x139 && cp <= 0x148 && cp % 2 == 1) || (cp >= 0x179 && cp <= 0x17E && cp % 2 == 1))
        ++cp;
      // The first byte is rebuilt too, since the lower-case letter may fall under the next one:
      // U+013F (C4 BF) becomes U+0140 (C5 80).
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
      ++i;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Reads an amount and drops the reader's doubt; code that has to warn calls `leggi_numero` itself
// and passes the result to `LetturaTabella::numero`.
std::optional<double> numero_da_testo(std::string_view testo) {
  return leggi_numero(testo, TipoNumero::importo).valore;
}

// As days of 8 hours: a text read as 36 hours gives 4.5, one read as days is left as it is. A
// doubt is dropped here too.
std::optional<double> giorni_da_testo(std::string_view testo) {
  const NumeroLetto n = leggi_numero(testo, TipoNumero::durata);
  if (!n.valore) return std::nullopt;
  return n.ore ? *n.valore * 0.125 : *n.valore;
}

// Whatever is not in the list counts as false, without a warning. "true" must stay in it because
// `testo_cella` writes a sheet's boolean that way.
bool flag_da_testo(std::string_view testo) {
  std::string t = minuscole(taglia_spazi(testo));
  return t == "1" || t == "x" || t == "si" || t == "sì" || t == "yes" || t == "true" || t == "vero";
}

// A row is the header when one of its cells names the Nome column. Where several cells name the
// same kind the leftmost wins and the others are ignored: "ID, Task, Name" gives Uid at 0 and Nome
// at 1. A missing UID column does not disqualify the row, so that `record` can report precisely
// that.
std::optional<IntestazioneRilevata> intestazione_della_riga(std::span<const std::string> riga, std::size_t indice) {
  IntestazioneRilevata h;
  h.riga = indice;
  bool nome = false;
  for (std::size_t c = 0; c < riga.size(); ++c) {
    auto tipo = tipo_da_intestazione(riga[c]);
    if (!tipo) continue;
    bool gia = false;
    for (const auto& [t, i] : h.colonne) gia = gia || t == *tipo;
    if (gia) continue;
    h.colonne.emplace_back(*tipo, c);
    nome = nome || *tipo == TipoColonna::Nome;
  }
  if (!nome) return std::nullopt;
  return h;
}

// Looks at the first `kRigheIntestazione` rows and takes the first that qualifies; `riga` in the
// answer is an index into `righe`.
std::optional<IntestazioneRilevata> rileva_intestazione(const RigheTabella& righe) {
  for (std::size_t r = 0; r < righe.size() && r < kRigheIntestazione; ++r)
    if (auto h = intestazione_della_riga(righe[r], r)) return h;
  return std::nullopt;
}

// The recognised headers as the file writes them, untrimmed, from left to right; empty when no
// header is found. The indexes are valid because they were taken from that same row.
std::vector<std::string> colonne_rilevate(const RigheTabella& righe) {
  std::vector<std::string> out;
  auto h = rileva_intestazione(righe);
  if (!h) return out;
  for (const auto& [t, i] : h->colonne) out.push_back(righe[h->riga][i]);
  return out;
}

// Reads a whole table in memory by the same path as a row-by-row source. After an error the
// remaining rows are only counted, and the lists gathered until then are not returned.
Result<ListePiano> leggi_tabella(const RigheTabella& righe, std::span<const NotaCella> note) {
  RaccoltaPiano raccolta;
  LetturaTabella lettura(raccolta, note);
  for (const auto& riga : righe) lettura.record(riga);
  auto colonne = lettura.concludi();
  if (!colonne) return errore(colonne.error());
  raccolta.liste.colonne = *colonne;
  return std::move(raccolta.liste);
}

// How many bytes of a cell of the next row are worth keeping, to be asked before that row goes to
// `record`, since `righe_` counts the rows already taken. Zero means the text will not be looked
// at: after an error, past the rows where a header may stand, or in a column the header does not
// name.
std::size_t LetturaTabella::da_tenere(std::size_t colonna) const {
  if (!errore_.empty()) return 0;
  if (!h_) return righe_ < kRigheIntestazione ? kMassimoIntestazione + 1 : 0;
  return colonna < da_tenere_.size() ? da_tenere_[colonna] : 0;
}

void LetturaTabella::record(std::span<const std::string> celle) {
  // Every row is counted, even the refused ones, because the notes are matched by this index and
  // the warnings name the row.
  const std::size_t indice = righe_++;
  if (!errore_.empty()) return;
  if (h_) {
    leggi_riga(celle);
    return;
  }
  // The error comes as soon as the search is over, without waiting for the end of a long table;
  // `concludi` gives the same one for a table that ends earlier.
  if (indice >= kRigheIntestazione) {
    errore_ = "intestazione non riconosciuta: servono almeno le colonne Nome e UID/ID";
    return;
  }
  h_ = intestazione_della_riga(celle, indice);
  if (!h_) return;
  bool ha_uid = false;
  for (const auto& [t, i] : h_->colonne) {
    ha_uid = ha_uid || t == TipoColonna::Uid;
    // The header's texts are copied because its row is gone when the warnings need them. They stay
    // parallel to `h_->colonne`: entry k of one belongs to entry k of the other.
    intestazioni_.push_back(celle[i]);
    // Columns skipped by the growth keep 0, so their cells are not kept at all.
    if (i >= da_tenere_.size()) da_tenere_.resize(i + 1, 0);
    // One byte over the bound tells a text that passes it.
    da_tenere_[i] = massimo_colonna(t) + 1;
  }
  // The first row with a name column settles the header: without a UID column the reading fails
  // here, and no later row is tried.
  if (!ha_uid) errore_ = "colonna UID/ID non trovata: serve per collegare predecessori e assegnazioni";
}

// To be called after the last record: whether any task was found and the highest completion are
// known only then. The checks keep the first error, since each one looks at `errore_` before
// setting it.
Result<ColonnePiano> LetturaTabella::concludi() {
  if (errore_.empty() && !h_) errore_ = "intestazione non riconosciuta: servono almeno le colonne Nome e UID/ID";
  if (errore_.empty() && !ha_task_) errore_ = "nessuna riga di attività trovata sotto l'intestazione";
  if (!errore_.empty()) return errore(errore_);
  // 0.5 is half a percent as written, though a writer of fractions means half the work: said when no completion of
  // the file goes beyond 1, which is how a column of fractions looks.
  if (completamento_massimo_ && *completamento_massimo_ > 0 && *completamento_massimo_ <= 1)
    r_.avviso("«" + std::string(intestazione(TipoColonna::PercentualeCompletamento)) +
              "»: nessun completamento del file supera 1, letti come percentuali (0,5 è lo 0,5 %): se sono frazioni, "
              "scrivili come 50%");
  for (auto& a : avvisi_.riepilogo()) r_.avviso(std::move(a));
  // Asks the header, not the cells: a column that is present but blank in every row still counts.
  auto ha = [&](TipoColonna tipo) {
    for (const auto& [t, i] : h_->colonne)
      if (t == tipo) return true;
    return false;
  };
  return ColonnePiano{ha(TipoColonna::Inizio), ha(TipoColonna::Fine), ha(TipoColonna::MargineTotale),
                      ha(TipoColonna::Critico)};
}

// True when the text passes the bound, a text exactly as long being accepted. It also sets
// `errore_`, which ends the whole reading and not just the row, so the caller must return before
// handing anything to `r_`.
bool LetturaTabella::fuori_misura(std::size_t colonna, std::string_view testo, std::size_t massimo) {
  if (testo.size() <= massimo) return false;
  std::string nome;
  for (std::size_t k = 0; k < h_->colonne.size(); ++k)
    if (h_->colonne[k].second == colonna) nome = intestazioni_[k];
  errore_ = "riga " + std::to_string(riga_corrente()) + ": testo oltre " + std::to_string(massimo) +
            " byte nella colonna «" + nome + "»";
  return true;
}

// Reads one row in a fixed order: name and UID, which decide whether the row stays; then the
// bounds; then the fields, gathered in a local task; last the hand-over to `r_`. Whatever can
// refuse the row must come before `r_.task`, or a task would go out without its assignments.
void LetturaTabella::leggi_riga(std::span<const std::string> riga) {
  const std::size_t n = riga_corrente();
  // The row's recognised cells that hold no value: left empty, each with its warning.
  std::vector<std::size_t> vuote;
  // The notes come first because `vuote`, which they fill, decides which cells the rest of the
  // method may read.
  const auto note = note_della_riga(righe_ - 1, vuote);
  const auto vuota = [&](std::size_t i) { return std::ranges::find(vuote, i) != vuote.end(); };
  // The name as far as its bound: cut there, with a warning, when it goes beyond.
  std::string nome;
  bool troncato = false, nome_nota = false;
  for (const auto& [t, i] : h_->colonne) {
    if (t != TipoColonna::Nome || i >= riga.size()) continue;
    if (vuota(i)) {
      nome_nota = true;
      continue;
    }
    nome = riga[i];
    // Only remembered here: the warning waits until the row has a UID and its other cells are
    // within their bounds.
    troncato = nome.size() > kMassimoTestoPiano;
    tronca_utf8(nome, kMassimoTestoPiano);
    nome = std::string(taglia_spazi(nome));
  }
  // The texts the project keeps hold no control character (a NUL would end up inside a name): dropped, and each
  // column that held one named once the row is known to stay.
  std::vector<TipoColonna> ripuliti;
  const auto ripulisci = [&](std::string& testo, TipoColonna tipo) {
    if (ripulisci_testo_importato(testo).controlli) {
      ripuliti.push_back(tipo);
      testo = std::string(taglia_spazi(testo));
    }
  };
  ripulisci(nome, TipoColonna::Nome);
  // A row without a name vanishes; one whose name is an error or a formula without its result says so, and so
  // does one whose name was nothing but control characters.
  if (!nome.empty() || nome_nota) avvisa_note(n, note);
  if (nome.empty()) {
    if (!ripuliti.empty() && avvisi_.da_dare(TipoAvviso::caratteri_controllo))
      r_.avviso("riga " + std::to_string(n) + ": «" + std::string(intestazione(TipoColonna::Nome)) +
                "» contiene solo caratteri di controllo: riga scartata");
    return;
  }
  std::string uid;
  if (auto u = cella(riga, *h_, TipoColonna::Uid, vuote)) {
    uid = std::string(*u);
    ripulisci(uid, TipoColonna::Uid);
  }
  // The test is on the cleaned text and not on the cell, since a UID made of control characters
  // alone is left empty by `ripulisci`.
  if (uid.empty()) {
    if (avvisi_.da_dare(TipoAvviso::uid_mancante))
      r_.avviso("riga " + std::to_string(n) + " (" + nome + "): UID mancante, riga scartata");
    return;
  }
  // The bounds are checked after the rows without name or UID have left, so a long text in a
  // discarded row does not fail the file. The name is exempt because it is truncated instead.
  for (const auto& [t, i] : h_->colonne)
    if (t != TipoColonna::Nome && i < riga.size() && !vuota(i) && fuori_misura(i, riga[i], massimo_colonna(t)))
      return;
  if (troncato && avvisi_.da_dare(TipoAvviso::nome_troncato))
    r_.avviso("riga " + std::to_string(n) + ": nome più lungo di " + std::to_string(kMassimoTestoPiano) +
              " byte, troncato");
  TaskImportato t;
  t.uid = std::move(uid);
  t.name = std::move(nome);
  const IntestazioneRilevata& h = *h_;
  if (auto v = cella(riga, h, TipoColonna::Wbs, vuote)) {
    std::string wbs(*v);
    ripulisci(wbs, TipoColonna::Wbs);
    if (!wbs.empty()) t.wbs = std::move(wbs);
  }
  if (auto v = cella(riga, h, TipoColonna::Riepilogo, vuote)) t.is_summary = flag_da_testo(*v);
  if (auto v = cella(riga, h, TipoColonna::Milestone, vuote)) t.is_milestone = flag_da_testo(*v);
  if (auto v = cella(riga, h, TipoColonna::Critico, vuote)) t.is_critical = flag_da_testo(*v);
  if (auto v = cella(riga, h, TipoColonna::Inizio, vuote)) t.start = data(*v, TipoColonna::Inizio);
  if (auto v = cella(riga, h, TipoColonna::Fine, vuote)) t.finish = data(*v, TipoColonna::Fine);
  if (auto v = cella(riga, h, TipoColonna::InizioEffettivo, vuote)) t.actual_start = data(*v, TipoColonna::InizioEffettivo);
  if (auto v = cella(riga, h, TipoColonna::FineEffettiva, vuote)) t.actual_finish = data(*v, TipoColonna::FineEffettiva);
  if (auto v = cella(riga, h, TipoColonna::Durata, vuote)) t.duration_days = giorni(*v, TipoColonna::Durata);
  if (auto v = cella(riga, h, TipoColonna::MargineTotale, vuote)) t.float_days = giorni(*v, TipoColonna::MargineTotale);
  if (auto v = cella(riga, h, TipoColonna::PercentualeCompletamento, vuote)) {
    // The value is kept as a percentage even at 1 or below; the file's maximum, updated next, lets
    // `concludi` judge the whole column. With 0.5 and 1 the maximum is 1 and a warning follows; a
    // single 40 prevents it.
    t.pct_complete = numero(*v, TipoColonna::PercentualeCompletamento, leggi_numero(*v, TipoNumero::percento));
    if (t.pct_complete) completamento_massimo_ = std::max(completamento_massimo_.value_or(*t.pct_complete), *t.pct_complete);
  }
  if (auto v = cella(riga, h, TipoColonna::Lavoro, vuote)) {
    // Work is hours; written in days ("5d", "5 giorni") it is five days of 8 hours.
    NumeroLetto x = leggi_numero(*v, TipoNumero::durata);
    // Must come before `numero`, so that the value given with the unit "ore" is already in hours:
    // 5 days become 40.
    if (x.valore && x.giorni && !x.ore) *x.valore *= 8.0;
    t.work_hours = numero(*v, TipoColonna::Lavoro, x, "ore");
  }
  if (auto v = cella(riga, h, TipoColonna::Costo, vuote))
    t.cost = numero(*v, TipoColonna::Costo, leggi_numero(*v, TipoNumero::importo));
  if (auto v = cella(riga, h, TipoColonna::Predecessori, vuote)) leggi_predecessori(*v, t);
  // `leggi_predecessori` answers nothing and reports an entry beyond its bound through `errore_`.
  // The task is still local here, so leaving drops it whole.
  if (!errore_.empty()) return;
  // Copied because the task is moved away before its assignments, which need the UID.
  std::string uid_task = t.uid;
  std::optional<std::string> risorse;
  if (auto v = cella(riga, h, TipoColonna::Risorse, vuote)) {
    // An own copy, since `ripulisci` changes the text in place and the entries split from it are
    // views that must stay valid down to `leggi_risorse`.
    risorse = std::string(*v);
    ripulisci(*risorse, TipoColonna::Risorse);
  }
  // The resources are checked before the task goes, so that a refused row hands nothing over.
  if (risorse) {
    for (auto pezzo : voci_elenco(*risorse)) {
      // Only the name, the part before "[", is held to the bound, as it is the part that is
      // stored.
      const auto q = pezzo.find('[');
      for (const auto& [k, i] : h.colonne)
        if (k == TipoColonna::Risorse &&
            fuori_misura(i, q == std::string_view::npos ? pezzo : pezzo.substr(0, q), kMassimoTestoPiano))
          return;
    }
  }
  // Past the last point where the row can be refused: a warning about removed characters would
  // make no sense for a row that is not kept.
  for (const TipoColonna tipo : ripuliti) {
    if (!avvisi_.da_dare(TipoAvviso::caratteri_controllo)) continue;
    r_.avviso("riga " + std::to_string(n) + ": «" + std::string(intestazione(tipo)) +
              "» contiene caratteri di controllo: rimossi");
  }
  ha_task_ = true;
  // The task goes before its assignments, so whoever receives them has already been given the UID
  // they name.
  r_.task(std::move(t));
  if (risorse) leggi_risorse(*risorse, uid_task);
}

// Takes this row's notes off the front of `note_` and drops those of earlier rows, such as the
// ones above the header. With notes on rows 0, 0, 3 and 5, asking for row 3 discards two, answers
// one and leaves the last. `vuote` receives the columns to treat as blank, while the answer holds
// all the row's notes, so `avvisa_note` has to filter them again.
std::span<const NotaCella> LetturaTabella::note_della_riga(std::size_t indice, std::vector<std::size_t>& vuote) {
  while (!note_.empty() && note_.front().riga < indice) note_ = note_.subspan(1);
  std::size_t k = 0;
  while (k < note_.size() && note_[k].riga == indice) ++k;
  const auto note = note_.first(k);
  note_ = note_.subspan(k);
  for (const auto& nota : note) {
    const auto tipo = tipo_colonna(nota.colonna);
    // A note in a column the header does not name concerns no field.
    if (!tipo) continue;
    // A time or a duration is read as one by a duration column (36:00 is 36 hours).
    if (nota.tipo == NotaCella::Tipo::durata && !colonna_data(*tipo)) continue;
    vuote.push_back(nota.colonna);
  }
  return note;
}

// The header as the file writes it, trimmed, for the warnings; an empty view when the table lacks
// the kind. The view points into `intestazioni_`.
std::string_view LetturaTabella::intestazione(TipoColonna tipo) const {
  for (std::size_t k = 0; k < h_->colonne.size(); ++k)
    if (h_->colonne[k].first == tipo) return taglia_spazi(intestazioni_[k]);
  return {};
}

// The reverse of the search by kind. A second column of a kind already taken has no type here,
// like an unknown one.
std::optional<TipoColonna> LetturaTabella::tipo_colonna(std::size_t colonna) const {
  for (const auto& [t, i] : h_->colonne)
    if (i == colonna) return t;
  return std::nullopt;
}

// Gives a warning for each note that emptied a cell. `leggi_riga` calls it only for rows with a
// name, or whose name is itself such a cell, so blank rows stay silent.
void LetturaTabella::avvisa_note(std::size_t n, std::span<const NotaCella> note) {
  for (const auto& nota : note) {
    const auto tipo = tipo_colonna(nota.colonna);
    if (!tipo || (nota.tipo == NotaCella::Tipo::durata && !colonna_data(*tipo))) continue;
    const auto tipo_avviso = nota.tipo == NotaCella::Tipo::errore            ? TipoAvviso::cella_errore
                             : nota.tipo == NotaCella::Tipo::senza_risultato ? TipoAvviso::formula_senza_risultato
                                                                             : TipoAvviso::durata_in_data;
    // Asked last, when the note is known to deserve a warning, so that ignored notes do not reach
    // `avvisi_`.
    if (!avvisi_.da_dare(tipo_avviso)) continue;
    std::string_view intestazione;
    for (std::size_t k = 0; k < h_->colonne.size(); ++k)
      if (h_->colonne[k].second == nota.colonna) intestazione = taglia_spazi(intestazioni_[k]);
    const std::string colonna = "riga " + std::to_string(n) + ": «" + std::string(intestazione) + "» ";
    switch (nota.tipo) {
      case NotaCella::Tipo::errore:
        r_.avviso(colonna + "contiene l'errore " + nota.testo + ", non un valore: cella lasciata vuota");
        break;
      case NotaCella::Tipo::senza_risultato:
        r_.avviso(colonna + "è una formula salvata senza il suo risultato: cella lasciata vuota");
        break;
      case NotaCella::Tipo::durata:
        r_.avviso(colonna + "contiene un'ora o una durata, non una data: cella lasciata vuota");
        break;
    }
  }
}

// Passes the value on even when it was read with a doubt, which only adds a warning. Conversions
// must already be done in `n`, because `unita` names the unit of its value.
std::optional<double> LetturaTabella::numero(std::string_view testo, TipoColonna tipo, const NumeroLetto& n,
                                             std::string_view unita) {
  if (!n.dubbio.empty() && avvisi_.da_dare(TipoAvviso::numero_non_letto))
    r_.avviso("riga " + std::to_string(riga_corrente()) + ": «" + std::string(intestazione(tipo)) + "» " +
              avviso_numero(testo, n, unita));
  return n.valore;
}

// An unreadable date leaves its field empty and the task stays.
std::optional<std::string> LetturaTabella::data(std::string_view testo, TipoColonna tipo) {
  auto d = interpreta_data(testo);
  if (!d && avvisi_.da_dare(TipoAvviso::data_non_letta))
    r_.avviso("riga " + std::to_string(riga_corrente()) + ": «" + std::string(intestazione(tipo)) + "» «" +
              std::string(taglia_spazi(testo)) + "»: data non leggibile, cella lasciata vuota");
  return d;
}

std::optional<double> LetturaTabella::giorni(std::string_view testo, TipoColonna tipo) {
  NumeroLetto n = leggi_numero(testo, TipoNumero::durata);
  // Converted before `numero`, which is told the unit is days: 12 hours become 1.5.
  if (n.valore && n.ore) *n.valore *= 0.125;
  return numero(testo, tipo, n, "giorni");
}

// Each entry stands alone: "3; 5SS+2d; x" gives an FS link to 3 and an SS link to 5 with a lag of
// 960 minutes, and may warn about "x". Whether the predecessor exists is not checked here, as it
// may come in a later row.
void LetturaTabella::leggi_predecessori(std::string_view testo, TaskImportato& t) {
  const std::size_t n = riga_corrente();
  for (auto pezzo : voci_elenco(testo)) {
    // An entry is a UID with a type and a lag: one beyond a field's bound is none, and would be echoed by its
    // warning.
    for (const auto& [k, i] : h_->colonne)
      if (k == TipoColonna::Predecessori && fuori_misura(i, pezzo, kMassimoTestoPiano)) return;
    LegameImportato l;
    NumeroLetto letto;
    switch (leggi_voce_predecessore(pezzo, l, letto)) {
      case EsitoVoce::predecessore_ignoto:
        if (avvisi_.da_dare(TipoAvviso::predecessore_ignoto))
          r_.avviso("riga " + std::to_string(n) + ": predecessore «" + std::string(pezzo) + "» non riconosciuto");
        // `continue` goes on with the next entry and skips the `push_back`; the `break` of the
        // other cases leaves only the switch, so their link is added.
        continue;
      case EsitoVoce::tipo_ignoto:
        if (avvisi_.da_dare(TipoAvviso::ritardo_ignoto))
          r_.avviso("riga " + std::to_string(n) + ": tipo di legame di «" + std::string(pezzo) +
                    "» non riconosciuto: letto come FS con ritardo di " + numero_per_avviso(*letto.valore) +
                    " giorni");
        break;
      case EsitoVoce::ritardo_dubbio:
        if (avvisi_.da_dare(TipoAvviso::ritardo_ignoto))
          r_.avviso("riga " + std::to_string(n) + ": ritardo di " + avviso_numero(pezzo, letto, "giorni"));
        break;
      case EsitoVoce::ritardo_ignoto:
        if (avvisi_.da_dare(TipoAvviso::ritardo_ignoto))
          r_.avviso("riga " + std::to_string(n) + ": ritardo di «" + std::string(pezzo) + "» non riconosciuto");
        break;
      case EsitoVoce::legame: break;
    }
    t.predecessors.push_back(std::move(l));
  }
}

// An entry is a name, optionally followed by "[" and a percentage: 50 there gives 0.5 units.
// Without a bracket, or when no number can be read after it, the assignment counts as one full
// unit.
void LetturaTabella::leggi_risorse(std::string_view testo, const std::string& uid_task) {
  for (auto pezzo : voci_elenco(testo)) {
    std::string nome;
    double unita = 1.0;
    auto q = pezzo.find('[');
    if (q != std::string_view::npos) {
      nome = std::string(taglia_spazi(pezzo.substr(0, q)));
      auto u = numero_da_testo(pezzo.substr(q + 1));
      if (u) unita = *u / 100.0;
    } else {
      nome = std::string(pezzo);
    }
    // A resource is handed over at its first mention in the whole table, while assignments go out
    // at each one. Its name serves as UID, so two spellings that differ in case are two resources.
    if (risorse_.insert(nome).second) {
      RisorsaImportata r;
      r.uid = nome;
      r.name = nome;
      r.type = "lavoro";
      r_.risorsa(std::move(r));
    }
    r_.assegnazione(AssegnazioneImportata{uid_task, std::move(nome), unita});
  }
}

// Writes a sheet's cell as the text that the readers of typed tables understand, so both sources
// share one path. The text of an error passes through like any other; it is the note from
// `note_foglio` that keeps it from being read as a value.
std::string testo_cella(const Cella& c) {
  switch (c.tipo) {
    case TipoCella::vuota: return "";
    case TipoCella::testo: return std::string(c.testo);
    case TipoCella::errore: return std::string(c.testo);
    case TipoCella::booleano: return c.numero != 0 ? "true" : "false";
    case TipoCella::numero: return numero_in_testo(c.numero);
    // Rounding to nine decimals removes the noise of binary fractions: 0.07 times 100 is
    // 7.000000000000001 in a double and comes out as 7.
    case TipoCella::percentuale:
      // The percentage the sheet shows: 50 % is 50, as the same value typed as text would be.
      return numero_in_testo(std::round(c.numero * 100.0 * 1e9) / 1e9);
    case TipoCella::data: {
      auto d = data_da_seriale_excel(c.numero);
      // A serial number that gives no date is written as the plain number, so the cell does not
      // silently become blank.
      return d ? *d : numero_in_testo(c.numero);
    }
    case TipoCella::durata:
      // As hours, which a duration column reads as such: 36:00 (1.5 days on the clock) is 36 hours.
      return numero_in_testo(std::round(c.numero * 24.0 * 1e9) / 1e9) + "h";
  }
  return "";
}

// Lists the cells whose text would mislead the row reader: errors, formulas without a stored
// result, and durations. The order is that of `piene()`, and `note_della_riga` relies on it being
// by row.
std::vector<NotaCella> note_foglio(const Foglio& foglio) {
  std::vector<NotaCella> note;
  for (const auto& p : foglio.righe.piene()) {
    if (p.cella.tipo == TipoCella::errore)
      note.push_back(NotaCella{p.riga, p.colonna, NotaCella::Tipo::errore, std::string(p.cella.testo)});
    else if (p.cella.tipo == TipoCella::vuota && p.cella.formula)
      note.push_back(NotaCella{p.riga, p.colonna, NotaCella::Tipo::senza_risultato, {}});
    else if (p.cella.tipo == TipoCella::durata)
      note.push_back(NotaCella{p.riga, p.colonna, NotaCella::Tipo::durata, {}});
  }
  return note;
}

std::vector<std::string> testi_riga_foglio(const RigaFoglio& riga) {
  // As far as the row's last value: the empty cells after it say nothing, and a far cell of another row must not
  // make every row as wide as the sheet.
  auto piene = riga.piene();
  // The last filled cell gives the width, so the cells must be in column order: values in columns
  // 0 and 3 make four texts, the middle two empty. A row without values gives an empty list.
  std::vector<std::string> out(piene.empty() ? 0 : piene.back().colonna + 1);
  for (const auto& c : piene) out[c.colonna] = testo_cella(c.cella);
  return out;
}

// Refuses a sheet whose rows would take more than `massimo_celle` texts; exactly that many are
// accepted. The gaps before a row's last value count too, as each becomes a string.
Result<RigheTabella> righe_foglio(const Foglio& foglio, uint64_t massimo_celle) {
  // The rows as texts cost one string per cell up to each row's last value: counted before any is made.
  uint64_t celle = 0;
  for (const auto& r : foglio.righe)
    if (!r.piene().empty()) celle += r.piene().back().colonna + 1;
  if (celle > massimo_celle)
    return errore("troppe celle da leggere riga per riga (oltre " + std::to_string(massimo_celle) + ")");
  RigheTabella righe;
  righe.reserve(foglio.righe.size());
  // Empty rows are kept as empty lists, so that a row's index here is its position in
  // `foglio.righe` and the notes find their row.
  for (const auto& r : foglio.righe) righe.push_back(testi_riga_foglio(r));
  return righe;
}

// Reads the plan's sheet as texts together with its notes, which `leggi_tabella` needs in order to
// leave error cells blank and warn about them. The same limits govern the opening and the
// conversion into rows.
Result<TabellaFoglio> leggi_xlsx_con_note(const std::string& percorso) {
  const LimitiFoglio limiti;
  auto cartella = apri_cartella(percorso, limiti);
  if (!cartella) return errore("Excel non leggibile: " + cartella.error());
  const auto& nomi = cartella->nomi_fogli();
  if (nomi.empty()) return errore("il workbook non contiene fogli");
  // The plan is the first sheet; a hidden one is no sheet a planner sees, and the first shown sheet stands for it.
  std::size_t i = 0;
  while (i + 1 < nomi.size() && cartella->nascosto(i)) ++i;
  // The search stops at the last sheet even when that one is hidden; then all are, and the first
  // is read. With a hidden sheet followed by two shown ones, the second is read.
  if (cartella->nascosto(i)) i = 0;
  auto foglio = cartella->leggi_foglio(i);
  if (!foglio) return errore("foglio «" + nomi[i] + "» non leggibile: " + foglio.error());
  auto righe = righe_foglio(*foglio, limiti.celle_righe);
  if (!righe) return errore("foglio «" + nomi[i] + "» non leggibile: " + righe.error());
  return TabellaFoglio{std::move(*righe), note_foglio(*foglio), nomi[i]};
}

// The rows alone: without the notes, an error cell is indistinguishable from a typed text.
Result<RigheTabella> leggi_xlsx(const std::string& percorso) {
  auto t = leggi_xlsx_con_note(percorso);
  if (!t) return errore(t.error());
  return std::move(t->righe);
}
