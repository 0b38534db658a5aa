#pragma once
// ZIP packages whose parts inflate to hundreds of megabytes, made in a few milliseconds: a part is a sequence of
// texts, each repeated many times, and each text is compressed once. A bzip2 part is one stream of blocks, each text
// compressed alone by libbz2 into one block whose bits are laid once per repetition, behind one header and before
// one end mark with the stream's checksum; a deflate part is each text compressed alone and flushed to a byte
// boundary (so its pieces follow one another as they are), closed by an empty last block. The package itself is
// written here, with the sizes and checksums its directory must carry: a writer that compressed the parts itself
// would take seconds over each of them.
#include <bzlib.h>
#include <zlib.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zip_grandi {

enum class Metodo : uint16_t { deflate = 8, bzip2 = 12 };

// One text of a part and how many times it follows itself.
struct Pezzo {
  std::string testo;
  uint64_t volte = 1;
};

struct Parte {
  std::string nome;
  std::vector<Pezzo> pezzi;
  Metodo metodo = Metodo::deflate;
};

namespace dettaglio {

class Bit {
 public:
  void scrivi(uint64_t valore, unsigned n) {
    for (unsigned i = n; i-- > 0;) uno((valore >> i) & 1u);
  }
  void copia(const std::string& da, uint64_t inizio, uint64_t n) {
    for (uint64_t i = 0; i < n; ++i) uno(leggi(da, inizio + i));
  }
  static unsigned leggi(const std::string& s, uint64_t i) {
    return (static_cast<unsigned char>(s[static_cast<std::size_t>(i / 8)]) >> (7 - i % 8)) & 1u;
  }
  static uint64_t leggi(const std::string& s, uint64_t i, unsigned n) {
    uint64_t v = 0;
    for (unsigned k = 0; k < n; ++k) v = (v << 1) | leggi(s, i + k);
    return v;
  }
  std::string fine() { return std::move(byte_); }

