#include "app/gestori/workbook_import.h"

#include <filesystem>

#include "app/gestori/progetto.h"
#include "app/gestori/workbook_json.h"
#include "evm-db/apertura.h"
#include "evm-db/sqlite.h"
#include "evm-db/workbook/archivio.h"
#include "evm-db/workbook/importazione.h"
#include "file/creazione.h"
#include "formati/workbook/lettura.h"

namespace {

constexpr const char* kNessunaAttivita = "nessuna attività nel foglio WBS e Stima Costi";
constexpr const char* kAltroProgetto =
    "il workbook appartiene a un altro progetto (project_id in _meta diverso): crea un nuovo progetto";

Result<DatiWorkbook> leggi_e_verifica(const std::string& percorso) {
  auto d = leggi_workbook(percorso);
  if (!d) return errore(d.error());
  verifica_workbook(*d);
  return d;
}

TestoJson risposta(const std::string& percorso, const IntestazioneProgetto& h, const DatiWorkbook& d) {
  ScrittoreJson w;
  w.inizio_oggetto();
  w.campo("progetto", info_progetto_json(percorso, h));
  w.chiave("dati");
  scrivi_dati_workbook(w, d);
  w.fine_oggetto();
  return std::move(w).prendi();
}

// The workbook's file name without its folders; the empty text when there is none.
std::string nome_file(const std::string& percorso) { return std::filesystem::path(percorso).filename().string(); }

// Whether the workbook may update this project. The lineage id, when the workbook carries one, decides: row ids
// are 1 in nearly every file and tell nothing apart. Without it, the row id as before.
bool stesso_progetto(const std::optional<MetaWorkbook>& meta, int64_t id, const std::optional<std::string>& uid) {
  if (!meta) return true;
  if (meta->project_global_uid && !meta->project_global_uid->empty()) {
    return uid && *uid == *meta->project_global_uid;
  }
  return !meta->project_id || *meta->project_id == id;
}

}  // namespace

Result<TestoJson> anteprima_workbook(const ArgsAnteprimaWorkbook& a) {
  auto d = leggi_e_verifica(a.percorso);
  if (!d) return errore(d.error());
  return dati_workbook_testo(*d);
}

Result<TestoJson> importa_workbook(const ArgsImportaWorkbook& a) {
  if (a.destinazione.find('\0') != std::string::npos) return errore("il percorso contiene un carattere nullo");
  // A link that points nowhere counts as taken: SQLite would follow it and make the project at its target.
  const std::string esiste = "il file " + a.destinazione + " esiste già: scegli un altro nome";
  if (nome_occupato(a.destinazione)) return errore(esiste);
  auto d = leggi_e_verifica(a.origine);
  if (!d) return errore(d.error());
  // The reader's findings, critical ones too, stop nothing: they come back in the reply.
  if (d->attivita.empty()) return errore(kNessunaAttivita);
  const std::string sorgente = nome_file(a.origine);

  auto h = crea_file_progetto(a.destinazione, esiste, [&](Db& db) -> Result<void> {
    auto tx = Transaction::begin(db);
    if (!tx) return errore("scrittura del progetto: " + tx.error());
    auto id = scrivi_progetto_da_workbook(db, *tx, a.nome, sorgente, *d);
    if (!id) return errore("scrittura del progetto: " + id.error());
    auto c = tx->commit();
    if (!c) return errore("scrittura del progetto: " + c.error());
    return {};
  });
  if (!h) return errore(h.error());
  return risposta(a.destinazione, *h, *d);
}

Result<TestoJson> aggiorna_workbook(const ArgsAggiornaWorkbook& a) {
  if (!percorso_esiste(a.progetto)) return errore("il progetto " + a.progetto + " non esiste");
  auto d = leggi_e_verifica(a.origine);
  if (!d) return errore(d.error());
  // The reader's findings, critical ones too, stop nothing: they come back in the reply.
  if (d->attivita.empty()) return errore(kNessunaAttivita);
  {
    auto db = apri_database(a.progetto, ModoApertura::esistente);
    if (!db) return errore(db.error());
    auto id = primo_progetto(*db);
    if (!id) return errore(id.error());
    if (!*id) return errore("il file di progetto non contiene un progetto");
    auto uid = leggi_uid_progetto(*db, **id);
    if (!uid) return errore(uid.error());
    if (!stesso_progetto(d->meta, **id, *uid)) return errore(kAltroProgetto);
    auto tx = Transaction::begin(*db);
    if (!tx) return errore(tx.error());
    if (auto s = salva_dati_workbook(*db, **id, *d); !s) return errore(s.error());
    if (auto c = tx->commit(); !c) return errore(c.error());
  }
  auto h = leggi_progetto_esistente(a.progetto);
  if (!h) return errore(h.error());
  return risposta(a.progetto, *h, *d);
}
