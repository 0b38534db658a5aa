/*
 * Lists the recorded progress entries of one task, of a whole project, or of a range of days when
 * no daily report holds them. Each query joins the entry to its snapshot and its task, and a row
 * reader checks the columns by position and builds the result. The two project-wide lists then
 * pass through a second query that adds the attachment names, while the single-task list takes an
 * integer for its attachments from the row itself.
 */
#include "evm-db/evm/storico.h"

#include <unordered_map>

#include "evm-db/colonne.h"
#include "evm-db/righe.h"
#include "evm-db/sqlite.h"
#include "evm-db/pianificazione/task.h"

namespace {

// The eleven entry columns from position `i` on, in the order of ValoriVoceStorico.
Result<ValoriVoceStorico> leggi_valori(const Statement& st, int i) {
  // The start position lets two row layouts share this reader. The task history starts at 0 and
  // uses columns 0 to 10, leaving 11 for the attachments; the project history starts at 2, after
  // the task's UID and name, and ends at 12.
  ValoriVoceStorico v;
  auto id = col_intero(st, i);
  if (!id) return errore(id.error());
  auto data = col_testo_rigoroso(st, i + 1);
  if (!data) return errore(data.error());
  auto il = col_testo_rigoroso(st, i + 2);
  if (!il) return errore(il.error());
  auto stato = col_testo_rigoroso(st, i + 3);
  if (!stato) return errore(stato.error());
  auto pct = col_reale_opz(st, i + 4);
  if (!pct) return errore(pct.error());
  auto inizio = col_testo_opz(st, i + 5);
  if (!inizio) return errore(inizio.error());
  auto fine = col_testo_opz(st, i + 6);
  if (!fine) return errore(fine.error());
  auto ac = col_reale_opz(st, i + 7);
  if (!ac) return errore(ac.error());
  auto ore = col_reale_opz(st, i + 8);
  if (!ore) return errore(ore.error());
  auto autore = col_testo_opz(st, i + 9);
  if (!autore) return errore(autore.error());
  auto rifiuto = col_testo_opz(st, i + 10);
  if (!rifiuto) return errore(rifiuto.error());
  v.id = *id;
  v.status_date = std::move(*data);
  v.registrato_il = std::move(*il);
  v.stato = std::move(*stato);
  // Progress is stored as a fraction and shown as a percentage: 0.45 becomes 45. A NULL reads as 0
  // here, whereas missing cost and hours stay empty in the fields below.
  v.pct = pct->value_or(0) * 100.0;
  v.inizio_effettivo = std::move(*inizio);
  v.fine_effettiva = std::move(*fine);
  v.ac = *ac;
  v.ore = *ore;
  v.nota_autore = std::move(*autore);
  v.nota_rifiuto = std::move(*rifiuto);
  return v;
}

Result<std::pair<int64_t, std::string>> leggi_righe_id_testo(const Statement& st) {
  auto id = col_intero(st, 0);
  if (!id) return errore(id.error());
  auto testo = col_testo_rigoroso(st, 1);
  if (!testo) return errore(testo.error());
  return std::pair{*id, std::move(*testo)};
}

// Hands every listed entry the names of its attachments. The attachment query is one for the whole project,
// joined here through a map rather than one query per entry.
Result<std::vector<VoceAvanzamento>> con_allegati(Db& db, int64_t progetto_id, std::vector<VoceAvanzamento> voci) {
  // The order by attachment id is what fixes the order of names within an entry, since they are
  // appended as they arrive. Rows (7, "a"), (9, "b"), (7, "c") give entry 7 the list a, c and
  // entry 9 the list b. Attachments of entries outside the given list are read too and stay unused
  // in the map.
  auto st = db.prepare(
      "SELECT a.progress_entry_id, a.file_name FROM progress_entry_attachment a "
      "JOIN progress_entry pe ON pe.id = a.progress_entry_id JOIN task t ON t.id = pe.task_id "
      "WHERE t.project_id = ?1 ORDER BY a.id");
  if (!st) return errore(st.error());
  st->bind_int64(1, progetto_id);
  auto coppie = raccogli_id_testo(*st);
  if (!coppie) return errore(coppie.error());
  std::unordered_map<int64_t, std::vector<std::string>> per_voce;
  for (auto& [voce, nome] : *coppie) per_voce[voce].push_back(std::move(nome));
  for (VoceAvanzamento& v : voci) {
    // The names are moved out of the map, so an entry id may occur only once in the list; a
    // repeated one would find an empty vector. Entries without attachments keep the empty list
    // they were built with.
    if (auto it = per_voce.find(v.valori.id); it != per_voce.end()) v.allegati = std::move(it->second);
  }
  return voci;
}

}  // namespace

