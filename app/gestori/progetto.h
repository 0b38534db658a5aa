#pragma once
// Creating and opening a project file. Both answer the project descriptor `InfoProgetto` that the web application
// keeps as its open project: {percorso, nome, origine, dataInizio, dataFinePrevista, dataDiStato}.
#include <functional>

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

// The one way a command makes a new project file (a new project, a plan or workbook import): the database is
// built under a hidden temporary name beside `destinazione` (file/creazione.h), `scrivi` fills it on its own
// connection, the header is read back (which also gives the new project its synchronisation identity), and only
// then is the finished file moved into place, never over anything: a crash or a kill at any moment leaves a whole
// project at `destinazione` or nothing there. The errors of the opening and of `scrivi` come back unchanged; a
// name taken meanwhile answers `frase_se_occupato`.
[[nodiscard]] Result<IntestazioneProgetto> crea_file_progetto(const std::string& destinazione,
                                                              std::string_view frase_se_occupato,
                                                              const std::function<Result<void>(Db&)>& scrivi);
