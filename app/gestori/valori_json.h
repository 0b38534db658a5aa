#pragma once
// Optional values of a reply: none is JSON null. (The JSON library of Debian 12 has no std::optional support.)
//
// A record's reply fields are listed once, in a `…_campi(S& s, const Riga& r)` template that calls
// `s.campo(key, value)` in the reply's key order. `ComponiJson` turns that list into a JSON value (single-row
// replies); `ScrittoreJson` writes it straight into a list's text (`scrivi_lista`), so a list of thousands of rows
// never exists as a JSON tree.
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "app/comandi/scrittore_json.h"
#include "base/risultato.h"

template <class T>
[[nodiscard]] Json opz_json(const std::optional<T>& v) {
  return v ? Json(*v) : Json(nullptr);
}

struct ComponiJson {
  Json j = Json::object();
  template <class T>
  void campo(std::string_view k, const T& v) {
    j[std::string(k)] = Json(v);
  }
  template <class T>
  void campo(std::string_view k, const std::optional<T>& v) {
    j[std::string(k)] = opz_json(v);
  }
};

// The rows as a JSON list of objects, each written by `campi(ScrittoreJson&, const Riga&)`.
template <class Righe, class F>
[[nodiscard]] TestoJson scrivi_lista(const Righe& righe, F campi) {
  ScrittoreJson w;
  w.inizio_lista();
  w.prevedi_elementi(std::size(righe));
  for (const auto& r : righe) {
    w.inizio_oggetto();
    campi(w, r);
    w.fine_oggetto();
    w.elemento_scritto();
  }
  w.fine_lista();
  return std::move(w).prendi();
}

// A list's first page (asked for with `limite`) is {"righe": [the rows as the whole list writes them], "totale": how
// many rows the whole list has}, so that a screen knows at once whether the page is all there is.
inline void inizio_pagina(ScrittoreJson& w) {
  w.inizio_oggetto();
  w.chiave("righe");
}
inline void fine_pagina(ScrittoreJson& w, int64_t totale) {
  w.campo("totale", totale);
  w.fine_oggetto();
}

// The same into `w` for rows handed over one at a time by `visita(f)`, so the list never exists as records either.
// `attese`: about how many rows will come (0: unknown), to size the text once instead of doubling it;
// `totale`: the rows are a first page of a list that long.
template <class Visita, class F>
[[nodiscard]] Result<void> scrivi_visitando(ScrittoreJson& w, Visita visita, F campi, std::size_t attese = 0,
                                          std::optional<int64_t> totale = std::nullopt) {
  if (totale) inizio_pagina(w);
  w.inizio_lista();
  w.prevedi_elementi(attese);
  auto r = visita([&](const auto& riga) {
    w.inizio_oggetto();
    campi(w, riga);
    w.fine_oggetto();
    w.elemento_scritto();
  });
  if (!r) return errore(r.error());
  w.fine_lista();
  if (totale) fine_pagina(w, *totale);
  return {};
}
