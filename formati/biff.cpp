#include "formati/biff.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "formati/csv.h"

namespace {

uint16_t u16(std::string_view b, std::size_t o) {
  return static_cast<uint16_t>(static_cast<unsigned char>(b[o]) | static_cast<unsigned char>(b[o + 1]) << 8);
}
uint32_t u32(std::string_view b, std::size_t o) { return u16(b, o) | static_cast<uint32_t>(u16(b, o + 2)) << 16; }
double f64(std::string_view b, std::size_t o) {
  uint64_t bit = u32(b, o) | static_cast<uint64_t>(u32(b, o + 4)) << 32;
  double x;
  std::memcpy(&x, &bit, sizeof x);
  return x;
}

// ---------------------------------------------------------------------------------------------------------------
// The compound file (the container of Office 97-2003 documents): sectors chained by a table, a directory of named
// streams, and a mini stream of 64-byte sectors for the streams below 4096 bytes.

constexpr uint32_t kFineCatena = 0xFFFFFFFE;
constexpr uint32_t kUltimoSettore = 0xFFFFFFFA;  // sector numbers from here on are markers, not sectors

class FileComposto {
 public:
  static Result<FileComposto> apri(std::string_view byte) {
    static constexpr std::string_view kFirma("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    FileComposto f;
    f.byte_ = byte;
    if (byte.size() < 512 || byte.substr(0, 8) != kFirma) return errore("non è un file composto");
    const uint16_t shift = u16(byte, 0x1E);
    if (shift != 9 && shift != 12) return errore("dimensione dei settori non valida");
    f.settore_ = std::size_t{1} << shift;
    f.taglio_mini_ = u32(byte, 0x38);
    const uint32_t n_fat = u32(byte, 0x2C);
    // The sectors of the allocation table: 109 in the header, the rest in a chain of sectors of their own.
    std::vector<uint32_t> settori_fat;
    for (std::size_t i = 0; i < 109 && settori_fat.size() < n_fat; ++i) settori_fat.push_back(u32(byte, 0x4C + 4 * i));
    uint32_t difat = u32(byte, 0x44);
    for (std::size_t giri = 0; settori_fat.size() < n_fat && difat < kUltimoSettore; ++giri) {
      auto s = f.leggi_settore(difat);
      if (!s) return errore(s.error());
      if (giri > f.numero_settori()) return errore("catena della tabella dei settori circolare");
      const std::size_t voci = f.settore_ / 4 - 1;
      for (std::size_t i = 0; i < voci && settori_fat.size() < n_fat; ++i) settori_fat.push_back(u32(*s, 4 * i));
      difat = u32(*s, 4 * voci);
    }
    if (settori_fat.size() > f.numero_settori()) return errore("tabella dei settori più grande del file");
    for (uint32_t s : settori_fat) {
      auto b = f.leggi_settore(s);
      if (!b) return errore(b.error());
      for (std::size_t i = 0; i < f.settore_ / 4; ++i) f.fat_.push_back(u32(*b, 4 * i));
    }
    auto dir = f.catena(f.fat_, u32(byte, 0x30), [&](uint32_t s) { return f.leggi_settore(s); },
                       f.numero_settori());
    if (!dir) return errore(dir.error());
    f.directory_ = std::move(*dir);
    if (f.directory_.size() < 128 || static_cast<unsigned char>(f.directory_[0x42]) != 5)
      return errore("directory del file composto non valida");
    // The mini stream's own table and sectors, which the root entry's chain holds.
    auto minifat = f.catena(f.fat_, u32(byte, 0x3C), [&](uint32_t s) { return f.leggi_settore(s); },
                       f.numero_settori());
    if (!minifat) return errore(minifat.error());
    for (std::size_t i = 0; i + 4 <= minifat->size(); i += 4) f.minifat_.push_back(u32(*minifat, i));
    auto mini = f.catena(f.fat_, u32(f.directory_, 0x74), [&](uint32_t s) { return f.leggi_settore(s); },
                       f.numero_settori());
    if (!mini) return errore(mini.error());
    f.mini_ = std::move(*mini);
    return f;
  }

  // The stream named `nome` (compared without regard to ASCII case) among the root storage's children; none when
  // there is no such stream.
  Result<std::optional<std::string>> flusso(std::string_view nome) const {
    const std::size_t voci = directory_.size() / 128;
    std::vector<uint32_t> da_visitare{u32(directory_, 0x4C)};
    for (std::size_t visitati = 0; !da_visitare.empty(); ++visitati) {
      const uint32_t id = da_visitare.back();
      da_visitare.pop_back();
      if (id >= voci) continue;  // no sibling (0xFFFFFFFF) or an entry beyond the directory
      if (visitati > voci) return errore("directory del file composto circolare");
      const std::string_view e = std::string_view(directory_).substr(128 * std::size_t{id}, 128);
      da_visitare.push_back(u32(e, 0x44));
      da_visitare.push_back(u32(e, 0x48));
      if (static_cast<unsigned char>(e[0x42]) != 2 || !stesso_nome(e, nome)) continue;
      // Version 3 files keep only the low half of the size; some writers leave the high half undefined.
      uint64_t dim = u32(e, 0x78);
      if (settore_ == 4096) dim |= static_cast<uint64_t>(u32(e, 0x7C)) << 32;
      const uint32_t inizio = u32(e, 0x74);
      auto mini = [&](uint32_t s) { return leggi_mini(s); };
      auto normale = [&](uint32_t s) { return leggi_settore(s); };
      Result<std::string> b = dim < taglio_mini_ ? catena(minifat_, inizio, mini, mini_.size() / 64)
                                                 : catena(fat_, inizio, normale, numero_settori());
      if (!b) return errore(b.error());
      if (b->size() < dim) return errore("flusso «" + std::string(nome) + "» più corto di quanto dichiara");
      b->resize(static_cast<std::size_t>(dim));
      return std::optional<std::string>(std::move(*b));
    }
    return std::optional<std::string>();
  }

 private:
  [[nodiscard]] std::size_t numero_settori() const { return byte_.size() / settore_; }

  Result<std::string_view> leggi_settore(uint32_t n) const {
    const uint64_t o = (uint64_t{n} + 1) * settore_;
    if (n >= kUltimoSettore || o + settore_ > byte_.size()) return errore("settore oltre la fine del file");
    return byte_.substr(static_cast<std::size_t>(o), settore_);
  }
  Result<std::string_view> leggi_mini(uint32_t n) const {
    const uint64_t o = uint64_t{n} * 64;
    if (o + 64 > mini_.size()) return errore("settore del flusso breve oltre la sua fine");
    return std::string_view(mini_).substr(static_cast<std::size_t>(o), 64);
  }

  // The sectors of a chain, joined. Every sector read lies in the file (or in the mini stream), so a chain longer
  // than their number is a loop, and no chain gives more bytes than the file holds.
  template <class Leggi>
  static Result<std::string> catena(const std::vector<uint32_t>& tabella, uint32_t inizio, Leggi leggi,
                                    std::size_t settori) {
    std::string out;
    for (uint32_t s = inizio, passi = 0; s != kFineCatena; s = tabella[s], ++passi) {
      if (s >= kUltimoSettore || s >= tabella.size()) {
        if (s == 0xFFFFFFFF && out.empty()) break;  // an empty chain
        return errore("catena di settori non valida");
      }
      if (passi >= settori) return errore("catena di settori circolare");
      auto b = leggi(s);
      if (!b) return errore(b.error());
      out.append(*b);
    }
    return out;
  }

  static bool stesso_nome(std::string_view voce, std::string_view nome) {
    const std::size_t caratteri = u16(voce, 0x40) / 2;
    if (caratteri == 0 || caratteri - 1 != nome.size()) return false;
    for (std::size_t i = 0; i < nome.size(); ++i) {
      const uint16_t c = u16(voce, 2 * i);
      const auto a = static_cast<uint16_t>(c >= 'A' && c <= 'Z' ? c + 32 : c);
      const char b = nome[i] >= 'A' && nome[i] <= 'Z' ? static_cast<char>(nome[i] + 32) : nome[i];
      if (a != static_cast<unsigned char>(b)) return false;
    }
    return true;
  }

  std::string_view byte_;
  std::size_t settore_ = 512;
  uint32_t taglio_mini_ = 4096;
  std::vector<uint32_t> fat_, minifat_;
  std::string directory_, mini_;
};

// ---------------------------------------------------------------------------------------------------------------
// Texts

void aggiungi_utf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | cp >> 6);
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | cp >> 12);
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | cp >> 18);
    out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// A text of BIFF8 read in pieces: each piece (the record and the CONTINUE records after it) starts with its own
