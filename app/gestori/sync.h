#pragma once
// Synchronisation through the hub folder: status, hub folder, push, pull preview and pull. Each command opens the
// file without requiring a project row, so a file that has none shows an empty state instead of an error.
#include "app/comandi/dispatcher.h"
#include "app/comandi/record.h"

using ArgsSyncStato = SoloPercorso;
struct ArgsSyncConfiguraHub {
  std::string percorso;
  std::string cartella;
};
using ArgsSyncPush = SoloPercorso;
using ArgsSyncPull = SoloPercorso;
using ArgsSyncAnteprimaPull = SoloPercorso;
struct ArgsSyncApplicaPull {
  std::string percorso;
  std::vector<Risoluzione> risoluzioni;
  std::vector<EntitaEsclusa> escludi;
};

[[nodiscard]] Result<ArgsSyncConfiguraHub> decodifica(const LettoreArgomenti&, std::type_identity<ArgsSyncConfiguraHub>);
[[nodiscard]] Result<ArgsSyncApplicaPull> decodifica(const LettoreArgomenti&, std::type_identity<ArgsSyncApplicaPull>);

// {hubConfigurato, cartella, commitLocaliInAttesa, modificheNonSalvate, revisioneNota, revisioneHub, ultimoPush,
// ultimoPull}
[[nodiscard]] Result<Json> sync_stato(const ArgsSyncStato&);
// null
[[nodiscard]] Result<Json> sync_configura_hub(const ArgsSyncConfiguraHub&);
// {inviato, nuovaRevisione}
[[nodiscard]] Result<Json> sync_push(const ArgsSyncPush&);
// {pacchettiApplicati, nuovaRevisione, conflitti, nonApplicate}
[[nodiscard]] Result<Json> sync_pull(const ArgsSyncPull&);
// {pacchetti, righe, conflitti}
[[nodiscard]] Result<Json> sync_anteprima_pull(const ArgsSyncAnteprimaPull&);
// {pacchettiApplicati, nuovaRevisione, conflitti, nonApplicate}
[[nodiscard]] Result<Json> sync_applica_pull(const ArgsSyncApplicaPull&);
