#pragma once
// The record types that some command arguments carry, with their decoders. A decoder answers the reason of its
// first failure (missing field, wrong type inside a field, a word outside its set); the argument reader adds the
// key and the command. Fields the type does not declare are ignored.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/comandi/argomenti.h"

struct NuovoTaskInput {
  std::string nome;
  std::optional<std::string> codice_wbs;
  std::optional<std::string> inizio;
  std::optional<std::string> fine;
  std::optional<double> durata_giorni;
  bool milestone = false;
};

struct BacOptions {
  double overhead_pct = 0;
  bool apply_overhead = false;
  double contingency_pct = 0;
  bool apply_contingency = false;
};

struct CommitOptions {
  BacOptions bac;
  std::string baseline_kind = "startup";
  bool lock_baseline = false;
  std::optional<std::string> status_date;
};

// A table of numbers keeps the names in the order the page sent them.
using TabellaNumeri = std::vector<std::pair<std::string, double>>;

struct CacheExport {
  std::vector<TabellaNumeri> righe;
  TabellaNumeri sintesi;
  std::vector<TabellaNumeri> checkpoint;
  TabellaNumeri buffer;
};

struct OpzioniEsportazione {
  std::optional<std::string> data_di_stato;
  bool con_formule = true;
};

struct NuovoProblema {
  std::string code;
  std::string severity;
  std::string category;
  std::optional<std::string> task_uid;
  std::optional<std::string> wbs_codice;
  std::optional<int64_t> scope_id;
  std::string message;
  std::optional<std::string> suggestion;
};

struct Firma {
  std::string role;
  std::string name;
  std::string date;
};

struct DatiDocumento {
  std::string title;
  std::optional<std::string> doc_code;
  std::string revision;
  std::string category;
  std::string state = "draft";
  std::string body_md;
  std::string header_text;
  std::string footer_text;
  std::vector<Firma> signatures;
  std::string signatures_position = "end";
  std::optional<std::string> logo_data_url;
  bool show_logo = true;
  std::optional<std::string> template_key;
};

struct Risoluzione {
  std::string entity;
  std::string entity_global_uid;
  std::optional<std::string> campo;
  std::string lato;  // "mio" or "loro"
};

struct EntitaEsclusa {
  std::string entity;
  std::string entity_global_uid;
};

[[nodiscard]] Result<NuovoTaskInput> decodifica_record(const LettoreCampi&, std::type_identity<NuovoTaskInput>);
[[nodiscard]] Result<BacOptions> decodifica_record(const LettoreCampi&, std::type_identity<BacOptions>);
[[nodiscard]] Result<CommitOptions> decodifica_record(const LettoreCampi&, std::type_identity<CommitOptions>);
[[nodiscard]] Result<CacheExport> decodifica_record(const LettoreCampi&, std::type_identity<CacheExport>);
[[nodiscard]] Result<OpzioniEsportazione> decodifica_record(const LettoreCampi&, std::type_identity<OpzioniEsportazione>);
[[nodiscard]] Result<NuovoProblema> decodifica_record(const LettoreCampi&, std::type_identity<NuovoProblema>);
[[nodiscard]] Result<Firma> decodifica_record(const LettoreCampi&, std::type_identity<Firma>);
[[nodiscard]] Result<DatiDocumento> decodifica_record(const LettoreCampi&, std::type_identity<DatiDocumento>);
[[nodiscard]] Result<Risoluzione> decodifica_record(const LettoreCampi&, std::type_identity<Risoluzione>);
[[nodiscard]] Result<EntitaEsclusa> decodifica_record(const LettoreCampi&, std::type_identity<EntitaEsclusa>);
