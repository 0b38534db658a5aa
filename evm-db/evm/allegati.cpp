/*
 * Keeps the files attached to a progress entry inside the database, content included. The list
 * reads only the descriptive columns, and the bytes of one file are fetched separately by its id.
 * The size check stands apart from the insert, which does not call it, so a caller can test a size
 * before it has the content in hand.
 */
#include "evm-db/evm/allegati.h"

#include <array>
#include <utility>

#include "base/data_ora.h"
#include "evm-db/colonne.h"
#include "evm-db/righe.h"
#include "evm-db/sqlite.h"

namespace {

// Extensions are written in lower case and without the dot, the form the lookup compares. The
// array size must equal the number of entries: a larger one would add empty pairs, and a name
// ending in a dot would match them.
constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kTipiMime{{
    {"pdf", "application/pdf"},
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},
    {"txt", "text/plain"},
    {"csv", "text/csv"},
    {"doc", "application/msword"},
    {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    {"xls", "application/vnd.ms-excel"},
    {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    {"zip", "application/zip"},
}};

}  // namespace

// Only what follows the last dot counts: "foto.2.JPG" gives "jpg" and so image/jpeg. A name
// without a dot is compared whole, so a file called "pdf" is taken as a PDF. No match gives none,
// and the insert then stores a NULL type.
std::optional<std::string> tipo_mime_da_nome(std::string_view nome_file) {
  const auto punto = nome_file.rfind('.');
  std::string estensione(punto == std::string_view::npos ? nome_file : nome_file.substr(punto + 1));
  for (char& c : estensione) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (const auto& [e, tipo] : kTipiMime) {
    if (estensione == e) return std::string(tipo);
  }
  return std::nullopt;
}

Result<AllegatoInfo> leggi_riga_allegato(const Statement& st) {
  AllegatoInfo r;
  // The order must be that of the columns in `kColonneAllegato`.
  auto letta = leggi_colonne(st, 0, r.id, r.nome_file, r.mime, r.dimensione, r.caricato_il);
  if (!letta) return errore(letta.error());
  return r;
}

Result<std::vector<AllegatoInfo>> elenca_allegati(Db& db, int64_t voce_id) {
  auto st = db.prepare(std::string("SELECT ") + kColonneAllegato +
                       " FROM progress_entry_attachment WHERE progress_entry_id = ?1 ORDER BY id");
  if (!st) return errore(st.error());
  st->bind_int64(1, voce_id);
  return raccogli_righe(*st, leggi_riga_allegato);
}

Result<int64_t> inserisci_allegato(Db& db, int64_t voce_id, std::string_view nome_file,
                                   std::span<const std::byte> contenuto) {
  auto st = db.prepare(
      "INSERT INTO progress_entry_attachment (progress_entry_id, file_name, mime_type, size_bytes, content, uploaded_at) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  if (!st) return errore(st.error());
  st->bind_int64(1, voce_id);
  st->bind_text(2, nome_file);
  st->bind_opt_text(3, tipo_mime_da_nome(nome_file));
  // Stored beside the content so the list can show the size without loading the file.
  st->bind_int64(4, static_cast<int64_t>(contenuto.size()));
  st->bind_blob(5, contenuto);
  st->bind_text(6, adesso_iso());
  auto r = st->execute();
  if (!r) return errore(r.error());
  return db.last_insert_rowid();
}

Result<std::vector<std::byte>> contenuto_allegato(Db& db, int64_t allegato_id) {
  auto st = db.prepare("SELECT content FROM progress_entry_attachment WHERE id = ?1");
  if (!st) return errore(st.error());
  st->bind_int64(1, allegato_id);
  auto riga = st->step();
  if (!riga) return errore(riga.error());
  if (!*riga) return errore(std::string(kNessunaRiga));
  if (st->col_type(0) != SQLITE_BLOB) {
    // Text bytes are still bytes; a NULL or a number is no file content, and the strict reader names the column.
    auto t = col_testo_rigoroso(*st, 0);
    if (!t) return errore(t.error());
  }
  return st->col_blob(0);
}

Result<void> rimuovi_allegato(Db& db, int64_t allegato_id) {
  auto st = db.prepare("DELETE FROM progress_entry_attachment WHERE id = ?1");
  if (!st) return errore(st.error());
  st->bind_int64(1, allegato_id);
  auto r = st->execute();
  if (!r) return errore(r.error());
  // Removing the same attachment twice therefore fails the second time.
  if (db.changes() == 0) return errore("allegato non trovato");
  return {};
}

// A limit of -1 makes SQLite report the current value without changing it.
int64_t dimensione_massima_valore(Db& db) { return sqlite3_limit(db.handle(), SQLITE_LIMIT_LENGTH, -1); }

// A size equal to the limit passes. The comparison is made unsigned so that a huge `byte` cannot
// turn negative and slip under it; the answer is SQLite's own sentence for a value too big.
Result<void> controlla_dimensione_allegato(Db& db, uint64_t byte) {
  if (byte > static_cast<uint64_t>(dimensione_massima_valore(db))) return errore(sqlite3_errstr(SQLITE_TOOBIG));
  return {};
}
