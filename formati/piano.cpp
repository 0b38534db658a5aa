#include "formati/piano.h"

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <utility>

#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>

#include "file/lettura.h"
#include "formati/csv.h"
#include "formati/mspdi.h"
#include "formati/tabella.h"
#include "formati/testi_compatti.h"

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

Result<bool> scorri_file(const std::string& percorso, uint64_t massimo,
                         const std::function<bool(std::string_view)>& pezzo) {
  auto f = apri_file_regolare(percorso, massimo, errore_lettura);
  if (!f) return errore(f.error());
  return leggi_a_pezzi(*f, massimo, pezzo, errore_lettura);
}

Result<std::string> leggi_file_intero(const std::string& percorso) {
  return leggi_file_regolare(percorso, kMassimoPiano, errore_lettura);
}

namespace {

class Sha256 {
 public:
  Sha256() : ctx_(EVP_MD_CTX_new()) { EVP_DigestInit_ex(ctx_, EVP_sha256(), nullptr); }
  ~Sha256() { EVP_MD_CTX_free(ctx_); }
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  void aggiungi(std::string_view byte) { EVP_DigestUpdate(ctx_, byte.data(), byte.size()); }
  // The digest of what was added so far; more may be added after it.
  std::string esadecimale() const {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_MD_CTX* copia = EVP_MD_CTX_new();
    EVP_MD_CTX_copy_ex(copia, ctx_);
    EVP_DigestFinal_ex(copia, md, &n);
    EVP_MD_CTX_free(copia);
    static const char* kHex = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < n; ++i) {
      out += kHex[md[i] >> 4];
      out += kHex[md[i] & 15];
    }
    return out;
  }

 private:
  EVP_MD_CTX* ctx_;
};

// UTF-8 checked piece by piece: a sequence cut by the end of a piece is held until the next one completes it.
class ValidatoreUtf8 {
 public:
  void aggiungi(std::string_view s) {
    if (!valido_) return;
    if (!resto_.empty()) {
      const std::size_t presi = std::min(s.size(), lunghezza(resto_[0]) - resto_.size());
      resto_.append(s.substr(0, presi));
      s.remove_prefix(presi);
      if (resto_.size() < lunghezza(resto_[0])) return;
      valido_ = testo_utf8_valido(resto_);
      resto_.clear();
      if (!valido_) return;
    }
    const std::size_t coda = coda_incompleta(s);
    resto_.assign(s.substr(s.size() - coda));
    s.remove_suffix(coda);
    valido_ = testo_utf8_valido(s);
  }
  [[nodiscard]] bool valido() const { return valido_ && resto_.empty(); }
  // A sequence begun at the end of the last piece waits for the next one.
  [[nodiscard]] bool in_sospeso() const { return valido_ && !resto_.empty(); }

 private:
  // The bytes a sequence takes by its first byte; 1 for anything that cannot start one, which the check refuses.
  static std::size_t lunghezza(char c) {
    const auto b = static_cast<unsigned char>(c);
    return (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 1;
  }
  // How many bytes at the end begin a sequence that the piece does not complete.
  static std::size_t coda_incompleta(std::string_view s) {
    for (std::size_t k = 1; k <= 3 && k <= s.size(); ++k) {
      const auto b = static_cast<unsigned char>(s[s.size() - k]);
      if ((b & 0xC0) == 0x80) continue;
      return lunghezza(static_cast<char>(b)) > k ? k : 0;
    }
    return 0;
  }
  bool valido_ = true;
  std::string resto_;
};

// A file's encoding line by line, for the warning of a UTF-8 file with a line that is not: the file is then read
// as Windows-1252 whole (its UTF-8 accents becoming two letters each), which must not pass in silence.
class RigheUtf8 {
 public:
  void aggiungi(std::string_view pezzo) {
    while (!pezzo.empty()) {
      const auto fine = pezzo.find('\n');
      const std::string_view parte = pezzo.substr(0, fine);
      riga_.aggiungi(parte);
      non_ascii_ = non_ascii_ || std::any_of(parte.begin(), parte.end(), [](char c) { return (c & 0x80) != 0; });
      if (fine == std::string_view::npos) return;
      chiudi_riga();
      pezzo.remove_prefix(fine + 1);
    }
  }
  // The first line that is not UTF-8, when another line holds UTF-8 beyond ASCII.
  [[nodiscard]] std::optional<std::size_t> mista() {
    chiudi_riga();
    if (prima_non_utf8_ && utf8_esteso_) return prima_non_utf8_;
    return std::nullopt;
  }

