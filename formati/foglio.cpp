#include "formati/foglio.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <stdexcept>
#include <unordered_map>

#include <freexl.h>
#include <zip.h>

#include "file/lettura.h"
#include "formati/biff.h"
#include "formati/xml.h"

namespace {

// Text kept once and pointed into by views: the blocks never move, so a view stays valid while the store lives.
class ArchivioTesti {
 public:
  std::string_view copia(std::string_view s) {
    if (s.empty()) return {};
    if (s.size() > libero_) {
      const std::size_t misura = std::max(s.size(), kBlocco);
      blocchi_.push_back(std::make_unique<char[]>(misura));
      punta_ = blocchi_.back().get();
      libero_ = misura;
    }
    std::memcpy(punta_, s.data(), s.size());
    std::string_view v(punta_, s.size());
    punta_ += s.size();
    libero_ -= s.size();
    return v;
  }

 private:
  static constexpr std::size_t kBlocco = 64 * 1024;
  std::vector<std::unique_ptr<char[]>> blocchi_;
  char* punta_ = nullptr;
  std::size_t libero_ = 0;
};

// How a cell style shows its number: its format code, and whether that code shows a date, a time or duration, or a
// percentage (worked out once per style, not once per cell: a format code may be long).
struct StileCella {
  std::string_view formato;
  bool data = false, durata = false, percento = false;
};

// What the cells of every sheet point into: the shared strings (one text, ends of its pieces) and the styles.
struct TabelleCondivise {
  std::string stringhe;
  std::vector<uint64_t> fine_stringhe;
  ArchivioTesti formati;
  std::vector<StileCella> stili;
  [[nodiscard]] std::string_view stringa(std::size_t i) const {
    const uint64_t inizio = i == 0 ? 0 : fine_stringhe[i - 1];
    return std::string_view(stringhe).substr(inizio, fine_stringhe[i] - inizio);
  }
};

// What a sheet's cells point into: the workbook's tables and the sheet's own text.
struct TestiFoglio {
  std::shared_ptr<const TabelleCondivise> tabelle;
  ArchivioTesti propri;
};

// The text a reading has decoded and kept, against its bound.
struct ContoTesto {
  uint64_t usato = 0;
  uint64_t massimo = 0;
  [[nodiscard]] bool resta(uint64_t n) const { return n <= massimo - std::min(usato, massimo); }
  bool aggiungi(uint64_t n) {
    if (!resta(n)) return false;
    usato += n;
    return true;
  }
  [[nodiscard]] std::string frase() const { return "testo troppo lungo (oltre " + std::to_string(massimo) + " byte)"; }
};

std::string troppe_voci(uint64_t massimo) { return "troppe voci (oltre " + std::to_string(massimo) + ")"; }

}  // namespace

struct Cartella::Dati {
  bool ooxml = true;
  LimitiFoglio limiti;
  // Office Open XML: the whole file, the shared tables, the text they hold, sheet paths.
  std::string zip;
  std::shared_ptr<const TabelleCondivise> tabelle;
  uint64_t byte_tabelle = 0;
  std::vector<std::string> percorsi_fogli;
  // Legacy workbook: the file, kept open and read again through its descriptor on every sheet.
  std::shared_ptr<FileInLettura> file_xls;
};

namespace {

// ---------------------------------------------------------------------------------------------------------------
// Number formats

std::string_view formato_predefinito(uint32_t id) {
  switch (id) {
    case 0: return "General";
    case 1: return "0";
    case 2: return "0.00";
    case 3: return "#,##0";
    case 4: return "#,##0.00";
    case 9: return "0%";
    case 10: return "0.00%";
    case 11: return "0.00E+00";
    case 12: return "# ?/?";
    case 13: return "# ?" "?/?" "?";
    case 14: return "mm-dd-yy";
    case 15: return "d-mmm-yy";
    case 16: return "d-mmm";
    case 17: return "mmm-yy";
    case 18: return "h:mm AM/PM";
    case 19: return "h:mm:ss AM/PM";
    case 20: return "h:mm";
    case 21: return "h:mm:ss";
    case 22: return "m/d/yy h:mm";
    case 37: return "#,##0 ;(#,##0)";
    case 38: return "#,##0 ;[Red](#,##0)";
    case 39: return "#,##0.00;(#,##0.00)";
    case 40: return "#,##0.00;[Red](#,##0.00)";
    case 45: return "mm:ss";
    case 46: return "[h]:mm:ss";
    case 47: return "mmss.0";
    case 48: return "##0.0E+0";
    case 49: return "@";
    default: break;
  }
  // The identifiers that East Asian locales reserve for their own date formats.
  if ((id >= 27 && id <= 36) || (id >= 50 && id <= 58)) return "yyyy-mm-dd";
  return "General";
}

// Walks the characters of a format code that are shown as format symbols: quoted text, escaped characters,
// padding and fill characters and [colour]/[$locale] parts are skipped; [h], [m], [s] (elapsed time) are kept as
// "[" and the letter.
template <class F>
void simboli_formato(std::string_view c, F&& f) {
  for (std::size_t i = 0; i < c.size(); ++i) {
    char ch = c[i];
    if (ch == '"') {
      auto j = c.find('"', i + 1);
      if (j == std::string_view::npos) return;
      i = j;
    } else if (ch == '\\' || ch == '_' || ch == '*') {
      ++i;
    } else if (ch == '[') {
      auto j = c.find(']', i + 1);
      if (j == std::string_view::npos) return;
      std::string_view dentro = c.substr(i + 1, j - i - 1);
      if (!dentro.empty() && (dentro[0] == 'h' || dentro[0] == 'H' || dentro[0] == 'm' || dentro[0] == 'M' ||
                              dentro[0] == 's' || dentro[0] == 'S')) {
        f('[');
        f(static_cast<char>(dentro[0] | 0x20));
      }
      i = j;
    } else {
      f(ch);
    }
  }
}

}  // namespace

