/*
 * Marks changed rows in dirty_entity, renders a row as a JSON snapshot, and appends commits with a
 * before and an after side to audit_log. Both snapshot forms, the Json object and the ready text,
 * start from leggi_riga, which hands over a statement already standing on the row. The two
 * renderers repeat the same rules for redaction, reals, text and blobs, so a change to one needs
 * the same change in the other. registra_commit takes both sides from its caller and chooses only
 * the number.
 */
#include "evm-db/sync/commit_log.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "base/data_ora.h"
#include "base/json_semplice.h"
#include "evm-db/sqlite.h"

namespace {

// Valid UTF-8 is kept as it is; each byte that cannot start or continue a well-formed sequence becomes U+FFFD, so
// the snapshot is always a text that JSON can carry.
std::string utf8_sostituito(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  while (i < s.size()) {
    unsigned char c = b(i);
    std::size_t n = 0;
    unsigned char min2 = 0x80, max2 = 0xBF;
    if (c < 0x80) n = 1;
    else if (c >= 0xC2 && c <= 0xDF) n = 2;
    else if (c >= 0xE0 && c <= 0xEF) {
      n = 3;
      if (c == 0xE0) min2 = 0xA0;   // no overlong forms
      if (c == 0xED) max2 = 0x9F;   // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
      n = 4;
      if (c == 0xF0) min2 = 0x90;
      if (c == 0xF4) max2 = 0x8F;   // nothing above U+10FFFF
    }
    // n is still 0 for a stray continuation byte, C0, C1 and F5 to FF; a sequence cut short by the
    // end of the text fails here too, before its missing bytes are read.
    bool valido = n > 0 && i + n <= s.size();
    for (std::size_t k = 1; valido && k < n; ++k) {
      unsigned char d = b(i + k);
      unsigned char lo = k == 1 ? min2 : 0x80, hi = k == 1 ? max2 : 0xBF;
      if (d < lo || d > hi) valido = false;
    }
    if (valido) {
      out.append(s.substr(i, n));
      i += n;
    } else {
      out += "\xEF\xBF\xBD";
      // Only one byte is skipped, so the bytes after a broken start are judged afresh: E2 82 41
      // gives two U+FFFD and then "A".
      ++i;
    }
  }
  return out;
}

}  // namespace

bool tabella_syncabile(std::string_view tabella) {
  return std::find(kTabelleSyncabili.begin(), kTabelleSyncabili.end(), tabella) != kTabelleSyncabili.end();
}

Result<void> marca_entita_per_comando(Db& db, std::string_view entita, int64_t entita_id) {
  // IGNORE leaves an existing mark with its rowid, and crea_versione takes the rows in rowid
  // order; replacing the mark would lose the row's first place.
  auto st = db.riusa("INSERT OR IGNORE INTO dirty_entity (entity, entity_id) VALUES (?1, ?2)");
  if (!st) return errore(st.error());
  (*st)->bind_text(1, entita);
  (*st)->bind_int64(2, entita_id);
  return (*st)->execute();
}

Result<void> marca_entita(Db& db, std::string_view entita, int64_t entita_id) {
  return marca_entita_per_comando(db, entita, entita_id);
}

namespace {

// One row of a synchronised table read for its snapshot, its columns in byte order of their names (sorted as
// indices; a table's column names are unique).
struct RigaLetta {
  Riusata istruzione;  // held while the row is read: the statement is reset when it goes
  // Points at the statement behind istruzione and is kept while this struct moves to the caller,
  // so it relies on the statement not moving with its handle.
  Statement* st = nullptr;
  std::vector<std::pair<std::string_view, int>> ordine;
  bool utenti = false;  // user_profile: the password hash never leaves the file
};

Result<std::optional<RigaLetta>> leggi_riga(Db& db, std::string_view tabella, int64_t rowid) {
  auto voce = std::find(kTabelleSyncabili.begin(), kTabelleSyncabili.end(), tabella);
  if (voce == kTabelleSyncabili.end()) {
    return errore("tabella «" + std::string(tabella) + "» non è tra quelle syncabili conosciute");
  }
  // The name written into the statement is the list's own constant, never the caller's text.
  auto istruzione = db.riusa("SELECT * FROM \"" + std::string(*voce) + "\" WHERE rowid = ?1");
  if (!istruzione) return errore(istruzione.error());
  RigaLetta r{std::move(*istruzione), nullptr, {}, false};
  r.st = &*r.istruzione;
  r.st->bind_int64(1, rowid);
  auto riga = r.st->step();
  if (!riga) return errore(riga.error());
  if (!*riga) return std::optional<RigaLetta>{};
  r.utenti = *voce == "user_profile";
  const int n = r.st->col_count();
  r.ordine.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) r.ordine.emplace_back(r.st->col_name_view(i), i);
  // Pairs compare by name first, as unsigned bytes, so capitals precede small letters: id, Nome,
  // code become Nome, code, id. The index still finds each value in the result.
  std::sort(r.ordine.begin(), r.ordine.end());
  return std::optional<RigaLetta>(std::move(r));
}

}  // namespace

Result<std::optional<Json>> riga_completa(Db& db, std::string_view tabella, int64_t rowid) {
  return riga_completa(db, tabella, rowid, {});
}

