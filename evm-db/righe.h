#pragma once
// Reading every row of a statement through a record's reader: the first row that fails to step or to read ends
// the whole list with that error, so no caller can answer half a list.
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/risultato.h"
#include "evm-db/sqlite.h"

// `leggi` is the record's reader: (const Statement&) → Result<T>.
template <class F>
[[nodiscard]] auto raccogli_righe(Statement& st, F leggi)
    -> Result<std::vector<typename std::invoke_result_t<F, const Statement&>::value_type>> {
  std::vector<typename std::invoke_result_t<F, const Statement&>::value_type> out;
  for (;;) {
    auto riga = st.step();
    if (!riga) return errore(riga.error());
    if (!*riga) return out;
    auto v = leggi(std::as_const(st));
    if (!v) return errore(v.error());
    out.push_back(std::move(*v));
  }
}

// The same rows handed to `f` one at a time as they are read, for a reply written as it is read: the list never
// exists as records. The first row that fails to step or to read ends the walk with that error.
template <class Leggi, class F>
[[nodiscard]] Result<void> per_ogni_riga(Statement& st, Leggi leggi, const F& f) {
  for (;;) {
    auto riga = st.step();
    if (!riga) return errore(riga.error());
    if (!*riga) return {};
    auto v = leggi(std::as_const(st));
    if (!v) return errore(v.error());
    f(*v);
  }
}
