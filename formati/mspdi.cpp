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
  std::string pred_uid, task_uid;
  double percento;
};

bool formato_percentuale(const std::optional<std::string>& f) {
  // 19 %, 20 elapsed %, and their estimated forms 51, 52: LinkLag holds tenths of a percent of the predecessor's
  // duration, not tenths of minutes.
  return f && (*f == "19" || *f == "20" || *f == "51" || *f == "52");
}

}  // namespace

class LettoreMspdi : public LettoreXml {
 public:
  explicit LettoreMspdi(RicevitoreMspdi& r) : r_(r), risolve_(r.risolve_ritardi_percentuali()) {
    profondita_massima = 256;
  }

  std::size_t task_consegnati = 0;

  void apri(std::string_view nome, const char**) override {
    if (n_pila_ == pila_.size()) pila_.emplace_back();
    pila_[n_pila_++].assign(nome);
    if (tipo_ == TipoRecord::nessuno) {
      if (n_pila_ >= 2) {
        const std::string& genitore = pila_[n_pila_ - 2];
        TipoRecord t = TipoRecord::nessuno;
        if (nome == "Task" && genitore == "Tasks") t = TipoRecord::task;
        if (nome == "Resource" && genitore == "Resources") t = TipoRecord::risorsa;
        if (nome == "Assignment" && genitore == "Assignments") t = TipoRecord::assegnazione;
        if (t != TipoRecord::nessuno) {
          tipo_ = t;
          profondita_record_ = n_pila_;
          campi_.svuota();
          for (std::size_t i = 0; i < n_legami_; ++i) legami_[i].svuota();
          n_legami_ = 0;
        }
      }
    } else if (n_pila_ - 1 == profondita_record_) {
      if (nome == "PredecessorLink") {
        if (n_legami_ == legami_.size()) legami_.emplace_back();
        legami_[n_legami_++].svuota();
      } else if (tipo_ == TipoRecord::task) {
        // The file carries a scheduling field when any task holds its element, even an empty one.
        colonne_.start = colonne_.start || nome == "Start";
        colonne_.finish = colonne_.finish || nome == "Finish";
        colonne_.float_days = colonne_.float_days || nome == "TotalSlack";
        colonne_.is_critical = colonne_.is_critical || nome == "Critical";
      }
    }
  }

  void cdata(bool dentro) override { in_cdata_ = dentro; }

  void testo(std::string_view s) override {
    if (in_cdata_) return;  // the text of a CDATA section reaches no field
    if (tipo_ == TipoRecord::nessuno) {
      // The project's own working day length: a direct child of the root, the first one only.
      if (n_pila_ == 2 && !giornata_letta_ && pila_[1] == "MinutesPerDay") minuti_per_giorno_testo_.append(s);
      return;
    }
    if (n_pila_ == profondita_record_ + 1) {
      campi_.aggiungi(pila_[n_pila_ - 1], s);
    } else if (n_pila_ == profondita_record_ + 2 && pila_[n_pila_ - 2] == "PredecessorLink" && n_legami_ > 0) {
      legami_[n_legami_ - 1].aggiungi(pila_[n_pila_ - 1], s);
    }
  }

  void chiudi(std::string_view) override {
    const std::size_t prima = n_pila_;
    if (tipo_ == TipoRecord::nessuno && prima == 2 && !giornata_letta_ && pila_[1] == "MinutesPerDay") {
      giornata_letta_ = true;
      giornata_da_task_ = task_consegnati;
      auto s = taglia_spazi(minuti_per_giorno_testo_);
      double x = 0;
      auto [fine, ec] = std::from_chars(s.data(), s.data() + s.size(), x);
      if (!s.empty() && ec == std::errc() && fine == s.data() + s.size() && std::isfinite(x) && x > 0 && x <= 1440)
        minuti_giorno_ = x;
    }
    if (n_pila_ > 0) --n_pila_;
    if (tipo_ != TipoRecord::nessuno && prima == profondita_record_) {
      switch (tipo_) {
        case TipoRecord::task: chiudi_task(); break;
        case TipoRecord::risorsa: chiudi_risorsa(); break;
        case TipoRecord::assegnazione: chiudi_assegnazione(); break;
        case TipoRecord::nessuno: break;
      }
      tipo_ = TipoRecord::nessuno;
    }
  }

