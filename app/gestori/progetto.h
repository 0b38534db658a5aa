#pragma once
// Creating and opening a project file. Both answer the project descriptor `InfoProgetto` that the web application
// keeps as its open project: {percorso, nome, origine, dataInizio, dataFinePrevista, dataDiStato}.
#include "app/comandi/dispatcher.h"
#include "evm-db/apertura.h"

struct ArgsNuovoProgetto {
  std::string percorso;
  std::string nome;
};
inline auto dichiarazione(std::type_identity<ArgsNuovoProgetto>) {
  using A = ArgsNuovoProgetto;
  return dichiara("ArgsNuovoProgetto", campo("percorso", &A::percorso, tipo::testo),
                  campo("nome", &A::nome, tipo::testo));
}
using ArgsApriProgetto = SoloPercorso;


[[nodiscard]] Result<Json> nuovo_progetto(const ArgsNuovoProgetto&);
[[nodiscard]] Result<Json> apri_progetto(const ArgsApriProgetto&);

// The descriptor of a header read from the file at `percorso`, the path exactly as the command received it. The
// imports answer with the same shape.
[[nodiscard]] Json info_progetto_json(std::string_view percorso, const IntestazioneProgetto& h);
