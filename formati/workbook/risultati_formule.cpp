#include "formati/workbook/risultati_formule.h"

#include <zip.h>

#include <deque>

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

Result<bool> risultati_numerici_nel_file(const std::string& percorso) {
  int codice = 0;
  zip_t* z = zip_open(percorso.c_str(), 0, &codice);
  if (!z) {
    zip_error_t e;
    zip_error_init_with_code(&e, codice);
    std::string d = zip_error_strerror(&e);
    zip_error_fini(&e);
    return errore(d);
  }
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
    if (!v.starts_with("xl/worksheets/") || !v.ends_with(".xml")) continue;
    zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
    if (!f) return scarta(zip_strerror(z));
    std::string xml;
    char buf[1 << 14];
    zip_int64_t letti = 0;
    while ((letti = zip_fread(f, buf, sizeof buf)) > 0) xml.append(buf, static_cast<std::size_t>(letti));
    const std::string guasto = letti < 0 ? zip_file_strerror(f) : "";
    zip_fclose(f);
    if (!guasto.empty()) return scarta(guasto);
    std::string nuovo = risultati_numerici(xml);
    if (nuovo == xml) continue;
    nuovi.push_back(std::move(nuovo));
    zip_source_t* s = zip_source_buffer(z, nuovi.back().data(), nuovi.back().size(), 0);
    if (!s) return scarta(zip_strerror(z));
    if (zip_file_replace(z, static_cast<zip_uint64_t>(i), s, 0) < 0) {
      zip_source_free(s);
      return scarta(zip_strerror(z));
    }
  }
  if (zip_close(z) < 0) return scarta(zip_strerror(z));
  return true;
}
