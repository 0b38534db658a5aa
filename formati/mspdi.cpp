#include "formati/mspdi.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

#include "evm-db/data_ora.h"
#include "evm-db/testo.h"
#include "formati/xml.h"

namespace {

// The fields of one record: a short list searched by name. Entries are reused from record to record (only the
// count is reset), so a plan of thousands of tasks does not allocate its field names and texts again each time.
struct Campi {
  struct Voce {
    std::string nome, testo;
  };
  std::vector<Voce> voci;
  std::size_t n = 0;

  void svuota() { n = 0; }
  const std::string* trova(std::string_view nome) const {
    for (std::size_t i = 0; i < n; ++i)
      if (voci[i].nome == nome) return &voci[i].testo;
    return nullptr;
  }
  void aggiungi(std::string_view nome, std::string_view pezzo) {
    for (std::size_t i = 0; i < n; ++i)
      if (voci[i].nome == nome) {
        voci[i].testo.append(pezzo);
        return;
      }
    if (n == voci.size()) voci.emplace_back();
    voci[n].nome.assign(nome);
    voci[n].testo.assign(pezzo);
    ++n;
  }
};

enum class TipoRecord { nessuno, task, risorsa, assegnazione };

std::optional<double> numero(const Campi& c, const char* nome) {
  auto it = c.trova(nome);
  if (!it) return std::nullopt;
  auto s = taglia_spazi(*it);
  if (s.empty()) return std::nullopt;
  if (s.front() == '+') s.remove_prefix(1);
  double x = 0;
  auto [fine, ec] = std::from_chars(s.data(), s.data() + s.size(), x);
  if (ec != std::errc() || fine != s.data() + s.size() || !std::isfinite(x)) return std::nullopt;
  return x;
}

std::optional<std::string> campo(const Campi& c, const char* nome) {
  auto it = c.trova(nome);
  if (!it) return std::nullopt;
  auto s = taglia_spazi(*it);
  if (s.empty()) return std::nullopt;
  return std::string(s);
}

// An MSPDI timestamp ("2025-03-10T08:00:00") read without the general date parser when its day is plainly valid;
// anything else goes through interpreta_data.
std::optional<std::string> data_mspdi(const std::string& s) {
  auto cifre = [&](std::size_t a, std::size_t b) {
    int v = 0;
    for (std::size_t i = a; i < b; ++i) {
      if (s[i] < '0' || s[i] > '9') return -1;
      v = v * 10 + (s[i] - '0');
    }
    return v;
  };
  if (s.size() >= 10 && s[4] == '-' && s[7] == '-' && (s.size() == 10 || s[10] == 'T')) {
    int a = cifre(0, 4), m = cifre(5, 7), g = cifre(8, 10);
    static constexpr int kGiorni[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (a >= 1 && m >= 1 && m <= 12 && g >= 1 && g <= kGiorni[m - 1]) return s.substr(0, 10);
  }
  return interpreta_data(s);
}

int64_t arrotonda(double x) {
  double r = std::round(x);
  if (!(r > -9.2233720368547758e18)) return std::numeric_limits<int64_t>::min();
  if (!(r < 9.2233720368547758e18)) return std::numeric_limits<int64_t>::max();
  return static_cast<int64_t>(r);
}

// A link whose lag is a percentage of the predecessor's duration, resolved once every task is known.
struct LagPercentuale {
  std::size_t task, legame;
  double percento;
};

struct LettoreMspdi : LettoreXml {
  ListePiano p;
  std::vector<std::string> pila;
  TipoRecord tipo = TipoRecord::nessuno;
  std::size_t profondita_record = 0;
  Campi campi;
  std::vector<Campi> legami;
  std::size_t n_legami = 0;
  bool in_cdata = false;
  std::string minuti_per_giorno_testo;
  // Lags given as a percentage of the predecessor's duration.
  std::vector<LagPercentuale> lag_percentuali;

  LettoreMspdi() { profondita_massima = 256; }

  void apri(std::string_view nome, const char**) override {
    pila.emplace_back(nome);
    if (tipo == TipoRecord::nessuno) {
      if (pila.size() >= 2) {
        const std::string& genitore = pila[pila.size() - 2];
        TipoRecord t = TipoRecord::nessuno;
        if (nome == "Task" && genitore == "Tasks") t = TipoRecord::task;
        if (nome == "Resource" && genitore == "Resources") t = TipoRecord::risorsa;
        if (nome == "Assignment" && genitore == "Assignments") t = TipoRecord::assegnazione;
        if (t != TipoRecord::nessuno) {
          tipo = t;
          profondita_record = pila.size();
          campi.svuota();
          for (std::size_t i = 0; i < n_legami; ++i) legami[i].svuota();
          n_legami = 0;
        }
      }
    } else if (pila.size() - 1 == profondita_record && nome == "PredecessorLink") {
      if (n_legami == legami.size()) legami.emplace_back();
      legami[n_legami++].svuota();
    }
  }

  void cdata(bool dentro) override { in_cdata = dentro; }

  void testo(std::string_view s) override {
    if (in_cdata) return;  // the text of a CDATA section reaches no field
    if (tipo == TipoRecord::nessuno) {
      // The project's own working day length: a direct child of the root.
      if (pila.size() == 2 && pila[1] == "MinutesPerDay") minuti_per_giorno_testo.append(s);
      return;
    }
    if (pila.size() == profondita_record + 1) {
      campi.aggiungi(pila.back(), s);
    } else if (pila.size() == profondita_record + 2 && pila[pila.size() - 2] == "PredecessorLink" && n_legami > 0) {
      legami[n_legami - 1].aggiungi(pila.back(), s);
    }
  }

  void chiudi(std::string_view) override {
    std::size_t prima = pila.size();
    if (!pila.empty()) pila.pop_back();
    if (tipo != TipoRecord::nessuno && prima == profondita_record) {
      chiudi_record();
      tipo = TipoRecord::nessuno;
    }
  }

  void chiudi_record() {
    switch (tipo) {
      case TipoRecord::task: chiudi_task(); break;
      case TipoRecord::risorsa: chiudi_risorsa(); break;
      case TipoRecord::assegnazione: chiudi_assegnazione(); break;
      case TipoRecord::nessuno: break;
    }
  }

  void chiudi_task() {
    auto uid = campo(campi, "UID");
    if (!uid || *uid == "0") return;
    TaskImportato t;
    t.uid = *uid;
    if (auto n = campo(campi, "Name")) {
      t.name = *n;
    } else {
      p.warnings.push_back("task UID " + t.uid + " senza nome: importato comunque");
    }
    t.wbs = campo(campi, "WBS");
    t.is_summary = campo(campi, "Summary") == "1";
    t.is_milestone = campo(campi, "Milestone") == "1";
    auto critico = campo(campi, "Critical");
    t.is_critical = critico == "1";
    t.critico_presente = critico.has_value();
    if (auto d = campo(campi, "Start")) t.start = data_mspdi(*d);
    if (auto d = campo(campi, "Finish")) t.finish = data_mspdi(*d);
    if (auto d = campo(campi, "ActualStart")) t.actual_start = data_mspdi(*d);
    if (auto d = campo(campi, "ActualFinish")) t.actual_finish = data_mspdi(*d);
    std::optional<double> ore;
    if (auto d = campo(campi, "Duration")) ore = durata_iso_in_ore(*d);
    if (auto w = campo(campi, "Work")) t.work_hours = durata_iso_in_ore(*w);
    t.pct_complete = numero(campi, "PercentComplete");
    t.cost = numero(campi, "Cost");
    // Stored in hours for now; turned into days of the project's length once MinutesPerDay is known.
    if (ore) t.duration_days = *ore;
    if (auto s = numero(campi, "TotalSlack")) t.float_days = *s / 10.0;  // minutes for now
    for (std::size_t k = 0; k < n_legami; ++k) {
      const Campi& l = legami[k];
      auto pred = campo(l, "PredecessorUID");
      if (!pred) continue;
      LegameImportato x;
      x.pred_uid = *pred;
      auto ty = campo(l, "Type");
      x.type = !ty || ty->size() != 1 ? "FS"
               : *ty == "0"           ? "FF"
               : *ty == "1"           ? "FS"
               : *ty == "2"           ? "SF"
               : *ty == "3"           ? "SS"
                                      : "FS";
      auto formato = campo(l, "LagFormat");
      auto lag = numero(l, "LinkLag");
      // Percent formats (19 %, 20 elapsed %, and their estimated forms 51, 52): LinkLag holds tenths of a
      // percent of the predecessor's duration, not tenths of minutes.
      if (formato && (*formato == "19" || *formato == "20" || *formato == "51" || *formato == "52")) {
        lag_percentuali.push_back({p.tasks.size(), t.predecessors.size(), lag ? *lag / 10.0 : 0.0});
      } else if (lag) {
        x.lag_minutes = arrotonda(*lag / 10.0);
      }
      t.predecessors.push_back(std::move(x));
    }
    p.tasks.push_back(std::move(t));
  }

  void chiudi_risorsa() {
    auto uid = campo(campi, "UID");
    if (!uid || *uid == "0") return;
    RisorsaImportata r;
    r.uid = *uid;
    r.name = campo(campi, "Name").value_or("");
    auto ty = campo(campi, "Type");
    r.type = ty == "0" ? "materiale" : ty == "2" ? "costo" : "lavoro";
    r.std_rate = numero(campi, "StandardRate");
    r.overtime_rate = numero(campi, "OvertimeRate");
    r.cost_per_use = numero(campi, "CostPerUse");
    p.resources.push_back(std::move(r));
  }

  void chiudi_assegnazione() {
    auto t = campo(campi, "TaskUID");
    auto r = campo(campi, "ResourceUID");
    if (!t || *t == "0" || !r) return;
    // The placeholder for "no resource" is written as 65535 or, by some versions, -65535.
    if (*r == "65535" || *r == "-65535") return;
    p.assignments.push_back(AssegnazioneImportata{*t, *r, numero(campi, "Units").value_or(1.0)});
  }

  // Durations, slack and percentage lags in the project's own working day.
  void completa() {
    double minuti_giorno = 480;
    {
      auto s = taglia_spazi(minuti_per_giorno_testo);
      double x = 0;
      auto [fine, ec] = std::from_chars(s.data(), s.data() + s.size(), x);
      if (!s.empty() && ec == std::errc() && fine == s.data() + s.size() && std::isfinite(x) && x > 0 && x <= 1440)
        minuti_giorno = x;
    }
    std::unordered_map<std::string, double> ore_per_uid;
    for (auto& t : p.tasks) {
      if (t.duration_days) {
        ore_per_uid[t.uid] = *t.duration_days;
        t.duration_days = *t.duration_days * 60.0 / minuti_giorno;
      }
      if (t.float_days) t.float_days = *t.float_days / minuti_giorno;
    }
    for (const auto& lp : lag_percentuali) {
      auto& t = p.tasks[lp.task];
      auto& l = t.predecessors[lp.legame];
      auto it = ore_per_uid.find(l.pred_uid);
      if (it == ore_per_uid.end()) {
        l.lag_minutes = 0;
        p.warnings.push_back("task " + t.uid + ": ritardo in percentuale verso il predecessore UID " + l.pred_uid +
                             " senza durata nota: ritardo posto a 0");
      } else {
        l.lag_minutes = arrotonda(it->second * 60.0 * lp.percento / 100.0);
      }
    }
  }
};

}  // namespace

std::optional<double> durata_iso_in_ore(std::string_view testo) {
  auto s = taglia_spazi(testo);
  if (s.size() < 2 || s[0] != 'P' || s[1] != 'T') return std::nullopt;
  double ore = 0;
  std::string buf;
  for (std::size_t i = 2; i < s.size(); ++i) {
    char c = s[i];
    if (c == 'H' || c == 'M' || c == 'S') {
      double x = 0;
      std::string_view b = buf;
      if (!b.empty() && b.front() == '+') b.remove_prefix(1);
      auto [fine, ec] = std::from_chars(b.data(), b.data() + b.size(), x);
      if (b.empty() || ec != std::errc() || fine != b.data() + b.size()) return std::nullopt;
      ore += c == 'H' ? x : c == 'M' ? x / 60.0 : x / 3600.0;
      buf.clear();
    } else {
      buf += c;
    }
  }
  if (!std::isfinite(ore)) return std::nullopt;
  return ore;
}

Result<ListePiano> leggi_mspdi(std::string_view testo) {
  if (testo.starts_with("\xEF\xBB\xBF")) testo.remove_prefix(3);
  LettoreMspdi l;
  // An exported task takes at least a few hundred bytes: room for that many, so the list is not moved as it grows
  // (the reserve stays proportional to the file, which is in memory already).
  l.p.tasks.reserve(std::min<std::size_t>(testo.size() / 400, 1u << 20));
  if (!l.analizza_tutto(testo)) {
    switch (l.guasto()) {
      case GuastoXml::entita: return errore("entità XML non valida: " + l.descrizione());
      case GuastoXml::testo: return errore("testo XML non valido: " + l.descrizione());
      default: return errore("XML non valido: " + l.descrizione());
    }
  }
  if (l.p.tasks.empty()) return errore("nessun task trovato nel file XML: è un export di MS Project?");
  l.completa();
  return std::move(l.p);
}
