/*
 * Stores and reads a project's daily reports in SQLite: the dated rows, the fields that users
 * define, the values of those fields on a day, and the link from progress entries to a day. A
 * failed step is returned at once as an error, so nothing after it runs. The writers change the
 * rows first and then pass table and id to marca_entita_per_comando, inside the transaction the
 * caller must hold. Statements on days and field definitions carry project_id in their condition,
 * so an id of another project is answered like a missing one. Values are kept as text, and
 * normalizza_valore_campo checks them against the field's type before scrivi_valore_campo stores
 * them.
 */
#include "evm-db/registri/daily_report.h"

#include <array>

#include "base/data_ora.h"
#include "base/testo.h"
#include "evm-db/colonne.h"
#include "evm-db/identita.h"
#include "evm-db/righe.h"
#include "evm-db/sqlite.h"
#include "evm-db/sync/commit_log.h"

namespace {

// Used for an unknown id and for an id of another project alike, so the answer doesn't tell the
// two apart.
constexpr const char* kNonTrovato = "daily report non trovato nel progetto";
constexpr const char* kCampoNonTrovato = "campo non trovato nel progetto";
// The types accepted when a field is created. A new type must also be named in the refusal text of
// inserisci_campo_daily_report, and needs a check in normalizza_valore_campo if its values are
// restricted.
constexpr std::array<std::string_view, 4> kTipiCampo{"number", "text", "boolean", "markdown"};

// Notes and text values keep their surrounding white space; only a text with nothing else in it becomes none.
std::optional<std::string> testo_o_nulla(const std::optional<std::string>& t) {
  if (!t || vuoto_dopo_taglio(*t)) return std::nullopt;
  return t;
}

// Reads by position from column 0, so a query that uses it must select id, report_date and note in
// this order.
Result<GiornoDailyReport> leggi_giorno(const Statement& st) {
  GiornoDailyReport r;
  auto letta = leggi_colonne(st, 0, r.id, r.data, r.nota);
  if (!letta) return errore(letta.error());
  return r;
}

// Positional as well: id, name, field_type, active.
Result<CampoDailyReport> leggi_campo(const Statement& st) {
  CampoDailyReport r;
  auto letta = leggi_colonne(st, 0, r.id, r.nome, r.tipo, r.attivo);
  if (!letta) return errore(letta.error());
  return r;
}

// The value is optional because the left join in dati_giorno_daily_report gives NULL for a field
// with no value on the day.
Result<CampoDelGiorno> leggi_campo_del_giorno(const Statement& st) {
  CampoDelGiorno r;
  auto letta = leggi_colonne(st, 0, r.campo_id, r.nome, r.tipo, r.valore);
  if (!letta) return errore(letta.error());
  return r;
}

// Steps the statement itself, so the caller only binds. No row reads as 0, while a failed step
// stays an error.
Result<int64_t> conta(Statement& st) {
  auto r = st.step();
  if (!r) return errore(r.error());
  if (!*r) return 0;
  return col_intero(st, 0);
}

// The day's stored date; any failure of the read counts as "no such day".
Result<std::string> data_del_giorno(Db& db, int64_t progetto_id, int64_t id) {
  auto st = db.prepare("SELECT report_date FROM daily_report WHERE id = ?1 AND project_id = ?2");
  if (!st) return errore(kNonTrovato);
  st->bind_int64(1, id);
  st->bind_int64(2, progetto_id);
  auto r = st->step();
  if (!r || !*r) return errore(kNonTrovato);
  auto data = col_testo_rigoroso(*st, 0);
  if (!data) return errore(kNonTrovato);
  return std::move(*data);
}

// A plain range test: unlike std::isdigit it is also defined for negative char values and doesn't
// depend on the locale.
bool cifra(char c) { return c >= '0' && c <= '9'; }

// Only a is lowered, so b must already be in lower case: ("INF", "inf") matches, ("inf", "INF")
// does not. Only ASCII letters are folded.
bool uguale_senza_maiuscole(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (x != b[i]) return false;
  }
  return true;
}

}  // namespace