  // Percentage lags, now that every task's duration is known, and what the receiver must know of the whole file.
  void completa() {
    ChiusuraMspdi c;
    c.minuti_giorno = minuti_giorno_;
    c.task_con_giornata_predefinita = giornata_letta_ ? giornata_da_task_ : 0;
    c.colonne = colonne_;
    for (const auto& lp : lag_percentuali_) {
      auto it = ore_per_uid_.find(lp.pred_uid);
      if (it == ore_per_uid_.end()) {
        r_.avviso("task " + lp.task_uid + ": ritardo in percentuale verso il predecessore UID " + lp.pred_uid +
                  " senza durata nota: ritardo posto a 0");
        c.ritardi.push_back({lp.task, lp.legame, 0});
      } else {
        c.ritardi.push_back({lp.task, lp.legame, arrotonda(it->second * 60.0 * lp.percento / 100.0 * 480.0 /
                                                           minuti_giorno_)});
      }
    }
    r_.chiudi(c);
  }

 private:
  void chiudi_task() {
    auto uid = campo(campi_, "UID");
    if (!uid || *uid == "0") return;
    TaskImportato t;
    t.uid = *uid;
    if (auto n = campo(campi_, "Name")) {
      t.name = *n;
    } else {
      r_.avviso("task UID " + t.uid + " senza nome: importato comunque");
    }
    t.wbs = campo(campi_, "WBS");
    t.is_summary = campo(campi_, "Summary") == "1";
    t.is_milestone = campo(campi_, "Milestone") == "1";
    t.is_critical = campo(campi_, "Critical") == "1";
    if (auto d = campo(campi_, "Start")) t.start = data_mspdi(*d);
    if (auto d = campo(campi_, "Finish")) t.finish = data_mspdi(*d);
    if (auto d = campo(campi_, "ActualStart")) t.actual_start = data_mspdi(*d);
    if (auto d = campo(campi_, "ActualFinish")) t.actual_finish = data_mspdi(*d);
    std::optional<double> ore;
    if (auto d = campo(campi_, "Duration")) ore = durata_iso_in_ore(*d);
    if (auto w = campo(campi_, "Work")) t.work_hours = durata_iso_in_ore(*w);
    t.pct_complete = numero(campi_, "PercentComplete");
    t.cost = numero(campi_, "Cost");
    if (ore) {
      t.duration_days = *ore * 60.0 / minuti_giorno_;
      if (risolve_) ore_per_uid_[t.uid] = *ore;
    }
    if (auto s = numero(campi_, "TotalSlack")) t.float_days = *s / 10.0 / minuti_giorno_;
    for (std::size_t k = 0; k < n_legami_; ++k) {
      const Campi& l = legami_[k];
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
      auto lag = numero(l, "LinkLag");
      if (formato_percentuale(campo(l, "LagFormat"))) {
        if (risolve_)
          lag_percentuali_.push_back(
              {task_consegnati, t.predecessors.size(), x.pred_uid, t.uid, lag ? *lag / 10.0 : 0.0});
      } else if (lag) {
        // Tenths of minutes of the project's day, told in minutes of a day of 480 like every lag of the plan.
        x.lag_minutes = arrotonda(*lag / 10.0 * 480.0 / minuti_giorno_);
      }
      t.predecessors.push_back(std::move(x));
    }
    ++task_consegnati;
    r_.task(std::move(t));
  }

  void chiudi_risorsa() {
    auto uid = campo(campi_, "UID");
    if (!uid || *uid == "0") return;
    RisorsaImportata r;
    r.uid = *uid;
    r.name = campo(campi_, "Name").value_or("");
    auto ty = campo(campi_, "Type");
    r.type = ty == "0" ? "materiale" : ty == "2" ? "costo" : "lavoro";
    r.std_rate = numero(campi_, "StandardRate");
    r.overtime_rate = numero(campi_, "OvertimeRate");
    r.cost_per_use = numero(campi_, "CostPerUse");
    r_.risorsa(std::move(r));
  }

