/*
 * Turns the typed predecessor list of a task into link rows and turns link rows back into text.
 * `leggi_testo_predecessori` cuts the list and hands each piece to `leggi_voce`, which relies on a
 * strict number reader and a saturating rounding. In the other direction, queries sharing one
 * column list and one row reader feed `voce_predecessore`, into a map or through a cursor that
 * walks beside ascending task ids. `imposta_predecessori` joins both halves: it checks the whole
 * list against the stored links, replaces them, records the old and new text and reschedules,
 * leaving the rollback on error to the caller's transaction.
 */
#include "evm-db/pianificazione/predecessori.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "base/data_ora.h"
#include "base/testo.h"
#include "evm-db/colonne.h"
#include "evm-db/pianificazione/pianificazione.h"
#include "evm-db/righe.h"
#include "evm-db/sqlite.h"
#include "evm-db/sync/commit_log.h"

namespace {

// Plain ASCII tests, independent of the locale: bytes outside ASCII are never digits and pass
// through the case changes untouched.
bool cifra(char c) { return c >= '0' && c <= '9'; }
char minuscola(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char maiuscola(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// A value that overflowed the parser: its magnitude decides between infinity and zero. The decimal exponent of the
// first significant digit is what matters: above zero the number is huge, otherwise tiny.
double fuori_intervallo(std::string_view s, bool negativo) {
  // Relies on the shape check in `leggi_decimale`: the sign is already gone and only digits follow
  // the exponent's own sign.
  std::size_t e = s.find_first_of("eE");
  std::string_view mantissa = s.substr(0, e);
  int64_t esponente = 0;
  if (e != std::string_view::npos) {
    std::string_view x = s.substr(e + 1);
    bool neg = !x.empty() && x[0] == '-';
    if (!x.empty() && (x[0] == '-' || x[0] == '+')) x.remove_prefix(1);
    // Capped at 2^40 on each digit, so an exponent of any length cannot overflow: ten times the
    // cap plus nine still fits in 64 bits.
    for (char c : x) esponente = std::min<int64_t>(esponente * 10 + (c - '0'), int64_t{1} << 40);
    if (neg) esponente = -esponente;
  }
  const std::size_t punto = mantissa.find('.');
  std::string_view intera = mantissa.substr(0, punto);
  std::string_view frazione = punto == std::string_view::npos ? std::string_view{} : mantissa.substr(punto + 1);
  int64_t posizione;
  auto nz = intera.find_first_not_of('0');
  if (nz != std::string_view::npos) {
    // The count of integer digits from the first nonzero one: "5e400" gives 1, and 1 + 400 is
    // above zero, so infinity.
    posizione = static_cast<int64_t>(intera.size() - nz);
  } else {
    // Minus the zeros right after the point: "0.005e-400" gives -2, and -2 - 400 is below zero, so
    // the result is 0.
    posizione = -static_cast<int64_t>(frazione.find_first_not_of('0'));
  }
  const double v = posizione + esponente > 0 ? HUGE_VAL : 0.0;
  return negativo ? -v : v;
}

// A decimal number with "." as the decimal point: an optional sign, digits with at most one point, an optional
// exponent; "inf", "infinity" and "nan" in any case are numbers too. Nothing else, not even a blank.
std::optional<double> leggi_decimale(std::string_view s) {
  bool negativo = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negativo = s[0] == '-';
    s.remove_prefix(1);
  }
  // The sign is taken off by hand because from_chars accepts no "+". A second sign has to be
  // refused here, as from_chars would take a "-" by itself and "+-3" would pass.
  if (s.empty() || s[0] == '+' || s[0] == '-') return std::nullopt;
  std::string basso;
  for (char c : s) basso += minuscola(c);
  if (basso == "inf" || basso == "infinity") return negativo ? -HUGE_VAL : HUGE_VAL;
  if (basso == "nan") return std::nan("");
  // The shape first: from_chars alone would also take forms such as "nan(…)".
  std::size_t i = 0, cifre = 0;
  while (i < s.size() && cifra(s[i])) ++i, ++cifre;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && cifra(s[i])) ++i, ++cifre;
  }
  // One digit on either side of the point is enough: "5." and ".5" are numbers, "." is not.
  if (cifre == 0) return std::nullopt;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t esp = 0;
    while (i < s.size() && cifra(s[i])) ++i, ++esp;
    // "2e" is refused as a whole; from_chars would read the 2 and stop before the letter.
    if (esp == 0) return std::nullopt;
  }
  if (i != s.size()) return std::nullopt;
  double v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  // from_chars leaves `v` unchanged when out of range and does not tell too large from too small,
  // hence the second look at the text.
  if (r.ec == std::errc::result_out_of_range) return fuori_intervallo(s, negativo);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
  return negativo ? -v : v;
}

