// The batch runner writes each reply as the command gave it: the bytes of a call in a batch are those of the same call
// on its own, inside its {"ok": …} line, and every failure keeps its {"errore": "…"} line.
#include <gtest/gtest.h>

#include <string>

#include "app/comandi/dispatcher.h"
#include "evm-db/apertura.h"
#include "evm-db/generatore/progetto_generato.h"
#include "tests/app/aiuto_invoke.h"
#include "tests/db/aiuto_db.h"

namespace {

// A project large enough for its lists to leave a call on its own in many pieces.
std::string progetto_grande(const CartellaTemporanea& dir) {
  const std::string p = dir.file("grande.evmproj");
  auto n = smista_comando_json("nuovo_progetto", Json{{"percorso", p}, {"nome", "Grande «lotto» ✓"}});
  EXPECT_TRUE(n && *n);
  auto c = apri_connessione(p);
  EXPECT_TRUE(c.has_value());
  auto e = genera_progetto_massivo(c->db, c->project_id, OpzioniGenerazione{.task = 600, .snapshot = 8, .seme = 7});
  EXPECT_TRUE(e.has_value()) << (e ? "" : e.error());
  return p;
}

TEST(InvokeLotto, UnaRispostaGrandeHaIByteDellaChiamataDaSola) {
  CartellaTemporanea dir;
  const std::string p = progetto_grande(dir);
  for (const char* comando : {"dati_monitoraggio", "task_evm_elenco", "elenca_task", "gantt_elenco"}) {
    SCOPED_TRACE(comando);
    const std::string args = Json{{"percorso", p}}.dump();
    auto [codice, da_sola] = esegui_invoke(dir, {comando, "-"}, args);
    ASSERT_EQ(codice, 0) << da_sola.substr(0, 300);
    ASSERT_TRUE(da_sola.ends_with("\n"));
    const std::string riga = "{\"cmd\":\"" + std::string(comando) + "\",\"args\":" + args + "}\n";
    auto [codice_lotto, lotto] = esegui_invoke(dir, {"--batch"}, riga + riga);
    EXPECT_EQ(codice_lotto, 0);
    const std::string attesa = "{\"ok\":" + da_sola.substr(0, da_sola.size() - 1) + "}\n";
    EXPECT_EQ(lotto.size(), 2 * attesa.size());
    EXPECT_TRUE(lotto == attesa + attesa) << lotto.substr(0, 300);
  }
}

TEST(InvokeLotto, LeRigheDiErroreTengonoLaLoroForma) {
  CartellaTemporanea dir;
  const std::string manca = dir.file("manca.evmproj");
  // The sentence of a file that is not there, as the command words it.
  const auto rifiuto = smista_comando_json("elenca_task", Json{{"percorso", manca}});
  ASSERT_TRUE(rifiuto && !*rifiuto);
  struct Caso {
    const char* nome;
    std::string riga, uscita;
  };
  const Caso casi[] = {
      {"comando sconosciuto", R"({"cmd":"nessun_comando","args":{}})",
       R"({"errore":"comando `nessun_comando` non trovato"})"},
      {"riga non JSON", "{cmd", R"({"errore":"riga non valida: attesi {\"cmd\": …, \"args\": …}"})"},
      {"senza cmd", R"({"args":{}})", R"({"errore":"riga non valida: attesi {\"cmd\": …, \"args\": …}"})"},
      {"argomento mancante", R"({"cmd":"elenca_task","args":{}})",
       R"({"errore":"manca l'argomento obbligatorio `percorso` del comando `elenca_task`"})"},
      {"senza args", R"({"cmd":"versione_app"})", R"({"ok":"2.3.0"})"},
      {"file che non c'è", Json{{"cmd", "elenca_task"}, {"args", {{"percorso", manca}}}}.dump(),
       Json{{"errore", rifiuto->error()}}.dump()},
      {"righe vuote saltate", " \t", ""},
  };
  std::string ingresso, attesa;
  for (const Caso& c : casi) {
    ingresso += c.riga + "\n";
    if (!c.uscita.empty()) attesa += c.uscita + "\n";
  }
  auto [codice, uscita] = esegui_invoke(dir, {"--batch"}, ingresso);
  EXPECT_EQ(codice, 0);
  EXPECT_EQ(uscita, attesa);
}

}  // namespace
