#include "formati/workbook/risultati_formule.h"

#include <fcntl.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <limits>

#include "file/creazione.h"
#include "file/lettura.h"

std::string risultati_numerici(std::string_view xml) {
  // The writer prints such a cell as <c r="B5" s="3" t="str"><f>…</f><v>…</v></c>: the formula's text is escaped,
  // so the first "</f>" after "<f>" ends it.
  static constexpr std::string_view kStringa = " t=\"str\"><f>";
  std::string out;
  out.reserve(xml.size());
  std::size_t da = 0;
  for (;;) {
    const std::size_t p = xml.find(kStringa, da);
    if (p == std::string_view::npos) break;
    const std::size_t fine_f = xml.find("</f><v>", p);
    const std::size_t fine_v = fine_f == std::string_view::npos ? fine_f : xml.find("</v>", fine_f);
    const bool numero = fine_v != std::string_view::npos && fine_v > fine_f + 7;
    out.append(xml.substr(da, p - da));
    // An empty result stays a string: the cell has no cached value, and a spreadsheet recalculates it.
    if (!numero) out.append(xml.substr(p, kStringa.size()));
    else out.append(kStringa.substr(8));
    da = p + kStringa.size();
  }
  out.append(xml.substr(da));
  return out;
}

namespace {

// Compressed as the XLSX writer compresses every other part (zlib's default level): libzip's own default is the
// slowest level, for a few percent of size.
constexpr int kLivelloDeflate = 6;

std::string testo_errore_zip(zip_error_t& e) {
  std::string d = zip_error_strerror(&e);
  zip_error_fini(&e);
  return d;
}

// A ZIP source kept by its owner past the archive's close, so the archive it was made into can be read back.
struct SorgenteTenuta {
  zip_source_t* s = nullptr;
  ~SorgenteTenuta() {
    if (s) zip_source_free(s);
  }
};

// An archive open for reading or writing, discarded unless closed.
struct ArchivioAperto {
  zip_t* z = nullptr;
  ~ArchivioAperto() {
    if (z) zip_discard(z);
  }
};

// The whole of one entry of `z`, inflated; the error is the ZIP library's text.
Result<std::string> leggi_voce(zip_t* z, zip_uint64_t indice) {
  zip_file_t* f = zip_fopen_index(z, indice, 0);
  if (!f) return errore(zip_strerror(z));
  std::string xml;
  char buf[1 << 14];
  zip_int64_t letti = 0;
  while ((letti = zip_fread(f, buf, sizeof buf)) > 0) xml.append(buf, static_cast<std::size_t>(letti));
  const std::string guasto = letti < 0 ? zip_file_strerror(f) : "";
  zip_fclose(f);
  if (!guasto.empty()) return errore(guasto);
  return xml;
}

// zlib's deflate as libzip runs it for a part it compresses (a raw stream, the largest memory level), fed piece by
// piece; it keeps the size and checksum the archive's directory records.
class Compressore {
 public:
  explicit Compressore(int livello) {
    pronto_ = deflateInit2(&z_, livello, Z_DEFLATED, -MAX_WBITS, MAX_MEM_LEVEL, Z_DEFAULT_STRATEGY) == Z_OK;
  }
  ~Compressore() {
    if (pronto_) deflateEnd(&z_);
  }
  Compressore(const Compressore&) = delete;
  Compressore& operator=(const Compressore&) = delete;

  // Compresses `t` onto the end of `out`; with `fine`, the stream is then closed. False on zlib's failure.
  bool aggiungi(std::string_view t, bool fine, std::string& out) {
    if (!pronto_) return false;
    size_ += t.size();
    crc_ = crc32_z(crc_, reinterpret_cast<const Bytef*>(t.data()), t.size());
    static constexpr std::size_t kMassimo = std::size_t{1} << 30;  // what one call of zlib takes
    for (;;) {
      const std::size_t k = std::min(t.size(), kMassimo);
      z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(t.data()));
      z_.avail_in = static_cast<uInt>(k);
      t.remove_prefix(k);
      const int modo = fine && t.empty() ? Z_FINISH : Z_NO_FLUSH;
      int esito = Z_OK;
      do {
        if (out.size() - usati_ < (1 << 15)) out.resize(std::max<std::size_t>(out.size() * 2, usati_ + (1 << 16)));
        z_.next_out = reinterpret_cast<Bytef*>(out.data() + usati_);
        z_.avail_out = static_cast<uInt>(std::min<std::size_t>(out.size() - usati_, kMassimo));
        const uInt prima = z_.avail_out;
        esito = deflate(&z_, modo);
        usati_ += prima - z_.avail_out;
        if (esito == Z_STREAM_ERROR) return false;
      } while (z_.avail_in > 0 || z_.avail_out == 0 || (modo == Z_FINISH && esito != Z_STREAM_END));
      if (t.empty()) break;
    }
    if (fine) out.resize(usati_);
    return true;
  }
  [[nodiscard]] uint64_t size() const { return size_; }
  [[nodiscard]] uint32_t crc() const { return static_cast<uint32_t>(crc_); }