// flag byte telling one or two bytes per character. UTF-16 is turned into UTF-8, a lone surrogate into U+FFFD.
class TestoBiff8 {
 public:
  explicit TestoBiff8(std::size_t caratteri) : mancanti_(caratteri) {}
  [[nodiscard]] bool finito() const { return mancanti_ == 0; }
  [[nodiscard]] std::size_t mancanti() const { return mancanti_; }
  // Reads from `b` (which begins with the flag byte) as many characters as it holds; false when it is malformed.
  bool leggi(std::string_view b) {
    if (b.empty()) return mancanti_ == 0;
    const bool doppi = b[0] & 1;
    std::size_t o = 1;
    while (mancanti_ > 0 && o + (doppi ? 2 : 1) <= b.size()) {
      const uint32_t c = doppi ? u16(b, o) : static_cast<unsigned char>(b[o]);
      o += doppi ? 2 : 1;
      --mancanti_;
      if (alto_) {
        if (c >= 0xDC00 && c <= 0xDFFF) {
          aggiungi_utf8(testo, 0x10000 + ((alto_ - 0xD800) << 10) + (c - 0xDC00));
          alto_ = 0;
          continue;
        }
        aggiungi_utf8(testo, 0xFFFD);
        alto_ = 0;
      }
      if (c >= 0xD800 && c <= 0xDBFF) {
        alto_ = c;
      } else {
        aggiungi_utf8(testo, c >= 0xDC00 && c <= 0xDFFF ? 0xFFFD : c);
      }
    }
    if (mancanti_ == 0 && alto_) {
      aggiungi_utf8(testo, 0xFFFD);
      alto_ = 0;
    }
    return true;
  }
  std::string testo;

