#include "formati/piano.h"

#include <cstdint>
#include <cstring>
#include <unordered_map>

#include <openssl/evp.h>

#include "file/lettura.h"
#include "formati/csv.h"
#include "formati/mspdi.h"
#include "formati/tabella.h"

bool testo_utf8_valido(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    // Runs of ASCII, eight bytes at a time: a plan file is mostly tags and digits.
    while (i + 8 <= s.size()) {
      uint64_t otto;
      std::memcpy(&otto, s.data() + i, 8);
      if (otto & 0x8080808080808080ull) break;
      i += 8;
    }
    if (i >= s.size()) break;
    unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t n;
    uint32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      n = 1;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      n = 2;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      n = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    for (std::size_t k = 1; k <= n; ++k) {
      if (i + k >= s.size()) return false;
      unsigned char d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    if ((n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += n + 1;
  }
  return true;
}

std::string nome_file(std::string_view percorso) {
  auto i = percorso.find_last_of("/\\");
  std::string_view n = i == std::string_view::npos ? percorso : percorso.substr(i + 1);
  if (!testo_utf8_valido(n)) return "";
  return std::string(n);
}

std::string estensione_file(std::string_view percorso) {
  auto i = percorso.find_last_of("/\\");
  std::string_view n = i == std::string_view::npos ? percorso : percorso.substr(i + 1);
  if (n == "..") return "";
  auto p = n.rfind('.');
  if (p == std::string_view::npos || p == 0) return "";
  std::string_view e = n.substr(p + 1);
  if (!testo_utf8_valido(e)) return "";
  std::string r(e);
  for (auto& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

namespace {

std::string errore_lettura(int codice) { return "lettura del file: " + testo_errore_os(codice); }

}  // namespace

Result<std::string> leggi_file_intero(const std::string& percorso) {
  return leggi_file_regolare(percorso, kMassimoPiano, errore_lettura);
}

std::string sha256_esadecimale(std::string_view byte) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_Digest(byte.data(), byte.size(), md, &n, EVP_sha256(), nullptr);
  static const char* kHex = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < n; ++i) {
    out += kHex[md[i] >> 4];
    out += kHex[md[i] & 15];
  }
  return out;
}

void correggi_scala_costi(PianoImportato& piano) {
  std::unordered_map<std::string, double> tariffa_risorsa;
  for (const auto& r : piano.resources)
    if (r.std_rate) tariffa_risorsa[r.uid] = *r.std_rate;
  std::unordered_map<std::string, double> tariffa_task;
  for (const auto& a : piano.assignments) {
    auto it = tariffa_risorsa.find(a.resource_uid);
    if (it != tariffa_risorsa.end()) tariffa_task.emplace(a.task_uid, it->second);
  }
  double somma = 0;
  std::size_t n = 0;
  for (const auto& t : piano.tasks) {
    if (!t.work_hours || !t.cost) continue;
    auto it = tariffa_task.find(t.uid);
    if (it == tariffa_task.end()) continue;
    if (*t.work_hours > 0 && it->second > 0) {
      somma += *t.cost / (*t.work_hours * it->second);
      ++n;
    }
  }
  if (n < 2) return;
  double media = somma / static_cast<double>(n);
  if (!(media >= 80 && media <= 120)) return;
  for (auto& t : piano.tasks)
    if (t.cost) t.cost = *t.cost / 100.0;
  piano.warnings.push_back(
      "PLAN_COST_SCALE: i costi sembrano espressi in centesimi (rapporto ~100 con lavoro × tariffa): divisi per 100");
}

Result<PianoImportato> leggi_piano(const std::string& percorso) {
  std::string est = estensione_file(percorso);
  const bool foglio = est == "xlsx" || est == "xlsm" || est == "xls";
  // A spreadsheet is held to the spreadsheet reader's bound from the first read, which only hashes it.
  auto byte = foglio ? leggi_file_regolare(percorso, kMassimoFoglio, errore_lettura) : leggi_file_intero(percorso);
  if (!byte) return errore(byte.error());
  PianoImportato piano;
  piano.file_hash = sha256_esadecimale(*byte);
  Result<ListePiano> liste = errore("");
  if (est == "xml") {
    if (!testo_utf8_valido(*byte)) return errore("file XML non UTF-8");
    liste = leggi_mspdi(*byte);
    piano.source_type = "xml_mspdi";
    piano.import_kind = "piano_xml";
  } else if (est == "csv") {
    auto righe = leggi_csv(*byte);
    if (!righe) return errore(righe.error());
    liste = leggi_tabella(*righe);
    piano.source_type = "csv";
    piano.import_kind = "piano_csv";
  } else if (foglio) {
    *byte = std::string();  // hashed: its memory goes before the reader reads the file again
    auto righe = leggi_xlsx(percorso);
    if (!righe) return errore(righe.error());
    liste = leggi_tabella(*righe);
    piano.source_type = "excel";
    piano.import_kind = "piano_excel";
  } else {
    return errore("formato non supportato: ." + est);
  }
  if (!liste) return errore(liste.error());
  static_cast<ListePiano&>(piano) = std::move(*liste);
  correggi_scala_costi(piano);
  return piano;
}