Result<VoceStoricoTask> leggi_riga_storico_voce(const Statement& st) {
  auto valori = leggi_valori(st, 0);
  if (!valori) return errore(valori.error());
  auto allegati = col_intero(st, 11);
  if (!allegati) return errore(allegati.error());
  return VoceStoricoTask{std::move(*valori), *allegati};
}

// The attachment list is left empty on purpose: con_allegati fills it once all the rows have been
// read.
Result<VoceAvanzamento> leggi_riga_storico_progetto(const Statement& st) {
  auto uid = col_testo_rigoroso(st, 0);
  if (!uid) return errore(uid.error());
  auto nome = col_testo_rigoroso(st, 1);
  if (!nome) return errore(nome.error());
  auto valori = leggi_valori(st, 2);
  if (!valori) return errore(valori.error());
  return VoceAvanzamento{std::move(*uid), std::move(*nome), std::move(*valori), {}};
}

// The statement must already be bound and must select an integer first and a non-optional text
// second.
Result<std::vector<std::pair<int64_t, std::string>>> raccogli_id_testo(Statement& st) {
  return raccogli_righe(st, leggi_righe_id_testo);
}

// The project filter matters because the UID alone need not tell two projects apart. A UID that
// matches nothing gives an empty list, not an error. Entries come latest id first, the reverse of
// the order within a task in the project lists.
Result<std::vector<VoceStoricoTask>> elenca_storico_task(Db& db, int64_t progetto_id, std::string_view uid) {
  auto st = db.prepare(std::string("SELECT ") + kColonneStoricoVoce +
                       " FROM progress_entry pe JOIN status_snapshot s ON s.id = pe.snapshot_id "
                       "JOIN task t ON t.id = pe.task_id "
                       "WHERE t.project_id = ?1 AND t.uid_source = ?2 ORDER BY pe.id DESC");
  if (!st) return errore(st.error());
  st->bind_int64(1, progetto_id);
  st->bind_text(2, uid);
  return raccogli_righe(*st, leggi_riga_storico_voce);
}

// kOrdineTask supplies the ORDER BY itself, so it has to stay last and end where another key can
// follow. The entry id added after it keeps the entries of one task in the order they were
// inserted.
Result<std::vector<VoceAvanzamento>> elenca_storico_progetto(Db& db, int64_t progetto_id) {
  auto st = db.prepare(std::string("SELECT ") + kColonneStoricoProgetto +
                       " FROM progress_entry pe JOIN status_snapshot s ON s.id = pe.snapshot_id "
                       "JOIN task t ON t.id = pe.task_id WHERE t.project_id = ?1 " +
                       kOrdineTask + ", pe.id");
  if (!st) return errore(st.error());
  st->bind_int64(1, progetto_id);
  auto voci = raccogli_righe(*st, leggi_riga_storico_progetto);
  if (!voci) return errore(voci.error());
  return con_allegati(db, progetto_id, std::move(*voci));
}

// Both ends of the range are included. Only the first ten characters of entered_at are compared,
// because a text with a time after the day sorts after the bare day, and entries of the last day
// would otherwise fall outside. If `da` is greater than `a`, nothing matches and the list is
// empty.
Result<std::vector<VoceAvanzamento>> elenca_storico_senza_giorno(Db& db, int64_t progetto_id, std::string_view da,
                                                                 std::string_view a) {
  auto st = db.prepare(std::string("SELECT ") + kColonneStoricoProgetto +
                       " FROM progress_entry pe JOIN status_snapshot s ON s.id = pe.snapshot_id "
                       "JOIN task t ON t.id = pe.task_id WHERE t.project_id = ?1 AND pe.daily_report_id IS NULL "
                       "AND substr(pe.entered_at, 1, 10) BETWEEN ?2 AND ?3 " +
                       kOrdineTask + ", pe.id");
  if (!st) return errore(st.error());
  st->bind_int64(1, progetto_id);
  st->bind_text(2, da);
  st->bind_text(3, a);
  auto voci = raccogli_righe(*st, leggi_riga_storico_progetto);
  if (!voci) return errore(voci.error());
  return con_allegati(db, progetto_id, std::move(*voci));
}
