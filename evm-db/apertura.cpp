#include "evm-db/apertura.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <array>

#include "evm-db/auth/utente_default.h"
#include "evm-db/migrazioni.h"
#include "evm-db/progetto.h"

namespace {

Result<void> controlla_esistenza(std::string_view percorso) {
  if (!percorso_esiste(percorso)) return errore("il file " + std::string(percorso) + " non esiste");
  return {};
}

// What a file turned out to be before anything was written in it.
enum class Riconosciuto { vuoto, progetto };

// The tables that every version of the project schema has had since the first: with a user_version above 0 they
// are what tells this program's file from another program's SQLite database.
constexpr std::array<std::string_view, 6> kTabelleDelProgetto = {"project", "task", "wbs", "baseline",
                                                                 "status_snapshot", "user_profile"};

// Looks at the file with reads only, so that a file which is not a project is refused as it was found: the
// migrations and the default account would otherwise have turned another program's database into a project file
// before the refusal. Empty is a file with no database yet (0 bytes, as the creating commands make it) or a
// database that holds nothing at all, not a table, at version 0 or below: only a creating command fills it. A file
// that holds no database at all fails at the first read with SQLite's own "file is not a database".
Result<Riconosciuto> riconosci(Db& db) {
  auto v = migrations::versione_schema(db);
  if (!v) return errore(v.error());
  auto st = db.prepare("SELECT type = 'table', name FROM sqlite_schema");
  if (!st) return errore(st.error());
  std::size_t oggetti = 0;
  std::size_t nostre = 0;
  for (;;) {
    auto riga = st->step();
    if (!riga) return errore(riga.error());
    if (!*riga) break;
    ++oggetti;
    if (st->col_int64(0) == 0) continue;
    const std::string nome = st->col_text(1);
    for (std::string_view t : kTabelleDelProgetto) nostre += nome == t ? 1 : 0;
  }
  if (*v <= 0 && oggetti == 0) return Riconosciuto::vuoto;
  // A version above this program's is a project written by a later release: it is opened like any other, and the
  // migrations find nothing to do.
  if (*v >= 1 && nostre == kTabelleDelProgetto.size()) return Riconosciuto::progetto;
  return errore(std::string(kNonContieneProgetto));
}

}  // namespace

std::string frase_file_non_apribile(std::string_view percorso) {
  return std::string(sqlite3_errstr(SQLITE_CANTOPEN)) + ": " + std::string(percorso);
}

bool percorso_esiste(std::string_view percorso) {
  if (percorso.find('\0') != std::string_view::npos) return false;
  struct stat st {};
  return ::stat(std::string(percorso).c_str(), &st) == 0;
}

