#include "app/gestori/import_piano.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/gestori/progetto.h"
#include "base/data_ora.h"
#include "evm-db/apertura.h"
#include "evm-db/import/commit_piano.h"
#include "evm-db/import/risincronizzazione.h"
#include "formati/piano.h"
#include "formati/tabella.h"

namespace {

bool qualcosa_esiste(const std::string& percorso) {
  struct stat st {};
  return ::lstat(percorso.c_str(), &st) == 0;
}

// The new file and whatever SQLite may have left beside it. Failures are ignored: the command already has the
// error it will answer.
void rimuovi_file_creato(const std::string& percorso) {
  for (const char* coda : {"", "-journal", "-wal", "-shm"}) ::unlink((percorso + coda).c_str());
}

// A status date typed in any usual spelling, stored as "YYYY-MM-DD".
Result<std::optional<std::string>> data_di_stato(const std::optional<std::string>& testo) {
  if (!testo) return std::optional<std::string>{};
  auto d = interpreta_data(*testo);
  if (!d) return errore("data non valida: " + *testo);
  return std::optional<std::string>{*d};
}

Json righe_json(const std::vector<std::string>& v) {
  Json a = Json::array();
  for (const auto& s : v) a.push_back(s);
  return a;
}

}  // namespace

Result<Json> inspect_plan_file(const ArgsInspectPlanFile& a) {
  struct stat st {};
  if (::stat(a.percorso.c_str(), &st) != 0) return errore(std::string("lettura del file: ") + std::strerror(errno));
  const std::string est = estensione_file(a.percorso);
  Json j = Json::object();
  auto da_righe = [&](const char* formato, const RigheTabella& righe) {
    j["format"] = formato;
    j["sizeBytes"] = static_cast<uint64_t>(st.st_size);
    j["estimatedTaskCount"] = static_cast<uint64_t>(righe.empty() ? 0 : righe.size() - 1);
    j["detectedColumns"] = righe_json(colonne_rilevate(righe));
  };
  if (est == "xlsx" || est == "xlsm" || est == "xls") {
    auto righe = leggi_xlsx(a.percorso);
    if (!righe) return errore(righe.error());
    da_righe("excel", *righe);
  } else if (est == "csv") {
    auto byte = leggi_file_intero(a.percorso);
    if (!byte) return errore(byte.error());
    auto righe = leggi_csv(*byte);
    if (!righe) return errore(righe.error());
    da_righe("csv", *righe);
  } else if (est == "xml") {
    // An MSPDI file has no cheaper count than reading it; its records are counted as they pass, none kept.
    auto n = conta_task_mspdi(a.percorso);
    if (!n) return errore(n.error());
    j["format"] = "xml_mspdi";
    j["sizeBytes"] = static_cast<uint64_t>(st.st_size);
    j["estimatedTaskCount"] = static_cast<uint64_t>(*n);
    j["detectedColumns"] = Json::array();
  } else {
    return errore("formato non supportato: ." + est);
  }
  return j;
}

Result<Json> preview_plan_import(const ArgsPreviewPlanImport& a) {
  auto s = sintesi_piano(a.percorso);
  if (!s) return errore(s.error());
  Json j = Json::object();
  j["taskCount"] = static_cast<uint64_t>(s->tasks);
  j["resourceCount"] = static_cast<uint64_t>(s->resources);
  j["assignmentCount"] = static_cast<uint64_t>(s->assignments);
  j["warnings"] = righe_json(s->warnings);
  j["bacEstimate"] = s->bac ? Json(*s->bac) : Json(nullptr);
  return j;
}

Result<Json> commit_plan_import(const ArgsCommitPlanImport& a) {
  if (a.destinazione.find('\0') != std::string::npos) return errore("il percorso contiene un carattere nullo");
  if (qualcosa_esiste(a.destinazione)) return errore("il file " + a.destinazione + " esiste già: scegli un altro nome");
  auto data = data_di_stato(a.opzioni.status_date);
  if (!data) return errore(data.error());
  auto piano = leggi_piano(a.origine);
  if (!piano) return errore(piano.error());

  OpzioniScritturaPiano o;
  o.overhead_pct = a.opzioni.bac.overhead_pct;
  o.apply_overhead = a.opzioni.bac.apply_overhead;
  o.contingency_pct = a.opzioni.bac.contingency_pct;
  o.apply_contingency = a.opzioni.bac.apply_contingency;
  o.baseline_kind = a.opzioni.baseline_kind;
  o.lock_baseline = a.opzioni.lock_baseline;
  o.status_date = *data;

  Result<EsitoScritturaPiano> scritto = errore("");
  {
    auto db = apri_database(a.destinazione, ModoApertura::crea);
    if (!db) {
      // The path was free a moment ago: whatever stands there now is this command's own half-made file.
      if (qualcosa_esiste(a.destinazione)) rimuovi_file_creato(a.destinazione);
      return errore(db.error());
    }
    scritto = scrivi_piano_importato(*db, *piano, a.nome, nome_file(a.origine), o);
  }  // the connection is closed here, before the file may have to go
  if (!scritto) {
    rimuovi_file_creato(a.destinazione);
    return errore("scrittura del progetto: " + scritto.error());
  }
  auto h = leggi_progetto_esistente(a.destinazione);
  if (!h) return errore(h.error());
  Json j = Json::object();
  j["progetto"] = info_progetto_json(a.destinazione, *h);
  j["avvisi"] = righe_json(scritto->avvisi);
  return j;
}

Result<Json> resync_plan(const ArgsResyncPlan& a) {
  auto data = data_di_stato(a.data_di_stato);
  if (!data) return errore(data.error());
  auto piano = leggi_piano(a.origine);
  if (!piano) return errore(piano.error());
  auto c = apri_connessione(a.percorso);
  if (!c) return errore(c.error());
  auto esito = risincronizza_progetto(c->db, c->project_id, *piano, nome_file(a.origine),
                                      data->has_value() ? **data : oggi_utc());
  if (!esito) return errore(esito.error());
  Json j = Json::object();
  j["added"] = righe_json(esito->added);
  j["removed"] = righe_json(esito->removed);
  j["moved"] = righe_json(esito->moved);
  j["baselineChangedLocked"] = esito->baseline_changed_locked;
  j["warnings"] = righe_json(piano->warnings);
  return j;
}
