#include "app/gestori/progetto.h"

#include <sys/stat.h>
#include <unistd.h>

#include "evm-db/progetto.h"

namespace {

Json testo_o_null(const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); }

// Anything at the path counts, a link that points nowhere included: SQLite would follow it and create its target.
bool qualcosa_esiste(const std::string& percorso) {
  struct stat st {};
  return ::lstat(percorso.c_str(), &st) == 0;
}

// Removes the file this command created, with the journal a crash may have left beside it. Failures are ignored:
// the command already has the error it will answer.
void rimuovi_file_creato(const std::string& percorso) {
  ::unlink(percorso.c_str());
  ::unlink((percorso + "-journal").c_str());
}

// Creates the database and the project's rows; the connection is closed when this returns, before the caller may
// have to remove the file.
Result<void> crea_file_progetto(const std::string& percorso, const std::string& nome) {
  auto db = apri_database(percorso, ModoApertura::crea);
  if (!db) return errore(db.error());
  auto id = progetto::crea_progetto_manuale(*db, nome);
  if (!id) return errore("creazione del progetto: " + id.error());
  return {};
}

}  // namespace

Json info_progetto_json(std::string_view percorso, const IntestazioneProgetto& h) {
  Json j = Json::object();
  j["percorso"] = std::string(percorso);
  j["nome"] = h.name;
  j["origine"] = h.source_type;
  j["dataInizio"] = testo_o_null(h.start_date);
  j["dataFinePrevista"] = testo_o_null(h.planned_end_date);
  j["dataDiStato"] = testo_o_null(h.status_date);
  return j;
}

Result<Json> nuovo_progetto(const ArgsNuovoProgetto& a) {
  if (a.percorso.find('\0') != std::string::npos) return errore("il percorso contiene un carattere nullo");
  if (qualcosa_esiste(a.percorso)) return errore("il file " + a.percorso + " esiste già");
  auto creato = crea_file_progetto(a.percorso, a.nome);
  if (!creato) {
    // The path was free a moment ago, so whatever stands there now is this command's own half-made file: it goes,
    // or the next attempt would fail with "esiste già" on a file without a project.
    if (qualcosa_esiste(a.percorso)) rimuovi_file_creato(a.percorso);
    return errore(creato.error());
  }
  // A second opening reads the descriptor the way apri_progetto does, and gives the new project its
  // synchronisation identity now that the project row exists.
  auto h = leggi_progetto_esistente(a.percorso);
  if (!h) return errore(h.error());
  return info_progetto_json(a.percorso, *h);
}

Result<Json> apri_progetto(const ArgsApriProgetto& a) {
  auto h = leggi_progetto_esistente(a.percorso);
  if (!h) return errore(h.error());
  return info_progetto_json(a.percorso, *h);
}