 private:
  std::size_t mancanti_;
  uint32_t alto_ = 0;
};

// The single-byte (or East Asian double-byte) texts of an Excel 5 file, in the code page its CODEPAGE record names.
// Windows Western, and any code page the system cannot convert, read as Windows-1252; a byte the code page does
// not define becomes U+FFFD.
std::string utf8_da_codepage(std::string_view b, uint16_t codepage) {
  std::string nome;
  switch (codepage) {
    case 1252: case 367: case 20127: case 0x8001: case 1200: return utf8_da_cp1252(b);
    case 65001: return std::string(b);
    case 10000: case 0x8000: nome = "MACINTOSH"; break;
    default: nome = "CP" + std::to_string(codepage); break;
  }
  iconv_t cd = iconv_open("UTF-8", nome.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return utf8_da_cp1252(b);
  std::string out;
  std::string in(b);
  char* pin = in.data();
  std::size_t resta = in.size();
  char buf[256];
  while (resta > 0) {
    char* pout = buf;
    std::size_t libero = sizeof buf;
    const std::size_t rc = iconv(cd, &pin, &resta, &pout, &libero);
    out.append(buf, static_cast<std::size_t>(pout - buf));
    if (rc == static_cast<std::size_t>(-1) && errno != E2BIG) {
      // An undefined or cut byte: one replacement character, then the next byte.
      aggiungi_utf8(out, 0xFFFD);
      ++pin;
      --resta;
    }
  }
  iconv_close(cd);
  return out;
}

// ---------------------------------------------------------------------------------------------------------------
// Records

constexpr uint16_t kBof = 0x0809, kEof = 0x000A, kBoundsheet = 0x0085, kFormat = 0x041E, kXf = 0x00E0,
                   kDatemode = 0x0022, kFilepass = 0x002F, kNumber = 0x0203, kRk = 0x027E, kMulrk = 0x00BD,
                   kBoolerr = 0x0205, kFormula = 0x0006, kString = 0x0207, kContinue = 0x003C, kCodepage = 0x0042,
                   kSst = 0x00FC, kLabelSst = 0x00FD, kLabel = 0x0204, kRstring = 0x00D6;

struct Record {
  uint16_t tipo;
  std::string_view dati;
};

class Records {
 public:
  explicit Records(std::string_view flusso, std::size_t da = 0) : f_(flusso), pos_(da) {}
  // The next record; none at the end of the stream; an error when a record runs past it.
  Result<std::optional<Record>> prossimo() {
    if (pos_ + 4 > f_.size()) return std::optional<Record>();
    const uint16_t tipo = u16(f_, pos_), lung = u16(f_, pos_ + 2);
    if (pos_ + 4 + lung > f_.size()) return errore("record troncato alla fine del flusso");
    Record r{tipo, f_.substr(pos_ + 4, lung)};
    pos_ += 4 + std::size_t{lung};
    return std::optional<Record>(r);
  }
  // The next record of the substream: none at its EOF record, as at the end of the stream.
  Result<std::optional<Record>> prossimo_del_blocco() {
    auto r = prossimo();
    if (r && *r && (*r)->tipo == kEof) return std::optional<Record>();
    return r;
  }
  // The next record of the substream, an embedded substream (the BOF … EOF of a chart drawn on a worksheet)
  // passed over whole: its records are not the sheet's.
  Result<std::optional<Record>> prossimo_del_foglio() {
    auto r = prossimo_del_blocco();
    while (r && *r && (*r)->tipo == kBof) {
      for (std::size_t livello = 1; livello > 0;) {
        auto dentro = prossimo();
        if (!dentro) return errore(dentro.error());
        if (!*dentro) return std::optional<Record>();
        if ((*dentro)->tipo == kBof) ++livello;
        if ((*dentro)->tipo == kEof) --livello;
      }
      r = prossimo_del_blocco();
    }
    return r;
  }
  // The next record, if it is a CONTINUE, consumed.
  std::optional<std::string_view> continuazione() {
    if (pos_ + 4 > f_.size() || u16(f_, pos_) != kContinue) return std::nullopt;
    const uint16_t lung = u16(f_, pos_ + 2);
    if (pos_ + 4 + lung > f_.size()) return std::nullopt;
    std::string_view d = f_.substr(pos_ + 4, lung);
    pos_ += 4 + std::size_t{lung};
    return d;
  }

 private:
  std::string_view f_;
  std::size_t pos_;
};

// A number packed in 30 bits (RK): an integer or the high bits of a double, maybe in hundredths.
double da_rk(uint32_t rk) {
  double x;
  if (rk & 2) {
    x = static_cast<double>(static_cast<int32_t>(rk) >> 2);
  } else {
    const uint64_t bit = static_cast<uint64_t>(rk & 0xFFFFFFFC) << 32;
    std::memcpy(&x, &bit, sizeof x);
  }
  return rk & 1 ? x / 100 : x;
}

std::string codice_errore(uint8_t e) {
  switch (e) {
    case 0x00: return "#NULL!";
    case 0x07: return "#DIV/0!";
    case 0x0F: return "#VALUE!";
    case 0x17: return "#REF!";
    case 0x1D: return "#NAME?";
    case 0x24: return "#NUM!";
    case 0x2A: return "#N/A";
    default: return "#ERR!";
  }
}

struct Globali {
  bool biff8 = true;
  bool data_1904 = false;
  uint16_t codepage = 1252;
  std::vector<uint32_t> fogli;    // stream offset of each worksheet's BOF, in the workbook's order
  std::vector<std::string> nomi;  // the worksheets' names, in the same order
  std::vector<bool> nascosti;     // whether each is hidden or very hidden
  std::vector<uint16_t> formato_xf;  // number format id of each XF record, by index
  std::unordered_map<uint16_t, std::string> formati;
  std::string stringhe;               // the shared strings, one after the other
  std::vector<uint64_t> fine_stringhe;  // where each ends in `stringhe`
};

// The shared-string table of BIFF8: its record and the CONTINUE records after it make one sequence of bytes, except
// that a string's characters that go on in a CONTINUE record start there with a flag byte of their own.
class LettoreSst {
 public:
  explicit LettoreSst(std::vector<std::string_view> pezzi) : pezzi_(std::move(pezzi)) {}

  // The strings, until the bytes end; false for a string cut short, or one beyond `voci_massime` (`troppe`).
  bool leggi(Globali& g, uint64_t voci_massime) {
    if (!byte(8, nullptr)) return true;
    while (!fine()) {
      if (g.fine_stringhe.size() >= voci_massime) {
        troppe = true;
        return false;
      }
      std::string h;
      if (!byte(3, &h)) return false;
      const std::size_t caratteri = u16(h, 0);
      const uint8_t flag = static_cast<uint8_t>(h[2]);
      uint64_t dopo = 0;
      if (flag & 0x08) {
        std::string n;
        if (!byte(2, &n)) return false;
        dopo += 4ull * u16(n, 0);
      }
      if (flag & 0x04) {
        std::string n;
        if (!byte(4, &n)) return false;
        dopo += u32(n, 0);
      }
      if (!caratteri_utf8(caratteri, flag & 1, g.stringhe)) return false;
      g.fine_stringhe.push_back(g.stringhe.size());
      if (!byte(dopo, nullptr)) return false;
    }
    return true;
  }
  bool troppe = false;

 private:
  [[nodiscard]] bool fine() const {
    std::size_t p = pezzo_, o = pos_;
    while (p < pezzi_.size() && o >= pezzi_[p].size()) ++p, o = 0;
    return p >= pezzi_.size();
  }
  // `n` bytes, across the pieces, kept in `out` when given.
  bool byte(uint64_t n, std::string* out) {
    while (n > 0) {
      while (pezzo_ < pezzi_.size() && pos_ >= pezzi_[pezzo_].size()) ++pezzo_, pos_ = 0;
      if (pezzo_ >= pezzi_.size()) return false;
      const std::string_view p = pezzi_[pezzo_];
      const std::size_t k = static_cast<std::size_t>(std::min<uint64_t>(n, p.size() - pos_));
      if (out) out->append(p.substr(pos_, k));
      pos_ += k;
      n -= k;
    }
    return true;
  }
  // The characters stay in the piece where the header ended, even at its very end: characters that begin in the
  // next piece begin there after a flag byte.
  bool caratteri_utf8(std::size_t caratteri, bool doppi, std::string& out) {
    TestoBiff8 t(caratteri);
    while (!t.finito()) {
      if (pezzo_ >= pezzi_.size()) return false;
      const std::string_view p = pezzi_[pezzo_];
      // The first piece goes on after the string's own flag byte: give the reader that flag in front of it.
      std::string pezzo(1, doppi ? '\x01' : '\x00');
      const std::size_t larghezza = doppi ? 2 : 1;
      const std::size_t presi = std::min(t.mancanti(), (p.size() - pos_) / larghezza);
      pezzo.append(p.substr(pos_, presi * larghezza));
      t.leggi(pezzo);
      pos_ += presi * larghezza;
      if (t.finito()) break;
      // The rest of the characters is in the next CONTINUE record, which begins with its own flag byte.
      ++pezzo_;
      pos_ = 0;
      if (pezzo_ >= pezzi_.size() || pezzi_[pezzo_].empty()) return false;
      doppi = pezzi_[pezzo_][0] & 1;
      pos_ = 1;
    }
    out.append(t.testo);
    return true;
  }

  std::vector<std::string_view> pezzi_;
  std::size_t pezzo_ = 0, pos_ = 0;
};

// A text of the workbook as the file's version writes it: BIFF8 with its own flag byte (UTF-16 or one byte per
// character), Excel 5 in the file's code page. `lung` is the length field's size (1 or 2 bytes).
std::optional<std::string> testo_record(std::string_view d, std::size_t o, std::size_t lung, const Globali& g) {
  if (o + lung > d.size()) return std::nullopt;
  const std::size_t n = lung == 1 ? static_cast<unsigned char>(d[o]) : u16(d, o);
  if (g.biff8) {
    TestoBiff8 t(n);
    if (!t.leggi(d.substr(o + lung))) return std::nullopt;
    return std::move(t.testo);
  }
  return utf8_da_codepage(d.substr(o + lung, n), g.codepage);
}

Result<Globali> leggi_globali(std::string_view flusso, uint64_t stringhe_massime) {
  Globali g;
  Records rs(flusso);
  auto primo = rs.prossimo();
  if (!primo) return errore(primo.error());
  if (!*primo || (*primo)->tipo != kBof || (*primo)->dati.size() < 4)
    return errore("il flusso della cartella non comincia con un record BOF");
  const uint16_t versione = u16((*primo)->dati, 0);
  if (versione != 0x0600 && versione != 0x0500) return errore("versione BIFF non supportata");
  g.biff8 = versione == 0x0600;
  // The format codes of an Excel 5 file are decoded once its code page is known, wherever that record stands.
  std::vector<std::pair<uint16_t, std::string_view>> formati_biff5;
  auto r = rs.prossimo_del_blocco();
  for (; r && *r; r = rs.prossimo_del_blocco()) {
    const std::string_view d = (*r)->dati;
    switch ((*r)->tipo) {
      case kFilepass: return errore("il file è protetto da password");
      case kDatemode:
        if (d.size() >= 2) g.data_1904 = u16(d, 0) == 1;
        break;
      case kCodepage:
        if (d.size() >= 2) g.codepage = u16(d, 0);
        break;
      case kBoundsheet: {
        // Only worksheets: a chart sheet, a macro sheet or a module has no cells to read.
        if (d.size() < 6 || d[5] != 0) break;
        g.fogli.push_back(u32(d, 0));
        g.nascosti.push_back(d[4] != 0);
        // An Excel 5 name is decoded at the end, when the code page is surely known.
        g.nomi.push_back(g.biff8 ? testo_record(d, 6, 1, g).value_or("")
                                 : std::string(d.substr(7, static_cast<unsigned char>(d[6]))));
        break;
      }
      case kXf:
        if (d.size() >= 4) g.formato_xf.push_back(u16(d, 2));
        break;
      case kFormat: {
        if (d.size() < 3) break;
        const uint16_t id = u16(d, 0);
        if (g.biff8) {
          if (auto t = testo_record(d, 2, 2, g)) g.formati[id] = std::move(*t);
        } else {
          const std::size_t n = static_cast<unsigned char>(d[2]);
          formati_biff5.emplace_back(id, d.substr(3, n));
        }
        break;
      }
      case kSst: {
        std::vector<std::string_view> pezzi{d};
        while (auto c = rs.continuazione()) pezzi.push_back(*c);
        LettoreSst sst(std::move(pezzi));
        if (!sst.leggi(g, stringhe_massime))
          return errore(sst.troppe ? "troppi testi condivisi (oltre " + std::to_string(stringhe_massime) + ")"
                                   : std::string("tabella dei testi condivisi non valida"));
        break;
      }
      default: break;
    }
  }
  if (!r) return errore(r.error());
  for (const auto& [id, byte] : formati_biff5) g.formati[id] = utf8_da_codepage(byte, g.codepage);
  if (!g.biff8)
    for (auto& n : g.nomi) n = utf8_da_codepage(n, g.codepage);
  return g;
}

class LettoreFoglioBiff {
 public:
  LettoreFoglioBiff(const Globali& g, uint64_t celle_massime) : g_(g), massimo_(celle_massime) {}

  Result<std::vector<ValoreBiff>> leggi(std::string_view flusso, std::size_t inizio) {
    Records rs(flusso, inizio);
    auto bof = rs.prossimo();
    if (!bof) return errore(bof.error());
    if (!*bof || (*bof)->tipo != kBof) return errore("il foglio non comincia con un record BOF");
    std::optional<ValoreBiff> in_attesa;  // a formula whose text result follows in a STRING record
    auto r = rs.prossimo_del_foglio();
    for (; r && *r; r = rs.prossimo_del_foglio()) {
      const std::string_view d = (*r)->dati;
      switch ((*r)->tipo) {
        case kLabelSst:
          if (d.size() >= 10) {
            const uint32_t i = u32(d, 6);
            if (i >= g_.fine_stringhe.size()) return errore("indice di testo condiviso non valido");
            ValoreBiff v = valore(u16(d, 0), u16(d, 2), u16(d, 4), ValoreBiff::Tipo::testo);
            v.condiviso = i;
            metti(std::move(v));
          }
          break;
        case kLabel:
        case kRstring:
          if (d.size() >= 8) {
            ValoreBiff v = valore(u16(d, 0), u16(d, 2), u16(d, 4), ValoreBiff::Tipo::testo);
            auto t = testo_record(d, 6, 2, g_);
            if (!t) return errore("testo di una cella non valido");
            v.testo = std::move(*t);
            if (!v.testo.empty()) metti(std::move(v));
          }
          break;
        case kNumber:
          if (d.size() >= 14) numero(u16(d, 0), u16(d, 2), u16(d, 4), f64(d, 6));
          break;
        case kRk:
          if (d.size() >= 10) numero(u16(d, 0), u16(d, 2), u16(d, 4), da_rk(u32(d, 6)));
          break;
        case kMulrk:
          if (d.size() < 6) break;
          for (std::size_t o = 4, col = u16(d, 2); o + 6 <= d.size() - 2; o += 6, ++col)
            numero(u16(d, 0), static_cast<uint16_t>(col), u16(d, o), da_rk(u32(d, o + 2)));
          break;
        case kBoolerr:
          if (d.size() >= 8) booleano_o_errore(u16(d, 0), u16(d, 2), u16(d, 4), static_cast<uint8_t>(d[6]), d[7] != 0);
          break;
        case kFormula:
          if (d.size() >= 14) {
            in_attesa.reset();
            const uint16_t riga = u16(d, 0), col = u16(d, 2), xf = u16(d, 4);
            if (u16(d, 12) != 0xFFFF) {
              numero(riga, col, xf, f64(d, 6));
            } else if (d[6] == 0) {
              in_attesa = valore(riga, col, xf, ValoreBiff::Tipo::testo);
            } else if (d[6] == 1 || d[6] == 2) {
              booleano_o_errore(riga, col, xf, static_cast<uint8_t>(d[8]), d[6] == 2);
            }
            // 3: an empty text, which shows nothing.
          }
          break;
        case kString: {
          if (!in_attesa) break;
          ValoreBiff v = std::move(*in_attesa);
          in_attesa.reset();
          if (d.size() < 2) break;
          if (g_.biff8) {
            TestoBiff8 t(u16(d, 0));
            if (!t.leggi(d.substr(2))) return errore("testo di una formula non valido");
            while (!t.finito()) {
              auto c = rs.continuazione();
              if (!c || !t.leggi(*c)) return errore("testo di una formula troncato");
            }
            v.testo = std::move(t.testo);
          } else {
            v.testo = utf8_da_codepage(d.substr(2, u16(d, 0)), g_.codepage);
          }
          if (!v.testo.empty()) metti(std::move(v));
          break;
        }
        default: break;
      }
      if (!errore_.empty()) return errore(errore_);
    }
    if (!r) return errore(r.error());
    return std::move(valori_);
  }

 private:
  ValoreBiff valore(uint16_t riga, uint16_t col, uint16_t xf, ValoreBiff::Tipo tipo) const {
    ValoreBiff v;
    v.riga = riga;
    v.colonna = col;
    v.tipo = tipo;
    v.formato = xf < g_.formato_xf.size() ? g_.formato_xf[xf] : 0;
    return v;
  }
  void numero(uint16_t riga, uint16_t col, uint16_t xf, double x) {
    ValoreBiff v = valore(riga, col, xf, ValoreBiff::Tipo::numero);
    v.numero = x;
    metti(std::move(v));
  }
  void booleano_o_errore(uint16_t riga, uint16_t col, uint16_t xf, uint8_t valore_, bool errore_cella) {
    ValoreBiff v = valore(riga, col, xf, errore_cella ? ValoreBiff::Tipo::errore : ValoreBiff::Tipo::booleano);
    if (errore_cella) {
      v.testo = codice_errore(valore_);
    } else {
      v.numero = valore_ != 0 ? 1 : 0;
      v.testo = valore_ != 0 ? "TRUE" : "FALSE";
    }
    metti(std::move(v));
  }
  void metti(ValoreBiff v) {
    if (!errore_.empty()) return;
    if (valori_.size() >= massimo_) {
      errore_ = "troppe celle con un valore (oltre " + std::to_string(massimo_) + ")";
      return;
    }
    valori_.push_back(std::move(v));
  }

  const Globali& g_;
  uint64_t massimo_;
  std::vector<ValoreBiff> valori_;
  std::string errore_;
};

}  // namespace

