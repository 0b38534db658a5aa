/*
 * Manages a project's workstreams, the gates that link two of them, and the assignment of tasks to
 * a workstream. Inserts check their input first, so the user gets a specific message, then write a
 * single row and answer its id. Links and gates both pass through the same ownership check, which
 * keeps a workstream of one project from being used in another. The lists hand their rows to
 * readers that go by column position, so each reader and its column list must change together.
 */
#include "evm-db/evm/filoni.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "base/data_ora.h"
#include "base/testo.h"
#include "evm-db/colonne.h"
#include "evm-db/righe.h"
#include "evm-db/sqlite.h"

namespace {

// The accepted values, stored as they are written here. They are checked on insert only:
// leggi_filone returns whatever text the row holds.
constexpr std::array<std::string_view, 4> kTipi{"costruzione", "automazione", "software", "altro"};
constexpr std::array<std::string_view, 4> kMetodi{"unita_fisiche", "milestone_pesate", "story_point", "flusso"};

// The match is exact, with no trimming or change of case: "software" is accepted, "Software" is
// not. The size is a template parameter so that vocabularies of different lengths can share the
// function.
template <std::size_t N>
bool ammesso(const std::array<std::string_view, N>& vocabolario, std::string_view v) {
  return std::find(vocabolario.begin(), vocabolario.end(), v) != vocabolario.end();
}

// Infinity would pass `v >= 0` alone, hence the finite test; NaN is refused as well.
bool positivo_o_zero(double v) { return std::isfinite(v) && v >= 0; }

Result<int64_t> conta(Statement& st) {
  auto riga = st.step();
  if (!riga) return errore(riga.error());
  if (!*riga) return 0;
  return col_intero(st, 0);
}

// The project is part of the condition because an id can exist and still belong to another
// project; such an id gets the same answer as one that does not exist.
Result<void> richiedi_filone(Db& db, int64_t progetto_id, int64_t filone_id) {
  auto st = db.prepare("SELECT COUNT(*) FROM workstream WHERE id = ?1 AND project_id = ?2");
  if (!st) return errore(st.error());
  st->bind_int64(1, filone_id);
  st->bind_int64(2, progetto_id);
  auto n = conta(*st);
  if (!n) return errore(n.error());
  if (*n == 0) return errore("filone non trovato nel progetto");
  return {};
}

}  // namespace

// Reads six columns in the order of kColonneFilone. The planned value may be NULL and then stays
// none; the scope flag is true only for exactly 1.
Result<Filone> leggi_filone(const Statement& st) {
  auto id = col_intero(st, 0);
  if (!id) return errore(id.error());
  auto nome = col_testo_rigoroso(st, 1);
  if (!nome) return errore(nome.error());
  auto tipo = col_testo_rigoroso(st, 2);
  if (!tipo) return errore(tipo.error());
  auto metodo = col_testo_rigoroso(st, 3);
  if (!metodo) return errore(metodo.error());
  auto valore = col_reale_opz(st, 4);
  if (!valore) return errore(valore.error());
  auto variabile = col_intero(st, 5);
  if (!variabile) return errore(variabile.error());
  return Filone{*id, std::move(*nome), std::move(*tipo), std::move(*metodo), *valore, *variabile == 1};
}

Result<std::vector<Filone>> elenca_filoni(Db& db, int64_t progetto_id) {
  auto st = db.prepare(std::string("SELECT ") + kColonneFilone + " FROM workstream WHERE project_id = ?1 ORDER BY name");
  if (!st) return errore(st.error());
  st->bind_int64(1, progetto_id);
  return raccogli_righe(*st, leggi_filone);
}

