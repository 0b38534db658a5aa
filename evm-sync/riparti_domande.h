#pragma once
// What a re-join leaves to the user, and what it took without a word before.
//
// A re-join compares every row it carries over with the hub file's row as a pull compares the incoming rows with its
// own (riparti_confronto.h), and asks what a pull would ask: a field this copy changed over a value the hub holds
// differently, a row this copy deleted that the hub holds changed, a row this copy changed (or added rows under) that
// the hub deleted. None of them is decided on the spot: the new copy holds the hub's state, and its next pull preview
// asks mine / theirs. "Mine" writes this copy's side with commits of its own (the value, the deletion, the row brought
// back with what hung from it), so the next push sends it on purpose; "theirs" leaves the hub's.
//
// The questions wait in the record of the last pull (import_log) until a pull answers them, and belong to the copy
// that re-joined: a hub file never holds one (founding a hub leaves them in the founder), and a file that never
// synchronised on its own (a copy of the hub file, not yet pulled or pushed) holds none of its own.
//
// One field holds one question: "mine" is this copy's latest value (a later edit of the field here replaces the value
// the re-join kept aside), "theirs" is the hub's (the value the incoming rows of that pull leave, else the one the
// re-join found). Where the pull asks about the same field, or the same row's deletion, its own question is the one
// asked.
//
// The rows this copy had left out of its pulls, which the new copy holds as the hub has them, are named with what
// changed on them.
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "base/risultato.h"
#include "evm-sync/conflitti.h"
#include "evm-sync/pull.h"
#include "evm-sync/schema_sync.h"

class Db;

namespace sincro {

struct Analisi;
struct Piano;

// A row as a question keeps it: the table, the global id and the row in outgoing form.
struct RigaLasciataFuori {
  std::string entity;
  std::string entity_global_uid;
  Json riga;
};

enum class TipoDomanda {
  campo,              // this copy changed `campo`, the hub holds another value
  eliminata_qui,      // this copy deleted the row, the hub holds it changed (or changed rows under it)
  eliminata_sul_hub,  // this copy changed the row (or rows under it), the hub deleted it
};

struct DomandaRipartenza {
  TipoDomanda tipo = TipoDomanda::campo;
  std::string entity;
  std::string entity_global_uid;
  std::string campo;
  Json mio;    // this copy's value, in outgoing form
  Json base;   // the value this copy's change was made over
  Json loro;   // the hub file's value at the re-join
  // Taken up by a later re-join: the value this copy held while the question waited (the hub's side then). Not
  // recorded with the question.
  Json tenuto_in_attesa;
  // The last commit of the re-join. eliminata_qui: a later commit of the row here is this copy's newer word on it;
  // campo: a later value of this copy's that a hub accepted is the hub's side from then on.
  int64_t seq = 0;
  // eliminata_sul_hub: the row and every row of this copy under it, as this copy held them; "mine" writes them back.
  std::vector<RigaLasciataFuori> righe;
  // The rows under it that the side that did not delete added or changed.
  std::vector<Chiave> dipendenti;
  Json etichetta = Json::object();
};

// The field questions of a row a question on the hub's deletion kept (`tenuta`, as this copy held it) that stands
// again as `adesso`: each member this copy changed against `prima` (the row as it last stood before that deletion;
// none: every member) where `adesso` holds another value. Only members a person reads; no numbering key.
[[nodiscard]] Result<std::vector<DomandaRipartenza>> domande_sui_campi(Db& db, const RigaLasciataFuori& tenuta,
                                                                        const Json& adesso);

// The questions written as the record of a pull of `hub`, beside `note` (written even when there are none: the record
// then closes whatever the last one held).
[[nodiscard]] Result<void> registra_domande(Db& db, const std::filesystem::path& hub,
                                            const std::vector<DomandaRipartenza>& domande,
                                            const std::vector<std::string>& note = {});
// Whether the file never pushed, pulled or re-joined on its own: a hub file, or a copy just made from one.
[[nodiscard]] Result<bool> mai_sincronizzata(Db& db);
// This copy's questions waiting for an answer: none in a file that never synchronised on its own.
[[nodiscard]] Result<std::vector<DomandaRipartenza>> domande_in_attesa(Db& db);
// The notes of the record of the last pull that are questions, whoever they belong to.
[[nodiscard]] Result<std::vector<std::string>> note_di_domande(Db& db);

// The waiting questions as conflicts, named as the preview names rows, each with the question it asks. With the
// pull's analysis, a question on a field or a row the pull asks about itself rides on the pull's conflict (`nel_pull`)
// and is not listed twice; a field question on a row the incoming rows delete becomes the pull's own "they deleted
// this, you modified it" conflict on that row (added to the analysis). Without it (a re-join's reply) the questions
// are read against this copy's rows alone. A question whose sides are one and the same is no question.
struct DomandaAperta {
  DomandaRipartenza d;
  Conflitto c;            // what is asked, and what the answer is looked up by
  bool nel_pull = false;  // c is one of the analysis' conflicts
};
[[nodiscard]] Result<std::vector<DomandaAperta>> domande_aperte(Db& db, Analisi* a);
[[nodiscard]] std::vector<Conflitto> conflitti_da_mostrare(const std::vector<DomandaAperta>& aperte);

// A missing answer to a question of its own is refused before anything is written (a question on a row left out of
// the pull waits for the next one).
[[nodiscard]] Result<void> verifica_risposte(const std::vector<DomandaAperta>& aperte,
                                             const std::vector<RisoluzioneSync>& risoluzioni,
                                             const std::set<Chiave>& escluse);
// The rows that the rows a "mine" answer writes back stand in, and that the incoming rows delete (the column of a
// card kept with its task, deleted on another copy after the re-join): they stay, as rows this copy keeps against a
// deletion there, and go back whole with the next push; else the card would go with its column.
[[nodiscard]] Result<void> tieni_dove_stanno_le_risposte(const std::vector<DomandaAperta>& aperte,
                                                         const std::vector<RisoluzioneSync>& risoluzioni,
                                                         const std::set<Chiave>& escluse, const SchemaSync& schema,
                                                         const Analisi& a, Piano& p);
// The answers inside the pull's transaction, after the incoming rows: "mio" writes this copy's side and records the
// commits that send it, "loro" brings the field to the hub's value where this copy typed it again. Returns the notes
// of the questions still waiting (their rows left out of this pull), for the record of the pull.
[[nodiscard]] Result<std::vector<std::string>> applica_risposte(Db& db, const std::vector<DomandaAperta>& aperte,
                                                                const std::vector<RisoluzioneSync>& risoluzioni,
                                                                const std::set<Chiave>& escluse);

// Read from the old copy before the re-join: its rows left out of pulls and still waiting, as it holds them
// (outgoing form; null for a row it does not hold).
[[nodiscard]] Result<std::vector<RigaLasciataFuori>> leggi_lasciate_fuori(Db& copia);
// What the new copy holds differently on those rows: one preview line each (a row this copy had and the hub deleted
// is `eliminata`, one only the hub holds `e_nuova`), none for a row that holds the same.
[[nodiscard]] Result<std::vector<RigaAnteprima>> prese_dal_hub(Db& nuova, const std::vector<RigaLasciataFuori>& righe);

}  // namespace sincro
