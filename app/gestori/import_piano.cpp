#include "app/gestori/import_piano.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "app/gestori/progetto.h"
#include "base/data_ora.h"
#include "evm-db/apertura.h"
#include "evm-db/import/commit_piano.h"
#include "evm-db/import/risincronizzazione.h"
#include "file/creazione.h"
#include "file/lettura.h"
#include "formati/piano.h"
#include "formati/tabella.h"

namespace {

// The percentages applied to the baseline become the project's own parameters, so they keep to the range that the
// project's parameter editor accepts, with its sentence: 150, -5 or 1e308 would give a BAC of inf, -inf or NULL.
// A percentage that is not applied is not stored either, and is not looked at.
Result<void> verifica_percentuali(const BacOptions& b) {
  auto fuori = [](double p) { return !(p >= 0 && p <= 100); };  // NaN is outside too
  if (b.apply_overhead && fuori(b.overhead_pct)) return errore("l'overhead deve essere un intero tra 0 e 100 %");
  if (b.apply_contingency && fuori(b.contingency_pct)) {
    return errore("la contingency deve essere un intero tra 0 e 100 %");
  }
  return {};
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
  // The metadata first, then the extension: a folder has metadata, so one without a known extension is an unsupported
  // format, and one named like a plan fails when its reader reads it.
  struct stat st {};
  if (::stat(a.percorso.c_str(), &st) != 0) return errore("lettura del file: " + testo_errore_os(errno));
  const std::string est = estensione_file(a.percorso);
  Json j = Json::object();
  auto tabella = [&](const char* formato, std::size_t righe, const std::vector<std::string>& colonne) {
    j["format"] = formato;
    j["sizeBytes"] = static_cast<uint64_t>(st.st_size);
    j["estimatedTaskCount"] = static_cast<uint64_t>(righe == 0 ? 0 : righe - 1);
    j["detectedColumns"] = righe_json(colonne);
  };
  if (est == "xlsx" || est == "xlsm" || est == "xls") {
    auto righe = leggi_xlsx(a.percorso);
    if (!righe) return errore(righe.error());
    tabella("excel", righe->size(), colonne_rilevate(*righe));
  } else if (est == "csv") {
    // Split in pieces: the rows are counted and only the header's texts kept.
    auto esame = esamina_csv(a.percorso);
    if (!esame) return errore(esame.error());
    tabella("csv", esame->righe, esame->colonne);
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
  const std::string esiste = "il file " + a.destinazione + " esiste già: scegli un altro nome";
  if (nome_occupato(a.destinazione)) return errore(esiste);
  auto data = data_di_stato(a.opzioni.status_date);
  if (!data) return errore(data.error());
  auto percentuali = verifica_percentuali(a.opzioni.bac);
  if (!percentuali) return errore(percentuali.error());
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

  std::vector<std::string> avvisi;
  auto h = crea_file_progetto(a.destinazione, esiste, [&](Db& db) -> Result<void> {
    auto scritto = scrivi_piano_importato(db, *piano, a.nome, nome_file(a.origine), o);
    if (!scritto) return errore("scrittura del progetto: " + scritto.error());
    avvisi = std::move(scritto->avvisi);
    return {};
  });
  if (!h) return errore(h.error());
  Json j = Json::object();
  j["progetto"] = info_progetto_json(a.destinazione, *h);
  j["avvisi"] = righe_json(avvisi);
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
