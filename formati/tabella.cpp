#include "formati/tabella.h"

#include <algorithm>
#include <charconv>
#include <span>
#include <cmath>
#include <cstdint>
#include <limits>

#include "base/data_ora.h"
#include "base/testo.h"

namespace {

struct NomeColonna {
  const char* testo;
  TipoColonna tipo;
};

constexpr NomeColonna kIntestazioni[] = {
    {"id", TipoColonna::Uid}, {"uid", TipoColonna::Uid}, {"codice", TipoColonna::Uid},
    {"unique id", TipoColonna::Uid}, {"activity id", TipoColonna::Uid}, {"id attivita", TipoColonna::Uid},
    {"id attività", TipoColonna::Uid},
    {"nome", TipoColonna::Nome}, {"name", TipoColonna::Nome}, {"task", TipoColonna::Nome},
    {"task name", TipoColonna::Nome}, {"attivita", TipoColonna::Nome}, {"attività", TipoColonna::Nome},
    {"nome attivita", TipoColonna::Nome}, {"nome attività", TipoColonna::Nome},
    {"wbs", TipoColonna::Wbs}, {"wbs code", TipoColonna::Wbs},
    {"summary", TipoColonna::Riepilogo}, {"riepilogo", TipoColonna::Riepilogo},
    {"summary task", TipoColonna::Riepilogo}, {"task riepilogo", TipoColonna::Riepilogo},
    {"milestone", TipoColonna::Milestone},
    {"critica", TipoColonna::Critico}, {"critico", TipoColonna::Critico}, {"critical", TipoColonna::Critico},
    {"start", TipoColonna::Inizio}, {"inizio", TipoColonna::Inizio}, {"start date", TipoColonna::Inizio},
    {"data inizio", TipoColonna::Inizio}, {"inizio pianificato", TipoColonna::Inizio},
    {"fine", TipoColonna::Fine}, {"finish", TipoColonna::Fine}, {"data fine", TipoColonna::Fine},
    {"finish date", TipoColonna::Fine}, {"fine pianificata", TipoColonna::Fine},
    {"durata", TipoColonna::Durata}, {"duration", TipoColonna::Durata},
    {"predecessor", TipoColonna::Predecessori}, {"predecessori", TipoColonna::Predecessori},
    {"predecessors", TipoColonna::Predecessori},
    {"% complete", TipoColonna::PercentualeCompletamento}, {"% completato", TipoColonna::PercentualeCompletamento},
    {"completamento", TipoColonna::PercentualeCompletamento},
    {"% completamento", TipoColonna::PercentualeCompletamento},
    {"percent complete", TipoColonna::PercentualeCompletamento},
    {"actual start", TipoColonna::InizioEffettivo}, {"inizio effettivo", TipoColonna::InizioEffettivo},
    {"actual finish", TipoColonna::FineEffettiva}, {"fine effettiva", TipoColonna::FineEffettiva},
    {"risorse", TipoColonna::Risorse}, {"resources", TipoColonna::Risorse}, {"nomi risorse", TipoColonna::Risorse},
    {"resource names", TipoColonna::Risorse},
    {"cost", TipoColonna::Costo}, {"costo", TipoColonna::Costo}, {"planned cost", TipoColonna::Costo},
    {"costo pianificato", TipoColonna::Costo},
    {"work", TipoColonna::Lavoro}, {"lavoro", TipoColonna::Lavoro},
    {"total slack", TipoColonna::MargineTotale}, {"margine totale", TipoColonna::MargineTotale},
    {"galleggiamento", TipoColonna::MargineTotale},
};

std::optional<TipoColonna> tipo_da_intestazione(std::string_view cella) {
  std::string t = minuscole(taglia_spazi(cella));
  for (const auto& n : kIntestazioni)
    if (t == n.testo) return n.tipo;
  return std::nullopt;
}

// The trimmed cell of a kind, or none when the row lacks it, it is blank or it is among `vuote` (cells whose text is
// no value: see `NotaCella`).
std::optional<std::string_view> cella(const std::vector<std::string>& riga, const IntestazioneRilevata& h,
                                      TipoColonna tipo, std::span<const std::size_t> vuote = {}) {
  for (const auto& [t, indice] : h.colonne) {
    if (t != tipo) continue;
    if (indice >= riga.size()) return std::nullopt;
    if (std::find(vuote.begin(), vuote.end(), indice) != vuote.end()) return std::nullopt;
    auto v = taglia_spazi(riga[indice]);
    if (v.empty()) return std::nullopt;
    return v;
  }
  return std::nullopt;
}

std::string maiuscole_ascii(std::string_view s) {
  std::string r(s);
  for (auto& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return r;
}

int64_t minuti_arrotondati(double minuti) {
  double r = std::round(minuti);  // halves away from zero
  if (!(r > -9.2233720368547758e18)) return std::numeric_limits<int64_t>::min();
  if (!(r < 9.2233720368547758e18)) return std::numeric_limits<int64_t>::max();
  return static_cast<int64_t>(r);
}

// Splits a cell into list entries at ";" and ",", trimmed, empty ones skipped.
std::vector<std::string_view> voci_elenco(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t inizio = 0;
  for (std::size_t i = 0; i <= s.size(); ++i) {
    if (i < s.size() && s[i] != ';' && s[i] != ',') continue;
    auto v = taglia_spazi(s.substr(inizio, i - inizio));
    if (!v.empty()) out.push_back(v);
    inizio = i + 1;
  }
  return out;
}

enum class EsitoVoce { legame, predecessore_ignoto, ritardo_ignoto };

// One entry of a predecessors cell: the predecessor's digits, a link type, a lag in days or hours. An unreadable lag
// still makes the link, with lag 0.
EsitoVoce leggi_voce_predecessore(std::string_view pezzo, LegameImportato& l) {
  std::size_t k = 0;
  while (k < pezzo.size() && pezzo[k] >= '0' && pezzo[k] <= '9') ++k;
  if (k == 0) return EsitoVoce::predecessore_ignoto;
  l.pred_uid = std::string(pezzo.substr(0, k));
  std::string resto = maiuscole_ascii(taglia_spazi(pezzo.substr(k)));
  std::string_view r = resto;
  l.type = "FS";
  if (r.starts_with("FS") || r.starts_with("SS") || r.starts_with("FF") || r.starts_with("SF")) {
    l.type = std::string(r.substr(0, 2));
    r.remove_prefix(2);
  }
  r = taglia_spazi(r);
  if (r.empty()) return EsitoVoce::legame;
  bool negativo = r.front() == '-';
  std::size_t j = 0;
  while (j < r.size() && (r[j] == '+' || r[j] == '-')) ++j;
  auto giorni = giorni_da_testo(r.substr(j));
  if (!giorni) return EsitoVoce::ritardo_ignoto;
  l.lag_minutes = minuti_arrotondati((negativo ? -*giorni : *giorni) * 480.0);
  return EsitoVoce::legame;
}

// The entries of a predecessors cell. Every ";" and "," separates entries, except a comma that cannot be a
// separator: one between two digits of a signed lag ("4FS+1,5g") whose text after it, up to the next separator,
// is no entry of its own ("5g" names predecessor 5 with an unreadable lag). "1+1,5,3" is thus three links and
// "1FS+2,3" two, while the half day of "4FS+1,5g" is kept.
std::vector<std::string_view> voci_predecessori(std::string_view s) {
  std::vector<std::string_view> out;
  auto cifra = [](char c) { return c >= '0' && c <= '9'; };
  std::size_t inizio = 0;
  for (std::size_t i = 0; i <= s.size(); ++i) {
    if (i < s.size() && s[i] != ';' && s[i] != ',') continue;
    if (i < s.size() && s[i] == ',' && i > 0 && i + 1 < s.size() && cifra(s[i - 1]) && cifra(s[i + 1]) &&
        s.substr(inizio, i - inizio).find_first_of("+-") != std::string_view::npos) {
      auto fine = s.find_first_of(";,", i + 1);
      auto dopo = taglia_spazi(s.substr(i + 1, fine == std::string_view::npos ? std::string_view::npos : fine - i - 1));
      LegameImportato prova;
      if (leggi_voce_predecessore(dopo, prova) != EsitoVoce::legame) continue;
    }
    auto v = taglia_spazi(s.substr(inizio, i - inizio));
    if (!v.empty()) out.push_back(v);
    inizio = i + 1;
  }
  return out;
}

void leggi_predecessori(std::string_view testo, std::size_t n, TaskImportato& t, std::vector<std::string>& avvisi) {
  for (auto pezzo : voci_predecessori(testo)) {
    LegameImportato l;
    switch (leggi_voce_predecessore(pezzo, l)) {
      case EsitoVoce::predecessore_ignoto:
        avvisi.push_back("riga " + std::to_string(n) + ": predecessore «" + std::string(pezzo) +
                         "» non riconosciuto");
        continue;
      case EsitoVoce::ritardo_ignoto:
        avvisi.push_back("riga " + std::to_string(n) + ": ritardo di «" + std::string(pezzo) + "» non riconosciuto");
        break;
      case EsitoVoce::legame: break;
    }
    t.predecessors.push_back(std::move(l));
  }
}

void leggi_risorse(std::string_view testo, const std::string& uid_task, ListePiano& p) {
  for (auto pezzo : voci_elenco(testo)) {
    std::string nome;
    double unita = 1.0;
    auto q = pezzo.find('[');
    if (q != std::string_view::npos) {
      nome = std::string(taglia_spazi(pezzo.substr(0, q)));
      auto u = numero_da_testo(pezzo.substr(q + 1));
      if (u) unita = *u / 100.0;
    } else {
      nome = std::string(pezzo);
    }
    bool nota = false;
    for (const auto& r : p.resources) nota = nota || r.uid == nome;
    if (!nota) {
      RisorsaImportata r;
      r.uid = nome;
      r.name = nome;
      r.type = "lavoro";
      p.resources.push_back(std::move(r));
    }
    p.assignments.push_back(AssegnazioneImportata{uid_task, nome, unita});
  }
}

}  // namespace

std::string minuscole(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 'A' && c <= 'Z') {
      out += static_cast<char>(c + 32);
    } else if ((c == 0xC3) && i + 1 < s.size()) {
      // U+00C0..U+00DE (but U+00D7 ×) → +0x20: the second byte 0x80..0x9E becomes 0xA0..0xBE.
      unsigned char d = static_cast<unsigned char>(s[i + 1]);
      out += static_cast<char>(c);
      out += static_cast<char>((d >= 0x80 && d <= 0x9E && d != 0x97) ? d + 0x20 : d);
      ++i;
    } else if ((c == 0xC4 || c == 0xC5) && i + 1 < s.size()) {
      // Latin Extended-A: capitals on even code points (U+0100..U+0137, U+014A..U+0177), odd ones in between.
      unsigned char d = static_cast<unsigned char>(s[i + 1]);
      uint32_t cp = ((c & 0x1Fu) << 6) | (d & 0x3Fu);
      if ((cp >= 0x100 && cp <= 0x137 && cp % 2 == 0) || (cp >= 0x14A && cp <= 0x177 && cp % 2 == 0) ||
          (cp >= 0x139 && cp <= 0x148 && cp % 2 == 1) || (cp >= 0x179 && cp <= 0x17E && cp % 2 == 1))
        ++cp;
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
      ++i;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::optional<double> numero_da_testo(std::string_view testo) {
  std::string s;
  for (char c : testo)
    if ((c >= '0' && c <= '9') || c == ',' || c == '-' || c == '.') s += c;
  auto v = s.rfind(','), p = s.rfind('.');
  if (v != std::string::npos && p != std::string::npos) {
    // Both separators: the right-most one is the decimal point ("12,500.00" and "12.500,00" are both 12500).
    char migliaia = v > p ? '.' : ',';
    std::string t;
    for (char c : s)
      if (c != migliaia) t += c == ',' ? '.' : c;
    s = std::move(t);
  } else if (v != std::string::npos) {
    for (auto& c : s)
      if (c == ',') c = '.';
  }
  if (s.empty()) return std::nullopt;
  double x = 0;
  auto [fine, ec] = std::from_chars(s.data(), s.data() + s.size(), x);
  if (ec != std::errc() || fine != s.data() + s.size() || !std::isfinite(x)) return std::nullopt;
  return x;
}

std::optional<double> giorni_da_testo(std::string_view testo) {
  std::string t = minuscole(taglia_spazi(testo));
  auto n = numero_da_testo(t);
  if (!n) return std::nullopt;
  // Hours: an "h" anywhere (h, hrs, hours) or "ore". "d", "g", "days" and "giorni" are already days.
  if (t.find('h') != std::string::npos || t.find("ore") != std::string::npos) return *n * 0.125;
  return *n;
}

bool flag_da_testo(std::string_view testo) {
  std::string t = minuscole(taglia_spazi(testo));
  return t == "1" || t == "x" || t == "si" || t == "sì" || t == "yes" || t == "true" || t == "vero";
}

std::optional<IntestazioneRilevata> rileva_intestazione(const RigheTabella& righe) {
  for (std::size_t r = 0; r < righe.size() && r < 10; ++r) {
    IntestazioneRilevata h;
    h.riga = r;
    bool nome = false;
    for (std::size_t c = 0; c < righe[r].size(); ++c) {
      auto tipo = tipo_da_intestazione(righe[r][c]);
      if (!tipo) continue;
      bool gia = false;
      for (const auto& [t, i] : h.colonne) gia = gia || t == *tipo;
      if (gia) continue;
      h.colonne.emplace_back(*tipo, c);
      nome = nome || *tipo == TipoColonna::Nome;
    }
    if (nome) return h;
  }
  return std::nullopt;
}

std::vector<std::string> colonne_rilevate(const RigheTabella& righe) {
  std::vector<std::string> out;
  auto h = rileva_intestazione(righe);
  if (!h) return out;
  for (const auto& [t, i] : h->colonne) out.push_back(righe[h->riga][i]);
  return out;
}

Result<ListePiano> leggi_tabella(const RigheTabella& righe, const std::vector<NotaCella>& note) {
  auto h = rileva_intestazione(righe);
  if (!h) return errore("intestazione non riconosciuta: servono almeno le colonne Nome e UID/ID");
  bool ha_uid = false;
  for (const auto& [t, i] : h->colonne) ha_uid = ha_uid || t == TipoColonna::Uid;
  if (!ha_uid) return errore("colonna UID/ID non trovata: serve per collegare predecessori e assegnazioni");

  ListePiano p;
  auto ha = [&](TipoColonna tipo) {
    for (const auto& [t, i] : h->colonne)
      if (t == tipo) return true;
    return false;
  };
  p.colonne = ColonnePiano{ha(TipoColonna::Inizio), ha(TipoColonna::Fine), ha(TipoColonna::MargineTotale),
                           ha(TipoColonna::Critico)};
  auto nota = std::lower_bound(note.begin(), note.end(), h->riga + 1,
                               [](const NotaCella& x, std::size_t r) { return x.riga < r; });
  std::vector<std::size_t> vuote;
  std::vector<std::string> avvisi_celle;
  for (std::size_t r = h->riga + 1; r < righe.size(); ++r) {
    const auto& riga = righe[r];
    const std::size_t n = r + 1;
    // The row's cells that hold no value in a recognised column: left empty, each with its warning.
    vuote.clear();
    avvisi_celle.clear();
    bool nome_nota = false;
    for (; nota != note.end() && nota->riga == r; ++nota) {
      std::optional<TipoColonna> tipo;
      for (const auto& [t, i] : h->colonne)
        if (i == nota->colonna) tipo = t;
      if (!tipo) continue;
      const bool data = *tipo == TipoColonna::Inizio || *tipo == TipoColonna::Fine ||
                        *tipo == TipoColonna::InizioEffettivo || *tipo == TipoColonna::FineEffettiva;
      // A time or a duration is read as one by a duration column (36:00 is 36 hours).
      if (nota->tipo == NotaCella::Tipo::durata && !data) continue;
      vuote.push_back(nota->colonna);
      nome_nota = nome_nota || *tipo == TipoColonna::Nome;
      const std::string colonna = "riga " + std::to_string(n) + ": «" +
                                  std::string(taglia_spazi(righe[h->riga][nota->colonna])) + "» ";
      switch (nota->tipo) {
        case NotaCella::Tipo::errore:
          avvisi_celle.push_back(colonna + "contiene l'errore " + nota->testo +
                                 ", non un valore: cella lasciata vuota");
          break;
        case NotaCella::Tipo::senza_risultato:
          avvisi_celle.push_back(colonna + "è una formula salvata senza il suo risultato: cella lasciata vuota");
          break;
        case NotaCella::Tipo::durata:
          avvisi_celle.push_back(colonna + "contiene un'ora o una durata, non una data: cella lasciata vuota");
          break;
      }
    }
    auto nome = cella(riga, *h, TipoColonna::Nome, vuote);
    // A row without a name vanishes; one whose name is an error or a formula without its result says so.
    if (nome || nome_nota) p.warnings.insert(p.warnings.end(), avvisi_celle.begin(), avvisi_celle.end());
    if (!nome) continue;
    auto uid = cella(riga, *h, TipoColonna::Uid, vuote);
    if (!uid) {
      p.warnings.push_back("riga " + std::to_string(n) + " (" + std::string(*nome) + "): UID mancante, riga scartata");
      continue;
    }
    TaskImportato t;
    t.uid = std::string(*uid);
    t.name = std::string(*nome);
    if (auto v = cella(riga, *h, TipoColonna::Wbs, vuote)) t.wbs = std::string(*v);
    if (auto v = cella(riga, *h, TipoColonna::Riepilogo, vuote)) t.is_summary = flag_da_testo(*v);
    if (auto v = cella(riga, *h, TipoColonna::Milestone, vuote)) t.is_milestone = flag_da_testo(*v);
    if (auto v = cella(riga, *h, TipoColonna::Critico, vuote)) t.is_critical = flag_da_testo(*v);
    if (auto v = cella(riga, *h, TipoColonna::Inizio, vuote)) t.start = interpreta_data(*v);
    if (auto v = cella(riga, *h, TipoColonna::Fine, vuote)) t.finish = interpreta_data(*v);
    if (auto v = cella(riga, *h, TipoColonna::InizioEffettivo, vuote)) t.actual_start = interpreta_data(*v);
    if (auto v = cella(riga, *h, TipoColonna::FineEffettiva, vuote)) t.actual_finish = interpreta_data(*v);
    if (auto v = cella(riga, *h, TipoColonna::Durata, vuote)) t.duration_days = giorni_da_testo(*v);
    if (auto v = cella(riga, *h, TipoColonna::MargineTotale, vuote)) t.float_days = giorni_da_testo(*v);
    if (auto v = cella(riga, *h, TipoColonna::PercentualeCompletamento, vuote)) t.pct_complete = numero_da_testo(*v);
    if (auto v = cella(riga, *h, TipoColonna::Lavoro, vuote)) {
      // Work is hours; written in days ("5d", "5 giorni") it is five days of 8 hours.
      std::string m = minuscole(*v);
      auto x = numero_da_testo(*v);
      bool in_giorni = m.find('h') == std::string::npos && m.find("ore") == std::string::npos &&
                       (m.find('d') != std::string::npos || m.find('g') != std::string::npos);
      if (x) t.work_hours = in_giorni ? *x * 8.0 : *x;
    }
    if (auto v = cella(riga, *h, TipoColonna::Costo, vuote)) t.cost = numero_da_testo(*v);
    if (auto v = cella(riga, *h, TipoColonna::Predecessori, vuote)) leggi_predecessori(*v, n, t, p.warnings);
    std::string uid_task = t.uid;
    p.tasks.push_back(std::move(t));
    if (auto v = cella(riga, *h, TipoColonna::Risorse, vuote)) leggi_risorse(*v, uid_task, p);
  }
  if (p.tasks.empty()) return errore("nessuna riga di attività trovata sotto l'intestazione");
  return p;
}

std::string testo_cella(const Cella& c) {
  switch (c.tipo) {
    case TipoCella::vuota: return "";
    case TipoCella::testo: return std::string(c.testo);
    case TipoCella::errore: return std::string(c.testo);
    case TipoCella::booleano: return c.numero != 0 ? "true" : "false";
    case TipoCella::numero: return numero_in_testo(c.numero);
    case TipoCella::percentuale:
      // The percentage the sheet shows: 50 % is 50, as the same value typed as text would be.
      return numero_in_testo(std::round(c.numero * 100.0 * 1e9) / 1e9);
    case TipoCella::data: {
      auto d = data_da_seriale_excel(c.numero);
      return d ? *d : numero_in_testo(c.numero);
    }
    case TipoCella::durata:
      // As hours, which a duration column reads as such: 36:00 (1.5 days on the clock) is 36 hours.
      return numero_in_testo(std::round(c.numero * 24.0 * 1e9) / 1e9) + "h";
  }
  return "";
}

std::vector<NotaCella> note_foglio(const Foglio& foglio) {
  std::vector<NotaCella> note;
  for (const auto& p : foglio.righe.piene()) {
    if (p.cella.tipo == TipoCella::errore)
      note.push_back(NotaCella{p.riga, p.colonna, NotaCella::Tipo::errore, std::string(p.cella.testo)});
    else if (p.cella.tipo == TipoCella::vuota && p.cella.formula)
      note.push_back(NotaCella{p.riga, p.colonna, NotaCella::Tipo::senza_risultato, {}});
    else if (p.cella.tipo == TipoCella::durata)
      note.push_back(NotaCella{p.riga, p.colonna, NotaCella::Tipo::durata, {}});
  }
  return note;
}

std::vector<std::string> testi_riga_foglio(const RigaFoglio& riga) {
  // As far as the row's last value: the empty cells after it say nothing, and a far cell of another row must not
  // make every row as wide as the sheet.
  auto piene = riga.piene();
  std::vector<std::string> out(piene.empty() ? 0 : piene.back().colonna + 1);
  for (const auto& c : piene) out[c.colonna] = testo_cella(c.cella);
  return out;
}

Result<RigheTabella> righe_foglio(const Foglio& foglio, uint64_t massimo_celle) {
  // The rows as texts cost one string per cell up to each row's last value: counted before any is made.
  uint64_t celle = 0;
  for (const auto& r : foglio.righe)
    if (!r.piene().empty()) celle += r.piene().back().colonna + 1;
  if (celle > massimo_celle)
    return errore("troppe celle da leggere riga per riga (oltre " + std::to_string(massimo_celle) + ")");
  RigheTabella righe;
  righe.reserve(foglio.righe.size());
  for (const auto& r : foglio.righe) righe.push_back(testi_riga_foglio(r));
  return righe;
}

Result<TabellaFoglio> leggi_xlsx_con_note(const std::string& percorso) {
  const LimitiFoglio limiti;
  auto cartella = apri_cartella(percorso, limiti);
  if (!cartella) return errore("Excel non leggibile: " + cartella.error());
  if (cartella->nomi_fogli().empty()) return errore("il workbook non contiene fogli");
  auto foglio = cartella->leggi_foglio(std::size_t{0});
  if (!foglio) return errore("foglio «" + cartella->nomi_fogli()[0] + "» non leggibile: " + foglio.error());
  auto righe = righe_foglio(*foglio, limiti.celle_righe);
  if (!righe) return errore("foglio «" + cartella->nomi_fogli()[0] + "» non leggibile: " + righe.error());
  return TabellaFoglio{std::move(*righe), note_foglio(*foglio)};
}

Result<RigheTabella> leggi_xlsx(const std::string& percorso) {
  auto t = leggi_xlsx_con_note(percorso);
  if (!t) return errore(t.error());
  return std::move(t->righe);
}