namespace {

// The steps after SQLite opened the file, shared by every opening of a project file.
Result<Db> prepara_database(Result<Db> db, ModoApertura modo, const std::function<Result<void>()>* verifica);

Result<Db> apri_database_con(std::string_view percorso, ModoApertura modo, bool senza_seguire,
                             const std::function<Result<void>()>* verifica) {
  if (percorso.find('\0') != std::string_view::npos) return errore("il percorso contiene un carattere nullo");
  if (modo == ModoApertura::esistente) {
    auto e = controlla_esistenza(percorso);
    if (!e) return errore(e.error());
  }
  // A FIFO, a device or a socket at the path is refused before SQLite, which would only answer "disk I/O error"
  // at its first read. A folder is left to SQLite: "unable to open database file".
  struct stat st {};
  if (::stat(std::string(percorso).c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
    return errore("il percorso " + std::string(percorso) + " non è un file regolare");
  }
  // Without the create flag SQLite itself refuses a file that vanished after the check: the check gives the
  // sentence, the flag gives the guarantee.
  return prepara_database(apri_sqlite_con(percorso, modo == ModoApertura::crea, false, senza_seguire), modo,
                          verifica);
}

Result<Db> prepara_database(Result<Db> db, ModoApertura modo, const std::function<Result<void>()>* verifica) {
  if (!db) return errore(db.error());
  if (verifica) {
    auto v = (*verifica)();
    if (!v) return errore(v.error());
  }
  auto tipo = riconosci(*db);
  if (!tipo) return errore(tipo.error());
  // An existing file that holds no database yet would become a whole project database at the first migration:
  // only the commands that make a new file may do that, so it is refused here, untouched.
  if (*tipo == Riconosciuto::vuoto && modo == ModoApertura::esistente) return errore(std::string(kNonContieneProgetto));
  auto m = migrations::migrate(*db);
  if (!m) return errore(m.error());
  auto u = auth::assicura_utente_default(*db);
  if (!u) return errore(u.error());
  auto s = progetto::assicura_sync_secret(*db);
  if (!s) return errore(s.error());
  return db;
}

}  // namespace

Result<Db> apri_database(std::string_view percorso, ModoApertura modo) {
  return apri_database_con(percorso, modo, false, nullptr);
}

Result<Db> apri_database_senza_seguire(std::string_view percorso, const std::function<Result<void>()>& verifica) {
  return apri_database_con(percorso, ModoApertura::esistente, true, &verifica);
}

Result<Db> apri_database_in_cartella(int cartella, std::string_view nome, std::string_view mostrato,
                                     const std::function<Result<void>()>& verifica) {
  return prepara_database(apri_sqlite_in_cartella(cartella, nome, mostrato, false), ModoApertura::esistente,
                          &verifica);
}

Result<IntestazioneProgetto> leggi_intestazione_progetto(Db& db) {
  auto st = db.prepare(
      "SELECT p.id, p.name, p.source_type, pp.start_date, pp.planned_end_date "
      "FROM project p LEFT JOIN project_params pp ON pp.project_id = p.id "
      "ORDER BY p.id LIMIT 1");
  if (!st) return errore(st.error());
  auto riga = st->step();
  if (!riga) return errore(riga.error());
  if (!*riga) return errore(std::string(kNonContieneProgetto));
  IntestazioneProgetto h{st->col_int64(0), st->col_text(1), st->col_text(2), st->col_opt_text(3),
                         st->col_opt_text(4), std::nullopt};

  auto sd = db.prepare("SELECT MAX(status_date) FROM status_snapshot WHERE project_id = ?1");
  if (!sd) return errore(sd.error());
  sd->bind_int64(1, h.id);
  auto r = sd->step();
  if (!r) return errore(r.error());
  if (*r) h.status_date = sd->col_opt_text(0);
  return h;
}

Result<int64_t> verifica_progetto(Db& db) {
  auto h = leggi_intestazione_progetto(db);
  if (!h) return errore(h.error());
  return h->id;
}

Result<ConnessioneProgetto> apri_connessione(std::string_view percorso) {
  auto db = apri_database(percorso, ModoApertura::esistente);
  if (!db) return errore(db.error());
  auto id = verifica_progetto(*db);
  if (!id) return errore(id.error());
  return ConnessioneProgetto{std::move(*db), *id};
}

Result<ConnessioneProgetto> apri_connessione_elenco(std::string_view percorso) {
  auto c = apri_connessione(percorso);
  if (!c) return errore(c.error());
  // 256 KiB instead of the default 2 MB.
  auto r = c->db.exec("PRAGMA cache_size = -256");
  if (!r) return errore(r.error());
  return c;
}

Result<ConnessioneProgetto> apri_connessione_mappata(std::string_view percorso) {
  auto c = apri_connessione_elenco(percorso);
  if (!c) return errore(c.error());
  // The first GiB of the file. SQLite maps the file anew whenever another connection may have changed it.
  auto r = c->db.exec("PRAGMA mmap_size = 1073741824");
  if (!r) return errore(r.error());
  return c;
}

Result<IntestazioneProgetto> leggi_progetto_esistente(std::string_view percorso) {
  auto e = controlla_esistenza(percorso);
  if (!e) return errore(e.error());
  auto db = apri_database(percorso, ModoApertura::esistente);
  if (!db) return errore(db.error());
  return leggi_intestazione_progetto(*db);
}
