#pragma once
// Conflicts between this copy's pending commits (mine) and the incoming rows (theirs), and the pull preview.
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/risultato.h"
#include "evm-sync/package.h"

namespace sincro {

struct CambiamentiEntita {
  std::map<std::string, Json> campi;  // member → the value this side set last, ascending by name
  bool eliminata = false;
};

struct ChiaveEntita {
  std::string entity;
  std::string global_uid;
  bool operator==(const ChiaveEntita&) const = default;
};

struct HashChiave {
  std::size_t operator()(const ChiaveEntita& k) const {
    return std::hash<std::string>{}(k.entity) * 31 ^ std::hash<std::string>{}(k.global_uid);
  }
};

using IndiceEntita = std::unordered_map<ChiaveEntita, CambiamentiEntita, HashChiave>;

// chiave_naturale: an incoming row would take a natural key (a task UID, a day's report, a field name, …) that a row
// made independently on this copy already holds.
enum class TipoConflitto { campo_diverso, elimina_vs_modifica, riga_intera, chiave_naturale };

// A row that belongs to an entity in conflict: what the other side added or changed under an entity deleted here,
// or what this copy added or changed under an entity deleted there.
struct Dipendente {
  std::string entity;
  std::string entity_global_uid;
  Json etichetta = Json::object();
};

struct Conflitto {
  std::string entity;
  std::string entity_global_uid;
  TipoConflitto tipo = TipoConflitto::campo_diverso;
  std::string campo;                       // campoDiverso
  Json valore_mio, valore_loro;            // campoDiverso
  Json riferimento_mio, riferimento_loro;  // campoDiverso on a reference: the rows the values name (null otherwise)
  std::string lato_elimina;                // eliminaVsModifica: "mio" or "loro"
  std::vector<std::string> campi_sovrapposti;  // rigaIntera; chiaveNaturale: the key's columns
  std::string global_uid_locale;               // chiaveNaturale: the row of this copy that holds the key
  Json etichetta = Json::object();             // how people know the entity (etichette.h)
  Json etichetta_locale = Json::object();      // chiaveNaturale: the same for this copy's row
  std::vector<Dipendente> dipendenti;          // eliminaVsModifica: the rows under the deleted entity
  // A question the last re-join left, asked on its own: this copy holds the hub's side of it until the answer.
  bool da_ripartenza = false;
};

[[nodiscard]] IndiceEntita indicizza_righe_per_entita(const std::vector<RigaPackage>& righe);
[[nodiscard]] std::vector<Conflitto> rileva_conflitti(const std::vector<RigaPackage>& miei,
                                                      const std::vector<RigaPackage>& loro);
// The same over both sides already indexed (`miei` gives the order of the list).
[[nodiscard]] std::vector<Conflitto> rileva_conflitti(const std::vector<RigaPackage>& miei, const IndiceEntita& m,
                                                      const IndiceEntita& l);

struct CampoModificato {
  std::string campo;
  Json valore_prima, valore_dopo;
  Json riferimento_prima, riferimento_dopo;  // on a reference: the rows the values name (null otherwise)
};
[[nodiscard]] std::vector<CampoModificato> campi_modificati(const std::optional<Json>& prima,
                                                           const std::optional<Json>& dopo);
[[nodiscard]] std::vector<CampoModificato> campi_modificati(const Json* prima, const Json* dopo);
// The changed members read against this copy's row `qui` (outgoing form): the value before is this copy's, and a
// member whose value after is the one this copy holds already is no change and leaves the list. A member `qui` lacks
// (a partial row's, such as a task's predecessor list) keeps its incoming value before. Numbers are compared by
// value: 4 and 4.0 are one duration to a person.
void leggi_come_qui(std::vector<CampoModificato>& campi, const Json& qui);

struct RigaAnteprima {
  std::string entity;
  std::string entity_global_uid;
  bool e_nuova = false;
  bool eliminata = false;
  std::vector<CampoModificato> campi;
  bool in_conflitto = false;
  Json etichetta = Json::object();
  bool escludibile = true;  // false: the row cannot be left out of the pull (Analisi::non_escludibili)
  // A row the pull deletes: whether this copy made it, and what it holds that its label does not say (or null).
  bool di_questa_copia = false;
  Json contenuto = nullptr;
};

// One element per incoming entity, in order of first appearance.
[[nodiscard]] std::vector<RigaAnteprima> righe_anteprima(const std::vector<RigaPackage>& in_arrivo,
                                                         const std::vector<Conflitto>& conflitti);

[[nodiscard]] Json conflitto_json(const Conflitto& c);
[[nodiscard]] Json riga_anteprima_json(const RigaAnteprima& r);

}  // namespace sincro
