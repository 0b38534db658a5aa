/*
 * Translates roles to and from their stored text and decides whether an actor may run a reserved
 * command. Both checks work in the same order: an actor must be given, must be an active user, and
 * must hold a suitable role. Each step has its own refusal, and success carries the display name
 * read in the second step.
 */
#include "evm-db/auth/ruoli.h"

#include <array>
#include <utility>

#include "evm-db/sqlite.h"

namespace auth {

namespace {

// The one table both translations read. A new role needs an entry here and a larger array size, or
// its text comes out empty and is not recognised when read back.
constexpr std::array<std::pair<RuoloUtente, std::string_view>, 4> kTestiRuoli{{
    {RuoloUtente::project_engineer, "project_engineer"},
    {RuoloUtente::supervisore, "supervisore"},
    {RuoloUtente::coordinatore_piano, "coordinatore_piano"},
    {RuoloUtente::amministratore, "amministratore"},
}};

// The actor's display name when the id names an active user. A failed read counts as no such user: the check
// refuses either way, and the sentence stays the one the user can act on.
Result<std::string> nome_attore_attivo(Db& db, int64_t attore_id) {
  const std::string non_trovato = "utente attivo non trovato";
  auto st = db.prepare("SELECT display_name FROM user_profile WHERE id = ?1 AND active = 1");
  if (!st) return errore(non_trovato);
  st->bind_int64(1, attore_id);
  auto r = st->step();
  // A failed step is tested first, because only a successful result can be asked whether it holds
  // a row.
  if (!r || !*r) return errore(non_trovato);
  return st->col_text(0);
}

}  // namespace

std::string_view testo_ruolo(RuoloUtente ruolo) {
  for (const auto& [r, testo] : kTestiRuoli) {
    if (r == ruolo) return testo;
  }
  return {};
}

std::optional<RuoloUtente> ruolo_da_testo(std::string_view testo) {
  for (const auto& [r, t] : kTestiRuoli) {
    if (t == testo) return r;
  }
  return std::nullopt;
}

// For two roles the condition becomes IN (?,?): the actor takes position 1 and the roles positions
// 2 and 3. One matching row is enough. An empty list gives IN (), which SQLite accepts and which
// matches nothing, so the actor is refused.
Result<std::string> richiedi_ruoli(Db& db, std::optional<int64_t> attore_id,
                                   std::initializer_list<RuoloUtente> richiesti) {
  if (!attore_id) return errore("azione riservata a ruoli specifici: seleziona l'utente attivo");
  auto nome = nome_attore_attivo(db, *attore_id);
  if (!nome) return errore(nome.error());

  // One placeholder per role: the statement's text depends only on how many roles the caller asks for, never on
  // any value.
  std::string sql = "SELECT COUNT(*) FROM user_role WHERE user_profile_id = ? AND role IN (";
  std::string elenco;
  for (std::size_t i = 0; i < richiesti.size(); ++i) {
    sql += i == 0 ? "?" : ",?";
  }
  sql += ")";
  auto st = db.prepare(sql);
  if (!st) return errore(st.error());
  st->bind_int64(1, *attore_id);
  int posizione = 2;
  // The same pass binds the roles and builds the list that the refusal shows.
  for (RuoloUtente r : richiesti) {
    st->bind_text(posizione++, testo_ruolo(r));
    if (!elenco.empty()) elenco += ", ";
    elenco += testo_ruolo(r);
  }
  auto riga = st->step();
  if (!riga) return errore(riga.error());
  if (!*riga || st->col_int64(0) == 0) {
    return errore(*nome + " non ha nessuno dei ruoli richiesti (" + elenco + ")");
  }
  return nome;
}

// Kept apart from richiedi_ruoli for its own sentences. The role is written into the SQL, so it
// must stay equal to the text in kTestiRuoli.
Result<std::string> richiedi_coordinatore(Db& db, std::optional<int64_t> attore_id) {
  if (!attore_id) return errore("azione riservata al coordinatore del piano: seleziona l'utente attivo");
  auto nome = nome_attore_attivo(db, *attore_id);
  if (!nome) return errore(nome.error());
  auto st = db.prepare(
      "SELECT COUNT(*) FROM user_role WHERE user_profile_id = ?1 AND role = 'coordinatore_piano'");
  if (!st) return errore(st.error());
  st->bind_int64(1, *attore_id);
  auto riga = st->step();
  if (!riga) return errore(riga.error());
  if (!*riga || st->col_int64(0) == 0) return errore(*nome + " non ha il ruolo di coordinatore del piano");
  return nome;
}

// Texts are returned as stored, without passing through ruolo_da_testo. A user without roles, or
// an id that names nobody, gives an empty list and no error.
Result<std::vector<std::string>> ruoli_utente(Db& db, int64_t utente_id) {
  auto st = db.prepare("SELECT role FROM user_role WHERE user_profile_id = ?1 ORDER BY role");
  if (!st) return errore(st.error());
  st->bind_int64(1, utente_id);
  std::vector<std::string> ruoli;
  for (;;) {
    auto r = st->step();
    if (!r) return errore(r.error());
    if (!*r) break;
    ruoli.push_back(st->col_text(0));
  }
  return ruoli;
}

}  // namespace auth