 private:
  void chiudi_riga() {
    ++numero_;
    if (!riga_.valido() && !prima_non_utf8_) prima_non_utf8_ = numero_;
    if (riga_.valido() && non_ascii_) utf8_esteso_ = true;
    riga_ = ValidatoreUtf8();
    non_ascii_ = false;
  }
  ValidatoreUtf8 riga_;
  bool non_ascii_ = false, utf8_esteso_ = false;
  std::size_t numero_ = 0;
  std::optional<std::size_t> prima_non_utf8_;
};

const char* const kAvvisoScalaCosti =
    "PLAN_COST_SCALE: i costi sembrano espressi in centesimi (rapporto ~100 con lavoro × tariffa): divisi per 100";

// The cost-scale check's evidence, gathered record by record in list order: each task's cost against its work
// priced at the standard rate of the first resource of its assignments that has one. What it keeps of each task
// and assignment is a few bytes of UID text, so that a preview streaming a large plan stays small.
class ScalaCosti {
 public:
  void risorsa(const RisorsaImportata& r) {
    if (r.std_rate) tariffa_risorsa_[r.uid] = *r.std_rate;  // the last of a repeated UID with a rate gives it
  }
  void assegnazione(const AssegnazioneImportata& a) {
    assegnazioni_.emplace_back(uid_.aggiungi(a.task_uid), uid_.aggiungi(a.resource_uid));
  }
  void task(const TaskImportato& t) {
    if (t.work_hours && t.cost) voci_.push_back({uid_.aggiungi(t.uid), *t.work_hours, *t.cost});
  }
  [[nodiscard]] bool in_centesimi() const {
    // A task's rate: its first assignment, in assignment order, whose resource has one.
    std::vector<std::pair<TestiCompatti::Rif, double>> tariffa_task;
    for (const auto& [task, risorsa] : assegnazioni_) {
      auto it = tariffa_risorsa_.find(std::string(uid_[risorsa]));
      if (it != tariffa_risorsa_.end()) tariffa_task.emplace_back(task, it->second);
    }
    uid_.ordina(tariffa_task);
    double somma = 0;
    std::size_t n = 0;
    for (const auto& v : voci_) {
      auto [da, a] = uid_.uguali(tariffa_task, uid_[v.uid]);
      if (da == a) continue;
      if (v.lavoro > 0 && da->second > 0) {
        somma += v.costo / (v.lavoro * da->second);
        ++n;
      }
    }
    if (n < 2) return false;
    const double media = somma / static_cast<double>(n);
    return media >= 80 && media <= 120;
  }

