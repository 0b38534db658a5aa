#pragma once
// The program's workbook as one record: what a workbook file carries (parameters, the WBS activities with their
// three-point estimates, the project checkpoints, the risks), the values its calculated cells hold cached, and the
// findings about the file. The reader fills it from a file, the project store from a project; the writer and the
// replies to the page take it from either. Percentages of parameters and risks are whole percents (15 = 15 %),
// checkpoint completions fractions (1 = 100 %).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/checkpoint_progetto.h"

// Name → number, in the order the values were found: a key is there only when the file held a number for it.
using MappaValori = std::vector<std::pair<std::string, double>>;

[[nodiscard]] inline const double* valore_in(const MappaValori& m, std::string_view chiave) {
  for (const auto& [k, v] : m) {
    if (k == chiave) return &v;
  }
  return nullptr;
}

// The hidden "_meta" sheet of an exported workbook.
struct MetaWorkbook {
  std::optional<int64_t> schema_version;
  std::optional<int64_t> project_id;
  std::optional<std::string> exported_at;
  std::optional<std::string> app_version;
  // The exporting project's lineage id: unlike the row id, which is 1 in nearly every file, it tells two projects
  // apart, and every copy of one project shares it.
  std::optional<std::string> project_global_uid;
};

struct ParametriWorkbook {
  std::optional<double> overhead;
  std::optional<double> contingency;
  std::optional<double> riserva_gestione;
  std::optional<double> soglia_verde;
  std::optional<double> soglia_gialla;
  std::optional<std::string> inizio;
  std::optional<std::string> fine;
  std::optional<double> buffer_giorni;
  std::optional<std::string> base_ev;
};

struct AttivitaWorkbook {
  std::string id;
  std::optional<std::string> attivita;
  std::optional<std::string> fase;
  std::optional<std::string> risorsa;
  std::optional<double> costo_orario;
  std::optional<double> o;
  std::optional<double> m;
  std::optional<double> p;
  std::optional<double> ore_giorno;
  std::optional<double> materiali;
  std::optional<double> servizi_esterni;
  std::optional<std::string> data_inizio;
  std::optional<std::string> filone;
};

struct RischioWorkbook {
  std::string descrizione;
  std::optional<double> probabilita;
  std::optional<double> impatto;
  std::optional<double> contingenza;
  std::optional<std::string> data_utilizzo;
  std::optional<double> importo_utilizzato;
};

struct CacheWorkbook {
  MappaValori totali;
  std::vector<MappaValori> checkpoint;
};

struct AvvisoWorkbook {
  std::string gravita;  // "critico", "avviso", "info"
  std::string foglio;
  std::string cella;
  std::string codice;
  std::string messaggio;
  std::string suggerimento;
  bool operator==(const AvvisoWorkbook&) const = default;
};

struct DatiWorkbook {
  std::optional<MetaWorkbook> meta;
  ParametriWorkbook parametri;
  std::vector<AttivitaWorkbook> attivita;
  std::vector<CheckpointProgetto> checkpoint;
  std::vector<RischioWorkbook> rischi;
  CacheWorkbook cache;
  std::vector<AvvisoWorkbook> avvisi;
  // False when the file has no risk table at all (no sheet, or no header): saving such a workbook keeps the
  // project's risks instead of wiping them. A risk table with no rows does carry "no risks".
  bool ha_rischi = true;
};
