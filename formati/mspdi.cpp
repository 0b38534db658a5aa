#include "formati/mspdi.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/avvisi.h"
#include "base/data_ora.h"
#include "base/testo.h"
#include "formati/testi_compatti.h"
#include "formati/xml.h"

namespace {

// The elements whose text the reader keeps: the fields of the three records and of a task's links. Any other child
// of a record (and there are dozens in an export) is passed over without its text being stored.
enum class Campo : uint8_t {
  ActualFinish, ActualStart, Cost, CostPerUse, Critical, Duration, Finish, LagFormat, LinkLag, Milestone, Name,
  OvertimeRate, PercentComplete, PredecessorUID, ResourceUID, StandardRate, Start, Summary, TaskUID, TotalSlack, Type,
  UID, Units, WBS, Work, nessuno,
};
constexpr std::size_t kCampi = static_cast<std::size_t>(Campo::nessuno);

constexpr std::string_view kNomiCampi[kCampi] = {
    "ActualFinish", "ActualStart", "Cost", "CostPerUse", "Critical", "Duration", "Finish", "LagFormat", "LinkLag",
    "Milestone", "Name", "OvertimeRate", "PercentComplete", "PredecessorUID", "ResourceUID", "StandardRate", "Start",
    "Summary", "TaskUID", "TotalSlack", "Type", "UID", "Units", "WBS", "Work",
};

Campo campo_da_nome(std::string_view nome) {
  // Lengths first: most names an export holds have no field's length, and the rest share it with one or two.
  for (std::size_t i = 0; i < kCampi; ++i)
    if (kNomiCampi[i].size() == nome.size() && kNomiCampi[i] == nome) return static_cast<Campo>(i);
  return Campo::nessuno;
}

constexpr uint32_t bit(Campo c) { return 1u << static_cast<unsigned>(c); }

// The fields each use reads.
uint32_t campi_letti(UsoMspdi uso) {
  switch (uso) {
    case UsoMspdi::piano: return (1u << kCampi) - 1;
    case UsoMspdi::sintesi:
      // The WBS code only for the warning a control character in it gives, the import's own.
      return bit(Campo::UID) | bit(Campo::Name) | bit(Campo::WBS) | bit(Campo::Summary) | bit(Campo::Cost) |
             bit(Campo::Work) | bit(Campo::Duration) | bit(Campo::PredecessorUID) | bit(Campo::LagFormat) |
             bit(Campo::StandardRate) | bit(Campo::TaskUID) | bit(Campo::ResourceUID);
    case UsoMspdi::conteggio: return bit(Campo::UID);
  }
  return 0;
}

// The texts of one record's fields (or of one link), reused from record to record so that a plan of thousands of
// tasks does not allocate them again each time. A child element that occurs twice gives the two texts joined.
struct Campi {
  std::array<std::string, kCampi> testi;
  uint32_t presenti = 0;
  // The fields that a use does not read are only measured: a text beyond the bound refuses the file whatever the
  // use, so that a preview refuses what the import would.
  std::array<std::size_t, kCampi> lunghezze{};
  uint32_t misurati = 0;