 private:
  struct Voce {
    TestiCompatti::Rif uid;
    double lavoro, costo;
  };
  TestiCompatti uid_;
  std::unordered_map<std::string, double> tariffa_risorsa_;
  std::vector<std::pair<TestiCompatti::Rif, TestiCompatti::Rif>> assegnazioni_;
  std::vector<Voce> voci_;
};

// The summary of a plan, record by record. A table never carries rates (its resources are names from a cell), so
// the cost-scale check can find no ratio there and keeps nothing of a table's records.
class RicevitoreSintesi : public RicevitoreMspdi {
 public:
  explicit RicevitoreSintesi(bool tariffe) : tariffe_(tariffe) {}
  SintesiPiano sintesi;
  void task(TaskImportato&& t) override {
    ++sintesi.tasks;
    if (tariffe_) scala_.task(t);
    if (t.is_summary || !t.cost) return;
    // Both sums, each added in task order, so the one the check picks equals the sum of the costs it leaves.
    bac_ = bac_.value_or(0.0) + *t.cost;
    bac_centesimi_ = bac_centesimi_.value_or(0.0) + *t.cost / 100.0;
  }
  void risorsa(RisorsaImportata&& r) override {
    ++sintesi.resources;
    if (tariffe_) scala_.risorsa(r);
  }
  void assegnazione(AssegnazioneImportata&& a) override {
    ++sintesi.assignments;
    if (tariffe_) scala_.assegnazione(a);
  }
  void avviso(std::string testo) override { sintesi.warnings.push_back(std::move(testo)); }
  [[nodiscard]] UsoMspdi uso() const override { return UsoMspdi::sintesi; }
  // The summary: counts as read, nothing left out (two tasks of one UID count twice), the reader's warnings.
  [[nodiscard]] Result<void> concludi() {
    sintesi.bac = bac_;
    if (tariffe_ && scala_.in_centesimi()) {
      sintesi.bac = bac_centesimi_;
      sintesi.warnings.push_back(kAvvisoScalaCosti);
    }
    return {};
  }

 private:
  const bool tariffe_;
  ScalaCosti scala_;
  std::optional<double> bac_, bac_centesimi_;
};

class ContaTask : public RicevitoreMspdi {
 public:
  void task(TaskImportato&&) override {}
  void risorsa(RisorsaImportata&&) override {}
  void assegnazione(AssegnazioneImportata&&) override {}
  void avviso(std::string) override {}
  [[nodiscard]] UsoMspdi uso() const override { return UsoMspdi::conteggio; }
};

// An MSPDI file streamed into `ricevitore`: UTF-8 checked over every byte (a file that is not UTF-8 says so even when
// its XML breaks first), hashed when `impronta` is given. Answers the number of tasks.
Result<std::size_t> scorri_mspdi(const std::string& percorso, RicevitoreMspdi& ricevitore, Sha256* impronta) {
  LetturaMspdi lettura(ricevitore);
  ValidatoreUtf8 utf8;
  bool xml_ok = true;
  auto letto = scorri_file(percorso, kMassimoPiano, [&](std::string_view pezzo) {
    if (impronta) impronta->aggiungi(pezzo);
    utf8.aggiungi(pezzo);
    if (xml_ok) xml_ok = lettura.analizza(pezzo, false);
    return true;
  });
  if (!letto) return errore(letto.error());
  if (!utf8.valido()) return errore("file XML non UTF-8");
  if (xml_ok) lettura.analizza({}, true);
  return lettura.concludi();
}

// A CSV file in two passes over one open file: the first checks every byte for UTF-8 (text that is not is read as
// Windows-1252), finds the delimiter in the first line and hashes (into `impronta` when given); the second splits
// the records for `ricevitore`. Both choices depend on bytes that may come last, and the records must not wait for
// them in memory. The second pass is hashed too and must agree with the first: a file rewritten between them would
// have its records read with choices (and a recorded hash) made from other bytes. Answers the number of records.
Result<std::size_t> scorri_csv(const std::string& percorso, RicevitoreCsv& ricevitore, Sha256* impronta,
                               std::optional<std::string>* avviso_codifica = nullptr) {
  auto f = apri_file_regolare(percorso, kMassimoPiano, errore_lettura);
  if (!f) return errore(f.error());
  ValidatoreUtf8 utf8;
  SeparatoreCsv separatore;
  Sha256 proprio, secondo;
  RigheUtf8 righe_utf8;
  Sha256& primo = impronta ? *impronta : proprio;
  bool prima_riga = true;
  auto letto = leggi_a_pezzi(
      *f, kMassimoPiano,
      [&](std::string_view pezzo) {
        primo.aggiungi(pezzo);
        utf8.aggiungi(pezzo);
        righe_utf8.aggiungi(pezzo);
        if (prima_riga) prima_riga = separatore.aggiungi(pezzo);
        return true;
      },
      errore_lettura);
  if (!letto) return errore(letto.error());
  if (::lseek(f->fd(), 0, SEEK_SET) != 0) return errore(errore_lettura(errno));
  const bool cp1252 = !utf8.valido();
  if (cp1252 && avviso_codifica) {
    if (auto riga = righe_utf8.mista())
      *avviso_codifica = "riga " + std::to_string(*riga) +
                         ": testo non in UTF-8 in un file che altrove lo è: tutto il file letto come Windows-1252, "
                         "controlla le lettere accentate";
  }
  LetturaCsv lettura(separatore.separatore(), cp1252, ricevitore);
  // Text read as UTF-8 is checked again as it comes: a file rewritten between the passes must not bring other bytes
  // to the receiver, not even before the hashes are compared at the end.
  ValidatoreUtf8 ancora;
  bool cambiato = false, interrotto = false;
  letto = leggi_a_pezzi(
      *f, kMassimoPiano,
      [&](std::string_view pezzo) {
        secondo.aggiungi(pezzo);
        if (!cp1252) {
          ancora.aggiungi(pezzo);
          cambiato = !ancora.valido() && !ancora.in_sospeso();
          if (cambiato) return false;
        }
        interrotto = !lettura.analizza(pezzo);
        return !interrotto;
      },
      errore_lettura);
  if (!letto) return errore(letto.error());
  const std::string frase_cambiato = "lettura del file: il file è cambiato durante la lettura";
  if (cambiato) return errore(frase_cambiato);
  if (!interrotto && primo.esadecimale() != secondo.esadecimale()) return errore(frase_cambiato);
  auto n = lettura.concludi();
  if (!n) return errore(n.error());
  if (!cp1252 && !ancora.valido()) return errore(frase_cambiato);
  return n;
}

}  // namespace

