#include "evm-db/kanban/comune.h"

#include "evm-db/colonne.h"
#include "evm-db/sqlite.h"

namespace kanban_interno {

namespace {

Result<Statement> prepara(Db& db, std::string_view sql, std::initializer_list<int64_t> parametri) {
  auto st = db.prepare(sql);
  if (!st) return errore(st.error());
  int i = 1;
  for (int64_t p : parametri) st->bind_int64(i++, p);
  return std::move(*st);
}

}  // namespace

Result<int64_t> intero_da(Db& db, std::string_view sql, std::initializer_list<int64_t> parametri) {
  auto st = prepara(db, sql, parametri);
  if (!st) return errore(st.error());
  auto riga = st->step();
  if (!riga) return errore(riga.error());
  if (!*riga) return 0;
  return col_intero(*st, 0);
}

Result<int64_t> esegui_interi(Db& db, std::string_view sql, std::initializer_list<int64_t> parametri) {
  auto st = prepara(db, sql, parametri);
  if (!st) return errore(st.error());
  auto r = st->execute();
  if (!r) return errore(r.error());
  return db.changes();
}

}  // namespace kanban_interno