// One index moves through the text; each part consumes what it recognises, and the last line
// accepts only if nothing is left. "-1.5e3" passes with one digit in each of the three counters,
// while "12a" stops at index 2 of 3 and fails. White space is not skipped, so " 5" is refused.
bool e_numero_decimale(std::string_view t) {
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  // The words are compared with the whole remainder after the sign: "-inf" passes here, while
  // "infx" falls through to the digit scan and fails there.
  const std::string_view resto = t.substr(i);
  if (uguale_senza_maiuscole(resto, "inf") || uguale_senza_maiuscole(resto, "infinity") ||
      uguale_senza_maiuscole(resto, "nan")) {
    return true;
  }
  std::size_t intere = 0, decimali = 0;
  while (i < t.size() && cifra(t[i])) ++i, ++intere;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && cifra(t[i])) ++i, ++decimali;
  }
  // A digit on one side of the point is enough: "5." and ".5" pass, while ".", "+" and the empty
  // text do not.
  if (intere == 0 && decimali == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t esponente = 0;
    while (i < t.size() && cifra(t[i])) ++i, ++esponente;
    // An exponent mark needs at least one digit after its own optional sign: "1e-5" passes, "1e"
    // and "1e+" do not.
    if (esponente == 0) return false;
  }
  // Refuses leftovers: in "1.2.3" the scan stops at index 3 of 5, before the second point.
  return i == t.size();
}

// Gives an error for a refused value, an empty optional for a cleared one, and otherwise the text
// unchanged. Nothing is trimmed, so " 5 " is refused for a number rather than tidied. Text,
// markdown and any type name not tested here pass without a check.
Result<std::optional<std::string>> normalizza_valore_campo(std::string_view tipo,
                                                           const std::optional<std::string>& valore) {
  // A blank text clears a value of any type, before any check: emptying an input is how a user removes a value.
  if (!valore || vuoto_dopo_taglio(*valore)) return std::optional<std::string>{};
  if (tipo == "number" && !e_numero_decimale(*valore)) {
    return errore("il campo richiede un numero, trovato «" + *valore + "»");
  }
  // Only these one-character texts count: "true" or "1 " is refused.
  if (tipo == "boolean" && *valore != "0" && *valore != "1") {
    return errore("il campo richiede 0 o 1, trovato «" + *valore + "»");
  }
  return valore;
}

Result<std::vector<GiornoDailyReport>> elenca_giorni_daily_report(Db& db, int64_t progetto_id) {
  // Text order of normalised dates is date order; the id breaks no tie since a date is unique per project.
  auto st = db.prepare(
      "SELECT id, report_date, note FROM daily_report WHERE project_id = ?1 ORDER BY report_date DESC");
  if (!st) return errore(st.error());
  st->bind_int64(1, progetto_id);
  return raccogli_righe(*st, leggi_giorno);
}

