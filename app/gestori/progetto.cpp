#include "app/gestori/progetto.h"

#include "evm-db/progetto.h"
#include "file/creazione.h"

namespace {

Json testo_o_null(const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); }

}  // namespace

Result<IntestazioneProgetto> crea_file_progetto(const std::string& destinazione, std::string_view frase_se_occupato,
                                                const std::function<Result<void>(Db&)>& scrivi) {
  auto nuovo = FileNuovo::accanto_a(destinazione);
  // A folder that is missing or not writable: the database's own sentence, as when the file itself is created.
  if (!nuovo) return errore(frase_file_non_apribile(destinazione));
  // A sentence that names the file names the one the user chose, never its temporary.
  auto con_destinazione = [&](std::string frase) {
    const std::string& tmp = nuovo->temporaneo();
    for (auto i = frase.find(tmp); i != std::string::npos; i = frase.find(tmp, i + destinazione.size()))
      frase.replace(i, tmp.size(), destinazione);
    return errore(std::move(frase));
  };
  {
    auto db = apri_database(nuovo->temporaneo(), ModoApertura::crea);
    if (!db) return con_destinazione(db.error());
    auto scritto = scrivi(*db);
    if (!scritto) return con_destinazione(scritto.error());
  }  // the connection is closed before the file is read back or moved
  auto h = leggi_progetto_esistente(nuovo->temporaneo());
  if (!h) return con_destinazione(h.error());
  auto c = nuovo->colloca_nuovo(frase_se_occupato);
  if (!c) return errore(c.error());
  return h;
}

Json info_progetto_json(std::string_view percorso, const IntestazioneProgetto& h) {
  Json j = Json::object();
  j["percorso"] = std::string(percorso);
  j["nome"] = h.name;
  j["origine"] = h.source_type;
  j["dataInizio"] = testo_o_null(h.start_date);
  j["dataFinePrevista"] = testo_o_null(h.planned_end_date);
  j["dataDiStato"] = testo_o_null(h.status_date);
  return j;
}

Result<Json> nuovo_progetto(const ArgsNuovoProgetto& a) {
  if (a.percorso.find('\0') != std::string::npos) return errore("il percorso contiene un carattere nullo");
  // Anything at the path counts, a link that points nowhere included: SQLite would follow it and create its target.
  const std::string esiste = "il file " + a.percorso + " esiste già";
  if (nome_occupato(a.percorso)) return errore(esiste);
  auto h = crea_file_progetto(a.percorso, esiste, [&](Db& db) -> Result<void> {
    auto id = progetto::crea_progetto_manuale(db, a.nome);
    if (!id) return errore("creazione del progetto: " + id.error());
    return {};
  });
  if (!h) return errore(h.error());
  return info_progetto_json(a.percorso, *h);
}

Result<Json> apri_progetto(const ArgsApriProgetto& a) {
  auto h = leggi_progetto_esistente(a.percorso);
  if (!h) return errore(h.error());
  return info_progetto_json(a.percorso, *h);
}