Result<std::size_t> scorri_csv(const std::string& percorso, RicevitoreCsv& ricevitore) {
  return scorri_csv(percorso, ricevitore, nullptr);
}

namespace {

// Inspection's receiver: the header among the first rows, nothing of any other row.
class EsameIntestazione : public RicevitoreCsv {
 public:
  std::vector<std::string> colonne;
  [[nodiscard]] std::size_t da_tenere(std::size_t) const override {
    return !trovata_ && righe_ < kRigheIntestazione ? kMassimoIntestazione + 1 : 0;
  }
  void record(std::span<const std::string> celle) override {
    const std::size_t indice = righe_++;
    if (trovata_ || indice >= kRigheIntestazione) return;
    if (auto h = intestazione_della_riga(celle, indice)) {
      trovata_ = true;
      for (const auto& [t, i] : h->colonne) colonne.push_back(celle[i]);
    }
  }

 private:
  std::size_t righe_ = 0;
  bool trovata_ = false;
};

}  // namespace

Result<EsameCsv> esamina_csv(const std::string& percorso) {
  EsameIntestazione esame;
  auto n = scorri_csv(percorso, esame, nullptr);
  if (!n) return errore(n.error());
  return EsameCsv{*n, std::move(esame.colonne)};
}

std::string sha256_esadecimale(std::string_view byte) {
  Sha256 h;
  h.aggiungi(byte);
  return h.esadecimale();
}

void correggi_scala_costi(PianoImportato& piano) {
  ScalaCosti scala;
  for (const auto& r : piano.resources) scala.risorsa(r);
  for (const auto& a : piano.assignments) scala.assegnazione(a);
  for (const auto& t : piano.tasks) scala.task(t);
  if (!scala.in_centesimi()) return;
  for (auto& t : piano.tasks)
    if (t.cost) t.cost = *t.cost / 100.0;
  piano.warnings.push_back(kAvvisoScalaCosti);
}

