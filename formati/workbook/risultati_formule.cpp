#include "formati/workbook/risultati_formule.h"

#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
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

constexpr zip_uint32_t kLivelloDeflate = 6;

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

}  // namespace

Result<bool> risultati_numerici_nel_file(const std::string& percorso) {
  return riscrivi_fogli_nel_file(percorso, [](std::string_view, const std::string& xml) -> Result<std::optional<std::string>> {
    std::string n = risultati_numerici(xml);
    if (n == xml) return std::nullopt;
    return n;
  });
}

Result<bool> riscrivi_fogli_nel_file(const std::string& percorso, const NuovoFoglio& nuovo_foglio, bool con_grafici) {
  // libzip saves a file archive by writing a new file and renaming it over the old name: the name would then stand
  // for another file than the one its maker holds open, locks and flushes to disk (file/creazione.h). The archive
  // is rewritten in memory instead and written back into the same file. The file is this program's own, just
  // written: no bound of an outside file applies to it.
  auto libro = leggi_file_regolare(percorso, std::numeric_limits<uint64_t>::max(), errore_os);
  if (!libro) return errore(libro.error());
  zip_error_t ze;
  zip_error_init(&ze);
  SorgenteTenuta sorgente{zip_source_buffer_create(libro->data(), libro->size(), 0, &ze)};
  if (!sorgente.s) return errore(testo_errore_zip(ze));
  zip_t* z = zip_open_from_source(sorgente.s, 0, &ze);
  if (!z) return errore(testo_errore_zip(ze));
  zip_error_fini(&ze);
  zip_source_keep(sorgente.s);
  auto scarta = [&](std::string d) -> Result<bool> {
    zip_discard(z);
    return errore(std::move(d));
  };
  // The new texts must stay where they are until the archive is written.
  std::deque<std::string> nuovi;
  const zip_int64_t n = zip_get_num_entries(z, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    const char* nome = zip_get_name(z, static_cast<zip_uint64_t>(i), 0);
    if (!nome) return scarta(zip_strerror(z));
    const std::string_view v(nome);
    if (!v.ends_with(".xml") || !(v.starts_with("xl/worksheets/") || (con_grafici && v.starts_with("xl/charts/"))))
      continue;
    zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
    if (!f) return scarta(zip_strerror(z));
    std::string xml;
    char buf[1 << 14];
    zip_int64_t letti = 0;
    while ((letti = zip_fread(f, buf, sizeof buf)) > 0) xml.append(buf, static_cast<std::size_t>(letti));
    const std::string guasto = letti < 0 ? zip_file_strerror(f) : "";
    zip_fclose(f);
    if (!guasto.empty()) return scarta(guasto);
    auto nuovo = nuovo_foglio(v, xml);
    if (!nuovo) return scarta(nuovo.error());
    if (!*nuovo) continue;
    nuovi.push_back(std::move(**nuovo));
    zip_source_t* s = zip_source_buffer(z, nuovi.back().data(), nuovi.back().size(), 0);
    if (!s) return scarta(zip_strerror(z));
    if (zip_file_replace(z, static_cast<zip_uint64_t>(i), s, 0) < 0) {
      zip_source_free(s);
      return scarta(zip_strerror(z));
    }
    // Compressed as the XLSX writer compresses every other part (zlib's default level): libzip's own default is
    // the slowest level, for a few percent of size.
    if (zip_set_file_compression(z, static_cast<zip_uint64_t>(i), ZIP_CM_DEFLATE, kLivelloDeflate) < 0) {
      return scarta(zip_strerror(z));
    }
  }
  if (nuovi.empty()) {
    zip_discard(z);
    return true;
  }
  if (zip_close(z) < 0) return scarta(zip_strerror(z));

  // The archive as written into the source, read back whole.
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_source_stat(sorgente.s, &st) < 0 || !(st.valid & ZIP_STAT_SIZE) || zip_source_open(sorgente.s) < 0) {
    return errore(zip_error_strerror(zip_source_error(sorgente.s)));
  }
  std::string scritto(static_cast<std::size_t>(st.size), '\0');
  const zip_int64_t letti = zip_source_read(sorgente.s, scritto.data(), st.size);
  zip_source_close(sorgente.s);
  if (letti < 0 || static_cast<zip_uint64_t>(letti) != st.size) {
    return errore(zip_error_strerror(zip_source_error(sorgente.s)));
  }
  libro->clear();
  libro->shrink_to_fit();

  // Into the same file: truncated, then written whole.
  const int fd = ::open(percorso.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return errore(errore_os(errno));
  auto w = scrivi_tutto(fd, scritto);
  ::close(fd);
  if (!w) return errore(w.error());
  return true;
}
