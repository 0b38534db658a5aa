/*
 * Creates the first rows of a hand-made project and completes the synchronisation values of a
 * project row. The creation's insert names neither of those two columns; `assicura_sync_secret`
 * fills them when it finds them NULL.
 */
#include "evm-db/progetto.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "base/data_ora.h"
#include "evm-db/casuale.h"
#include "evm-db/identita.h"
#include "evm-db/migrazioni.h"
#include "evm-db/sqlite.h"

namespace progetto {

Result<std::string> nuovo_sync_secret() {
  // A failure of the random source is returned as an error, so the zeroed array never becomes a
  // key.
  std::array<uint8_t, 32> chiave{};
  auto r = byte_casuali(std::as_writable_bytes(std::span(chiave)));
  if (!r) return errore(r.error());
  static constexpr char kHex[] = "0123456789abcdef";
  std::string testo;
  testo.reserve(64);
  // High half first, always two digits: 0x0A gives "0a", so 32 bytes make exactly 64 characters.
  for (uint8_t b : chiave) {
    testo += kHex[b >> 4];
    testo += kHex[b & 0x0F];
  }
  return testo;
}

Result<void> assicura_sync_secret(Db& db) {
  auto st = db.prepare("SELECT id, sync_secret, sync_fingerprint FROM project ORDER BY id LIMIT 1");
  if (!st) return errore(st.error());
  auto riga = st->step();
  if (!riga) return errore(riga.error());
  if (!*riga) return {};
  const int64_t id = st->col_int64(0);
  std::optional<std::string> segreto = st->col_opt_text(1);
  std::optional<std::string> impronta = st->col_opt_text(2);
  // Both values are already copied out; the reset ends the read before the same row is updated.
  st->reset();
  if (segreto && impronta) return {};

  if (!segreto) {
    auto s = nuovo_sync_secret();
    if (!s) return errore(s.error());
    segreto = std::move(*s);
  }
  // Each value is completed on its own. The update writes both columns, putting a value that was
  // present back unchanged.
  if (!impronta) impronta = identita::nuovo_global_uid();
  auto up = db.prepare("UPDATE project SET sync_secret = ?2, sync_fingerprint = ?3 WHERE id = ?1");
  if (!up) return errore(up.error());
  up->bind_int64(1, id);
  up->bind_text(2, *segreto);
  up->bind_text(3, *impronta);
  return up->execute();
}

Result<int64_t> crea_progetto_manuale(Db& db, std::string_view nome) {
  // Each early return below leaves the transaction uncommitted, so a partial project is not kept.
  auto tx = Transaction::begin(db);
  if (!tx) return errore(tx.error());

  auto p = db.prepare(
      "INSERT INTO project (name, source_type, source_file, imported_at, schema_version) "
      "VALUES (?1, 'manuale', NULL, ?2, ?3)");
  if (!p) return errore(p.error());
  p->bind_text(1, nome);
  p->bind_text(2, adesso_iso());
  p->bind_int64(3, migrations::kVersioneSchema);
  auto rp = p->execute();
  if (!rp) return errore(rp.error());
  // Taken before the next inserts, which would change the last row id; both of them refer to this
  // project.
  const int64_t id = db.last_insert_rowid();

  // The thresholds are whole percentages; the column defaults (0.95, 0.85) are fractions from an older form.
  auto pp = db.prepare("INSERT INTO project_params (project_id, green_threshold, yellow_threshold) VALUES (?1, 95, 85)");
  if (!pp) return errore(pp.error());
  pp->bind_int64(1, id);
  auto rpp = pp->execute();
  if (!rpp) return errore(rpp.error());

  auto cal = db.prepare("INSERT INTO calendar (project_id, name, is_default) VALUES (?1, 'Standard', 1)");
  if (!cal) return errore(cal.error());
  cal->bind_int64(1, id);
  auto rc = cal->execute();
  if (!rc) return errore(rc.error());

  auto c = tx->commit();
  if (!c) return errore(c.error());
  return id;
}

}  // namespace progetto