  void svuota() { presenti = misurati = 0; }
  const std::string* trova(Campo c) const {
    const auto i = static_cast<std::size_t>(c);
    return presenti & (1u << i) ? &testi[i] : nullptr;
  }
  // False when the text goes beyond the bound of a field: a name is kept one byte past it (which tells the reader
  // to cut it), any other text is refused.
  bool aggiungi(Campo c, std::string_view pezzo) {
    const auto i = static_cast<std::size_t>(c);
    if (!(presenti & (1u << i))) {
      presenti |= 1u << i;
      testi[i].clear();
    }
    std::string& t = testi[i];
    if (c == Campo::Name) {
      t.append(pezzo.substr(0, kMassimoTestoPiano + 1 - std::min(t.size(), kMassimoTestoPiano + 1)));
      return true;
    }
    if (t.size() + pezzo.size() > kMassimoTestoPiano) return false;
    t.append(pezzo);
    return true;
  }
  // The same bound as `aggiungi`, for a field whose text is not kept.
  bool misura(Campo c, std::string_view pezzo) {
    const auto i = static_cast<std::size_t>(c);
    if (c == Campo::Name) return true;  // a name is cut, never refused
    if (!(misurati & (1u << i))) {
      misurati |= 1u << i;
      lunghezze[i] = 0;
    }
    lunghezze[i] += pezzo.size();
    return lunghezze[i] <= kMassimoTestoPiano;
  }
  bool ricevi(Campo c, bool conserva, std::string_view pezzo) {
    return conserva ? aggiungi(c, pezzo) : misura(c, pezzo);
  }
};

enum class TipoRecord { nessuno, task, risorsa, assegnazione };

std::optional<double> numero(const Campi& c, Campo nome) {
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

std::optional<std::string> campo(const Campi& c, Campo nome) {
  auto it = c.trova(nome);
  if (!it) return std::nullopt;
  auto s = taglia_spazi(*it);
  if (s.empty()) return std::nullopt;
  return std::string(s);
}

// A flag field holding "1", read without copying its text.
bool vale_uno(const Campi& c, Campo nome) {
  auto it = c.trova(nome);
  return it && taglia_spazi(*it) == "1";
}

// The elements the reader's structure depends on; every other name is `altro`.
enum class Elemento : uint8_t { altro, Tasks, Task, Resources, Resource, Assignments, Assignment, PredecessorLink,
                                MinutesPerDay };

Elemento elemento_da_nome(std::string_view n) {
  switch (n.size()) {
    case 4: return n == "Task" ? Elemento::Task : Elemento::altro;
    case 5: return n == "Tasks" ? Elemento::Tasks : Elemento::altro;
    case 8: return n == "Resource" ? Elemento::Resource : Elemento::altro;
    case 9: return n == "Resources" ? Elemento::Resources : Elemento::altro;
    case 10: return n == "Assignment" ? Elemento::Assignment : Elemento::altro;
    case 11: return n == "Assignments" ? Elemento::Assignments : Elemento::altro;
    case 13: return n == "MinutesPerDay" ? Elemento::MinutesPerDay : Elemento::altro;
    case 15: return n == "PredecessorLink" ? Elemento::PredecessorLink : Elemento::altro;
    default: return Elemento::altro;
  }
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
  explicit LettoreMspdi(RicevitoreMspdi& r)
      : r_(r), letti_(campi_letti(r.uso())), risolve_(r.uso() != UsoMspdi::conteggio) {
    profondita_massima = 256;
  }

  std::size_t task_consegnati = 0;

  void apri(std::string_view nome, const char**) override {
    const Elemento e = elemento_da_nome(nome);
    Campo c = Campo::nessuno;
    if (tipo_ == TipoRecord::nessuno) {
      if (!pila_.empty()) {
        const Elemento genitore = pila_.back().elemento;
        TipoRecord t = TipoRecord::nessuno;
        if (e == Elemento::Task && genitore == Elemento::Tasks) t = TipoRecord::task;
        if (e == Elemento::Resource && genitore == Elemento::Resources) t = TipoRecord::risorsa;
        if (e == Elemento::Assignment && genitore == Elemento::Assignments) t = TipoRecord::assegnazione;
        if (t != TipoRecord::nessuno) {
          tipo_ = t;
          profondita_record_ = pila_.size() + 1;
          campi_.svuota();
          n_legami_ = 0;
        }
      }
    } else if (pila_.size() == profondita_record_) {
      // A direct child of the record element.
      if (e == Elemento::PredecessorLink) {
        if (n_legami_ == legami_.size()) legami_.emplace_back();
        legami_[n_legami_++].svuota();
      } else {
        c = campo_da_nome(nome);
        if (tipo_ == TipoRecord::task) {
          // The file carries a scheduling field when any task holds its element, even an empty one.
          colonne_.start = colonne_.start || c == Campo::Start;
          colonne_.finish = colonne_.finish || c == Campo::Finish;
          colonne_.float_days = colonne_.float_days || c == Campo::TotalSlack;
          colonne_.is_critical = colonne_.is_critical || c == Campo::Critical;
        }
      }
    } else if (pila_.size() == profondita_record_ + 1 && pila_.back().elemento == Elemento::PredecessorLink) {
      c = campo_da_nome(nome);
    }
    pila_.push_back({e, c, c != Campo::nessuno && (letti_ & bit(c)) != 0});
  }

  void cdata(bool dentro) override { in_cdata_ = dentro; }

  void testo(std::string_view s) override {
    if (in_cdata_ || pila_.empty()) return;  // the text of a CDATA section reaches no field
    const Aperto& a = pila_.back();
    if (tipo_ == TipoRecord::nessuno) {
      // The project's own working day length: a direct child of the root, the first one only.
      if (pila_.size() == 2 && !giornata_letta_ && a.elemento == Elemento::MinutesPerDay) {
        if (minuti_per_giorno_testo_.size() + s.size() > kMassimoTestoPiano)
          return ferma("elemento «MinutesPerDay» oltre " + std::to_string(kMassimoTestoPiano) + " byte");
        minuti_per_giorno_testo_.append(s);
      }
      return;
    }
    if (a.campo == Campo::nessuno) return;
    bool entro = true;
    if (pila_.size() == profondita_record_ + 1) {
      entro = campi_.ricevi(a.campo, a.conserva, s);
    } else if (n_legami_ > 0) {  // a field of a link: the only other element given a field on opening
      entro = legami_[n_legami_ - 1].ricevi(a.campo, a.conserva, s);
    }
    if (!entro) {
      const char* di = tipo_ == TipoRecord::task ? "di un task" : tipo_ == TipoRecord::risorsa ? "di una risorsa"
                                                                                              : "di un'assegnazione";
      ferma("elemento «" + std::string(kNomiCampi[static_cast<std::size_t>(a.campo)]) + "» " + di + " oltre " +
            std::to_string(kMassimoTestoPiano) + " byte");
    }
  }

  void chiudi(std::string_view) override {
    const std::size_t prima = pila_.size();
    if (prima == 0) return;
    if (tipo_ == TipoRecord::nessuno && prima == 2 && !giornata_letta_ &&
        pila_.back().elemento == Elemento::MinutesPerDay) {
      giornata_letta_ = true;
      giornata_da_task_ = task_consegnati;
      auto s = taglia_spazi(minuti_per_giorno_testo_);
      double x = 0;
      auto [fine, ec] = std::from_chars(s.data(), s.data() + s.size(), x);
      if (!s.empty() && ec == std::errc() && fine == s.data() + s.size() && std::isfinite(x) && x > 0 && x <= 1440)
        minuti_giorno_ = x;
    }
    pila_.pop_back();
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
    // The duration of a UID that several tasks share is the last one's, as a map filled in file order would keep.
    if (giornata_letta_ && minuti_giorno_ != 480)
      for (const auto& l : lag_prima_della_giornata_)
        if (l.task < giornata_da_task_)
          c.ritardi.push_back({l.task, l.legame, arrotonda(l.decimi / 10.0 * 480.0 / minuti_giorno_)});
    if (!lag_percentuali_.empty()) uid_.ordina(ore_);
    for (const auto& lp : lag_percentuali_) {
      auto [da, a] = uid_.uguali(ore_, lp.pred_uid);
      if (da == a) {
        if (avvisi_.da_dare(TipoAvviso::ritardo_percentuale))
          r_.avviso("task " + lp.task_uid + ": ritardo in percentuale verso il predecessore UID " + lp.pred_uid +
                    " senza durata nota: ritardo posto a 0");
        c.ritardi.push_back({lp.task, lp.legame, 0});
      } else {
        const double ore = std::prev(a)->second;
        c.ritardi.push_back({lp.task, lp.legame, arrotonda(ore * 60.0 * lp.percento / 100.0 * 480.0 / minuti_giorno_)});
      }
    }
    for (auto& a : avvisi_.riepilogo()) r_.avviso(std::move(a));
    r_.chiudi(c);
  }

 private:
  void chiudi_task() {
    auto uid = campo(campi_, Campo::UID);
    if (!uid || *uid == "0") return;
    TaskImportato t;
    t.uid = std::move(*uid);
    if (auto n = nome("task", t.uid)) {
      t.name = std::move(*n);
    } else if (avvisi_.da_dare(TipoAvviso::task_senza_nome)) {
      r_.avviso("task UID " + t.uid + " senza nome: importato comunque");
    }
    t.wbs = campo(campi_, Campo::WBS);
    if (t.wbs) ripulito("task", t.uid, "WBS", *t.wbs);
    t.is_summary = vale_uno(campi_, Campo::Summary);
    t.is_milestone = vale_uno(campi_, Campo::Milestone);
    t.is_critical = vale_uno(campi_, Campo::Critical);
    if (auto d = campo(campi_, Campo::Start)) t.start = data_mspdi(*d);
    if (auto d = campo(campi_, Campo::Finish)) t.finish = data_mspdi(*d);
    if (auto d = campo(campi_, Campo::ActualStart)) t.actual_start = data_mspdi(*d);
    if (auto d = campo(campi_, Campo::ActualFinish)) t.actual_finish = data_mspdi(*d);
    std::optional<double> ore;
    if (auto d = campo(campi_, Campo::Duration)) ore = durata_iso_in_ore(*d);
    if (auto w = campo(campi_, Campo::Work)) t.work_hours = durata_iso_in_ore(*w);
    t.pct_complete = numero(campi_, Campo::PercentComplete);
    t.cost = numero(campi_, Campo::Cost);
    if (ore) {
      t.duration_days = *ore * 60.0 / minuti_giorno_;
      if (risolve_) ore_.emplace_back(uid_.aggiungi(t.uid), *ore);
    }
    if (auto s = numero(campi_, Campo::TotalSlack)) t.float_days = *s / 10.0 / minuti_giorno_;
    for (std::size_t k = 0; k < n_legami_; ++k) {
      const Campi& l = legami_[k];
      auto pred = campo(l, Campo::PredecessorUID);
      if (!pred) continue;
      LegameImportato x;
      x.pred_uid = *pred;
      auto ty = campo(l, Campo::Type);
      x.type = !ty || ty->size() != 1 ? "FS"
               : *ty == "0"           ? "FF"
               : *ty == "1"           ? "FS"
               : *ty == "2"           ? "SF"
               : *ty == "3"           ? "SS"
                                      : "FS";
      auto lag = numero(l, Campo::LinkLag);
      if (formato_percentuale(campo(l, Campo::LagFormat))) {
        if (risolve_)
          lag_percentuali_.push_back(
              {task_consegnati, t.predecessors.size(), x.pred_uid, t.uid, lag ? *lag / 10.0 : 0.0});
      } else if (lag) {
        // Tenths of minutes of the project's day, told in minutes of a day of 480 like every lag of the plan.
        x.lag_minutes = arrotonda(*lag / 10.0 * 480.0 / minuti_giorno_);
        // Before MinutesPerDay the day is still assumed: the lag as written is kept, so that a later day length
        // tells it again from the file's own number, rounded once, and not from this rounded one.
        if (!giornata_letta_)
          lag_prima_della_giornata_.push_back({task_consegnati, t.predecessors.size(), *lag});
      }
      t.predecessors.push_back(std::move(x));
    }
    ++task_consegnati;
    r_.task(std::move(t));
  }

  void chiudi_risorsa() {
    auto uid = campo(campi_, Campo::UID);
    if (!uid || *uid == "0") return;
    RisorsaImportata r;
    r.uid = *uid;
    r.name = nome("risorsa", r.uid).value_or("");
    auto ty = campo(campi_, Campo::Type);
    r.type = ty == "0" ? "materiale" : ty == "2" ? "costo" : "lavoro";
    r.std_rate = numero(campi_, Campo::StandardRate);
    r.overtime_rate = numero(campi_, Campo::OvertimeRate);
    r.cost_per_use = numero(campi_, Campo::CostPerUse);
    r_.risorsa(std::move(r));
  }

  // The record's name, cut at its bound with a warning naming the record; none when missing or blank.
  std::optional<std::string> nome(const char* record, const std::string& uid) {
    const std::string* n = campi_.trova(Campo::Name);
    if (!n) return std::nullopt;
    std::string testo = *n;
    if (testo.size() > kMassimoTestoPiano) {
      tronca_utf8(testo, kMassimoTestoPiano);
      if (avvisi_.da_dare(TipoAvviso::nome_troncato))
        r_.avviso(std::string(record) + " UID " + uid + ": nome più lungo di " + std::to_string(kMassimoTestoPiano) + " byte, troncato");
    }
    ripulito(record, uid, "nome", testo);
    auto s = taglia_spazi(testo);
    if (s.empty()) return std::nullopt;
    return std::string(s);
  }

  // A text without the control characters the project keeps none of, with a warning naming the record.
  void ripulito(const char* record, const std::string& uid, const char* campo, std::string& testo) {
    if (ripulisci_testo_importato(testo).controlli && avvisi_.da_dare(TipoAvviso::caratteri_controllo))
      r_.avviso(std::string(record) + " UID " + uid + ": " + campo + " con caratteri di controllo, rimossi");
  }

  void chiudi_assegnazione() {
    auto t = campo(campi_, Campo::TaskUID);
    auto r = campo(campi_, Campo::ResourceUID);
    if (!t || *t == "0" || !r) return;
    // The placeholder for "no resource" is written as 65535 or, by some versions, -65535.
    if (*r == "65535" || *r == "-65535") return;
    r_.assegnazione(AssegnazioneImportata{*t, *r, numero(campi_, Campo::Units).value_or(1.0)});
  }

  RicevitoreMspdi& r_;
  const uint32_t letti_;
  // Lags given as percentages are resolved only for a use that reads them: it costs a map of every task's duration.
  const bool risolve_;
  // The open elements, outermost first, each with the field its text goes to (a direct child of the record, or of
  // one of its links) and whether the use reads that field or only measures it.
  struct Aperto {
    Elemento elemento;
    Campo campo;
    bool conserva;
  };
  std::vector<Aperto> pila_;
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
  // Every task's duration in hours by UID, for the lags given as percentages.
  TestiCompatti uid_;
  std::vector<std::pair<TestiCompatti::Rif, double>> ore_;
  std::vector<LagPercentuale> lag_percentuali_;
  // The lags given in tenths of minutes before the file gave its day length (none in an export's usual order).
  struct LagGrezzo {
    std::size_t task, legame;
    double decimi;
  };
  std::vector<LagGrezzo> lag_prima_della_giornata_;
  AvvisiRaggruppati avvisi_;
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
  // Tasks read before an out-of-order MinutesPerDay were told in days of 480 minutes; their lags come again among
  // the resolved ones, from the file's own numbers.
  const double fattore = 480.0 / c.minuti_giorno;
  if (fattore != 1.0) {
    for (std::size_t i = 0; i < c.task_con_giornata_predefinita && i < liste.tasks.size(); ++i) {
      auto& t = liste.tasks[i];
      if (t.duration_days) t.duration_days = *t.duration_days * fattore;
      if (t.float_days) t.float_days = *t.float_days * fattore;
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
    case GuastoXml::fermato: return errore(lettore_->descrizione());  // the reader's own sentence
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