Result<CelleBiff> leggi_celle_biff_da_byte(std::string_view byte, std::size_t indice, uint64_t celle_massime,
                                           uint64_t stringhe_massime) {
  CelleBiff out;
  static constexpr std::string_view kFirma("\xD0\xCF\x11\xE0", 4);
  if (byte.substr(0, 4) != kFirma) return out;  // an older stream without a container: FreeXL's alone
  auto f = FileComposto::apri(byte);
  if (!f) return errore(f.error());
  auto flusso = f->flusso("Workbook");
  if (!flusso) return errore(flusso.error());
  if (!*flusso) {
    flusso = f->flusso("Book");
    if (!flusso) return errore(flusso.error());
  }
  if (!*flusso) return errore("il file non contiene una cartella di lavoro");
  auto g = leggi_globali(**flusso, stringhe_massime);
  if (!g) return errore(g.error());
  out.letto = true;
  out.data_1904 = g->data_1904;
  out.nomi = g->nomi;
  out.nascosti = g->nascosti;
  if (indice != kSoloNomi) {
    if (indice >= g->fogli.size()) return errore("foglio " + std::to_string(indice + 1) + " inesistente");
    LettoreFoglioBiff lettore(*g, celle_massime);
    auto valori = lettore.leggi(**flusso, g->fogli[indice]);
    if (!valori) return errore(valori.error());
    out.valori = std::move(*valori);
    out.formati = std::move(g->formati);
    out.stringhe = std::move(g->stringhe);
    out.fine_stringhe = std::move(g->fine_stringhe);
  }
  return out;
}

Result<CelleBiff> leggi_celle_biff(const std::string& percorso, std::size_t indice, uint64_t byte_massimi,
                                   uint64_t celle_massime, uint64_t stringhe_massime, FraseErroreOs frase_os) {
  auto byte = leggi_file_regolare(percorso, byte_massimi, frase_os);
  if (!byte) return errore(byte.error());
  return leggi_celle_biff_da_byte(*byte, indice, celle_massime, stringhe_massime);
}