 private:
  z_stream z_{};
  bool pronto_ = false;
  uint64_t size_ = 0;
  uLong crc_ = crc32_z(0, nullptr, 0);
  std::size_t usati_ = 0;
};

// A rewritten part of the new archive, made only when the archive's writing comes to it and let go once the archive
// has taken it. Its new text is compressed here, as its pieces come, and the part is handed to the archive already
// compressed: of the new texts, whose sum is most of the workbook, none is ever held whole. libzip asks an entry's
// size (STAT) before it opens it, and writes the entries in order, each opened, read and closed before the next.
struct ParteRiscritta {
  zip_t* vecchio = nullptr;
  zip_uint64_t indice = 0;
  std::string_view nome;
  const NuovoFoglio* nuovo = nullptr;
  time_t mtime = 0;
  bool con_mtime = false;
  std::string* guasto = nullptr;  // the first failure's sentence, shared by every part
  std::size_t* cambiate = nullptr;
  std::string compresso;
  uint64_t size = 0, size_compresso = 0;
  uint32_t crc = 0;
  // Made (and, once the archive has read it, let go): libzip asks the size again after the read.
  bool pronto = false;
  std::size_t letti = 0;
  zip_error_t errore_zip{};

  ParteRiscritta() { zip_error_init(&errore_zip); }

  bool prepara() {
    if (pronto) return true;
    auto xml = leggi_voce(vecchio, indice);
    if (!xml) return fallisce(xml.error());
    // The answer takes the text only when it answers new pieces: kept, the part is compressed as it was.
    auto n = (*nuovo)(nome, std::move(*xml));
    if (!n) return fallisce(n.error());
    Compressore c(kLivelloDeflate);
    const auto guasto_zlib = [&] { return "compressione della parte " + std::string(nome) + " non riuscita"; };
    if (*n) {
      std::string pezzo;
      for (bool altro = true; altro;) {
        pezzo.clear();
        auto a = (**n)(pezzo);
        if (!a) return fallisce(a.error());
        altro = *a;
        if (!c.aggiungi(pezzo, !altro, compresso)) return fallisce(guasto_zlib());
      }
      ++*cambiate;
    } else if (!c.aggiungi(*xml, true, compresso)) {
      return fallisce(guasto_zlib());
    }
    size = c.size();
    size_compresso = compresso.size();
    crc = c.crc();
    pronto = true;
    return true;
  }
  bool fallisce(std::string frase) {
    if (guasto->empty()) *guasto = std::move(frase);
    zip_error_set(&errore_zip, ZIP_ER_INTERNAL, 0);
    return false;
  }
  void lascia() {
    std::string().swap(compresso);
    lasciato = pronto;
  }
  bool lasciato = false;  // read once and let go: a second read makes it again
  ~ParteRiscritta() { zip_error_fini(&errore_zip); }
};