// The name is trimmed once, and that trimmed form is used for both the duplicate check and the
// insert: " Rete " is stored as "Rete" and collides with an existing "Rete".
Result<int64_t> inserisci_filone(Db& db, int64_t progetto_id, const NuovoFilone& nuovo) {
  const std::string nome(taglia_spazi(nuovo.nome));
  if (nome.empty()) return errore("il nome del filone è obbligatorio");
  if (!ammesso(kTipi, nuovo.tipo)) return errore("tipo di filone non valido: " + nuovo.tipo);
  if (!ammesso(kMetodi, nuovo.metodo_misura)) return errore("metodo di misura non valido: " + nuovo.metodo_misura);
  if (nuovo.planned_unit_value && !positivo_o_zero(*nuovo.planned_unit_value)) {
    return errore("il valore pianificato per unità deve essere positivo o zero");
  }
  // Names need to be unique within one project only; another project may use the same one.
  auto doppio = db.prepare("SELECT COUNT(*) FROM workstream WHERE project_id = ?1 AND name = ?2");
  if (!doppio) return errore(doppio.error());
  doppio->bind_int64(1, progetto_id);
  doppio->bind_text(2, nome);
  auto n = conta(*doppio);
  if (!n) return errore(n.error());
  if (*n > 0) return errore("esiste già un filone chiamato «" + nome + "»");

  auto st = db.prepare(
      "INSERT INTO workstream (project_id, name, kind, measure_method, planned_unit_value, variable_scope) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  if (!st) return errore(st.error());
  st->bind_int64(1, progetto_id);
  st->bind_text(2, nome);
  st->bind_text(3, nuovo.tipo);
  st->bind_text(4, nuovo.metodo_misura);
  // No value given is stored as NULL, which stays distinct from a planned value of 0.
  st->bind_opt_double(5, nuovo.planned_unit_value);
  st->bind_int64(6, nuovo.scope_variabile ? 1 : 0);
  auto r = st->execute();
  if (!r) return errore(r.error());
  return db.last_insert_rowid();
}

// A missing `filone_id` is a request to detach the task: the ownership check is skipped and NULL
// is written. Unlike progress entries, summary tasks are accepted here.
Result<void> collega_task_a_filone(Db& db, int64_t progetto_id, std::string_view task_uid,
                                   std::optional<int64_t> filone_id) {
  if (filone_id) {
    auto f = richiedi_filone(db, progetto_id, *filone_id);
    if (!f) return errore(f.error());
  }
  auto st = db.prepare("UPDATE task SET workstream_id = ?3 WHERE project_id = ?1 AND uid_source = ?2");
  if (!st) return errore(st.error());
  st->bind_int64(1, progetto_id);
  st->bind_text(2, task_uid);
  st->bind_opt_int64(3, filone_id);
  auto r = st->execute();
  if (!r) return errore(r.error());
  // SQLite counts the rows an UPDATE matches, even when the new value equals the old one.
  // Assigning the same workstream again therefore succeeds, and zero means that the uid is not in
  // the project.
  if (db.changes() == 0) return errore("task non trovato nel progetto");
  return {};
}

// The fields are filled from column 0 onwards in the order of the arguments, which must therefore
// be that of kColonneGate.
Result<Gate> leggi_gate(const Statement& st) {
  Gate r;
  auto letta = leggi_colonne(st, 0, r.id, r.da_filone_id, r.da_filone, r.a_filone_id, r.a_filone, r.descrizione,
                             r.data_gate, r.buffer_giorni);
  if (!letta) return errore(letta.error());
  return r;
}

Result<std::vector<Gate>> elenca_gate(Db& db, int64_t progetto_id) {
  // `due_date IS NULL` is 0 for dated gates and 1 for the others, so undated gates come last;
  // SQLite would otherwise sort NULL first. Gates of the same date follow their id.
  auto st = db.prepare(std::string("SELECT ") + kColonneGate +
                       " FROM workstream_gate g JOIN workstream da ON da.id = g.from_workstream_id "
                       "JOIN workstream a ON a.id = g.to_workstream_id WHERE g.project_id = ?1 "
                       "ORDER BY g.due_date IS NULL, g.due_date, g.id");
  if (!st) return errore(st.error());
  st->bind_int64(1, progetto_id);
  return raccogli_righe(*st, leggi_gate);
}

// Both ends are checked against the project, so a gate cannot reach into another one. The equality
// test comes first because it needs no query.
Result<int64_t> inserisci_gate(Db& db, int64_t progetto_id, const NuovoGate& nuovo) {
  if (nuovo.da_filone_id == nuovo.a_filone_id) return errore("un gate deve collegare due filoni diversi");
  auto da = richiedi_filone(db, progetto_id, nuovo.da_filone_id);
  if (!da) return errore(da.error());
  auto a = richiedi_filone(db, progetto_id, nuovo.a_filone_id);
  if (!a) return errore(a.error());
  if (!positivo_o_zero(nuovo.buffer_giorni)) return errore("il buffer del gate deve essere positivo o zero");

  // A description of blanks only becomes NULL; any other is stored trimmed.
  std::optional<std::string> descrizione;
  if (nuovo.descrizione) {
    auto t = taglia_spazi(*nuovo.descrizione);
    if (!t.empty()) descrizione = std::string(t);
  }
  std::optional<std::string> data;
  // An absent or empty date means a gate without a due date. Anything else must be readable, and
  // the form interpreta_data returns is stored in place of the user's spelling.
  if (nuovo.data_gate && !nuovo.data_gate->empty()) {
    data = interpreta_data(*nuovo.data_gate);
    if (!data) return errore("data non valida: " + *nuovo.data_gate);
  }

  auto st = db.prepare(
      "INSERT INTO workstream_gate (project_id, from_workstream_id, to_workstream_id, description, due_date, "
      "buffer_days) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  if (!st) return errore(st.error());
  st->bind_int64(1, progetto_id);
  st->bind_int64(2, nuovo.da_filone_id);
  st->bind_int64(3, nuovo.a_filone_id);
  st->bind_opt_text(4, descrizione);
  st->bind_opt_text(5, data);
  st->bind_double(6, nuovo.buffer_giorni);
  auto r = st->execute();
  if (!r) return errore(r.error());
  return db.last_insert_rowid();
}