  void chiudi_assegnazione() {
    auto t = campo(campi_, "TaskUID");
    auto r = campo(campi_, "ResourceUID");
    if (!t || *t == "0" || !r) return;
    // The placeholder for "no resource" is written as 65535 or, by some versions, -65535.
    if (*r == "65535" || *r == "-65535") return;
    r_.assegnazione(AssegnazioneImportata{*t, *r, numero(campi_, "Units").value_or(1.0)});
  }

  RicevitoreMspdi& r_;
  const bool risolve_;
  // The open elements, outermost first: the first `n_pila_` entries, kept between records so that their texts are
  // not allocated again for every element of a large file.
  std::vector<std::string> pila_;
  std::size_t n_pila_ = 0;
  TipoRecord tipo_ = TipoRecord::nessuno;
  std::size_t profondita_record_ = 0;
  Campi campi_;
  std::vector<Campi> legami_;
  std::size_t n_legami_ = 0;
  bool in_cdata_ = false;
  std::string minuti_per_giorno_testo_;
  bool giornata_letta_ = false;
  std::size_t giornata_da_task_ = 0;
  double minuti_giorno_ = 480;
  ColonnePiano colonne_{false, false, false, false};
  std::unordered_map<std::string, double> ore_per_uid_;
  std::vector<LagPercentuale> lag_percentuali_;
};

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

void RaccoltaMspdi::chiudi(const ChiusuraMspdi& c) {
  // Tasks read before an out-of-order MinutesPerDay were told in days of 480 minutes.
  const double fattore = 480.0 / c.minuti_giorno;
  if (fattore != 1.0) {
    for (std::size_t i = 0; i < c.task_con_giornata_predefinita && i < liste.tasks.size(); ++i) {
      auto& t = liste.tasks[i];
      if (t.duration_days) t.duration_days = *t.duration_days * fattore;
      if (t.float_days) t.float_days = *t.float_days * fattore;
      for (auto& l : t.predecessors) l.lag_minutes = arrotonda(static_cast<double>(l.lag_minutes) * fattore);
    }
  }
  for (const auto& r : c.ritardi)
    if (r.task < liste.tasks.size() && r.legame < liste.tasks[r.task].predecessors.size())
      liste.tasks[r.task].predecessors[r.legame].lag_minutes = r.lag_minutes;
  liste.colonne = c.colonne;
}

LetturaMspdi::LetturaMspdi(RicevitoreMspdi& ricevitore) : lettore_(std::make_unique<LettoreMspdi>(ricevitore)) {}
LetturaMspdi::~LetturaMspdi() = default;

bool LetturaMspdi::analizza(std::string_view pezzo, bool ultimo) {
  if (inizio_) {
    // A byte-order mark may arrive split over the first pieces: the first three bytes are looked at together.
    const std::size_t presi = std::min(pezzo.size(), 3 - bom_.size());
    bom_.append(pezzo.substr(0, presi));
    pezzo.remove_prefix(presi);
    if (bom_.size() < 3 && !ultimo) return true;
    inizio_ = false;
    const std::string_view testa = bom_ == "\xEF\xBB\xBF" ? std::string_view() : std::string_view(bom_);
    const bool fine = ultimo && pezzo.empty();
    if (!lettore_->analizza(testa, fine)) return false;
    if (fine) return true;
  }
  return lettore_->analizza(pezzo, ultimo);
}

Result<std::size_t> LetturaMspdi::concludi() {
  switch (lettore_->guasto()) {
    case GuastoXml::nessuno: break;
    case GuastoXml::entita: return errore("entità XML non valida: " + lettore_->descrizione());
    case GuastoXml::testo: return errore("testo XML non valido: " + lettore_->descrizione());
    default: return errore("XML non valido: " + lettore_->descrizione());
  }
  if (lettore_->task_consegnati == 0) return errore("nessun task trovato nel file XML: è un export di MS Project?");
  lettore_->completa();
  return lettore_->task_consegnati;
}

Result<ListePiano> leggi_mspdi(std::string_view testo) {
  RaccoltaMspdi raccolta;
  LetturaMspdi lettura(raccolta);
  lettura.analizza(testo, true);
  auto n = lettura.concludi();
  if (!n) return errore(n.error());
  return std::move(raccolta.liste);
}