Result<std::optional<Json>> riga_completa(Db& db, std::string_view tabella, int64_t rowid,
                                          const std::function<bool(std::string_view)>& tieni) {
  auto letta = leggi_riga(db, tabella, rowid);
  if (!letta) return errore(letta.error());
  if (!*letta) return std::optional<Json>{};
  Statement* st = (*letta)->st;
  Json oggetto = Json::object();
  // Appending to the object's own container skips the search for an equal key; the names are
  // unique and already sorted.
  auto& campi = oggetto.get_ref<Json::object_t&>();
  campi.reserve(tieni ? 0 : (*letta)->ordine.size());
  for (const auto& [nome, i] : (*letta)->ordine) {
    if (tieni && !tieni(nome)) continue;
    Json valore;
    // Decided before the value is read; a NULL hash becomes "<redatto>" as well.
    if ((*letta)->utenti && nome == "password_hash") {
      valore = "<redatto>";
    } else {
      switch (st->col_type(i)) {
        case SQLITE_INTEGER: valore = st->col_int64(i); break;
        case SQLITE_FLOAT: {
          double d = st->col_double(i);
          // JSON text has no infinity: a float kept here would differ from the null parsed back
          // from the log, and effetto_netto would report a change where there is none.
          valore = std::isfinite(d) ? Json(d) : Json(nullptr);
          break;
        }
        case SQLITE_TEXT: valore = utf8_sostituito(st->col_text(i)); break;
        case SQLITE_BLOB: valore = "<blob non supportato>"; break;
        default: valore = nullptr; break;
      }
    }
    campi.emplace_back(std::string(nome), std::move(valore));
  }
  return std::optional<Json>(std::move(oggetto));
}

Result<std::optional<std::string>> testo_riga_completa(Db& db, std::string_view tabella, int64_t rowid) {
  auto letta = leggi_riga(db, tabella, rowid);
  if (!letta) return errore(letta.error());
  if (!*letta) return std::optional<std::string>{};
  Statement* st = (*letta)->st;
  std::string out;
  out.reserve(512);
  out += '{';
  for (const auto& [nome, i] : (*letta)->ordine) {
    if (out.size() > 1) out += ',';
    scrivi_stringa_json(out, nome);
    out += ':';
    if ((*letta)->utenti && nome == "password_hash") {
      scrivi_stringa_json(out, "<redatto>");
      continue;
    }
    switch (st->col_type(i)) {
      case SQLITE_INTEGER: out += std::to_string(st->col_int64(i)); break;
      case SQLITE_FLOAT: {
        // Reals in the writer's own shortest form that reads back ("2.0", never "2").
        const double d = st->col_double(i);
        out += std::isfinite(d) ? Json(d).dump() : std::string("null");
        break;
      }
      case SQLITE_TEXT: scrivi_stringa_json(out, utf8_sostituito(st->col_text(i))); break;
      case SQLITE_BLOB: scrivi_stringa_json(out, "<blob non supportato>"); break;
      default: out += "null"; break;
    }
  }
  out += '}';
  return std::optional<std::string>(std::move(out));
}

std::string testo_fotografia(const Json& fotografia) {
  // An indent of -1 gives the compact form, false leaves non-ASCII characters as UTF-8 instead of
  // escapes, and replace avoids the exception the default handler throws on invalid UTF-8.
  return fotografia.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Result<int64_t> ultimo_commit(Db& db) {
  // An aggregate without GROUP BY yields one row even over an empty table, so no missing row is
  // tested for; COALESCE turns the NULL maximum into 0.
  auto st = db.prepare("SELECT COALESCE(MAX(local_seq), 0) FROM audit_log");
  if (!st) return errore(st.error());
  auto r = st->step();
  if (!r) return errore(r.error());
  return st->col_int64(0);
}

Result<int64_t> registra_commit(Db& db, std::string_view entita, int64_t entita_id, std::string_view azione,
                                const std::optional<Json>& prima, const std::optional<Json>& dopo) {
  int64_t numero = 0;
  {
    // The block ends this statement's use before the insert begins. With 7 as the highest number
    // stored the commit gets 8.
    auto seq = db.riusa("SELECT COALESCE(MAX(local_seq), 0) + 1 FROM audit_log");
    if (!seq) return errore(seq.error());
    auto rs = (*seq)->step();
    if (!rs) return errore(rs.error());
    numero = (*seq)->col_int64(0);
  }
  auto istruzione = db.riusa(
      "INSERT INTO audit_log (ts, user, entity, entity_id, action, before_json, after_json, local_seq) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
  if (!istruzione) return errore(istruzione.error());
  Statement* ins = &**istruzione;
  ins->bind_text(1, adesso_iso());
  ins->bind_text(2, "locale");
  ins->bind_text(3, entita);
  ins->bind_int64(4, entita_id);
  ins->bind_text(5, azione);
  // An absent side is SQL NULL, not the JSON text null: UltimoStato reads a NULL after_json as no
  // row, so a row deleted and later made again counts as created.
  if (prima) ins->bind_text(6, testo_fotografia(*prima)); else ins->bind_null(6);
  if (dopo) ins->bind_text(7, testo_fotografia(*dopo)); else ins->bind_null(7);
  ins->bind_int64(8, numero);
  auto r = ins->execute();
  if (!r) return errore(r.error());
  // This is the id of the audit_log row, not its local_seq, and must be read before the connection
  // inserts anything else.
  return db.last_insert_rowid();
}
