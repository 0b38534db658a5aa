/*
 * Checks that the records of a plan refer to each other correctly while they arrive one at a time,
 * without holding the plan in memory. Task and resource UIDs go into compact sets; a link or an
 * assignment whose target has not been seen yet is set aside, because the target may still come.
 * Once the last record is in, what was set aside is looked up again, and what is still missing
 * becomes a warning. Repeated task UIDs are gathered apart and give the refusal. Both answers are
 * therefore final only after the whole plan has been fed in.
 */
#include "base/collegamenti_piano.h"

#include <algorithm>

#include "base/avvisi.h"

namespace {

// The value of a UID of at most 18 digits without a leading zero ("0" itself included); none for any other text,
// which is kept as text, so that "012" and "12" stay two UIDs.
std::optional<uint64_t> numerico(std::string_view uid) {
  // Eighteen digits stay below 10^18, which fits in 64 bits, so the loop below needs no overflow
  // check. An empty UID is not a number either and goes to the text set like any other.
  if (uid.empty() || uid.size() > 18 || (uid.size() > 1 && uid[0] == '0')) return std::nullopt;
  uint64_t v = 0;
  for (char c : uid) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  return v;
}

// Longest the sorted tail grows before it is merged. It limits how many values one insertion
// shifts, and a large main array is rewritten once in 4096 new numeric UIDs instead of at each
// one.
constexpr std::size_t kCoda = 4096;

}  // namespace

// Takes its list by value because it sorts it. The order is that of text, not of numbers: "9" and
// "10" come out as "10, 9".
std::string errore_uid_duplicati(std::vector<std::string> doppi) {
  std::sort(doppi.begin(), doppi.end());
  std::string elenco;
  for (const auto& d : doppi) elenco += (elenco.empty() ? "" : ", ") + d;
  return "chiavi UID duplicate nel file: " + elenco;
}

// Feeds a plan already in memory through the same check as a streamed one, so both give the same
// sentence for the same duplicates.
std::optional<std::string> uid_duplicati(const std::vector<TaskImportato>& tasks) {
  CollegamentiPiano c;
  for (const auto& t : tasks) c.task(t);
  return c.errore();
}

std::string avviso_predecessore_assente(std::string_view task_uid, std::string_view pred_uid) {
  return "task " + std::string(task_uid) + ": predecessore UID " + std::string(pred_uid) + " non presente nel file";
}

std::string avviso_assegnazione_scollegata(std::string_view task_uid, std::string_view resource_uid) {
  return "assegnazione task " + std::string(task_uid) + " / risorsa " + std::string(resource_uid) + " non collegabile";
}

// The lookup comes first, so a number is never held twice, neither within one array nor across the
// two.
bool InsiemeUid::aggiungi(std::string_view uid) {
  if (contiene(uid)) return false;
  const auto n = numerico(uid);
  if (!n) {
    testi_.emplace(uid);
    return true;
  }
  // Inserting at the upper bound keeps the tail sorted, which both the binary search and the merge
  // rely on.
  coda_.insert(std::upper_bound(coda_.begin(), coda_.end(), *n), *n);
  if (coda_.size() >= kCoda) {
    // Merged from the back into the grown array: no second copy of it.
    std::size_t i = numeri_.size(), j = coda_.size();
    numeri_.resize(i + j);
    // `k` equals `i + j` throughout, so a write never lands on a value still to be read. With 2,
    // 5, 9 in the array and 3, 7 in the tail, the places are filled from the end with 9, 7, 5, 3;
    // the tail is then used up and the 2 already stands where it belongs.
    for (std::size_t k = numeri_.size(); j > 0;) {
      if (i > 0 && numeri_[i - 1] > coda_[j - 1])
        numeri_[--k] = numeri_[--i];
      else
        numeri_[--k] = coda_[--j];
    }
    coda_.clear();
  }
  return true;
}

// A numeric UID may be in either array, so both are searched; text is looked up only among texts,
// by the same split that `aggiungi` makes.
bool InsiemeUid::contiene(std::string_view uid) const {
  const auto n = numerico(uid);
  if (!n) return testi_.contains(std::string(uid));
  return std::binary_search(numeri_.begin(), numeri_.end(), *n) || std::binary_search(coda_.begin(), coda_.end(), *n);
}

// The UID is added before the links are examined, so a task naming itself as predecessor counts as
// found. A UID given three times enters `doppi_` once; the linear search there runs only for
// repeated UIDs.
void CollegamentiPiano::task(const TaskImportato& t) {
  if (!task_.aggiungi(t.uid) && std::find(doppi_.begin(), doppi_.end(), t.uid) == doppi_.end())
    doppi_.push_back(t.uid);
  for (const auto& l : t.predecessors)
    if (!task_.contiene(l.pred_uid)) legami_.emplace_back(t.uid, l.pred_uid);
}

// The answer of `aggiungi` is dropped: a repeated resource UID does not refuse the plan.
void CollegamentiPiano::risorsa(const RisorsaImportata& r) { risorse_.aggiungi(r.uid); }

// Set aside when either end is unknown so far, so assignments may come before their tasks or
// resources.
void CollegamentiPiano::assegnazione(const AssegnazioneImportata& a) {
  if (!task_.contiene(a.task_uid) || !risorse_.contiene(a.resource_uid))
    assegnazioni_.emplace_back(a.task_uid, a.resource_uid);
}

// `doppi_` is copied into the call, so it keeps its order of arrival and the method can be called
// again.
std::optional<std::string> CollegamentiPiano::errore() const {
  if (doppi_.empty()) return std::nullopt;
  return errore_uid_duplicati(doppi_);
}

// Changes nothing in the object and counts afresh at each call, so asking twice gives the same
// lines.
std::vector<std::string> CollegamentiPiano::avvisi() const {
  std::vector<std::string> out;
  AvvisiRaggruppati gruppi;
  // The order of the two conditions matters: `da_dare` counts whenever it is called, so it must be
  // reached only for a predecessor that is really missing. With 250 missing, 100 lines are written
  // here and the summary reports the other 150.
  for (const auto& [task, pred] : legami_)
    if (!task_.contiene(pred) && gruppi.da_dare(TipoAvviso::predecessore_assente))
      out.push_back(avviso_predecessore_assente(task, pred));
  // Both ends are looked up again, since the pair does not record which of them was unknown. An
  // assignment lacking both still gives a single warning.
  for (const auto& [task, risorsa] : assegnazioni_)
    if ((!task_.contiene(task) || !risorse_.contiene(risorsa)) && gruppi.da_dare(TipoAvviso::assegnazione_scollegata))
      out.push_back(avviso_assegnazione_scollegata(task, risorsa));
  // Added last because the totals per kind are known only once both lists have been gone through.
  for (auto& r : gruppi.riepilogo()) out.push_back(std::move(r));
  return out;
}