namespace {

// The symbols of a format code as shown, lower-cased ("[" kept in front of an elapsed-time part), and whether one of
// them is a percent sign: one walk over the code, which may be long. Only the date and time letters and those of
// the AM/PM and A/P markers tell anything; a run of any other symbols only parts its neighbours, and is kept as one.
struct SimboliFormato {
  std::string tutti;
  bool percento = false;
};

SimboliFormato simboli_minuscoli(std::string_view codice) {
  SimboliFormato s;
  bool altro = false;  // the last symbol kept stands for a run of others
  simboli_formato(codice, [&](char ch) {
    s.percento = s.percento || ch == '%';
    const char m = ch == '[' ? '[' : static_cast<char>(ch | 0x20);
    const bool conta = m == '[' || m == 'd' || m == 'm' || m == 'y' || m == 'h' || m == 's' || m == 'a' ||
                       m == 'p' || m == '/';
    if (!conta && altro) return;
    altro = !conta;
    s.tutti += conta ? m : ' ';
  });
  return s;
}

// The date and time symbols among them, in order: d, m, y, h, s, with "[" in front of an elapsed-time part
// ([h], [mm], [ss]); AM/PM and A/P markers are left out (their M is no month).
std::string simboli_data_ora(std::string_view tutti) {
  std::string out;
  for (std::size_t i = 0; i < tutti.size(); ++i) {
    const char ch = tutti[i];
    if (ch == 'a' && tutti.substr(i, 5) == "am/pm") {
      i += 4;
    } else if (ch == 'a' && tutti.substr(i, 3) == "a/p") {
      i += 2;
    } else if (ch == '[' || ch == 'd' || ch == 'm' || ch == 'y' || ch == 'h' || ch == 's') {
      out += ch;
    }
  }
  return out;
}

enum class GenereFormato { altro, data, ora };

// A format shows a date when it has a day, a month or a year; a time or a duration when it has hours, minutes or
// seconds and none of those. An "m" is minutes after hours, before seconds, or elapsed ([m]); else it is a month.
GenereFormato genere_simboli(std::string_view tutti) {
  const std::string s = simboli_data_ora(tutti);
  bool data = false, ora = false;
  char prima = 0;  // the previous symbol, runs of the same letter taken as one
  for (std::size_t i = 0; i < s.size(); ++i) {
    const bool trascorso = s[i] == '[';
    if (trascorso) {
      if (++i >= s.size()) break;
      ora = true;
    }
    const char ch = s[i];
    if (ch == 'd' || ch == 'y') {
      data = true;
    } else if (ch == 'h' || ch == 's') {
      ora = true;
    } else if (ch == 'm' && !trascorso) {
      std::size_t j = i;
      while (j + 1 < s.size() && s[j + 1] == 'm') ++j;
      const char dopo = j + 1 < s.size() ? (s[j + 1] == '[' && j + 2 < s.size() ? s[j + 2] : s[j + 1]) : 0;
      if (prima == 'h' || dopo == 's')
        ora = true;
      else
        data = true;
      i = j;
    }
    prima = ch;
  }
  return data ? GenereFormato::data : ora ? GenereFormato::ora : GenereFormato::altro;
}

GenereFormato genere_formato(std::string_view codice) { return genere_simboli(simboli_minuscoli(codice).tutti); }

}  // namespace

bool formato_data(std::string_view codice) { return genere_formato(codice) == GenereFormato::data; }

bool formato_durata(std::string_view codice) { return genere_formato(codice) == GenereFormato::ora; }

bool formato_percento(std::string_view codice) {
  bool p = false;
  simboli_formato(codice, [&](char ch) { p = p || ch == '%'; });
  return p;
}

namespace {

// How a number format shows its number, worked out once per format: a format code may be as long as the bound on
// text allows, and many styles (or many cells of a .xls) share one format.
StileCella stile_da_formato(std::string_view codice) {
  const SimboliFormato s = simboli_minuscoli(codice);
  const GenereFormato g = genere_simboli(s.tutti);
  return StileCella{codice, g == GenereFormato::data, g == GenereFormato::ora, s.percento};
}

}  // namespace

namespace {

// ---------------------------------------------------------------------------------------------------------------
// ZIP entries, read in bounded slices straight into an XML reader

struct Zip {
  zip_t* z = nullptr;
  ~Zip() {
    if (z) zip_discard(z);
  }
};

// libzip's texts are English ("Not a zip archive", "Compression method not supported"): the reader gets the
// program's words, for the archive and for each of its parts.
std::string descrizione_zip(const zip_error_t& err) {
  switch (zip_error_code_zip(&err)) {
    case ZIP_ER_NOZIP: return "il contenuto non è un archivio ZIP";
    case ZIP_ER_INCONS: return "l'archivio ZIP è incoerente";
    case ZIP_ER_EOF:
    case ZIP_ER_READ: return "l'archivio ZIP è troncato o illeggibile";
    case ZIP_ER_MEMORY: return "memoria insufficiente";
    case ZIP_ER_COMPNOTSUPP: return "metodo di compressione non supportato";
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD: return "parte cifrata con una password";
    case ZIP_ER_CRC: return "dati danneggiati (la somma di controllo non torna)";
    case ZIP_ER_ZLIB:
    case ZIP_ER_COMPRESSED_DATA: return "dati compressi non validi";
    default: return "l'archivio ZIP non è leggibile";
  }
}

Result<bool> apri_zip(const std::string& byte, Zip& out) {
  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* src = zip_source_buffer_create(byte.data(), byte.size(), 0, &err);
  if (!src) {
    std::string d = descrizione_zip(err);
    zip_error_fini(&err);
    return errore("archivio ZIP non leggibile: " + d);
  }
  out.z = zip_open_from_source(src, ZIP_RDONLY, &err);
  if (!out.z) {
    zip_source_free(src);
    std::string d = descrizione_zip(err);
    zip_error_fini(&err);
    return errore("non è un archivio ZIP valido (" + d + ")");
  }
  zip_error_fini(&err);
  return true;
}

// Streams entry `nome` into `lettore`. Answers false when the entry does not exist (and `obbligatoria` is false).
Result<bool> leggi_voce(zip_t* z, const std::string& nome, LettoreXml& lettore, const LimitiFoglio& lim,
                        bool obbligatoria) {
  zip_int64_t idx = zip_name_locate(z, nome.c_str(), 0);
  if (idx < 0) idx = zip_name_locate(z, nome.c_str(), ZIP_FL_NOCASE);
  if (idx < 0) {
    if (obbligatoria) return errore("parte «" + nome + "» mancante");
    return false;
  }
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(z, static_cast<zip_uint64_t>(idx), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE) &&
      st.size > lim.byte_voce)
    return errore("parte «" + nome + "» troppo grande una volta decompressa (" + std::to_string(st.size) +
                  " byte, al massimo " + std::to_string(lim.byte_voce) + ")");
  zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(idx), 0);
  if (!f) return errore("parte «" + nome + "» non leggibile: " + descrizione_zip(*zip_get_error(z)));
  // The declared size may lie: the bound also holds for the bytes actually inflated, whatever libzip inflates the
  // part with (deflate, bzip2, and whatever else the library at hand was built to read). Slices of up to a
  // megabyte, a small part getting a small one: a tag that a slice's end cuts waits whole in the XML reader (xml.h),
  // so the slice's size costs only calls, and a refusal there stops the inflating at once.
  const std::size_t fetta = (st.valid & ZIP_STAT_SIZE) ? std::clamp<uint64_t>(st.size + 1, 4096, 1u << 20) : 1u << 20;
  std::unique_ptr<char[]> buf(new char[fetta]);
  uint64_t letti = 0;
  bool ok = true;
  std::string guasto;
  for (;;) {
    zip_int64_t n = zip_fread(f, buf.get(), fetta);
    if (n < 0) {
      guasto = "parte «" + nome + "» non leggibile: " + descrizione_zip(*zip_file_get_error(f));
      break;
    }
    letti += static_cast<uint64_t>(n);
    if (letti > lim.byte_voce) {
      guasto = "parte «" + nome + "» troppo grande una volta decompressa (oltre " + std::to_string(lim.byte_voce) +
               " byte)";
      break;
    }
    if (!lettore.analizza(std::string_view(buf.get(), static_cast<std::size_t>(n)), n == 0)) {
      ok = false;
      break;
    }
    if (n == 0) break;
  }
  zip_fclose(f);
  if (!guasto.empty()) return errore(guasto);
  if (!ok) return errore("parte «" + nome + "»: " + lettore.descrizione());
  return true;
}

// ---------------------------------------------------------------------------------------------------------------
// The small parts: relationships, workbook, shared strings, styles