// Rounds to whole minutes and clamps, since casting a double outside the int64_t range is
// undefined. The upper test uses >= because 2^63 itself does not fit, the lower one < because
// -2^63 does. An infinite lag ends at a limit, a NaN at 0.
int64_t minuti_saturati(double v) {
  if (std::isnan(v)) return 0;
  const double r = std::round(v);  // halves away from zero
  if (r >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
  if (r < -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(r);
}

// Expects an item already trimmed, with the UID's digits first. "7FS+2g" splits into UID "7", type
// "FS" and lag "+2g", which is 2 × 480 = 960 minutes.
Result<VocePredecessore> leggi_voce(std::string_view voce) {
  std::size_t n = 0;
  while (n < voce.size() && cifra(voce[n])) ++n;
  if (n == 0) return errore("predecessore «" + std::string(voce) + "» non riconosciuto (atteso es. 3, 5SS, 7FS+2g)");
  VocePredecessore v{std::string(voce.substr(0, n)), "FS", 0};

  std::string_view resto = taglia_spazi(voce.substr(n));
  // Two letters are consumed only when they name a type. In "5+2g" the type stays FS and "+2g"
  // goes on as the lag; in "5XX" the letters stay in the lag, which then fails as a number.
  if (resto.size() >= 2) {
    const std::string due{maiuscola(resto[0]), maiuscola(resto[1])};
    if (due == "FS" || due == "SS" || due == "FF" || due == "SF") {
      v.tipo = due;
      resto.remove_prefix(2);
    }
  }

  std::string_view lag = taglia_spazi(resto);
  if (lag.empty()) return v;
  // Removing the sign before trimming again allows a blank after it: "- 2g" gives -960.
  const bool negativo = lag[0] == '-';
  while (!lag.empty() && (lag[0] == '+' || lag[0] == '-')) lag.remove_prefix(1);
  std::string testo;
  for (char c : taglia_spazi(lag)) testo += minuscola(c);
  std::string_view t = testo;
  // Days unless an "h" closes the text: "+4h" is 240 minutes, while "+4", "+4g" and "+4d" are all
  // 1920.
  double unita = 480;
  if (t.ends_with('h')) {
    t.remove_suffix(1);
    unita = 60;
  } else {
    while (!t.empty() && (t.back() == 'g' || t.back() == 'd')) t.remove_suffix(1);
  }
  auto numero = leggi_decimale(taglia_spazi(t));
  if (!numero) return errore("ritardo di «" + std::string(voce) + "» non riconosciuto");
  const double minuti = *numero * unita;
  v.lag_minuti = minuti_saturati(negativo ? -minuti : minuti);
  return v;
}

}  // namespace

Result<std::vector<VocePredecessore>> leggi_testo_predecessori(std::string_view testo) {
  std::vector<VocePredecessore> voci;
  std::unordered_set<std::string> uid_visti;
  std::size_t da = 0;
  // Runs one step past the end so that the last item is closed without a separator. A comma always
  // separates, so decimals need a point: "7FS+1,5g" becomes "7FS+1" and "5g", and the second is
  // refused because "g" holds no number.
  for (std::size_t i = 0; i <= testo.size(); ++i) {
    if (i < testo.size() && testo[i] != ';' && testo[i] != ',') continue;
    std::string_view voce = taglia_spazi(testo.substr(da, i - da));
    da = i + 1;
    if (voce.empty()) continue;
    auto v = leggi_voce(voce);
    if (!v) return errore(v.error());
    // Compared as typed: 7 and 07 are two items (and, in the project, two tasks).
    if (!uid_visti.insert(v->uid).second) return errore("predecessore " + v->uid + " indicato più volte");
    voci.push_back(std::move(*v));
  }
  return voci;
}

std::string giorni_con_segno(int64_t lag_minuti) {
  const double giorni = static_cast<double>(lag_minuti) / 480.0;
  // Ample for any lag: 64-bit minutes divided by 480 stay below 2 × 10^16, and the smallest
  // nonzero value is 1/480, so the conversion cannot run out of room.
  char buf[400];
  // Fixed notation with no precision given is the shortest text that reads back to the same double.
  auto r = std::to_chars(buf, buf + sizeof buf, giorni, std::chars_format::fixed);
  std::string s(buf, r.ptr);
  return giorni > 0 ? "+" + s : s;
}

// The text can be typed back: 100 minutes come out as "+0.20833333333333334g", and `leggi_voce`
// rounds the product with 480 to 100 again.
std::string voce_predecessore(std::string_view uid, std::string_view tipo, int64_t lag_minuti) {
  if (lag_minuti == 0) return tipo == "FS" ? std::string(uid) : std::string(uid) + std::string(tipo);
  return std::string(uid) + std::string(tipo) + giorni_con_segno(lag_minuti) + "g";
}

std::string voce_gantt(std::string_view uid, std::string_view tipo, int64_t lag_minuti) {
  if (lag_minuti == 0) return std::string(uid) + std::string(tipo);
  return std::string(uid) + std::string(tipo) + giorni_con_segno(lag_minuti) + "g";
}

// The variables follow the column order of `kColonneDipendenza`, from column 0; a query using this
// reader must select that list first, and a change to one needs the same change to the other.
Result<RigaDipendenza> leggi_riga_dipendenza(const Statement& st) {
  RigaDipendenza r;
  auto letta = leggi_colonne(st, 0, r.succ, r.pred_uid, r.tipo, r.lag_minuti);
  if (!letta) return errore(letta.error());
  return r;
}

namespace {

// A link's row with its predecessor's UID, every link query's start.
constexpr const char* kDaDipendenze = " FROM dependency d JOIN task p ON p.id = d.pred_id ";
// The number decides first, so 9 comes before 10; the text then settles ties such as "07" and "7",
// keeping the order stable.
constexpr const char* kOrdineUidPredecessore = "ORDER BY CAST(p.uid_source AS INTEGER), p.uid_source";

// Appends the link to its successor's predecessor text.
void aggiungi_voce(std::unordered_map<int64_t, std::string>& testi, const RigaDipendenza& r) {
  std::string& t = testi[r.succ];
  if (!t.empty()) t += ", ";
  t += voce_predecessore(r.pred_uid, r.tipo, r.lag_minuti);
}

}  // namespace

Result<std::vector<RigaDipendenza>> elenca_dipendenze(Db& db, int64_t progetto_id, std::string_view ordine) {
  std::vector<RigaDipendenza> righe;
  auto r = visita_dipendenze(db, progetto_id, ordine, [&](const RigaDipendenza& d) { righe.push_back(d); });
  if (!r) return errore(r.error());
  return righe;
}

// Only the successor's project is tested. `ordine` becomes part of the SQL rather than a bound
// value, so it must be a fixed clause; it may name `d`, `p` and `s`.
Result<void> visita_dipendenze(Db& db, int64_t progetto_id, std::string_view ordine,
                               const std::function<void(const RigaDipendenza&)>& f) {
  auto st = db.prepare(std::string("SELECT ") + kColonneDipendenza + kDaDipendenze +
                       "JOIN task s ON s.id = d.succ_id WHERE s.project_id = ?1 " + std::string(ordine));
  if (!st) return errore(st.error());
  st->bind_int64(1, progetto_id);
  return per_ogni_riga(*st, leggi_riga_dipendenza, f);
}

// Here `ordine` can name only `d` and `p`, as the successor's row is not joined.
Result<void> visita_dipendenze_di(Db& db, int64_t succ_id, std::string_view ordine,
                                  const std::function<void(const RigaDipendenza&)>& f) {
  auto st = db.prepare(std::string("SELECT ") + kColonneDipendenza + kDaDipendenze + "WHERE d.succ_id = ?1 " +
                       std::string(ordine));
  if (!st) return errore(st.error());
  st->bind_int64(1, succ_id);
  return per_ogni_riga(*st, leggi_riga_dipendenza, f);
}

Result<std::unordered_map<int64_t, std::string>> testi_predecessori(Db& db, int64_t progetto_id) {
  std::unordered_map<int64_t, std::string> testi;
  auto r = visita_dipendenze(db, progetto_id, kOrdineUidPredecessore,
                             [&](const RigaDipendenza& d) { aggiungi_voce(testi, d); });
  if (!r) return errore(r.error());
  return testi;
}

// The ids must be distinct: a repeated one would append its links a second time to the same text.
Result<std::unordered_map<int64_t, std::string>> testi_predecessori_di(Db& db, std::span<const int64_t> task) {
  std::unordered_map<int64_t, std::string> testi;
  for (int64_t id : task) {
    auto r = visita_dipendenze_di(db, id, kOrdineUidPredecessore, [&](const RigaDipendenza& d) { aggiungi_voce(testi, d); });
    if (!r) return errore(r.error());
  }
  return testi;
}

// Sorting by successor first is what lets `testo` move forward only. The first link is read here,
// so `corrente_` is ready before the first request.
Result<TestiPredecessoriInOrdine> TestiPredecessoriInOrdine::apri(Db& db, int64_t progetto_id) {
  auto st = db.prepare(std::string("SELECT ") + kColonneDipendenza + kDaDipendenze +
                       "JOIN task s ON s.id = d.succ_id WHERE s.project_id = ?1 ORDER BY d.succ_id, "
                       "CAST(p.uid_source AS INTEGER), p.uid_source");
  if (!st) return errore(st.error());
  st->bind_int64(1, progetto_id);
  TestiPredecessoriInOrdine t(std::move(*st));
  if (auto r = t.avanza(); !r) return errore(r.error());
  return t;
}

// Loads the next link into `corrente_`, or empties it at the end of the rows, after which `testo`
// no longer steps the cursor.
Result<void> TestiPredecessoriInOrdine::avanza() {
  auto r = st_.step();
  if (!r) return errore(r.error());
  if (!*r) {
    corrente_.reset();
    return {};
  }
  auto riga = leggi_riga_dipendenza(st_);
  if (!riga) return errore(riga.error());
  corrente_ = std::move(*riga);
  return {};
}

// Links of lower ids, belonging to tasks not asked for, are skipped. With links for 4, 4 and 9,
// asking for 4 joins two items and stops at 9; asking for 5 gives "" and keeps the 9 waiting.
// Going back to a lower id would find its links already consumed.
Result<std::string> TestiPredecessoriInOrdine::testo(int64_t task) {
  std::string t;
  while (corrente_ && corrente_->succ <= task) {
    if (corrente_->succ == task) {
      if (!t.empty()) t += ", ";
      t += voce_predecessore(corrente_->pred_uid, corrente_->tipo, corrente_->lag_minuti);
    }
    if (auto r = avanza(); !r) return errore(r.error());
  }
  return t;
}

Result<void> imposta_predecessori(Db& db, Transaction&, int64_t progetto_id, int64_t id, std::string_view testo) {
  auto voci = leggi_testo_predecessori(testo);
  if (!voci) return errore(voci.error());

  auto task = db.prepare("SELECT uid_source FROM task WHERE id = ?1 AND project_id = ?2");
  if (!task) return errore(task.error());
  task->bind_int64(1, id);
  task->bind_int64(2, progetto_id);
  auto rt = task->step();
  if (!rt) return errore(rt.error());
  if (!*rt) return errore("task non trovato");
  auto uid_task = col_testo_rigoroso(*task, 0);
  if (!uid_task) return errore(uid_task.error());

  auto testi = testi_predecessori(db, progetto_id);
  if (!testi) return errore(testi.error());
  // Taken before the delete below, since the audit commit needs the old list.
  const std::string prima = testi->contains(id) ? testi->at(id) : std::string();

  // The links as stored, read once: successor → its predecessors.
  std::unordered_map<int64_t, std::vector<int64_t>> predecessori_di;
  {
    auto st = db.prepare(
        "SELECT d.pred_id, d.succ_id FROM dependency d JOIN task s ON s.id = d.succ_id WHERE s.project_id = ?1");
    if (!st) return errore(st.error());
    st->bind_int64(1, progetto_id);
    for (;;) {
      auto r = st->step();
      if (!r) return errore(r.error());
      if (!*r) break;
      predecessori_di[st->col_int64(1)].push_back(st->col_int64(0));
    }
  }

  auto cerca = db.prepare("SELECT id FROM task WHERE project_id = ?1 AND uid_source = ?2");
  if (!cerca) return errore(cerca.error());
  std::vector<int64_t> pred_ids;
  for (const auto& v : *voci) {
    // Tested before the walk, which would also stop at once on the task itself but report a cycle.
    if (v.uid == *uid_task) return errore("un task non può essere predecessore di se stesso");
    cerca->reset();
    cerca->bind_int64(1, progetto_id);
    cerca->bind_text(2, v.uid);
    auto r = cerca->step();
    if (!r) return errore(r.error());
    if (!*r) return errore("predecessore " + v.uid + ": task non presente nel progetto");
    const int64_t pred = cerca->col_int64(0);

    // Every new link ends at the task, so a cycle through the new list must run back to the task: walk from the
    // new predecessor towards its own predecessors over the stored links.
    std::vector<int64_t> pila{pred};
    std::unordered_set<int64_t> visitati;
    while (!pila.empty()) {
      const int64_t x = pila.back();
      pila.pop_back();
      // Tested before the task's own predecessors are followed, so its old links, about to be
      // deleted, cannot cause a refusal. If 5 already depends on 3, giving 3 the predecessor 5
      // walks from 5 to 3 and is refused.
      if (x == id) return errore("il predecessore " + v.uid + " crea un ciclo di dipendenze");
      // Tasks reached by several paths are expanded once, and a cycle already stored cannot keep
      // the walk going.
      if (!visitati.insert(x).second) continue;
      if (auto it = predecessori_di.find(x); it != predecessori_di.end()) {
        for (int64_t p : it->second) pila.push_back(p);
      }
    }
    // Same positions as `voci`: the insert loop pairs the two by index.
    pred_ids.push_back(pred);
  }

  // The whole list is replaced, so a blank text simply leaves the task without predecessors.
  auto del = db.prepare("DELETE FROM dependency WHERE succ_id = ?1");
  if (!del) return errore(del.error());
  del->bind_int64(1, id);
  auto rd = del->execute();
  if (!rd) return errore(rd.error());
  auto ins = db.prepare("INSERT INTO dependency (pred_id, succ_id, type, lag_minutes) VALUES (?1, ?2, ?3, ?4)");
  if (!ins) return errore(ins.error());
  for (std::size_t i = 0; i < voci->size(); ++i) {
    ins->reset();
    ins->bind_int64(1, pred_ids[i]);
    ins->bind_int64(2, id);
    ins->bind_text(3, (*voci)[i].tipo);
    ins->bind_int64(4, (*voci)[i].lag_minuti);
    auto r = ins->execute();
    if (!r) return errore(r.error());
  }

  Json json_prima = Json::object(), json_dopo = Json::object();
  json_prima["predecessori"] = prima;
  // The new side keeps the text as typed, only trimmed, while the old side is rebuilt from the
  // rows; the two can differ in form for the same links.
  json_dopo["predecessori"] = std::string(taglia_spazi(testo));
  // Written at once rather than at the next saved version: the predecessor list is not a row of its own, so no dirty
  // mark could carry its change.
  auto c = registra_commit(db, "task", id, "imposta_predecessori", json_prima, json_dopo);
  if (!c) return errore(c.error());

  // Starts from the task itself, included, because its own links are what changed; its successors
  // and the summaries follow.
  return ripianifica(db, progetto_id, id, true);
}
