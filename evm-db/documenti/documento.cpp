/*
 * Validates, stores, lists and copies project documents. An insert or a save goes through the same
 * validation and the same binding of the data columns, and a duplicate is a load followed by an
 * ordinary insert. Signature rows travel as one JSON text, written on the way in and parsed on the
 * way out. Every query filters by project, so an id from another project is answered like a
 * missing one. Insert, save and delete mark the document for synchronisation as their last step,
 * after the statement has succeeded.
 */
#include "evm-db/documenti/documento.h"

#include <array>

#include "base/data_ora.h"
#include "base/testo.h"
#include "evm-db/colonne.h"
#include "evm-db/identita.h"
#include "evm-db/righe.h"
#include "evm-db/sqlite.h"
#include "evm-db/sync/commit_log.h"

namespace {

constexpr std::string_view kNonTrovato = "documento non trovato nel progetto";
// The refusal in `valida_dati_documento` spells out these same four words, so a new state has to
// be added in both places.
constexpr std::array<std::string_view, 4> kStati{"draft", "in_review", "approved", "obsolete"};

// `substr` stops at the end of `s`, so a text shorter than the prefix compares unequal instead of
// reading past its end.
bool inizia_con(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// Standard Base64 with its padding: the logo is shown as an image in every preview and printed in every export,
// so a payload that is not an image encoding (markup, quotes, a second URL) is refused before it is stored.
bool base64_valido(std::string_view b) {
  // Padded Base64 comes in groups of four characters, so any other length is cut short or lacks
  // its padding.
  if (b.size() % 4 != 0) return false;
  std::size_t fine = b.size();
  // Takes off at most two closing "=". "QQ==" leaves "QQ" and passes; "Q===" leaves "Q=", and the
  // loop below refuses the remaining sign, as it does one in the middle.
  for (int k = 0; k < 2 && fine > 0 && b[fine - 1] == '='; ++k) --fine;
  for (std::size_t i = 0; i < fine; ++i) {
    const char c = b[i];
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
    if (!ok) return false;
  }
  return true;
}

// Moves a column's value into its field or keeps the reading error, so a reader lists the columns in order.
template <class T, class R>
bool prendi_col(T& destinazione, R&& letto, std::string& motivo) {
  // The false result stops the || chain in the readers at the first bad column, so `motivo` holds
  // that column's error and the later fields are not read.
  if (!letto) {
    motivo = std::move(letto.error());
    return false;
  }
  destinazione = std::move(*letto);
  return true;
}

// The positions follow the SELECT in `elenca_documenti`; a column added or moved there must be
// moved here too. The author's name is optional because the LEFT JOIN yields NULL when no profile
// matches.
Result<RigaDocumento> leggi_riga_documento(const Statement& st) {
  RigaDocumento r;
  std::string m;
  if (!prendi_col(r.id, col_intero(st, 0), m) || !prendi_col(r.title, col_testo_rigoroso(st, 1), m) ||
      !prendi_col(r.doc_code, col_testo_opz(st, 2), m) || !prendi_col(r.revision, col_testo_rigoroso(st, 3), m) ||
      !prendi_col(r.category, col_testo_rigoroso(st, 4), m) || !prendi_col(r.state, col_testo_rigoroso(st, 5), m) ||
      !prendi_col(r.template_key, col_testo_opz(st, 6), m) || !prendi_col(r.created_by_nome, col_testo_opz(st, 7), m) ||
      !prendi_col(r.created_at, col_testo_rigoroso(st, 8), m) || !prendi_col(r.updated_at, col_testo_rigoroso(st, 9), m)) {
    return errore(m);
  }
  return r;
}

// Pairs with the seventeen columns, 0 to 16, selected by `carica_documento`. The signatures are
// first read into a local text because they still need parsing, which happens once all the columns
// have proved readable.
Result<DocumentoCompleto> leggi_documento_completo(const Statement& st) {
  DocumentoCompleto d;
  ContenutoDocumento& c = d.dati;
  std::string m;
  std::string firme;
  bool mostra = true;
  if (!prendi_col(d.id, col_intero(st, 0), m) || !prendi_col(c.title, col_testo_rigoroso(st, 1), m) ||
      !prendi_col(c.doc_code, col_testo_opz(st, 2), m) || !prendi_col(c.revision, col_testo_rigoroso(st, 3), m) ||
      !prendi_col(c.category, col_testo_rigoroso(st, 4), m) || !prendi_col(c.state, col_testo_rigoroso(st, 5), m) ||
      !prendi_col(c.body_md, col_testo_rigoroso(st, 6), m) || !prendi_col(c.header_text, col_testo_rigoroso(st, 7), m) ||
      !prendi_col(c.footer_text, col_testo_rigoroso(st, 8), m) || !prendi_col(firme, col_testo_rigoroso(st, 9), m) ||
      !prendi_col(c.signatures_position, col_testo_rigoroso(st, 10), m) ||
      !prendi_col(c.logo_data_url, col_testo_opz(st, 11), m) || !prendi_col(mostra, col_flag(st, 12), m) ||
      !prendi_col(c.template_key, col_testo_opz(st, 13), m) || !prendi_col(d.created_by_nome, col_testo_opz(st, 14), m) ||
      !prendi_col(d.created_at, col_testo_rigoroso(st, 15), m) || !prendi_col(d.updated_at, col_testo_rigoroso(st, 16), m)) {
    return errore(m);
  }
  c.show_logo = mostra;
  c.signatures = firme_da_json(firme);
  return d;
}

// The thirteen data columns of an insert or an update, bound from `primo` on in the order the statements list them.
void lega_contenuto(Statement& st, int primo, const ContenutoDocumento& d) {
  st.bind_text(primo, d.title);
  st.bind_opt_text(primo + 1, d.doc_code);
  st.bind_text(primo + 2, d.revision);
  st.bind_text(primo + 3, d.category);
  st.bind_text(primo + 4, d.state);
  st.bind_text(primo + 5, d.body_md);
  st.bind_text(primo + 6, d.header_text);
  st.bind_text(primo + 7, d.footer_text);
  st.bind_text(primo + 8, firme_in_json(d.signatures));
  st.bind_text(primo + 9, d.signatures_position);
  st.bind_opt_text(primo + 10, d.logo_data_url);
  st.bind_int64(primo + 11, d.show_logo ? 1 : 0);
  // The last of the thirteen places: starting from 2 in the insert this is ?14, starting from 3 in
  // the update it is ?15. The statements bind their own remaining values after it, so a new data
  // column shifts the numbers in both.
  st.bind_opt_text(primo + 12, d.template_key);
}

}  // namespace

// Works on a copy and stops at the first broken rule, in the order title, state, signature
// position, logo. Body, header and footer pass through untouched, spaces included.
Result<ContenutoDocumento> valida_dati_documento(const ContenutoDocumento& dati) {
  ContenutoDocumento d = dati;
  d.title = std::string(taglia_spazi(dati.title));
  if (d.title.empty()) return errore("il titolo è obbligatorio");
  bool stato_ok = false;
  for (std::string_view s : kStati) stato_ok = stato_ok || s == d.state;
  if (!stato_ok) {
    return errore("stato non valido: «" + d.state + "» (ammessi: draft, in_review, approved, obsolete)");
  }
  if (d.signatures_position != "start" && d.signatures_position != "end") {
    return errore("posizione firme non valida: «" + d.signatures_position + "»");
  }
  // A code of blanks only becomes none and is stored as NULL, so there is a single form for "no
  // code".
  if (d.doc_code) {
    std::string c(taglia_spazi(*d.doc_code));
    d.doc_code = c.empty() ? std::nullopt : std::optional<std::string>(std::move(c));
  }
  // Unlike the title, a blank revision or category is not refused. The default is chosen after
  // trimming, so "  " becomes "0" or "other" just as an empty text does.
  d.revision = std::string(taglia_spazi(d.revision));
  if (d.revision.empty()) d.revision = "0";
  d.category = std::string(taglia_spazi(d.category));
  if (d.category.empty()) d.category = "other";
  // An empty text counts as no logo; left in place it would fail the prefix test below.
  if (d.logo_data_url && d.logo_data_url->empty()) d.logo_data_url.reset();
  if (d.logo_data_url) {
    const std::string& l = *d.logo_data_url;
    // The prefix must match to the letter: capitals, or a parameter before ";base64", are refused.
    if (!inizia_con(l, "data:image/png;base64,") && !inizia_con(l, "data:image/jpeg;base64,")) {
      return errore("il logo deve essere un'immagine PNG o JPEG");
    }
    // The limit counts the whole URL, prefix included. An image of 1,000,000 bytes takes 1,333,336
    // Base64 characters plus 22 for the PNG prefix, which fits in 1,400,000. Testing the length
    // first also spares the character scan on an oversized text.
    if (l.size() > kLunghezzaMassimaLogo) return errore("il logo è troppo grande (massimo circa 1 MB)");
    // The first comma is the one that closes the prefix just matched, so what follows it is the
    // payload.
    if (!base64_valido(std::string_view(l).substr(l.find(',') + 1))) {
      return errore("il logo deve essere un'immagine PNG o JPEG");
    }
  }
  std::vector<FirmaDocumento> firme;
  for (const FirmaDocumento& f : d.signatures) {
    // A row with only a date is dropped too; a row with a role or a name is kept exactly as typed,
    // untrimmed.
    if (vuoto_dopo_taglio(f.role) && vuoto_dopo_taglio(f.name)) continue;
    firme.push_back(f);
  }
  d.signatures = std::move(firme);
  return d;
}

std::string firme_in_json(const std::vector<FirmaDocumento>& firme) {
  Json a = Json::array();
  for (const FirmaDocumento& f : firme) {
    Json o = Json::object();
    o["role"] = f.role;
    o["name"] = f.name;
    o["date"] = f.date;
    a.push_back(std::move(o));
  }
  // With the `replace` handler, bytes that are not valid UTF-8 become replacement characters; the
  // default handler would throw.
  return a.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::vector<FirmaDocumento> firme_da_json(std::string_view testo) {
  // The last argument turns parse exceptions off: bad JSON comes back as a discarded value, tested
  // on the next line.
  const Json j = Json::parse(std::string(testo), nullptr, false);
  if (j.is_discarded() || !j.is_array()) return {};
  std::vector<FirmaDocumento> out;
  for (const Json& e : j) {
    // One element that is not an object, or has no text role, empties the whole list, so a partly
    // damaged table is not shown as if complete. A missing name or date only leaves that field
    // blank.
    if (!e.is_object()) return {};
    auto r = e.find("role");
    if (r == e.end() || !r->is_string()) return {};
    FirmaDocumento f;
    f.role = r->get<std::string>();
    if (auto n = e.find("name"); n != e.end() && n->is_string()) f.name = n->get<std::string>();
    if (auto d = e.find("date"); d != e.end() && d->is_string()) f.date = d->get<std::string>();
    out.push_back(std::move(f));
  }
  return out;
}

Result<std::vector<RigaDocumento>> elenca_documenti(Db& db, int64_t progetto_id) {
  // The LEFT JOIN keeps documents whose author is unset or has no profile row; an inner join would
  // hide them from the list.
  auto st = db.prepare(
      "SELECT d.id, d.title, d.doc_code, d.revision, d.category, d.state, d.template_key, u.display_name, "
      "d.created_at, d.updated_at FROM documento d LEFT JOIN user_profile u ON u.id = d.created_by "
      "WHERE d.project_id = ?1 ORDER BY d.updated_at DESC, d.id DESC");
  if (!st) return errore(st.error());
  st->bind_int64(1, progetto_id);
  return raccogli_righe(*st, leggi_riga_documento);
}

Result<DocumentoCompleto> carica_documento(Db& db, int64_t progetto_id, int64_t id) {
  auto st = db.prepare(
      "SELECT d.id, d.title, d.doc_code, d.revision, d.category, d.state, d.body_md, d.header_text, d.footer_text, "
      "d.signatures_json, d.signatures_position, d.logo_data_url, d.show_logo, d.template_key, u.display_name, "
      "d.created_at, d.updated_at FROM documento d LEFT JOIN user_profile u ON u.id = d.created_by "
      "WHERE d.id = ?1 AND d.project_id = ?2");
  if (!st) return errore(st.error());
  st->bind_int64(1, id);
  st->bind_int64(2, progetto_id);
  auto righe = raccogli_righe(*st, leggi_documento_completo);
  if (!righe) return errore(righe.error());
  if (righe->empty()) return errore(std::string(kNonTrovato));
  return std::move(righe->front());
}

Result<int64_t> inserisci_documento(Db& db, Transaction&, int64_t progetto_id, std::optional<int64_t> attore_id,
                                    const ContenutoDocumento& dati) {
  auto v = valida_dati_documento(dati);
  if (!v) return errore(v.error());
  // ?16 is used twice, so a new document has the same instant as creation and last update.
  auto st = db.prepare(
      "INSERT INTO documento (project_id, title, doc_code, revision, category, state, body_md, header_text, "
      "footer_text, signatures_json, signatures_position, logo_data_url, show_logo, template_key, created_by, "
      "created_at, updated_at, global_uid) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?16, ?17)");
  if (!st) return errore(st.error());
  st->bind_int64(1, progetto_id);
  lega_contenuto(*st, 2, *v);
  st->bind_opt_int64(15, attore_id);
  st->bind_text(16, adesso_iso());
  st->bind_text(17, identita::nuovo_global_uid());
  auto r = st->execute();
  if (!r) return errore(r.error());
  // Must be read before the marking call: any insert made in between on this connection would
  // change the answer.
  const int64_t id = db.last_insert_rowid();
  auto m = marca_entita_per_comando(db, "documento", id);
  if (!m) return errore(m.error());
  return id;
}

Result<void> salva_documento(Db& db, Transaction&, int64_t progetto_id, int64_t id, const ContenutoDocumento& dati) {
  auto v = valida_dati_documento(dati);
  if (!v) return errore(v.error());
  // Author, creation time and global id are not in the SET list, so a save leaves them as the
  // insert wrote them.
  auto st = db.prepare(
      "UPDATE documento SET title = ?3, doc_code = ?4, revision = ?5, category = ?6, state = ?7, body_md = ?8, "
      "header_text = ?9, footer_text = ?10, signatures_json = ?11, signatures_position = ?12, logo_data_url = ?13, "
      "show_logo = ?14, template_key = ?15, updated_at = ?16 WHERE id = ?1 AND project_id = ?2");
  if (!st) return errore(st.error());
  st->bind_int64(1, id);
  st->bind_int64(2, progetto_id);
  lega_contenuto(*st, 3, *v);
  st->bind_text(16, adesso_iso());
  auto r = st->execute();
  if (!r) return errore(r.error());
  // SQLite counts a matched row even if its values stay the same, so saving without edits is not
  // taken for a missing document. The count has to be read before another statement changes it.
  if (db.changes() == 0) return errore(std::string(kNonTrovato));
  return marca_entita_per_comando(db, "documento", id);
}

// Since the copy goes through the insert, it is validated again and gets its own id, global id and
// times, with `attore_id` as its author rather than the original's.
Result<int64_t> duplica_documento(Db& db, Transaction& tx, int64_t progetto_id, std::optional<int64_t> attore_id,
                                  int64_t id) {
  auto d = carica_documento(db, progetto_id, id);
  if (!d) return errore(d.error());
  ContenutoDocumento copia = d->dati;
  copia.title += " (copy)";
  copia.state = std::string(kStatoDocumentoPredefinito);
  return inserisci_documento(db, tx, progetto_id, attore_id, copia);
}

Result<void> elimina_documento(Db& db, Transaction&, int64_t progetto_id, int64_t id) {
  auto st = db.prepare("DELETE FROM documento WHERE id = ?1 AND project_id = ?2");
  if (!st) return errore(st.error());
  st->bind_int64(1, id);
  st->bind_int64(2, progetto_id);
  auto r = st->execute();
  if (!r) return errore(r.error());
  if (db.changes() == 0) return errore(std::string(kNonTrovato));
  // Reached only when a row was really deleted; by now just its id is left to mark.
  return marca_entita_per_comando(db, "documento", id);
}
