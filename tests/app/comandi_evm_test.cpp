// The progress and monitoring commands in the table, each taking its keys in the interface's order: the first
// missing required key is the one the refusal names, before any file is touched.
#include <gtest/gtest.h>

#include "app/comandi/dispatcher.h"

namespace {

struct CasoComando {
  const char* nome;
  std::vector<const char*> richiesti;  // required keys, in order (optional ones left out)
};

const CasoComando kComandi[] = {
    {"task_evm_elenco", {"percorso"}},
    {"dashboard", {"percorso"}},
    {"avanzamento_elenco", {"percorso"}},
    {"registra_avanzamento", {"percorso", "uid", "pct"}},
    {"approvazioni_elenco", {"percorso"}},
    {"approva_voce", {"percorso", "voceId"}},
    {"respingi_voce", {"percorso", "voceId", "nota"}},
    {"storico_avanzamento", {"percorso", "uid"}},
    {"storico_avanzamento_progetto", {"percorso"}},
    {"storico_avanzamento_senza_giorno", {"percorso", "da", "a"}},
    {"allegati_elenco", {"percorso", "voceId"}},
    {"allegato_aggiungi", {"percorso", "voceId", "percorsoFile"}},
    {"allegato_salva", {"percorso", "allegatoId", "percorsoDestinazione"}},
    {"allegato_rimuovi", {"percorso", "allegatoId"}},
    {"dati_monitoraggio", {"percorso"}},
    {"snapshot_elenco", {"percorso"}},
    {"elenco_filoni", {"percorso"}},
    {"crea_filone", {"percorso", "nome", "tipo", "metodoMisura", "scopeVariabile"}},
    {"assegna_task_a_filone", {"percorso", "taskUid"}},
    {"elenco_gate", {"percorso"}},
    {"crea_gate", {"percorso", "daFiloneId", "aFiloneId", "bufferGiorni"}},
    {"elenco_problemi", {"percorso"}},
    {"conteggio_problemi", {"percorso"}},
    {"ricalcola_problemi", {"percorso", "source", "problemi"}},
    {"accetta_problema", {"percorso", "id", "motivo"}},
    {"riapri_problema", {"percorso", "id"}},
    {"marca_snapshot_finale", {"percorso", "snapshotId"}},
};

// A value of the kind each key takes.
Json valore_per(std::string_view chiave) {
  if (chiave == "pct" || chiave == "bufferGiorni") return 1.5;
  if (chiave == "scopeVariabile") return false;
  if (chiave == "problemi") return Json::array();
  if (chiave.ends_with("Id") || chiave == "id") return 1;
  return "/nessun/file/qui";
}

class ComandiEvm : public testing::TestWithParam<CasoComando> {};

TEST_P(ComandiEvm, ChiaviRichiesteNellOrdine) {
  const CasoComando& c = GetParam();
  Json args = Json::object();
  for (const char* chiave : c.richiesti) {
    auto r = smista_comando_json(c.nome, args);
    ASSERT_TRUE(r.has_value()) << c.nome << " is not in the table";
    ASSERT_FALSE(r->has_value());
    EXPECT_EQ(r->error(), "manca l'argomento obbligatorio `" + std::string(chiave) + "` del comando `" + c.nome + "`");
    args[chiave] = valore_per(chiave);
  }
  // With every required key present the arguments pass and the handler runs: here, on a file that is not there.
  auto r = smista_comando_json(c.nome, args);
  ASSERT_TRUE(r.has_value());
  ASSERT_FALSE(r->has_value());
  EXPECT_EQ(r->error(), "il file /nessun/file/qui non esiste");
}

INSTANTIATE_TEST_SUITE_P(Tabella, ComandiEvm, testing::ValuesIn(kComandi),
                         [](const auto& i) { return std::string(i.param.nome); });

}  // namespace