Result<PianoImportato> leggi_piano(const std::string& percorso) {
  const std::string est = estensione_file(percorso);
  PianoImportato piano;
  Sha256 impronta;
  Result<ListePiano> liste = errore("");
  if (est == "xml") {
    RaccoltaMspdi raccolta;
    auto n = scorri_mspdi(percorso, raccolta, &impronta);
    if (!n) return errore(n.error());
    liste = std::move(raccolta.liste);
    piano.source_type = "xml_mspdi";
    piano.import_kind = "piano_xml";
  } else if (est == "csv") {
    RaccoltaPiano raccolta;
    LetturaTabella tabella(raccolta);
    std::optional<std::string> codifica;
    auto n = scorri_csv(percorso, tabella, &impronta, &codifica);
    if (!n) return errore(n.error());
    if (codifica) raccolta.liste.warnings.insert(raccolta.liste.warnings.begin(), std::move(*codifica));
    auto colonne = tabella.concludi();
    if (!colonne) return errore(colonne.error());
    raccolta.liste.colonne = *colonne;
    liste = std::move(raccolta.liste);
    piano.source_type = "csv";
    piano.import_kind = "piano_csv";
  } else if (est == "xlsx" || est == "xlsm" || est == "xls") {
    // Hashed within the spreadsheet reader's bound, which holds again when the reader opens the file itself.
    auto letto = scorri_file(percorso, kMassimoFoglio, [&](std::string_view pezzo) {
      impronta.aggiungi(pezzo);
      return true;
    });
    if (!letto) return errore(letto.error());
    auto tabella = leggi_xlsx_con_note(percorso);
    if (!tabella) return errore(tabella.error());
    liste = leggi_tabella(tabella->righe, tabella->note);
    piano.source_type = "excel";
    piano.import_kind = "piano_excel";
  } else {
    // An unreadable file reports that before its format.
    auto letto = scorri_file(percorso, kMassimoPiano, [](std::string_view) { return false; });
    if (!letto) return errore(letto.error());
    return errore("formato non supportato: ." + est);
  }
  if (!liste) return errore(liste.error());
  static_cast<ListePiano&>(piano) = std::move(*liste);
  piano.file_hash = impronta.esadecimale();
  correggi_scala_costi(piano);
  return piano;
}

Result<SintesiPiano> sintesi_piano(const std::string& percorso) {
  const std::string est = estensione_file(percorso);
  if (est == "csv") {
    RicevitoreSintesi r(false);
    LetturaTabella tabella(r);
    std::optional<std::string> codifica;
    auto n = scorri_csv(percorso, tabella, nullptr, &codifica);
    if (!n) return errore(n.error());
    if (codifica) r.sintesi.warnings.insert(r.sintesi.warnings.begin(), std::move(*codifica));
    auto colonne = tabella.concludi();
    if (!colonne) return errore(colonne.error());
    if (auto c = r.concludi(); !c) return errore(c.error());
    return std::move(r.sintesi);
  }
  if (est != "xml") {
    auto piano = leggi_piano(percorso);
    if (!piano) return errore(piano.error());
    SintesiPiano s;
    s.tasks = piano->tasks.size();
    s.resources = piano->resources.size();
    s.assignments = piano->assignments.size();
    s.warnings = std::move(piano->warnings);
    for (const auto& t : piano->tasks)
      if (!t.is_summary && t.cost) s.bac = s.bac.value_or(0.0) + *t.cost;
    return s;
  }
  RicevitoreSintesi r(true);
  auto n = scorri_mspdi(percorso, r, nullptr);
  if (!n) return errore(n.error());
  if (auto c = r.concludi(); !c) return errore(c.error());
  return std::move(r.sintesi);
}

Result<std::size_t> conta_task_mspdi(const std::string& percorso) {
  ContaTask c;
  return scorri_mspdi(percorso, c, nullptr);
}
