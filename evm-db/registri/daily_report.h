#pragma once
// The daily report: one row per calendar date with a markdown note, custom fields that users define at run time
// (definitions in one table, values as text in another, so a new field never needs a schema change), and the
// progress entries of that date linked to it.
//
// The writers take the command's Transaction: each write and its dirty mark are one unit with the rest of the
// command, so a refused or failed command leaves the file as it was.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/risultato.h"

class Db;
class Transaction;

struct GiornoDailyReport {
  int64_t id = 0;
  std::string data;
  std::optional<std::string> nota;
};

struct CampoDailyReport {
  int64_t id = 0;
  std::string nome;
  std::string tipo;
  bool attivo = true;
};

struct CampoDelGiorno {
  int64_t campo_id = 0;
  std::string nome;
  std::string tipo;
  std::optional<std::string> valore;
};

struct DatiGiorno {
  GiornoDailyReport giorno;
  std::vector<CampoDelGiorno> campi;
  int64_t avanzamenti_collegati = 0;
};

// The project's days, newest date first.
[[nodiscard]] Result<std::vector<GiornoDailyReport>> elenca_giorni_daily_report(Db& db, int64_t progetto_id);

// A new day for `data` (any spelling the lenient date reader accepts; stored as YYYY-MM-DD). A blank note is none.
[[nodiscard]] Result<GiornoDailyReport> inserisci_daily_report(Db& db, Transaction& tx, int64_t progetto_id,
                                                               std::optional<int64_t> attore_id, std::string_view data,
                                                               const std::optional<std::string>& nota);

// Sets the note (blank or none clears it).
[[nodiscard]] Result<void> modifica_nota_daily_report(Db& db, Transaction& tx, int64_t progetto_id, int64_t id,
                                                      const std::optional<std::string>& nota);

// Deletes the day: its values go with it (cascade), its progress entries stay, unlinked, and are marked.
[[nodiscard]] Result<void> elimina_daily_report(Db& db, Transaction& tx, int64_t progetto_id, int64_t id);

// The day with its active fields (by name, each with the day's value or none) and its count of linked entries.
[[nodiscard]] Result<DatiGiorno> dati_giorno_daily_report(Db& db, int64_t progetto_id, int64_t id);

// Every field definition of the project, active and inactive, by name (byte order).
[[nodiscard]] Result<std::vector<CampoDailyReport>> elenca_campi_daily_report(Db& db, int64_t progetto_id);

[[nodiscard]] Result<CampoDailyReport> inserisci_campo_daily_report(Db& db, Transaction& tx, int64_t progetto_id,
                                                                    std::string_view nome, std::string_view tipo);

[[nodiscard]] Result<void> imposta_attivo_campo_daily_report(Db& db, Transaction& tx, int64_t progetto_id, int64_t id,
                                                             bool attivo);

// Writes the value of one field on one day, checked against the field's type (none or blank clears it). The field
// may be inactive.
[[nodiscard]] Result<void> scrivi_valore_campo(Db& db, Transaction& tx, int64_t progetto_id, int64_t giorno_id,
                                               int64_t campo_id, const std::optional<std::string>& valore);

// Links to the day the project's unlinked progress entries entered on its UTC date; answers how many.
[[nodiscard]] Result<int64_t> aggancia_avanzamenti_daily_report(Db& db, Transaction& tx, int64_t progetto_id,
                                                                int64_t id);

// The check of a value against its field type: the text to store (none when blank), or the type's refusal.
// Exposed for the tests of the number grammar.
[[nodiscard]] Result<std::optional<std::string>> normalizza_valore_campo(std::string_view tipo,
                                                                         const std::optional<std::string>& valore);

// True when the whole text is a decimal floating-point literal (sign, digits with an optional fraction, optional
// exponent) or inf / infinity / nan with an optional sign, in any letter case.
[[nodiscard]] bool e_numero_decimale(std::string_view testo);
