#include "evm-db/apertura.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include "evm-db/auth/utente_default.h"
#include "evm-db/migrazioni.h"
#include "evm-db/progetto.h"

namespace {

Result<void> controlla_esistenza(std::string_view percorso) {
  if (!percorso_esiste(percorso)) return errore("il file " + std::string(percorso) + " non esiste");
  return {};
}

// True when the file holds no database at all. Reading the page count writes nothing; a file that is not a
// database fails here with SQLite's own "file is not a database", as it did at the first migration before.
Result<bool> senza_database(Db& db) {
  auto st = db.prepare("PRAGMA page_count");
  if (!st) return errore(st.error());
  auto riga = st->step();
  if (!riga) return errore(riga.error());
  return !*riga || st->col_int64(0) == 0;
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
  if (modo == ModoApertura::esistente) {
    // An existing file that holds no database yet (0 bytes) would become a whole project database at the first
    // migration: only the commands that make a new file may do that, so it is refused here, untouched.
    auto vuoto = senza_database(*db);
    if (!vuoto) return errore(vuoto.error());
    if (*vuoto) return errore("il file non contiene un progetto");
  }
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
  if (!*riga) return errore("il file non contiene un progetto");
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

Result<IntestazioneProgetto> leggi_progetto_esistente(std::string_view percorso) {
  auto e = controlla_esistenza(percorso);
  if (!e) return errore(e.error());
  auto db = apri_database(percorso, ModoApertura::esistente);
  if (!db) return errore(db.error());
  return leggi_intestazione_progetto(*db);
}
