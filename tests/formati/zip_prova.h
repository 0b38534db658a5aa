/*
 * Turns lists of path and text pairs into the bytes of a ZIP package, with libzip writing to a
 * memory buffer instead of a file. The workbook builder assembles the XML parts as strings,
 * keeping sheet list, relationships and part paths in step, then hands them to the packager.
 * Caller text goes into the XML as given, so names must already be escaped and fragments well
 * formed.
 */
#pragma once
// Builds small Office Open XML packages in memory for the reader tests: each part's path and text.
#include <string>
#include <utility>
#include <vector>

#include <zip.h>

inline std::string zip_in_memoria(const std::vector<std::pair<std::string, std::string>>& parti) {
  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &err);
  // Closing the archive gives up its reference to the source; this extra one keeps the written
  // buffer alive to be read back, until zip_source_free drops it.
  zip_source_keep(src);
  zip_t* z = zip_open_from_source(src, ZIP_TRUNCATE, &err);
  for (const auto& [nome, testo] : parti) {
    // The final 0 leaves the bytes owned by the caller. libzip reads them only in zip_close, so
    // `parti` must stay unchanged until then.
    zip_source_t* s = zip_source_buffer(z, testo.data(), testo.size(), 0);
    // With the overwrite flag a repeated path replaces the earlier entry instead of failing.
    zip_file_add(z, nome.c_str(), s, ZIP_FL_OVERWRITE);
  }
  // The package is written into `src` here, so its size can be asked for only afterwards.
  zip_close(z);
  std::string out;
  zip_source_open(src);
  zip_source_seek(src, 0, SEEK_END);
  auto dim = zip_source_tell(src);
  zip_source_seek(src, 0, SEEK_SET);
  out.resize(static_cast<std::size_t>(dim));
  zip_source_read(src, out.data(), static_cast<zip_uint64_t>(dim));
  zip_source_close(src);
  zip_source_free(src);
  zip_error_fini(&err);
  return out;
}

// A workbook with the given sheets (name, sheetData inner XML), shared strings and cellXfs/numFmts; `grafici` are
// chart sheets that come before the worksheets, as a chart moved to its own tab and put first.
inline std::string xlsx_prova(const std::vector<std::pair<std::string, std::string>>& fogli,
                              const std::vector<std::string>& stringhe = {}, const std::string& stili = "",
                              const std::string& workbook_pr = "", const std::vector<std::string>& grafici = {}) {
  std::string wb = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook "
                   "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                   "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">" +
                   workbook_pr + "<sheets>";
  std::string rel = "<?xml version=\"1.0\"?><Relationships "
                    "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  std::vector<std::pair<std::string, std::string>> parti;
  for (std::size_t i = 0; i < grafici.size(); ++i) {
    std::string n = std::to_string(i + 1);
    // The "10" prefix and the rG ids keep chart sheets apart from worksheets: the first chart has
    // sheetId 101 and rG1, the first worksheet 1 and rId1.
    wb += "<sheet name=\"" + grafici[i] + "\" sheetId=\"10" + n + "\" r:id=\"rG" + n + "\"/>";
    rel += "<Relationship Id=\"rG" + n +
           "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/chartsheet\" "
           "Target=\"chartsheets/sheet" + n + ".xml\"/>";
    parti.emplace_back("xl/chartsheets/sheet" + n + ".xml",
                       "<?xml version=\"1.0\"?><chartsheet "
                       "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetPr/></chartsheet>");
  }
  // With one chart and two worksheets the tabs run chart, `fogli[0]`, `fogli[1]`, so the first
  // worksheet is the second tab though its part is still sheet1.xml.
  for (std::size_t i = 0; i < fogli.size(); ++i) {
    std::string n = std::to_string(i + 1);
    wb += "<sheet name=\"" + fogli[i].first + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
    rel += "<Relationship Id=\"rId" + n +
           "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
           "Target=\"worksheets/sheet" + n + ".xml\"/>";
    parti.emplace_back("xl/worksheets/sheet" + n + ".xml",
                       "<?xml version=\"1.0\"?><worksheet "
                       "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" +
                           fogli[i].second + "</sheetData></worksheet>");
  }
  wb += "</sheets></workbook>";
  // One target is relative to xl/ and the other absolute from the package root; both lead to parts
  // under xl/.
  rel += "<Relationship Id=\"rS\" Type=\"x/sharedStrings\" Target=\"sharedStrings.xml\"/>"
         "<Relationship Id=\"rT\" Type=\"x/styles\" Target=\"/xl/styles.xml\"/></Relationships>";
  std::string ss = "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
  // Each string is the inner XML of its item, such as <t>Nome</t>, and cells refer to it by its
  // position in `stringhe`, from 0.
  for (const auto& s : stringhe) ss += "<si>" + s + "</si>";
  ss += "</sst>";
  parti.emplace_back("_rels/.rels",
                     "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                     "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                     "relationships/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
  parti.emplace_back("xl/workbook.xml", wb);
  parti.emplace_back("xl/_rels/workbook.xml.rels", rel);
  parti.emplace_back("xl/sharedStrings.xml", ss);
  parti.emplace_back("xl/styles.xml",
                     "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" + stili +
                         "</styleSheet>");
  return zip_in_memoria(parti);
}
