#pragma once
// Spreadsheets of a few kilobytes that claim much more than they hold, shared by the reader's memory tests and its
// benchmark.
#include <string>

#include "tests/formati/zip_prova.h"

namespace fogli_minuscoli {

// 8 MiB of text, shown by every cell that points to it.
inline const std::string& testo_lungo() {
  static const std::string t(8u << 20, 'x');
  return t;
}

// A header at A1:B1 and a single value at ALL19999: the used range claims 19,999 × 1,000 cells.
inline std::string cella_lontana() {
  return xlsx_prova({{"Piano", "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Nome</t></is></c>"
                               "<c r=\"B1\" t=\"inlineStr\"><is><t>UID</t></is></c></row>"
                               "<row r=\"19999\"><c r=\"ALL19999\"><v>7</v></c></row>"}});
}

// One 8 MiB shared string shown by `n` cells.
inline std::string stringa_in_celle(int n) {
  std::string righe;
  for (int i = 1; i <= n; ++i) righe += "<row r=\"" + std::to_string(i) + "\"><c t=\"s\"><v>0</v></c></row>";
  return xlsx_prova({{"S", righe}}, {"<t>" + testo_lungo() + "</t>"});
}

// One 8 MiB number format used by `n` cells.
inline std::string formato_in_celle(int n) {
  std::string righe;
  for (int i = 1; i <= n; ++i) righe += "<row r=\"" + std::to_string(i) + "\"><c s=\"1\"><v>5</v></c></row>";
  return xlsx_prova({{"S", righe}}, {},
                    "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"" + testo_lungo() +
                        "0.00\"/></numFmts><cellXfs count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/></cellXfs>");
}

}  // namespace fogli_minuscoli