// Each reader below keeps what it decodes within the opening's count of text and its bound of entries.
struct LettoreRelazioni : LettoreXml {
  ContoTesto& conto;
  uint64_t massimo_voci;
  std::unordered_map<std::string, std::string> per_id;
  std::unordered_map<std::string, bool> grafico;  // by id: a chart sheet's relationship
  std::string documento;  // target of the officeDocument relationship
  LettoreRelazioni(ContoTesto& c, uint64_t voci) : conto(c), massimo_voci(voci) {}
  void apri(std::string_view nome, const char** attr) override {
    if (nome != "Relationship") return;
    const char* id = attributo(attr, "Id");
    const char* target = attributo(attr, "Target");
    const char* tipo = attributo(attr, "Type");
    if (!target) return;
    if (per_id.size() >= massimo_voci) return ferma(troppe_voci(massimo_voci));
    if (!conto.aggiungi(std::strlen(target) + (id ? std::strlen(id) : 0))) return ferma(conto.frase());
    if (id) per_id.emplace(id, target);
    if (id && tipo && std::string_view(tipo).ends_with("/chartsheet")) grafico.emplace(id, true);
    if (tipo && std::string_view(tipo).ends_with("/officeDocument") && documento.empty()) documento = target;
  }
  void chiudi(std::string_view) override {}
  void testo(std::string_view) override {}
};

struct LettoreWorkbook : LettoreXml {
  ContoTesto& conto;
  uint64_t massimo_voci;
  std::vector<std::pair<std::string, std::string>> fogli;  // name, relationship id
  std::vector<bool> nascosti;
  bool data_1904 = false;
  LettoreWorkbook(ContoTesto& c, uint64_t voci) : conto(c), massimo_voci(voci) {}
  void apri(std::string_view nome, const char** attr) override {
    if (nome == "sheet") {
      const char* n = attributo(attr, "name");
      const char* id = attributo(attr, "id");
      if (fogli.size() >= massimo_voci) return ferma(troppe_voci(massimo_voci));
      if (!conto.aggiungi((n ? std::strlen(n) : 0) + (id ? std::strlen(id) : 0))) return ferma(conto.frase());
      fogli.emplace_back(n ? n : "", id ? id : "");
      const char* stato = attributo(attr, "state");
      nascosti.push_back(stato && (std::string_view(stato) == "hidden" || std::string_view(stato) == "veryHidden"));
    } else if (nome == "workbookPr") {
      const char* d = attributo(attr, "date1904");
      data_1904 = d && (std::string_view(d) == "1" || std::string_view(d) == "true");
    }
  }
  void chiudi(std::string_view) override {}
  void testo(std::string_view) override {}
};