 private:
  void uno(unsigned b) {
    if (n_ % 8 == 0) byte_.push_back('\0');
    if (b) byte_.back() = static_cast<char>(byte_.back() | (0x80 >> (n_ % 8)));
    ++n_;
  }
  std::string byte_;
  uint64_t n_ = 0;
};

constexpr uint64_t kMagiaBlocco = 0x314159265359ull, kMagiaFine = 0x177245385090ull;

// One text as one bzip2 block: the stream libbz2 makes of it, where the block's bits start and end, and its checksum.
struct BloccoBz2 {
  std::string flusso;
  uint64_t da = 32, a = 0;
  uint32_t crc = 0;
};

// The bytes of `testo` once bzip2 has made each run of 4 to 255 equal bytes four bytes and a count: what one block
// holds at most 899,981 of.
inline uint64_t dopo_le_ripetizioni(const std::string& testo) {
  uint64_t n = 0;
  for (std::size_t i = 0; i < testo.size();) {
    std::size_t j = i;
    while (j < testo.size() && testo[j] == testo[i]) ++j;
    const uint64_t l = j - i;
    n += l / 255 * 5 + (l % 255 < 4 ? l % 255 : 5);
    i = j;
  }
  return n;
}

inline BloccoBz2 blocco_bz2(const std::string& testo) {
  if (dopo_le_ripetizioni(testo) > 899'000) throw std::invalid_argument("testo troppo lungo per un blocco bzip2");
  BloccoBz2 b;
  b.flusso.resize(testo.size() + testo.size() / 50 + 1024);
  unsigned n = static_cast<unsigned>(b.flusso.size());
  if (BZ2_bzBuffToBuffCompress(b.flusso.data(), &n, const_cast<char*>(testo.data()),
                               static_cast<unsigned>(testo.size()), 9, 0, 0) != BZ_OK)
    throw std::runtime_error("bzip2 non riuscito");
  b.flusso.resize(n);
  // The end mark and the 32-bit checksum close the stream, then up to seven bits of padding.
  const uint64_t bit = uint64_t{n} * 8;
  for (unsigned riempimento = 0; riempimento < 8 && b.a == 0; ++riempimento) {
    const uint64_t p = bit - riempimento - 80;
    if (Bit::leggi(b.flusso, p, 48) == kMagiaFine) b.a = p;
  }
  if (b.a == 0 || Bit::leggi(b.flusso, 32, 48) != kMagiaBlocco) throw std::runtime_error("flusso bzip2 inatteso");
  b.crc = static_cast<uint32_t>(Bit::leggi(b.flusso, 80, 32));
  return b;
}

inline std::string bzip2(const std::vector<Pezzo>& pezzi) {
  Bit out;
  out.scrivi(0x425A6839u, 32);  // "BZh9"
  uint32_t crc = 0;
  for (const auto& pz : pezzi) {
    const BloccoBz2 b = blocco_bz2(pz.testo);
    for (uint64_t i = 0; i < pz.volte; ++i) {
      out.copia(b.flusso, b.da, b.a - b.da);
      crc = ((crc << 1) | (crc >> 31)) ^ b.crc;
    }
  }
  out.scrivi(kMagiaFine, 48);
  out.scrivi(crc, 32);
  return out.fine();
}

inline std::string deflate(const std::vector<Pezzo>& pezzi) {
  std::string out;
  for (const auto& pz : pezzi) {
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
      throw std::runtime_error("deflate non riuscito");
    std::string c(deflateBound(&z, pz.testo.size()) + 16, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(pz.testo.data()));
    z.avail_in = static_cast<uInt>(pz.testo.size());
    z.next_out = reinterpret_cast<Bytef*>(c.data());
    z.avail_out = static_cast<uInt>(c.size());
    deflate(&z, Z_SYNC_FLUSH);
    c.resize(c.size() - z.avail_out);
    deflateEnd(&z);
    for (uint64_t i = 0; i < pz.volte; ++i) out += c;
  }
  out += std::string("\x03\x00", 2);  // an empty last block
  return out;
}

inline void le(std::string& s, uint64_t v, unsigned byte) {
  for (unsigned i = 0; i < byte; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

}  // namespace dettaglio

// The bytes a part inflates to.
inline uint64_t dimensione(const Parte& p) {
  uint64_t n = 0;
  for (const auto& pz : p.pezzi) n += pz.testo.size() * pz.volte;
  return n;
}

// The package of `parti`, in their order.
inline std::string pacchetto(const std::vector<Parte>& parti) {
  using dettaglio::le;
  std::string file, elenco;
  for (const auto& p : parti) {
    uint32_t crc = 0;
    for (const auto& pz : p.pezzi) {
      const uLong uno = crc32_z(0, reinterpret_cast<const Bytef*>(pz.testo.data()), pz.testo.size());
      for (uint64_t i = 0; i < pz.volte; ++i)
        crc = static_cast<uint32_t>(crc32_combine(crc, uno, static_cast<z_off_t>(pz.testo.size())));
    }
    const std::string dati = p.metodo == Metodo::bzip2 ? dettaglio::bzip2(p.pezzi) : dettaglio::deflate(p.pezzi);
    const uint64_t n = dimensione(p);
    const uint16_t versione = p.metodo == Metodo::bzip2 ? 46 : 20;
    const uint64_t posizione = file.size();
    const auto testa = [&](std::string& s) {
      le(s, versione, 2);
      le(s, 0, 2);  // flags
      le(s, static_cast<uint16_t>(p.metodo), 2);
      le(s, 0, 2);       // time
      le(s, 0x21, 2);    // 1 January 1980
      le(s, crc, 4);
      le(s, dati.size(), 4);
      le(s, n, 4);
      le(s, p.nome.size(), 2);
      le(s, 0, 2);  // extra
    };
    le(file, 0x04034b50, 4);
    testa(file);
    file += p.nome;
    file += dati;
    le(elenco, 0x02014b50, 4);
    le(elenco, versione, 2);
    testa(elenco);
    le(elenco, 0, 2);  // comment
    le(elenco, 0, 2);  // disk
    le(elenco, 0, 2);  // internal attributes
    le(elenco, 0, 4);  // external attributes
    le(elenco, posizione, 4);
    elenco += p.nome;
  }
  const uint64_t inizio_elenco = file.size();
  file += elenco;
  le(file, 0x06054b50, 4);
  le(file, 0, 2);
  le(file, 0, 2);
  le(file, parti.size(), 2);
  le(file, parti.size(), 2);
  le(file, elenco.size(), 4);
  le(file, inizio_elenco, 4);
  le(file, 0, 2);
  return file;
}

// A workbook of one sheet whose styles and sheet parts are `stili` and `foglio` (each a part's pieces), every
// part compressed with `metodo`.
inline std::string xlsx(std::vector<Pezzo> stili, std::vector<Pezzo> foglio, Metodo metodo) {
  const auto una = [&](std::string nome, std::string testo) {
    return Parte{std::move(nome), {Pezzo{std::move(testo), 1}}, metodo};
  };
  return pacchetto({
      una("_rels/.rels",
          "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
          "Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
          "Target=\"xl/workbook.xml\"/></Relationships>"),
      una("xl/workbook.xml",
          "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
          "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets><sheet "
          "name=\"Piano\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"),
      una("xl/_rels/workbook.xml.rels",
          "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
          "Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
          "Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" "
          "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
          "Target=\"styles.xml\"/></Relationships>"),
      Parte{"xl/styles.xml", std::move(stili), metodo},
      Parte{"xl/worksheets/sheet1.xml", std::move(foglio), metodo},
  });
}

// The parts of a workbook made to hold a reader, and plain ones that inflate to as many bytes: styles with one
// number format whose code is `mega` megabytes of '>' (shown by the first style), a sheet with one element whose
// attribute is as long; plain, as many letters in an element's text, which the readers pass over. The sheet's first
// cell holds "Nome"; `corti` are the same parts with nothing long.
inline const std::string kTestaStili =
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
inline const std::string kTestaFoglio =
    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData><row r=\"1\"><c "
    "r=\"A1\" t=\"inlineStr\"><is><t>Nome</t></is></c></row></sheetData>";

inline std::vector<Pezzo> stili_lunghi(uint64_t mega, bool ostile) {
  const std::string mb(1u << 20, ostile ? '>' : 'a');
  if (ostile)
    return {{kTestaStili + "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\""},
            {mb, mega},
            {"\"/></numFmts><cellXfs count=\"1\"><xf numFmtId=\"164\"/></cellXfs></styleSheet>"}};
  return {{kTestaStili + "<x>"}, {mb, mega}, {"</x></styleSheet>"}};
}

inline std::vector<Pezzo> foglio_lungo(uint64_t mega, bool ostile) {
  const std::string mb(1u << 20, ostile ? '>' : 'a');
  if (ostile) return {{kTestaFoglio + "<x a=\""}, {mb, mega}, {"\"/></worksheet>"}};
  return {{kTestaFoglio + "<x>"}, {mb, mega}, {"</x></worksheet>"}};
}

inline std::vector<Pezzo> stili_corti() { return {{kTestaStili + "</styleSheet>"}}; }
inline std::vector<Pezzo> foglio_corto() { return {{kTestaFoglio + "</worksheet>"}}; }

}  // namespace zip_grandi
