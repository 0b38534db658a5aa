/*
 * Lists the users of a project file, adds new ones and changes their passwords. Adding a user and
 * resetting a password ask for an administrator through richiedi_ruoli, while a user's own change
 * is authorised by the current password. Every new password passes the length check and is then
 * hashed, and only the hash reaches the database. Hashing is slow, so the cheap refusals come
 * before it.
 */
#include "evm-db/auth/utenti.h"

#include "base/testo.h"
#include "evm-db/auth/password.h"
#include "evm-db/auth/ruoli.h"
#include "evm-db/identita.h"
#include "evm-db/sqlite.h"
#include "evm-db/sync/commit_log.h"

namespace auth {

namespace {

// The refusal sentences below spell this number out, so they must change with it.
constexpr std::size_t kMinimoCaratteriPassword = 4;

// An id that names nobody updates no row and still succeeds. The callers cover that case: one
// reads the user first, the other counts the changed rows.
Result<void> scrivi_hash(Db& db, int64_t utente_id, const std::string& hash) {
  auto st = db.prepare("UPDATE user_profile SET password_hash = ?2 WHERE id = ?1");
  if (!st) return errore(st.error());
  st->bind_int64(1, utente_id);
  st->bind_text(2, hash);
  return st->execute();
}

}  // namespace

bool password_ammessa(std::string_view password) {
  // Code points are counted by their lead bytes: "àèì" is 6 bytes and 3 characters.
  std::size_t caratteri = 0;
  for (char c : password) {
    // UTF-8 continuation bytes have 10 as their top two bits. For "à", stored as C3 A0, C3 masks
    // to C0 and counts, while A0 masks to 80 and is skipped. A letter followed by a combining
    // accent counts as two.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++caratteri;
  }
  return caratteri >= kMinimoCaratteriPassword;
}

// Inactive users are listed too, with attivo false.
Result<std::vector<VoceUtente>> elenca_utenti(Db& db) {
  auto st = db.prepare("SELECT id, user_uid, display_name, active FROM user_profile ORDER BY display_name");
  if (!st) return errore(st.error());
  std::vector<VoceUtente> utenti;
  for (;;) {
    auto r = st->step();
    if (!r) return errore(r.error());
    if (!*r) break;
    VoceUtente v;
    v.id = st->col_int64(0);
    v.uid = st->col_text(1);
    v.nome = st->col_text(2);
    v.attivo = st->col_int64(3) == 1;
    // One more query for each user, run while the outer statement is still in the middle of its
    // rows. A failure here gives up the whole list rather than showing a user without roles.
    auto ruoli = ruoli_utente(db, v.id);
    if (!ruoli) return errore(ruoli.error());
    v.ruoli = std::move(*ruoli);
    utenti.push_back(std::move(v));
  }
  return utenti;
}

Result<int64_t> inserisci_utente(Db& db, std::optional<int64_t> attore_id, const NuovoUtente& nuovo) {
  // Comes first, so a caller without the role is refused before the fields are examined or a hash
  // is computed.
  auto amministratore = richiedi_ruoli(db, attore_id, {RuoloUtente::amministratore});
  if (!amministratore) return errore(amministratore.error());
  // Sign-in compares the identifier without trimming it, so what is typed here as " rossi " is
  // stored, and must later be entered, as "rossi". The password is hashed exactly as given.
  const std::string uid(taglia_spazi(nuovo.uid)), nome(taglia_spazi(nuovo.nome));
  if (uid.empty() || nome.empty()) return errore("identificativo e nome dell'utente sono obbligatori");
  if (!password_ammessa(nuovo.password)) return errore("la password deve avere almeno 4 caratteri");
  if (nuovo.ruoli.empty()) return errore("assegna almeno un ruolo");
  // All the roles are checked before anything is written, so the inserts below store only texts
  // that ruolo_da_testo knows.
  for (const std::string& r : nuovo.ruoli) {
    if (!ruolo_da_testo(r)) return errore("ruolo sconosciuto: " + r);
  }
  // Hashed before the transaction: the computation takes a while and needs no lock on the file.
  auto hash = calcola_hash_password(nuovo.password);
  if (!hash) return errore(hash.error());

  auto tx = Transaction::begin(db);
  if (!tx) return errore(tx.error());
  // Looked up inside the transaction, so no other window can take the identifier between the look and the insert;
  // the person who typed it needs to hear which identifier is taken, not the table's key.
  auto preso = db.prepare("SELECT 1 FROM user_profile WHERE user_uid = ?1");
  if (!preso) return errore(preso.error());
  preso->bind_text(1, uid);
  auto gia = preso->step();
  if (!gia) return errore(gia.error());
  if (*gia) return errore("l'identificativo " + uid + " è già usato da un altro utente");
  preso->reset();
  auto utente = db.prepare(
      "INSERT INTO user_profile (user_uid, display_name, password_hash, global_uid) VALUES (?1, ?2, ?3, ?4)");
  if (!utente) return errore(utente.error());
  utente->bind_text(1, uid);
  utente->bind_text(2, nome);
  utente->bind_text(3, *hash);
  utente->bind_text(4, identita::nuovo_global_uid());
  auto u = utente->execute();
  if (!u) return errore(u.error());
  // Kept now because each role insert below can change the last row id, and the change mark and
  // the answer both need the user's.
  const int64_t id = db.last_insert_rowid();

  auto ruolo = db.prepare("INSERT INTO user_role (user_profile_id, role) VALUES (?1, ?2)");
  if (!ruolo) return errore(ruolo.error());
  // The user and the roles share the transaction, so a role that cannot be written also undoes the
  // user.
  for (const std::string& r : nuovo.ruoli) {
    ruolo->reset();
    ruolo->bind_int64(1, id);
    ruolo->bind_text(2, r);
    auto esito = ruolo->execute();
    if (!esito) return errore(esito.error());
  }
  // Only the user row travels to other copies; roles stay with the file they were given in.
  auto marca = marca_entita_per_comando(db, "user_profile", id);
  if (!marca) return errore(marca.error());
  auto c = tx->commit();
  if (!c) return errore(c.error());
  return id;
}

Result<void> cambia_password_utente(Db& db, int64_t utente_id, std::string_view attuale, std::string_view nuova) {
  if (!password_ammessa(nuova)) return errore("la nuova password deve avere almeno 4 caratteri");
  auto st = db.prepare("SELECT password_hash FROM user_profile WHERE id = ?1");
  if (!st) return errore(st.error());
  st->bind_int64(1, utente_id);
  auto riga = st->step();
  if (!riga) return errore(riga.error());
  // A missing user and one without a stored password get the same sentence, as neither has a hash
  // to verify against.
  if (!*riga || st->col_is_null(0)) return errore("utente non trovato");
  // Copied out before the reset, which ends the row the text is read from. The reset in turn
  // closes the read before the two slow computations that follow, one to verify the current
  // password and one to hash the new one.
  const std::string salvato = st->col_text(0);
  st->reset();
  if (!verifica_password(attuale, salvato)) return errore("password attuale non corretta");
  auto hash = calcola_hash_password(nuova);
  if (!hash) return errore(hash.error());
  return scrivi_hash(db, utente_id, *hash);
}

// The administrator's role stands in for the current password, which is not asked. This also gives
// a first password to an account that has none, which cambia_password_utente refuses.
Result<void> reimposta_password_utente(Db& db, std::optional<int64_t> attore_id, int64_t utente_id,
                                       std::string_view nuova) {
  auto amministratore = richiedi_ruoli(db, attore_id, {RuoloUtente::amministratore});
  if (!amministratore) return errore(amministratore.error());
  if (!password_ammessa(nuova)) return errore("la nuova password deve avere almeno 4 caratteri");
  auto hash = calcola_hash_password(nuova);
  if (!hash) return errore(hash.error());
  auto w = scrivi_hash(db, utente_id, *hash);
  if (!w) return errore(w.error());
  // Reads the count left by the UPDATE just run, so no other write may come between the two.
  if (db.changes() == 0) return errore("utente non trovato");
  return {};
}

}  // namespace auth
