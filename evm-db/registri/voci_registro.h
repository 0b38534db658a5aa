#pragma once
// The two site registers with one life cycle: the punch list (snags to close before a phase is complete) and the
// open points (activities outstanding before handover). Both go open → in progress → closed → verified, with a
// reopen back to open; verification is reserved to "supervisore" and "coordinatore_piano". They differ only in how
// an item is classified (a free category and a severity, against a priority), so one set of functions serves
// both, led by the register's kind.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/risultato.h"

class Db;
class Transaction;

enum class TipoRegistro { punch_list, open_point };

// What a create or an edit writes. `classe` is the severity of a punch item or the priority of an open point;
// `categoria` is ignored for open points.
struct DatiVoceRegistro {
  std::string descrizione;
  std::optional<std::string> task_uid;
  std::optional<std::string> categoria;
  std::string classe;
  std::optional<std::string> owner_uid;
  std::optional<std::string> scadenza;
};

// One listed item with its task, owner, creator and verifier resolved to what users see.
struct RigaVoceRegistro {
  int64_t id = 0;
  std::optional<std::string> task_uid;
  std::optional<std::string> task_nome;
  std::string description;
  std::optional<std::string> category;  // punch items only
  std::string classe;                   // severity or priority
  std::optional<std::string> owner_uid;
  std::optional<std::string> owner_nome;
  std::optional<std::string> due_date;
  std::string state;
  std::optional<std::string> created_by_nome;
  std::string created_at;
  std::optional<std::string> closed_at;
  std::optional<std::string> verified_by_nome;
  std::optional<std::string> verified_at;
};

// Every item of every state, newest first.
[[nodiscard]] Result<std::vector<RigaVoceRegistro>> elenca_voci_registro(Db& db, TipoRegistro tipo,
                                                                         int64_t progetto_id);

// Checks in order: description, classification, task, owner; then inserts an open item. Answers the new id.
[[nodiscard]] Result<int64_t> inserisci_voce_registro(Db& db, Transaction& tx, TipoRegistro tipo, int64_t progetto_id,
                                                      std::optional<int64_t> attore_id, const DatiVoceRegistro& dati);

// The same checks, then replaces the six editable fields at once; the state and its stamps stay.
[[nodiscard]] Result<void> aggiorna_voce_registro(Db& db, Transaction& tx, TipoRegistro tipo, int64_t progetto_id,
                                                  int64_t id, const DatiVoceRegistro& dati);

enum class CambioStatoVoce { avvia, chiudi, verifica, riapri, elimina };

// One guarded statement per change: when the item is missing or not in a state the change starts from, nothing
// changes and the answer is the register's "non trovato o …" sentence. `attore_id` counts only for `verifica`,
// whose role check runs before the item is looked at.
[[nodiscard]] Result<void> cambia_stato_voce(Db& db, Transaction& tx, TipoRegistro tipo, int64_t progetto_id,
                                             int64_t id, CambioStatoVoce cambio, std::optional<int64_t> attore_id);

// A non-summary task of the project by its UID, compared exactly.
[[nodiscard]] Result<int64_t> risolvi_task_per_uid(Db& db, int64_t progetto_id, std::string_view uid);
// A user (active or not) by identifier.
[[nodiscard]] Result<int64_t> risolvi_utente_per_uid(Db& db, std::string_view uid);