// The returned struct is built from the values just bound, so the caller sees the normalised date
// and the cleaned note without a second read.
Result<GiornoDailyReport> inserisci_daily_report(Db& db, Transaction&, int64_t progetto_id,
                                                 std::optional<int64_t> attore_id, std::string_view data,
                                                 const std::optional<std::string>& nota) {
  // From here on only the normalised date is used, so that two spellings of one date meet in the
  // duplicate check below.
  auto giorno = interpreta_data(data);
  if (!giorno) return errore("data non valida: " + std::string(data));

  // Counting before the insert lets a second report for the same date be refused with a sentence
  // that names the date, instead of a database constraint error.
  auto esiste = db.prepare("SELECT COUNT(*) FROM daily_report WHERE project_id = ?1 AND report_date = ?2");
  if (!esiste) return errore(esiste.error());
  esiste->bind_int64(1, progetto_id);
  esiste->bind_text(2, *giorno);
  auto n = conta(*esiste);
  if (!n) return errore(n.error());
  if (*n > 0) return errore("esiste già un daily report per il " + *giorno);

  const std::optional<std::string> testo = testo_o_nulla(nota);
  auto ins = db.prepare(
      "INSERT INTO daily_report (project_id, report_date, note, created_by, created_at, global_uid) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  if (!ins) return errore(ins.error());
  ins->bind_int64(1, progetto_id);
  ins->bind_text(2, *giorno);
  ins->bind_opt_text(3, testo);
  ins->bind_opt_int64(4, attore_id);
  ins->bind_text(5, adesso_iso());
  ins->bind_text(6, identita::nuovo_global_uid());
  auto r = ins->execute();
  if (!r) return errore(r.error());
  // Read straight after the insert, because a later insert on the same connection would replace
  // this value.
  const int64_t id = db.last_insert_rowid();
  auto m = marca_entita_per_comando(db, "daily_report", id);
  if (!m) return errore(m.error());
  return GiornoDailyReport{id, std::move(*giorno), testo};
}

Result<void> modifica_nota_daily_report(Db& db, Transaction&, int64_t progetto_id, int64_t id,
                                        const std::optional<std::string>& nota) {
  auto st = db.prepare("UPDATE daily_report SET note = ?3 WHERE id = ?1 AND project_id = ?2");
  if (!st) return errore(st.error());
  st->bind_int64(1, id);
  st->bind_int64(2, progetto_id);
  st->bind_opt_text(3, testo_o_nulla(nota));
  auto r = st->execute();
  if (!r) return errore(r.error());
  // An UPDATE that matches no row still succeeds in SQLite, so the count of changed rows is what
  // reveals a missing day. Writing the same note again still counts as a change.
  if (db.changes() == 0) return errore(kNonTrovato);
  return marca_entita_per_comando(db, "daily_report", id);
}

Result<void> elimina_daily_report(Db& db, Transaction&, int64_t progetto_id, int64_t id) {
  // The entries are read before the deletion: afterwards the schema has already cleared their link.
  auto collegate = db.prepare("SELECT id FROM progress_entry WHERE daily_report_id = ?1 ORDER BY id");
  if (!collegate) return errore(collegate.error());
  collegate->bind_int64(1, id);
  auto voci = raccogli_righe(*collegate, [](const Statement& st) { return col_intero(st, 0); });
  if (!voci) return errore(voci.error());

  auto del = db.prepare("DELETE FROM daily_report WHERE id = ?1 AND project_id = ?2");
  if (!del) return errore(del.error());
  del->bind_int64(1, id);
  del->bind_int64(2, progetto_id);
  auto r = del->execute();
  if (!r) return errore(r.error());
  // The entries above were collected without a project condition. For a day of another project the
  // DELETE matches nothing and the function ends here, before any of them is marked.
  if (db.changes() == 0) return errore(kNonTrovato);

  // The entries lost their link: each is a changed row that must travel. The cascaded values are not marked.
  for (int64_t voce : *voci) {
    auto m = marca_entita_per_comando(db, "progress_entry", voce);
    if (!m) return errore(m.error());
  }
  // The day's row no longer exists at this point, so the mark relies on the table name and the id
  // alone.
  return marca_entita_per_comando(db, "daily_report", id);
}

// Three reads build the answer. The day comes first because the other two would not expose an
// unknown id: the fields would still be listed, only without values, and the count would be 0.
Result<DatiGiorno> dati_giorno_daily_report(Db& db, int64_t progetto_id, int64_t id) {
  auto st = db.prepare("SELECT id, report_date, note FROM daily_report WHERE id = ?1 AND project_id = ?2");
  // Up to the reading of the day, a database failure is also answered as a missing day; the later
  // queries pass on their own errors.
  if (!st) return errore(kNonTrovato);
  st->bind_int64(1, id);
  st->bind_int64(2, progetto_id);
  auto r = st->step();
  if (!r || !*r) return errore(kNonTrovato);
  auto giorno = leggi_giorno(*st);
  if (!giorno) return errore(kNonTrovato);

  // Inactive fields stay out even when they hold a value for this day: they come back when reactivated.
  auto campi_st = db.prepare(
      "SELECT d.id, d.name, d.field_type, v.value FROM daily_report_field_def d "
      "LEFT JOIN daily_report_field_value v ON v.field_id = d.id AND v.daily_report_id = ?2 "
      "WHERE d.project_id = ?1 AND d.active = 1 ORDER BY d.name");
  if (!campi_st) return errore(campi_st.error());
  campi_st->bind_int64(1, progetto_id);
  // This parameter sits in the join condition, not in WHERE: there it would drop the fields with
  // no value on this day, whose joined columns are NULL.
  campi_st->bind_int64(2, id);
  auto campi = raccogli_righe(*campi_st, leggi_campo_del_giorno);
  if (!campi) return errore(campi.error());

  auto n_st = db.prepare("SELECT COUNT(*) FROM progress_entry WHERE daily_report_id = ?1");
  if (!n_st) return errore(n_st.error());
  n_st->bind_int64(1, id);
  auto n = conta(*n_st);
  if (!n) return errore(n.error());
  return DatiGiorno{std::move(*giorno), std::move(*campi), *n};
}

Result<std::vector<CampoDailyReport>> elenca_campi_daily_report(Db& db, int64_t progetto_id) {
  auto st = db.prepare(
      "SELECT id, name, field_type, active FROM daily_report_field_def WHERE project_id = ?1 ORDER BY name");
  if (!st) return errore(st.error());
  st->bind_int64(1, progetto_id);
  return raccogli_righe(*st, leggi_campo);
}

// The trimmed name is the one checked, stored and returned, so " Meteo " and "Meteo" are the same
// field. The type must equal one of the known names exactly, with no trimming or case folding.
Result<CampoDailyReport> inserisci_campo_daily_report(Db& db, Transaction&, int64_t progetto_id,
                                                      std::string_view nome, std::string_view tipo) {
  const std::string_view nome_pulito = taglia_spazi(nome);
  if (nome_pulito.empty()) return errore("il nome del campo è obbligatorio");
  bool tipo_noto = false;
  for (std::string_view t : kTipiCampo) tipo_noto = tipo_noto || t == tipo;
  if (!tipo_noto) {
    return errore("tipo di campo non valido: «" + std::string(tipo) + "» (ammessi: number, text, boolean, markdown)");
  }

  // There is no condition on active, so the name of a switched-off field is still taken.
  auto esiste = db.prepare("SELECT COUNT(*) FROM daily_report_field_def WHERE project_id = ?1 AND name = ?2");
  if (!esiste) return errore(esiste.error());
  esiste->bind_int64(1, progetto_id);
  esiste->bind_text(2, nome_pulito);
  auto n = conta(*esiste);
  if (!n) return errore(n.error());
  if (*n > 0) return errore("esiste già un campo chiamato «" + std::string(nome_pulito) + "»");

  auto ins = db.prepare(
      "INSERT INTO daily_report_field_def (project_id, name, field_type, active, global_uid) "
      "VALUES (?1, ?2, ?3, 1, ?4)");
  if (!ins) return errore(ins.error());
  ins->bind_int64(1, progetto_id);
  ins->bind_text(2, nome_pulito);
  ins->bind_text(3, tipo);
  ins->bind_text(4, identita::nuovo_global_uid());
  auto r = ins->execute();
  if (!r) return errore(r.error());
  const int64_t id = db.last_insert_rowid();
  auto m = marca_entita_per_comando(db, "daily_report_field_def", id);
  if (!m) return errore(m.error());
  // The final true repeats the literal 1 in the INSERT; the two must change together.
  return CampoDailyReport{id, std::string(nome_pulito), std::string(tipo), true};
}

// Touches only the flag, never the stored values, so they can be shown again after a reactivation.
// Setting the flag to the value it already has still matches the row: it succeeds and marks the
// field.
Result<void> imposta_attivo_campo_daily_report(Db& db, Transaction&, int64_t progetto_id, int64_t id, bool attivo) {
  auto st = db.prepare("UPDATE daily_report_field_def SET active = ?3 WHERE id = ?1 AND project_id = ?2");
  if (!st) return errore(st.error());
  st->bind_int64(1, id);
  st->bind_int64(2, progetto_id);
  st->bind_int64(3, attivo ? 1 : 0);
  auto r = st->execute();
  if (!r) return errore(r.error());
  if (db.changes() == 0) return errore(kCampoNonTrovato);
  return marca_entita_per_comando(db, "daily_report_field_def", id);
}

// Checks the field, then the day, then the value, and only then writes. Both ids are matched
// against the project first because the insert takes them as given.
Result<void> scrivi_valore_campo(Db& db, Transaction&, int64_t progetto_id, int64_t giorno_id, int64_t campo_id,
                                 const std::optional<std::string>& valore) {
  // Declared outside the block so that the type outlives the statement that read it.
  std::string tipo;
  {
    auto st = db.prepare("SELECT field_type FROM daily_report_field_def WHERE id = ?1 AND project_id = ?2");
    if (!st) return errore(kCampoNonTrovato);
    st->bind_int64(1, campo_id);
    st->bind_int64(2, progetto_id);
    auto r = st->step();
    if (!r || !*r) return errore(kCampoNonTrovato);
    auto t = col_testo_rigoroso(*st, 0);
    if (!t) return errore(kCampoNonTrovato);
    tipo = std::move(*t);
  }

  auto giorno = db.prepare("SELECT COUNT(*) FROM daily_report WHERE id = ?1 AND project_id = ?2");
  if (!giorno) return errore(giorno.error());
  giorno->bind_int64(1, giorno_id);
  giorno->bind_int64(2, progetto_id);
  auto n = conta(*giorno);
  if (!n) return errore(n.error());
  if (*n == 0) return errore(kNonTrovato);

  // A refused value ends the command here, before any write: the stored value stays as it was.
  auto testo = normalizza_valore_campo(tipo, valore);
  if (!testo) return errore(testo.error());

  // An existing row keeps its id and global id, so a rewritten value travels as a change of the same row.
  auto up = db.prepare(
      "INSERT INTO daily_report_field_value (project_id, daily_report_id, field_id, value, global_uid) "
      "VALUES (?1, ?2, ?3, ?4, ?5) ON CONFLICT(daily_report_id, field_id) DO UPDATE SET value = excluded.value");
  if (!up) return errore(up.error());
  up->bind_int64(1, progetto_id);
  up->bind_int64(2, giorno_id);
  up->bind_int64(3, campo_id);
  // The result holds an optional: clearing a value writes NULL into the row instead of deleting
  // it, so the row and its ids remain.
  up->bind_opt_text(4, *testo);
  // Takes effect only for a new row; on a conflict the update sets the value alone and this fresh
  // id is dropped.
  up->bind_text(5, identita::nuovo_global_uid());
  auto r = up->execute();
  if (!r) return errore(r.error());

  // The id is looked up by the day and field pair because last_insert_rowid is not set when the
  // upsert takes its update branch, and could still hold the id of an earlier insert.
  auto riga = db.prepare("SELECT id FROM daily_report_field_value WHERE daily_report_id = ?1 AND field_id = ?2");
  if (!riga) return errore(riga.error());
  riga->bind_int64(1, giorno_id);
  riga->bind_int64(2, campo_id);
  auto s = riga->step();
  if (!s) return errore(s.error());
  if (!*s) return errore("valore del campo non trovato dopo la scrittura");
  auto id = col_intero(*riga, 0);
  if (!id) return errore(id.error());
  return marca_entita_per_comando(db, "daily_report_field_value", *id);
}

// Entries already linked to a day are left alone, so a repeated call links only what has been
// added since and answers 0 when there is nothing new.
Result<int64_t> aggancia_avanzamenti_daily_report(Db& db, Transaction&, int64_t progetto_id, int64_t id) {
  // Besides giving the date to match, this read proves that the day belongs to the project.
  auto data = data_del_giorno(db, progetto_id, id);
  if (!data) return errore(data.error());

  // The UTC date of entry decides: entered_at is a UTC instant, so its first ten characters are that date.
  auto st = db.prepare(
      "SELECT pe.id FROM progress_entry pe JOIN task t ON t.id = pe.task_id "
      "WHERE t.project_id = ?1 AND pe.daily_report_id IS NULL AND substr(pe.entered_at, 1, 10) = ?2 ORDER BY pe.id");
  if (!st) return errore(st.error());
  st->bind_int64(1, progetto_id);
  st->bind_text(2, *data);
  // The ids are all collected before the first update, since linking an entry changes the very
  // column this query filters on.
  auto voci = raccogli_righe(*st, [](const Statement& s) { return col_intero(s, 0); });
  if (!voci) return errore(voci.error());

  // Needs no project condition: the ids come from the query above, which has already limited them
  // to the project's tasks.
  auto up = db.prepare("UPDATE progress_entry SET daily_report_id = ?2 WHERE id = ?1");
  if (!up) return errore(up.error());
  for (int64_t voce : *voci) {
    // One prepared statement serves all the entries, and SQLite accepts new bindings on a
    // statement that has run only after a reset.
    up->reset();
    up->bind_int64(1, voce);
    up->bind_int64(2, id);
    auto r = up->execute();
    if (!r) return errore(r.error());
    auto m = marca_entita_per_comando(db, "progress_entry", voce);
    if (!m) return errore(m.error());
  }
  // Equals the number of updates made, because a failure on any entry would have returned earlier.
  return static_cast<int64_t>(voci->size());
}