zip_int64_t sorgente_parte(void* ud, void* dati, zip_uint64_t n, zip_source_cmd_t comando) {
  auto& p = *static_cast<ParteRiscritta*>(ud);
  switch (comando) {
    case ZIP_SOURCE_OPEN:
      if (p.lasciato) p.pronto = p.lasciato = false;
      if (!p.prepara()) return -1;
      p.letti = 0;
      return 0;
    case ZIP_SOURCE_READ: {
      const std::size_t k = std::min<std::size_t>(static_cast<std::size_t>(n), p.compresso.size() - p.letti);
      std::memcpy(dati, p.compresso.data() + p.letti, k);
      p.letti += k;
      return static_cast<zip_int64_t>(k);
    }
    case ZIP_SOURCE_CLOSE:
      p.lascia();
      return 0;
    case ZIP_SOURCE_STAT: {
      if (!p.prepara()) return -1;
      auto* st = static_cast<zip_stat_t*>(dati);
      zip_stat_init(st);
      // Already compressed: the archive copies it as it is, with the size and checksum of its text.
      st->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC;
      st->size = p.size;
      st->comp_size = p.size_compresso;
      st->comp_method = ZIP_CM_DEFLATE;
      st->crc = p.crc;
      if (p.con_mtime) {
        st->valid |= ZIP_STAT_MTIME;
        st->mtime = p.mtime;
      }
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&p.errore_zip, dati, n);
    case ZIP_SOURCE_FREE:
      p.lascia();
      return 0;
    case ZIP_SOURCE_SUPPORTS:
      return ZIP_SOURCE_SUPPORTS_READABLE;
    default:
      zip_error_set(&p.errore_zip, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

}  // namespace

PezziParte pezzo_unico(std::string testo) {
  return [t = std::move(testo)](std::string& pezzo) mutable -> Result<bool> {
    if (pezzo.empty()) {
      pezzo.swap(t);
    } else {
      pezzo += t;
    }
    return false;
  };
}

Result<bool> risultati_numerici_nel_file(const std::string& percorso) {
  return riscrivi_fogli_nel_file(percorso,
                                 [](std::string_view, std::string&& xml) -> Result<std::optional<PezziParte>> {
                                   std::string n = risultati_numerici(xml);
                                   if (n == xml) return std::nullopt;
                                   return pezzo_unico(std::move(n));
                                 });
}

Result<bool> riscrivi_fogli_nel_file(const std::string& percorso, const NuovoFoglio& nuovo_foglio, bool con_grafici) {
  // libzip saves a file archive by writing a new file and renaming it over the old name: the name would then stand
  // for another file than the one its maker holds open, locks and flushes to disk (file/creazione.h). The new archive
  // is made in memory instead and written back into the same file. It is a new archive, not the old one with parts
  // replaced: libzip keeps the old compression level for a part replaced in place (its slowest, for a few percent
  // of size). The parts rewritten are compressed here, at zlib's default level, and added already compressed; the
  // parts kept are copied still compressed. The
  // file is this program's own, just written: no bound of an outside file applies to it.
  auto libro = leggi_file_regolare(percorso, std::numeric_limits<uint64_t>::max(), errore_os);
  if (!libro) return errore(libro.error());
  zip_error_t ze;
  zip_error_init(&ze);
  zip_source_t* sorgente = zip_source_buffer_create(libro->data(), libro->size(), 0, &ze);
  if (!sorgente) return errore(testo_errore_zip(ze));
  ArchivioAperto vecchio{zip_open_from_source(sorgente, ZIP_RDONLY, &ze)};
  if (!vecchio.z) {
    zip_source_free(sorgente);
    return errore(testo_errore_zip(ze));
  }
  // Declared before the new archive, which hands its parts back when it is discarded.
  std::string guasto;
  std::size_t cambiate = 0;
  std::deque<ParteRiscritta> parti;
  SorgenteTenuta destinazione{zip_source_buffer_create(nullptr, 0, 0, &ze)};
  if (!destinazione.s) return errore(testo_errore_zip(ze));
  ArchivioAperto nuovo{zip_open_from_source(destinazione.s, ZIP_CREATE | ZIP_TRUNCATE, &ze)};
  if (!nuovo.z) return errore(testo_errore_zip(ze));
  zip_error_fini(&ze);
  zip_source_keep(destinazione.s);

  const zip_int64_t n = zip_get_num_entries(vecchio.z, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    const auto indice = static_cast<zip_uint64_t>(i);
    zip_stat_t st;
    if (zip_stat_index(vecchio.z, indice, 0, &st) != 0) return errore(zip_strerror(vecchio.z));
    const std::string_view v(st.name);
    const bool riscritta =
        v.ends_with(".xml") && (v.starts_with("xl/worksheets/") || (con_grafici && v.starts_with("xl/charts/")));
    zip_source_t* s = nullptr;
    if (riscritta) {
      ParteRiscritta& p = parti.emplace_back();
      p.vecchio = vecchio.z;
      p.indice = indice;
      p.nome = v;
      p.nuovo = &nuovo_foglio;
      p.con_mtime = (st.valid & ZIP_STAT_MTIME) != 0;
      p.mtime = st.mtime;
      p.guasto = &guasto;
      p.cambiate = &cambiate;
      s = zip_source_function(nuovo.z, sorgente_parte, &p);
    } else {
      s = zip_source_zip(nuovo.z, vecchio.z, indice, 0, 0, -1);
    }
    if (!s) return errore(zip_strerror(nuovo.z));
    const zip_int64_t j = zip_file_add(nuovo.z, st.name, s, 0);
    if (j < 0) {
      zip_source_free(s);
      return errore(zip_strerror(nuovo.z));
    }
    const auto nuovo_indice = static_cast<zip_uint64_t>(j);
    zip_uint8_t os = 0;
    zip_uint32_t attributi = 0;
    if (zip_file_get_external_attributes(vecchio.z, indice, 0, &os, &attributi) < 0 ||
        zip_file_set_external_attributes(nuovo.z, nuovo_indice, 0, os, attributi) < 0) {
      return errore(zip_strerror(nuovo.z));
    }
  }
  if (zip_close(nuovo.z) < 0) return errore(guasto.empty() ? std::string(zip_strerror(nuovo.z)) : guasto);
  nuovo.z = nullptr;
  if (cambiate == 0) return true;
  // The old archive is read no more.
  zip_discard(vecchio.z);
  vecchio.z = nullptr;
  libro->clear();
  libro->shrink_to_fit();

  // Into the same file: truncated, then written in pieces straight from the new archive.
  if (zip_source_open(destinazione.s) < 0) return errore(zip_error_strerror(zip_source_error(destinazione.s)));
  const int fd = ::open(percorso.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) {
    const int e = errno;
    zip_source_close(destinazione.s);
    return errore(errore_os(e));
  }
  std::string pezzo(1 << 20, '\0');
  Result<void> w;
  for (;;) {
    const zip_int64_t k = zip_source_read(destinazione.s, pezzo.data(), pezzo.size());
    if (k < 0) {
      w = errore(zip_error_strerror(zip_source_error(destinazione.s)));
      break;
    }
    if (k == 0) break;
    w = scrivi_tutto(fd, std::string_view(pezzo.data(), static_cast<std::size_t>(k)));
    if (!w) break;
  }
  ::close(fd);
  zip_source_close(destinazione.s);
  if (!w) return errore(w.error());
  return true;
}
