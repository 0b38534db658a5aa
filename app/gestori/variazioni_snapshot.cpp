#include "app/gestori/variazioni_snapshot.h"

#include <bit>

namespace {

// Two values are the same when their bits are: -0.0 is not 0.0 on the page either.
bool stesso(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }

}  // namespace

void VariazioniSnapshot::task(const std::string& uid) {
  // A UID listed twice names the later task, as it does on the page.
  posizione_.insert_or_assign(uid, static_cast<uint32_t>(uid_.size()));
  uid_.push_back(uid);
  for (Righe* r : {&prima_, &ora_}) {
    r->presente.push_back(0);
    r->pct.push_back(0);
    r->ac.push_back(0);
  }
}

void VariazioniSnapshot::riga(const std::string& uid, double pct, double ac) {
  // The task after the previous row's is tried first; a UID listed twice is always looked up, for its later task.
  uint32_t p = prossima_;
  if (p >= uid_.size() || uid_[p] != uid || posizione_.size() != uid_.size()) {
    auto it = posizione_.find(uid);
    if (it == posizione_.end()) return;
    p = it->second;
  }
  prossima_ = p + 1;
  if (!ora_.presente[p]) {
    ora_.presente[p] = 1;
    ora_.elenco.push_back(p);
  }
  // A task read twice in one snapshot keeps its later row.
  ora_.pct[p] = pct;
  ora_.ac[p] = ac;
}

void VariazioniSnapshot::scrivi(ScrittoreJson& w) {
  std::vector<uint32_t> cambiate;
  for (uint32_t p : ora_.elenco) {
    if (!prima_.presente[p] || !stesso(prima_.pct[p], ora_.pct[p]) || !stesso(prima_.ac[p], ora_.ac[p])) {
      cambiate.push_back(p);
    }
  }
  w.inizio_oggetto();
  w.chiave("posizione");
  w.inizio_lista();
  for (uint32_t p : cambiate) w.valore(static_cast<int64_t>(p));
  w.fine_lista();
  w.chiave("pct");
  w.inizio_lista();
  for (uint32_t p : cambiate) w.valore(ora_.pct[p]);
  w.fine_lista();
  w.chiave("ac");
  w.inizio_lista();
  for (uint32_t p : cambiate) w.valore(ora_.ac[p]);
  w.fine_lista();
  w.chiave("tolte");
  w.inizio_lista();
  for (uint32_t p : prima_.elenco) {
    if (!ora_.presente[p]) w.valore(static_cast<int64_t>(p));
  }
  w.fine_lista();
  w.fine_oggetto();
  // This snapshot becomes the one before; the next starts empty.
  for (uint32_t p : prima_.elenco) prima_.presente[p] = 0;
  for (uint32_t p : ora_.elenco) {
    prima_.presente[p] = 1;
    prima_.pct[p] = ora_.pct[p];
    prima_.ac[p] = ora_.ac[p];
    ora_.presente[p] = 0;
  }
  prima_.elenco.swap(ora_.elenco);
  ora_.elenco.clear();
}