// The escapes of Office Open XML texts decoded in place from `da` on: "_x0001_" is the character U+0001, which XML
// cannot carry, and "_x005F_" an underscore (how a writer keeps a literal "_x0001_" from being decoded). A text is
// never longer decoded.
void decodifica_escape_x(std::string& s, std::size_t da) {
  if (s.find("_x", da) == std::string::npos) return;
  auto esa = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::size_t w = da;
  for (std::size_t r = da; r < s.size();) {
    if (r + 7 <= s.size() && s[r] == '_' && s[r + 1] == 'x' && s[r + 6] == '_') {
      int cp = 0;
      bool ok = true;
      for (std::size_t k = 2; k < 6 && ok; ++k) {
        const int h = esa(s[r + k]);
        ok = h >= 0;
        cp = cp * 16 + h;
      }
      if (ok && (cp < 0xD800 || cp > 0xDFFF)) {
        if (cp < 0x80) {
          s[w++] = static_cast<char>(cp);
        } else if (cp < 0x800) {
          s[w++] = static_cast<char>(0xC0 | (cp >> 6));
          s[w++] = static_cast<char>(0x80 | (cp & 0x3F));
        } else {
          s[w++] = static_cast<char>(0xE0 | (cp >> 12));
          s[w++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
          s[w++] = static_cast<char>(0x80 | (cp & 0x3F));
        }
        r += 7;
        continue;
      }
    }
    s[w++] = s[r++];
  }
  s.resize(w);
}

// The shared strings, straight into one text with the end of each: no string object per entry.
struct LettoreStringhe : LettoreXml {
  TabelleCondivise& t;
  ContoTesto& conto;
  uint64_t massimo_voci;
  bool in_si = false, in_t = false;
  int in_fonetica = 0;  // phonetic runs (rPh) are reading aids, not part of the text
  LettoreStringhe(TabelleCondivise& tt, ContoTesto& c, uint64_t voci) : t(tt), conto(c), massimo_voci(voci) {}
  void apri(std::string_view nome, const char**) override {
    if (nome == "si") {
      in_si = true;
    } else if (nome == "rPh") {
      ++in_fonetica;
    } else if (nome == "t" && in_si && in_fonetica == 0) {
      in_t = true;
    }
  }
  void chiudi(std::string_view nome) override {
    if (nome == "si") {
      if (t.fine_stringhe.size() >= massimo_voci)
        return ferma("troppe stringhe condivise (oltre " + std::to_string(massimo_voci) + ")");
      decodifica_escape_x(t.stringhe, t.fine_stringhe.empty() ? 0 : t.fine_stringhe.back());
      t.fine_stringhe.push_back(t.stringhe.size());
      in_si = false;
    } else if (nome == "rPh") {
      --in_fonetica;
    } else if (nome == "t") {
      in_t = false;
    }
  }
  void testo(std::string_view s) override {
    if (!in_t) return;
    if (!conto.aggiungi(s.size())) return ferma(conto.frase());
    t.stringhe.append(s);
  }
};

struct LettoreStili : LettoreXml {
  ContoTesto& conto;
  uint64_t massimo_voci;
  ArchivioTesti& archivio;
  std::unordered_map<uint32_t, std::string_view> formati;
  std::vector<uint32_t> xf;
  bool in_cell_xfs = false;
  LettoreStili(ContoTesto& c, uint64_t voci, ArchivioTesti& a) : conto(c), massimo_voci(voci), archivio(a) {}
  static uint32_t numero(const char* s) {
    uint32_t v = 0;
    if (s) std::from_chars(s, s + std::char_traits<char>::length(s), v);
    return v;
  }
  void apri(std::string_view nome, const char** attr) override {
    if (nome == "numFmt") {
      const char* id = attributo(attr, "numFmtId");
      const char* codice = attributo(attr, "formatCode");
      if (!id || !codice) return;
      if (formati.size() >= massimo_voci) return ferma(troppe_voci(massimo_voci));
      const std::string_view c(codice);
      if (!conto.aggiungi(c.size())) return ferma(conto.frase());
      formati[numero(id)] = archivio.copia(c);
    } else if (nome == "cellXfs") {
      in_cell_xfs = true;
    } else if (nome == "xf" && in_cell_xfs) {
      if (xf.size() >= massimo_voci) return ferma(troppe_voci(massimo_voci));
      xf.push_back(numero(attributo(attr, "numFmtId")));
    }
  }
  void chiudi(std::string_view nome) override {
    if (nome == "cellXfs") in_cell_xfs = false;
  }
  void testo(std::string_view) override {}
};

// ---------------------------------------------------------------------------------------------------------------
// A sheet

// "AB12" → 0-based column and row; false when it is not a cell reference within the sheet's limits.
bool riferimento_cella(std::string_view r, uint32_t& riga, uint32_t& colonna) {
  std::size_t i = 0;
  uint64_t c = 0;
  while (i < r.size() && ((r[i] >= 'A' && r[i] <= 'Z') || (r[i] >= 'a' && r[i] <= 'z'))) {
    c = c * 26 + static_cast<uint64_t>((r[i] | 0x20) - 'a' + 1);
    if (c > 16384) return false;
    ++i;
  }
  if (i == 0 || i == r.size()) return false;
  uint64_t n = 0;
  for (; i < r.size(); ++i) {
    if (r[i] < '0' || r[i] > '9') return false;
    n = n * 10 + static_cast<uint64_t>(r[i] - '0');
    if (n > 1048576) return false;
  }
  if (n == 0) return false;
  riga = static_cast<uint32_t>(n - 1);
  colonna = static_cast<uint32_t>(c - 1);
  return true;
}

std::string_view senza_spazi_xml(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

enum class EsitoNumero { letto, fuori_intervallo, non_valido };

// A cell's number. One beyond the largest double is out of range, not unreadable: writers that keep 16 digits save
// the largest double as 1.797693134862316e+308, which rounds beyond it. A number too small to tell from 0 is 0.
EsitoNumero leggi_double(std::string_view s, double& out) {
  s = senza_spazi_xml(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return EsitoNumero::non_valido;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  if (p != s.data() + s.size()) return EsitoNumero::non_valido;
  if (ec == std::errc::result_out_of_range) {
    // from_chars leaves `out` as it was: strtod tells an overflow (±HUGE_VAL) from an underflow.
    const double x = std::strtod(std::string(s).c_str(), nullptr);
    if (std::isinf(x)) return EsitoNumero::fuori_intervallo;
    out = x;
    return EsitoNumero::letto;
  }
  return ec == std::errc() ? EsitoNumero::letto : EsitoNumero::non_valido;
}

// "B7" for the 0-based row 6, column 1.
std::string nome_cella(uint32_t riga, uint32_t colonna) {
  std::string lettere;
  for (uint64_t c = uint64_t{colonna} + 1; c > 0; c = (c - 1) / 26)
    lettere.insert(lettere.begin(), static_cast<char>('A' + (c - 1) % 26));
  return lettere + std::to_string(uint64_t{riga} + 1);
}

// Days since 1899-12-30 of an ISO date (cells of type "d").
std::optional<double> seriale_da_iso(std::string_view s) {
  int a = 0, m = 0, g = 0;
  if (s.size() < 10 || std::sscanf(std::string(s.substr(0, 10)).c_str(), "%4d-%2d-%2d", &a, &m, &g) != 3)
    return std::nullopt;
  if (m < 1 || m > 12 || g < 1 || g > 31) return std::nullopt;
  // A day the month does not have (30 February) is no date: it would become a day of the next month.
  const bool bisestile = (a % 4 == 0 && a % 100 != 0) || a % 400 == 0;
  constexpr int kGiorni[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (g > kGiorni[m - 1] + (m == 2 && bisestile)) return std::nullopt;
  auto giorni = [](int64_t y, int64_t mm, int64_t d) {
    y -= mm <= 2;
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    int64_t doy = (153 * (mm + (mm > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
  };
  double serial = static_cast<double>(giorni(a, m, g) - giorni(1899, 12, 30));
  // The 1900 system counts a 29 February 1900 that never was.
  if (serial < 61) serial -= 1;
  return serial;
}

// The kind of a number cell by its format. A time or a duration is no date, in either date system; a date serial
// of a 1904 workbook moves to the 1900 system, except a value below 1, which is no day in either (a time of day in
// a date-time format), so that it reads as it does in a 1900 workbook.
TipoCella tipo_numero(bool data, bool durata, bool percento, bool data_1904, double& numero) {
  if (data) {
    if (data_1904 && numero >= 1) numero += 1462;
    return TipoCella::data;
  }
  if (durata) return TipoCella::durata;
  if (percento) return TipoCella::percentuale;
  return TipoCella::numero;
}

// A cell as read, at its place in the sheet; the range's corner is known only at the end.
using CellaLetta = CellaPosta;

// The rows and columns the cells of a sheet span.
struct Estremi {
  uint32_t r0 = UINT32_MAX, r1 = 0, c0 = UINT32_MAX, c1 = 0;
  void aggiungi(uint32_t r, uint32_t c) {
    r0 = std::min(r0, r);
    r1 = std::max(r1, r);
    c0 = std::min(c0, c);
    c1 = std::max(c1, c);
  }
};

constexpr std::string_view kVero = "TRUE", kFalso = "FALSE", kNumeroFuoriIntervallo = "#NUM!";

// Tag names and cell types compared letter by letter, with no library call: a large sheet has millions of tags,
// nearly all of one or two letters.
constexpr bool tag(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

struct LettoreFoglio : LettoreXml {
  const Cartella::Dati& d;
  bool data_1904;
  TestiFoglio& testi;
  ContoTesto conto;
  std::vector<CellaLetta> celle;
  bool tieni_formule = true;

  // With `lette`, every cell holding a value is counted and spans the range, kept or not.
  const CelleLette* lette = nullptr;
  uint64_t contate = 0;
  Estremi estremi;
  std::vector<char> colonne_lette;  // by sheet column, once one is: headed by a text `lette` accepts
  bool lasciata = false;                // a cell has been left out
  uint32_t ultima_riga = 0;
  bool da_rileggere = false;            // the cells came in an order that leaving cells out cannot follow

  // The cell being read.
  bool in_cella = false;
  uint32_t riga_corrente = 0, colonna_corrente = 0;
  bool riga_vista = false;
  std::string tipo, valore, formula, inline_testo;
  std::size_t byte_formula = 0;  // the formula's length when its text is not kept
  bool ha_valore = false, ha_formula = false, ha_inline = false;
  uint32_t stile = 0;
  enum class Dove { altro, v, f, t_inline } dove = Dove::altro;
  bool in_is = false;
  int in_fonetica = 0;

  LettoreFoglio(const Cartella::Dati& dd, bool d1904, TestiFoglio& t)
      : d(dd), data_1904(d1904), testi(t), conto{dd.byte_tabelle, dd.limiti.byte_testo} {
    profondita_massima = dd.limiti.profondita_xml;
  }

  void apri(std::string_view nome, const char** attr) override {
    if (tag(nome, "row")) {
      const char* r = attributo(attr, "r");
      uint32_t n = 0;
      if (r) {
        auto [p, ec] = std::from_chars(r, r + std::char_traits<char>::length(r), n);
        if (ec != std::errc() || n == 0 || n > 1048576) return ferma(std::string("numero di riga non valido: ") + r);
        riga_corrente = n - 1;
      } else {
        riga_corrente = riga_vista ? riga_corrente + 1 : 0;
      }
      riga_vista = true;
      colonna_corrente = UINT32_MAX;  // the next cell without a reference is the row's first
    } else if (tag(nome, "c")) {
      in_cella = true;
      // One walk over the attributes for the three a cell carries, the first of each name counting as `attributo`
      // finds it: a large sheet has millions of cells.
      const char *r = nullptr, *t = nullptr, *s = nullptr;
      for (std::size_t i = 0; attr && attr[i]; i += 2) {
        const std::string_view n = nome_locale(attr[i]);
        if (n.size() != 1) continue;
        const char** dove_va = n[0] == 'r' ? &r : n[0] == 't' ? &t : n[0] == 's' ? &s : nullptr;
        if (dove_va && !*dove_va) *dove_va = attr[i + 1];
      }
      if (r) {
        uint32_t rr, cc;
        if (!riferimento_cella(r, rr, cc)) return ferma(std::string("riferimento di cella non valido: ") + r);
        riga_corrente = rr;
        colonna_corrente = cc;
      } else {
        colonna_corrente = colonna_corrente == UINT32_MAX ? 0 : colonna_corrente + 1;
        if (colonna_corrente >= 16384) return ferma("troppe colonne in una riga");
      }
      tipo = t ? t : "n";
      stile = 0;
      if (s) std::from_chars(s, s + std::char_traits<char>::length(s), stile);
      valore.clear();
      formula.clear();
      byte_formula = 0;
      inline_testo.clear();
      ha_valore = ha_formula = ha_inline = false;
    } else if (in_cella && tag(nome, "v")) {
      dove = Dove::v;
      ha_valore = true;
    } else if (in_cella && tag(nome, "f")) {
      dove = Dove::f;
      ha_formula = true;
    } else if (in_cella && tag(nome, "is")) {
      in_is = true;
      ha_inline = true;
    } else if (in_is && tag(nome, "rPh")) {
      ++in_fonetica;
    } else if (in_is && tag(nome, "t") && in_fonetica == 0) {
      dove = Dove::t_inline;
    }
  }

  void testo(std::string_view s) override {
    if (dove == Dove::altro) return;
    // The cell's pieces are held only while it is read, and never beyond what the bound still allows.
    if (!conto.resta(valore.size() + lunghezza_formula() + inline_testo.size() + s.size()))
      return ferma(conto.frase());
    switch (dove) {
      case Dove::v: valore.append(s); break;
      case Dove::f:
        if (tieni_formule) formula.append(s);
        else byte_formula += s.size();
        break;
      case Dove::t_inline: inline_testo.append(s); break;
      case Dove::altro: break;
    }
  }

  void chiudi(std::string_view nome) override {
    if (tag(nome, "v") || tag(nome, "f") || tag(nome, "t")) {
      dove = Dove::altro;
    } else if (tag(nome, "rPh")) {
      if (in_fonetica > 0) --in_fonetica;
    } else if (tag(nome, "is")) {
      in_is = false;
    } else if (tag(nome, "c") && in_cella) {
      in_cella = false;
      chiudi_cella();
    }
  }

  // The cell's own text, kept once in the sheet's store and counted.
  bool proprio(std::string_view s, std::string_view& dove_va) {
    if (!conto.aggiungi(s.size())) {
      ferma(conto.frase());
      return false;
    }
    dove_va = testi.propri.copia(s);
    return true;
  }

  [[nodiscard]] std::size_t lunghezza_formula() const { return formula.size() + byte_formula; }

  void chiudi_cella() {
    Cella c;
    if (ha_formula && lunghezza_formula() > 0) {
      std::string_view f;
      if (tieni_formule) {
        if (!proprio(formula, f)) return;
      } else if (!conto.aggiungi(byte_formula)) {
        return ferma(conto.frase());
      }
      c.formula = f;
    }
    const StileCella* st = d.tabelle && stile < d.tabelle->stili.size() ? &d.tabelle->stili[stile] : nullptr;
    if (st) c.formato = st->formato;
    std::string_view t = tipo;
    if (tag(t, "inlineStr")) {
      if (!ha_inline && !ha_valore) return metti(c);
      c.tipo = TipoCella::testo;
      std::string& testo = ha_inline ? inline_testo : valore;
      decodifica_escape_x(testo, 0);
      if (!proprio(testo, c.testo)) return;
    } else if (!ha_valore || (t != "s" && t != "str" && senza_spazi_xml(valore).empty())) {
      // Styled but empty, or a formula without a saved result: that one is kept, empty, with its formula (the
      // text of a shared formula's later cells is in its first cell), for the readers to name it. A value saved
      // empty is none: openpyxl (and so pandas) writes every formula as <f>…</f><v></v>. Only a text may be empty.
      if (ha_formula && !c.formula) c.formula = std::string_view();
      return metti(c);
    } else if (tag(t, "s")) {
      std::size_t i = 0;
      auto [p, ec] = std::from_chars(valore.data(), valore.data() + valore.size(), i);
      if (ec != std::errc() || p != valore.data() + valore.size() || !d.tabelle ||
          i >= d.tabelle->fine_stringhe.size())
        return ferma("indice di stringa condivisa non valido: " + valore);
      c.tipo = TipoCella::testo;
      c.testo = d.tabelle->stringa(i);
      // Pointed to, not copied; still counted, since whoever reads the cells gets its text once per cell.
      if (!conto.aggiungi(c.testo.size())) return ferma(conto.frase());
    } else if (tag(t, "str")) {
      c.tipo = TipoCella::testo;
      decodifica_escape_x(valore, 0);
      if (!proprio(valore, c.testo)) return;
    } else if (tag(t, "b")) {
      c.tipo = TipoCella::booleano;
      c.numero = (valore == "1" || valore == "true") ? 1 : 0;
      c.testo = c.numero != 0 ? kVero : kFalso;
    } else if (tag(t, "e")) {
      c.tipo = TipoCella::errore;
      if (!proprio(valore, c.testo)) return;
    } else if (tag(t, "d")) {
      auto s = seriale_da_iso(valore);
      if (!s)
        return ferma("data non valida: " + valore + " (cella " + nome_cella(riga_corrente, colonna_corrente) + ")");
      c.tipo = TipoCella::data;
      c.numero = *s;
    } else {
      double x = 0;
      switch (leggi_double(valore, x)) {
        case EsitoNumero::non_valido:
          return ferma("valore numerico non valido: " + valore + " (cella " +
                       nome_cella(riga_corrente, colonna_corrente) + ")");
        case EsitoNumero::fuori_intervallo:
          // What a spreadsheet shows for a number beyond its range: the readers name the cell and leave it empty.
          c.tipo = TipoCella::errore;
          c.testo = kNumeroFuoriIntervallo;
          break;
        case EsitoNumero::letto:
          c.numero = x;
          c.tipo = tipo_numero(st && st->data, st && st->durata, st && st->percento, data_1904, c.numero);
          break;
      }
    }
    metti(c);
  }

  void metti(const Cella& c) {
    if (c.tipo == TipoCella::vuota && !c.formula) return;  // a styled cell that holds nothing
    if ((lette ? contate : celle.size()) >= d.limiti.celle_piene)
      return ferma("troppe celle con un valore (oltre " + std::to_string(d.limiti.celle_piene) + ")");
    if (lette && !tenuta(c)) return;
    celle.push_back(CellaLetta{riga_corrente, colonna_corrente, c});
  }

  // Whether a cell holding a value is kept when only `lette` is read.
  bool tenuta(const Cella& c) {
    ++contate;
    const uint32_t r = riga_corrente, k = colonna_corrente;
    // Once a cell is left out, the rows must keep coming in order and no cell may move the range's first column:
    // either could make a cell already left out one that is read.
    if (lasciata && (r < ultima_riga || k < estremi.c0)) {
      da_rileggere = true;
      ferma("celle non in ordine");
      return false;
    }
    ultima_riga = r;
    estremi.aggiungi(r, k);
    if (r - estremi.r0 < lette->righe_intere) {
      if (c.tipo == TipoCella::testo && lette->intestazione && lette->intestazione(c.testo)) {
        // Every column a sheet may have (a reference goes no further, nor does a row counted cell by cell).
        if (colonne_lette.empty()) colonne_lette.resize(16384);
        colonne_lette[k] = 1;
      }
      return true;
    }
    if (k - estremi.c0 < 2 || (k < colonne_lette.size() && colonne_lette[k]))
      return true;
    lasciata = true;
    return false;
  }
};

// The used range of the cells read (at their places in the sheet): checked against its bound, then the cells in
// row and column order, each place once (the last one written wins, as the spreadsheet shows it), moved to places
// within the range.
// `area`, when given, is the span of every cell of the sheet, some of which were left out of `celle`.
Result<Foglio> rettangolo(std::string nome, std::vector<CellaLetta> celle, const LimitiFoglio&,
                          std::shared_ptr<const TestiFoglio> testi, const Estremi* area = nullptr) {
  Foglio f;
  f.nome = std::move(nome);
  if (celle.empty()) return f;
  Estremi e;
  if (area) {
    e = *area;
  } else {
    for (const auto& c : celle) e.aggiungi(c.riga, c.colonna);
  }
  const uint32_t r0 = e.r0, r1 = e.r1, c0 = e.c0, c1 = e.c1;
  // The range is never built: only its filled cells are kept, so a far cell costs one cell, and the reading is
  // bounded by the cells and the text the sheet holds (`LimitiFoglio`), not by the rectangle they span.
  uint64_t righe = uint64_t(r1) - r0 + 1, colonne = uint64_t(c1) - c0 + 1;
  const auto prima = [](const CellaLetta& a, const CellaLetta& b) {
    return a.riga != b.riga ? a.riga < b.riga : a.colonna < b.colonna;
  };
  // Writers save cells in row and column order: only a sheet that is not sorted pays for the sort.
  if (!std::is_sorted(celle.begin(), celle.end(), prima)) std::stable_sort(celle.begin(), celle.end(), prima);
  // In place: one vector of cells at a time, never two.
  std::size_t n = 0;
  for (const auto& c : celle) {
    CellaPosta p{c.riga - r0, c.colonna - c0, c.cella};
    if (n > 0 && celle[n - 1].riga == p.riga && celle[n - 1].colonna == p.colonna)
      celle[n - 1] = p;
    else
      celle[n++] = p;
  }
  celle.resize(n);
  f.prima_riga = r0;
  f.prima_colonna = c0;
  f.righe = RigheFoglio(std::move(celle), static_cast<std::size_t>(righe), static_cast<std::size_t>(colonne),
                        std::move(testi));
  return f;
}

std::string cartella_di(const std::string& percorso) {
  auto i = percorso.rfind('/');
  return i == std::string::npos ? std::string() : percorso.substr(0, i + 1);
}

// A relationship target: relative to the folder of the part that names it, or absolute from the package root.
std::string risolvi(const std::string& base, const std::string& target) {
  std::string p = target.starts_with('/') ? target.substr(1) : base + target;
  // Fold "dir/../" pieces.
  std::vector<std::string> pezzi;
  std::stringstream ss(p);
  std::string x;
  while (std::getline(ss, x, '/')) {
    if (x == "..") {
      if (!pezzi.empty()) pezzi.pop_back();
    } else if (!x.empty() && x != ".") {
      pezzi.push_back(x);
    }
  }
  std::string r;
  for (auto& q : pezzi) r += (r.empty() ? "" : "/") + q;
  return r;
}

// ---------------------------------------------------------------------------------------------------------------
// Legacy workbooks through FreeXL

struct ManigliaXls {
  const void* h = nullptr;
  ~ManigliaXls() {
    if (h) freexl_close(h);
  }
};

std::string descrizione_freexl(int rc) {
  switch (rc) {
    case FREEXL_FILE_NOT_FOUND: return "file non trovato";
    case FREEXL_INVALID_CFBF_HEADER: return "non è un file .xls (intestazione del contenitore non valida)";
    case FREEXL_CRAFTED_FILE: return "struttura del file .xls non valida";
    case FREEXL_INSUFFICIENT_MEMORY: return "memoria insufficiente";
    case FREEXL_UNSUPPORTED_CHARSET: return "codifica dei caratteri non supportata";
    case FREEXL_BIFF_INVALID_BOF: return "struttura BIFF non valida";
    case FREEXL_CFBF_READ_ERROR:
    case FREEXL_CFBF_SEEK_ERROR: return "non è un file .xls (il contenitore è troncato o illeggibile)";
    default: return "non è un file .xls leggibile";
  }
}

// How the spreadsheet reader words a failure of the system to open or read the file.
std::string file_non_leggibile(int codice) { return "file non leggibile (" + testo_errore_os(codice) + ")"; }

Result<bool> apri_xls(std::shared_ptr<FileInLettura> file, const LimitiFoglio& limiti, Cartella::Dati& d,
                      std::vector<std::string>& nomi, std::vector<bool>& nascosti, bool& d1904) {
  // Excel 5 to 2003: the worksheets as the workbook's own records list them, chart sheets left out. The records
  // are read through the descriptor already checked, never the path again.
  auto biff = leggi_celle_biff(file->nome_per_libreria(), kSoloNomi, limiti.byte_voce, limiti.celle_piene,
                               limiti.stringhe_condivise, file_non_leggibile);
  if (!biff) return errore(biff.error());
  if (biff->letto) {
    if (biff->nomi.size() > limiti.voci) return errore(troppe_voci(limiti.voci));
    nomi = std::move(biff->nomi);
    nascosti = std::move(biff->nascosti);
    d1904 = biff->data_1904;
  } else {
    ManigliaXls m;
    // FreeXL opens by name: the name of the descriptor already checked, never the path again.
    int rc = freexl_open(file->nome_per_libreria().c_str(), &m.h);
    if (rc != FREEXL_OK) return errore(descrizione_freexl(rc));
    unsigned int n = 0;
    if (freexl_get_info(m.h, FREEXL_BIFF_SHEET_COUNT, &n) != FREEXL_OK) return errore("numero di fogli non leggibile");
    if (n > limiti.voci) return errore(troppe_voci(limiti.voci));
    unsigned int modo = 0;
    if (freexl_get_info(m.h, FREEXL_BIFF_DATEMODE, &modo) == FREEXL_OK) d1904 = modo == FREEXL_BIFF_DATEMODE_1904;
    for (unsigned int i = 0; i < n && i < 65535; ++i) {
      const char* nome = nullptr;
      if (freexl_get_worksheet_name(m.h, static_cast<unsigned short>(i), &nome) != FREEXL_OK) nome = nullptr;
      nomi.emplace_back(nome ? nome : "");
    }
  }
  d.ooxml = false;
  d.file_xls = std::move(file);
  d.limiti = limiti;
  return true;
}

// The number format code and kind of a value read from the workbook's records, as the Office Open XML cells get them.
// `formati` holds the file's own codes and `testo` the value's text, both already in the sheet's own text.
// `stili` keeps each format's kinds once worked out, for the cells of the sheet that use it after.
Cella cella_da_biff(const ValoreBiff& v, std::string_view testo,
                    const std::unordered_map<uint16_t, std::string_view>& formati,
                    std::unordered_map<uint16_t, StileCella>& stili, bool data_1904) {
  Cella c;
  auto [st, nuovo] = stili.try_emplace(v.formato);
  if (nuovo) {
    auto f = formati.find(v.formato);
    st->second = stile_da_formato(f != formati.end() ? f->second : formato_predefinito(v.formato));
  }
  c.formato = st->second.formato;
  switch (v.tipo) {
    case ValoreBiff::Tipo::testo:
      c.tipo = TipoCella::testo;
      c.testo = testo;
      break;
    case ValoreBiff::Tipo::booleano:
      c.tipo = TipoCella::booleano;
      c.numero = v.numero;
      c.testo = c.numero != 0 ? kVero : kFalso;
      break;
    case ValoreBiff::Tipo::errore:
      c.tipo = TipoCella::errore;
      c.testo = testo;
      break;
    case ValoreBiff::Tipo::numero:
      c.numero = v.numero;
      c.tipo = tipo_numero(st->second.data, st->second.durata, st->second.percento, data_1904, c.numero);
      break;
  }
  return c;
}

Result<Foglio> leggi_foglio_xls(const Cartella::Dati& d, std::size_t indice, const std::string& nome) {
  // Excel 5 to 2003 files are read from the workbook's own records (biff.h): only the cells the file holds are
  // kept, whatever rectangle they span. The records are read again through the descriptor checked at opening.
  auto biff = leggi_celle_biff(d.file_xls->nome_per_libreria(), indice, d.limiti.byte_voce, d.limiti.celle_piene,
                               d.limiti.stringhe_condivise, file_non_leggibile);
  if (!biff) return errore(biff.error());
  auto testi = std::make_shared<TestiFoglio>();
  ContoTesto conto{0, d.limiti.byte_testo};
  if (biff->letto) {
    // The shared strings once; every cell that shows one points into them and counts it again.
    auto tabelle = std::make_shared<TabelleCondivise>();
    if (!conto.aggiungi(biff->stringhe.size())) return errore(conto.frase());
    tabelle->stringhe = std::move(biff->stringhe);
    tabelle->fine_stringhe = std::move(biff->fine_stringhe);
    testi->tabelle = tabelle;
    // The file's own format codes, copied once into the sheet's text for its cells to point into.
    std::unordered_map<uint16_t, std::string_view> formati;
    for (const auto& [id, codice] : biff->formati) {
      if (!conto.aggiungi(codice.size())) return errore(conto.frase());
      formati.emplace(id, testi->propri.copia(codice));
    }
    std::unordered_map<uint16_t, StileCella> stili;
    std::vector<CellaLetta> celle;
    celle.reserve(biff->valori.size());
    for (const auto& v : biff->valori) {
      std::string_view testo;
      if (v.condiviso != UINT32_MAX) {
        testo = tabelle->stringa(v.condiviso);
        if (testo.empty()) continue;
        if (!conto.aggiungi(testo.size())) return errore(conto.frase());
      } else if (v.tipo == ValoreBiff::Tipo::testo || v.tipo == ValoreBiff::Tipo::errore) {
        if (!conto.aggiungi(v.testo.size())) return errore(conto.frase());
        testo = testi->propri.copia(v.testo);
      }
      celle.push_back(CellaLetta{v.riga, v.colonna, cella_da_biff(v, testo, formati, stili, biff->data_1904)});
    }
    biff->valori = std::vector<ValoreBiff>();
    return rettangolo(nome, std::move(celle), d.limiti, std::move(testi));
  }
  // A file older than Excel 5 (at most 16,384 rows × 256 columns): FreeXL's values. FreeXL keeps the sheet's
  // whole rectangle, which this walks cell by cell: that rectangle keeps its own bound.
  ManigliaXls m;
  int rc = freexl_open(d.file_xls->nome_per_libreria().c_str(), &m.h);
  if (rc != FREEXL_OK) return errore(descrizione_freexl(rc));
  if (freexl_select_active_worksheet(m.h, static_cast<unsigned short>(indice)) != FREEXL_OK)
    return errore("foglio non selezionabile");
  unsigned int righe = 0;
  unsigned short colonne = 0;
  if (freexl_worksheet_dimensions(m.h, &righe, &colonne) != FREEXL_OK) return errore("dimensioni non leggibili");
  if (uint64_t(righe) * colonne > d.limiti.celle_area)
    return errore("area usata troppo grande (" + std::to_string(righe) + " righe × " + std::to_string(colonne) +
                  " colonne)");
  std::vector<CellaLetta> celle;
  for (unsigned int r = 0; r < righe; ++r) {
    for (unsigned short k = 0; k < colonne; ++k) {
      FreeXL_CellValue v;
      if (freexl_get_cell_value(m.h, r, k, &v) != FREEXL_OK) continue;
      Cella c;
      switch (v.type) {
        case FREEXL_CELL_INT:
          c.tipo = TipoCella::numero;
          c.numero = v.value.int_value;
          break;
        case FREEXL_CELL_DOUBLE:
          c.tipo = TipoCella::numero;
          c.numero = v.value.double_value;
          break;
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT: {
          // FreeXL's text lives in its handle, which closes below: the sheet keeps its own copy, counted.
          std::string_view t = v.value.text_value ? v.value.text_value : "";
          if (!conto.aggiungi(t.size())) return errore(conto.frase());
          c.tipo = TipoCella::testo;
          c.testo = testi->propri.copia(t);
          break;
        }
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_DATETIME: {
          std::string_view s = v.value.text_value ? v.value.text_value : "";
          auto serial = seriale_da_iso(s);
          if (!serial) continue;
          c.tipo = TipoCella::data;
          c.numero = *serial;
          int hh = 0, mm = 0, ss = 0;
          if (s.size() >= 19 && std::sscanf(std::string(s.substr(11)).c_str(), "%d:%d:%d", &hh, &mm, &ss) == 3)
            c.numero += (hh * 3600 + mm * 60 + ss) / 86400.0;
          break;
        }
        case FREEXL_CELL_TIME: {
          int hh = 0, mm = 0, ss = 0;
          if (!v.value.text_value || std::sscanf(v.value.text_value, "%d:%d:%d", &hh, &mm, &ss) != 3) continue;
          c.tipo = TipoCella::durata;
          c.numero = (hh * 3600 + mm * 60 + ss) / 86400.0;
          break;
        }
        default: continue;
      }
      if (c.tipo == TipoCella::testo && c.testo.empty()) continue;
      if (celle.size() >= d.limiti.celle_piene) return errore("troppe celle con un valore");
      celle.push_back(CellaLetta{r, k, c});
    }
  }
  return rettangolo(nome, std::move(celle), d.limiti, std::move(testi));
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Opening

Result<Cartella> apri_cartella_ooxml(std::string byte, const LimitiFoglio& limiti) {
  auto d = std::make_shared<Cartella::Dati>();
  d->limiti = limiti;
  d->zip = std::move(byte);
  Zip z;
  if (auto r = apri_zip(d->zip, z); !r) return errore(r.error());
  // The text the workbook's own tables hold counts once towards each sheet's bound.
  ContoTesto conto{0, limiti.byte_testo};

  LettoreRelazioni radice(conto, limiti.voci);
  auto r = leggi_voce(z.z, "_rels/.rels", radice, limiti, false);
  if (!r) return errore(r.error());
  std::string percorso_wb = radice.documento.empty() ? "xl/workbook.xml" : risolvi("", radice.documento);

  LettoreWorkbook wb(conto, limiti.voci);
  if (auto e = leggi_voce(z.z, percorso_wb, wb, limiti, true); !e) return errore(e.error());
  std::string base = cartella_di(percorso_wb);
  std::string rel_wb = base + "_rels/" + percorso_wb.substr(base.size()) + ".rels";
  LettoreRelazioni rel(conto, limiti.voci);
  if (auto e = leggi_voce(z.z, rel_wb, rel, limiti, false); !e) return errore(e.error());

  std::string percorso_stringhe = base + "sharedStrings.xml", percorso_stili = base + "styles.xml";
  for (const auto& [id, target] : rel.per_id) {
    if (target.ends_with("sharedStrings.xml")) percorso_stringhe = risolvi(base, target);
    if (target.ends_with("styles.xml")) percorso_stili = risolvi(base, target);
  }
  auto tabelle = std::make_shared<TabelleCondivise>();
  LettoreStringhe ss(*tabelle, conto, limiti.stringhe_condivise);
  if (auto e = leggi_voce(z.z, percorso_stringhe, ss, limiti, false); !e) return errore(e.error());
  tabelle->stringhe.shrink_to_fit();
  tabelle->fine_stringhe.shrink_to_fit();
  LettoreStili st(conto, limiti.voci, tabelle->formati);
  if (auto e = leggi_voce(z.z, percorso_stili, st, limiti, false); !e) return errore(e.error());
  tabelle->stili.reserve(st.xf.size());
  // Each format once, however many styles use it.
  std::unordered_map<uint32_t, StileCella> per_formato;
  for (uint32_t id : st.xf) {
    auto [f, nuovo] = per_formato.try_emplace(id);
    if (nuovo) {
      auto it = st.formati.find(id);
      f->second = stile_da_formato(it != st.formati.end() ? it->second : formato_predefinito(id));
    }
    tabelle->stili.push_back(f->second);
  }
  d->tabelle = std::move(tabelle);
  d->byte_tabelle = conto.usato;

  Cartella c;
  c.data_1904_ = wb.data_1904;
  for (std::size_t i = 0; i < wb.fogli.size(); ++i) {
    const auto& [nome, id] = wb.fogli[i];
    // A chart sheet holds no cells: it is no worksheet, as in a .xls.
    if (rel.grafico.contains(id)) continue;
    auto it = rel.per_id.find(id);
    // Without relationships, the usual file names of the sheets.
    std::string percorso = it != rel.per_id.end() ? risolvi(base, it->second)
                                                  : base + "worksheets/sheet" + std::to_string(i + 1) + ".xml";
    c.nomi_.push_back(nome);
    c.nascosti_.push_back(wb.nascosti[i]);
    d->percorsi_fogli.push_back(std::move(percorso));
  }
  c.dati_ = std::move(d);
  return c;
}

Result<Cartella> apri_cartella(const std::string& percorso, const LimitiFoglio& limiti) {
  auto punto = percorso.rfind('.');
  auto barra = percorso.find_last_of("/\\");
  std::string est = (punto != std::string::npos && (barra == std::string::npos || punto > barra))
                        ? percorso.substr(punto + 1)
                        : std::string();
  auto prova_ooxml = [&]() -> Result<Cartella> {
    auto byte = leggi_file_regolare(percorso, limiti.byte_voce, file_non_leggibile);
    if (!byte) return errore(byte.error());
    return apri_cartella_ooxml(std::move(*byte), limiti);
  };
  auto prova_xls = [&]() -> Result<Cartella> {
    auto file = apri_file_regolare(percorso, limiti.byte_voce, file_non_leggibile);
    if (!file) return errore(file.error());
    auto d = std::make_shared<Cartella::Dati>();
    std::vector<std::string> nomi;
    std::vector<bool> nascosti;
    bool d1904 = false;
    auto r = apri_xls(std::make_shared<FileInLettura>(std::move(*file)), limiti, *d, nomi, nascosti, d1904);
    if (!r) return errore(r.error());
    Cartella fatta;
    fatta.nomi_ = std::move(nomi);
    fatta.nascosti_ = std::move(nascosti);
    fatta.data_1904_ = d1904;
    fatta.dati_ = std::move(d);
    return fatta;
  };
  if (est == "xlsx" || est == "xlsm") return prova_ooxml();
  if (est == "xls") return prova_xls();
  // Any other spelling: the content decides.
  auto a = prova_ooxml();
  if (a) return a;
  auto b = prova_xls();
  if (b) return b;
  return errore(a.error() + "; come .xls: " + b.error());
}

Result<Foglio> Cartella::leggi_foglio(std::size_t indice, Formule formule, const CelleLette* lette) const {
  if (!dati_ || indice >= nomi_.size()) return errore("foglio " + std::to_string(indice + 1) + " inesistente");
  const Dati& d = *dati_;
  if (!d.ooxml) return leggi_foglio_xls(d, indice, nomi_[indice]);
  Zip z;
  if (auto r = apri_zip(d.zip, z); !r) return errore(r.error());
  auto testi = std::make_shared<TestiFoglio>();
  testi->tabelle = d.tabelle;
  LettoreFoglio lf(d, data_1904_, *testi);
  lf.tieni_formule = formule == Formule::tenute;
  lf.lette = lette;
  // The cells are gathered in one vector, sized once from the part's declared size (no cell with a value takes
  // fewer than 15 bytes of XML) within the bound on cells, instead of being copied whole at every growth: on a large
  // sheet those copies into fresh memory cost more than reading the cells.
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat(z.z, d.percorsi_fogli[indice].c_str(), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE) &&
      st.size <= d.limiti.byte_voce) {
    lf.celle.reserve(static_cast<std::size_t>(std::min<uint64_t>(st.size / 15, d.limiti.celle_piene)));
  }
  auto r = leggi_voce(z.z, d.percorsi_fogli[indice], lf, d.limiti, true);
  if (lf.da_rileggere) return leggi_foglio(indice, formule, nullptr);
  if (!r) return errore(r.error());
  return rettangolo(nomi_[indice], std::move(lf.celle), d.limiti, std::move(testi), lette ? &lf.estremi : nullptr);
}

Result<Foglio> Cartella::leggi_foglio(std::string_view nome, Formule formule, const CelleLette* lette) const {
  for (std::size_t i = 0; i < nomi_.size(); ++i)
    if (nomi_[i] == nome) return leggi_foglio(i, formule, lette);
  return errore("foglio «" + std::string(nome) + "» inesistente");
}

// ---------------------------------------------------------------------------------------------------------------
// Rows of the used range

namespace {

const Cella kCellaVuota{};

}  // namespace

const Cella& RigaFoglio::operator[](std::size_t c) const {
  auto it = std::lower_bound(piene_.begin(), piene_.end(), c,
                             [](const CellaPosta& p, std::size_t col) { return p.colonna < col; });
  return it != piene_.end() && it->colonna == c ? it->cella : kCellaVuota;
}

const Cella& RigaFoglio::at(std::size_t c) const {
  if (c >= larghezza_) throw std::out_of_range("colonna " + std::to_string(c) + " oltre la larghezza del foglio");
  return (*this)[c];
}

RigaFoglio RigheFoglio::operator[](std::size_t r) const {
  auto [da, a] = std::equal_range(celle_.begin(), celle_.end(), r, [](const auto& x, const auto& y) {
    if constexpr (std::is_same_v<std::decay_t<decltype(x)>, CellaPosta>)
      return x.riga < y;
    else
      return x < y.riga;
  });
  return RigaFoglio(std::span<const CellaPosta>(celle_).subspan(static_cast<std::size_t>(da - celle_.begin()),
                                                                 static_cast<std::size_t>(a - da)),
                    colonne_);
}

RigaFoglio RigheFoglio::at(std::size_t r) const {
  if (r >= righe_) throw std::out_of_range("riga " + std::to_string(r) + " oltre l'altezza del foglio");
  return (*this)[r];
}

std::size_t RigheFoglio::iterator::fine_riga() const {
  std::size_t f = posizione_;
  while (f < righe_->celle_.size() && righe_->celle_[f].riga == r_) ++f;
  return f;
}

RigaFoglio RigheFoglio::iterator::operator*() const {
  return RigaFoglio(std::span<const CellaPosta>(righe_->celle_).subspan(posizione_, fine_riga() - posizione_),
                    righe_->colonne_);
}

RigheFoglio::iterator& RigheFoglio::iterator::operator++() {
  posizione_ = fine_riga();
  ++r_;
  return *this;
}
