// Bad input across the commands, as a new user or a script gives it: every refusal is the one its command states,
// in its words (the program's own sentences, or the database's, the system's and the decoder's texts as they are),
// and no refused call changes a file it was pointed at.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "evm-db/migrazioni.h"
#include "evm-sync/package.h"
#include "tests/app/aiuto_evm.h"

namespace fs = std::filesystem;

namespace {

struct Caso {
  const char* nome;
  const char* comando;
  // The arguments as JSON; {chiave} stands for a path or an id that the fixture makes (see SetUp).
  const char* argomenti;
  const char* atteso;  // a part of the refusal; {chiave} as above
};

const Caso kCasi[] = {
    // The project path: what stands there is not a project file.
    {"progetto_cartella", "apri_progetto", R"({"percorso": "{cartella}"})", "unable to open database file: {cartella}"},
    {"progetto_fifo", "elenca_task", R"({"percorso": "{fifo}"})", "il percorso {fifo} non è un file regolare"},
    {"progetto_testo", "apri_progetto", R"({"percorso": "{testo}"})", "file is not a database"},
    {"progetto_estraneo_lettura", "elenca_task", R"({"percorso": "{estraneo}"})", "il file non contiene un progetto"},
    {"progetto_estraneo_scrittura", "crea_task", R"({"percorso": "{estraneo}", "input": {"nome": "A"}})",
     "il file non contiene un progetto"},
    {"progetto_estraneo_apertura", "apri_progetto", R"({"percorso": "{estraneo}"})",
     "il file non contiene un progetto"},
    {"progetto_troncato", "elenca_task", R"({"percorso": "{troncato}"})", "database disk image is malformed"},
    // Lookups and checks.
    {"allegato_inesistente", "allegato_salva",
     R"({"percorso": "{progetto}", "allegatoId": 999, "percorsoDestinazione": "{cartella}/a.bin"})",
     "Query returned no rows"},
    {"voce_inesistente", "approva_voce", R"({"percorso": "{progetto}", "voceId": 999})", "Query returned no rows"},
    {"consumo_tipo_sconosciuto", "registra_consumo",
     R"({"percorso": "{progetto}", "tipo": "altro", "importo": 5, "data": "2025-01-01"})",
     "CHECK constraint failed: kind IN ('contingency', 'management_reserve', 'buffer_tempo')"},
    // The system's refusals of a path.
    {"allegato_mancante", "allegato_aggiungi",
     R"({"percorso": "{progetto}", "voceId": {voce}, "percorsoFile": "{cartella}/manca.pdf"})",
     "No such file or directory (os error 2)"},
    {"allegato_cartella", "allegato_aggiungi",
     R"({"percorso": "{progetto}", "voceId": {voce}, "percorsoFile": "{cartella}"})", "Is a directory (os error 21)"},
    {"allegato_nome_lungo", "allegato_aggiungi",
     R"({"percorso": "{progetto}", "voceId": {voce}, "percorsoFile": "{lungo}"})",
     "File name too long (os error 36)"},
    {"allegato_giro", "allegato_aggiungi",
     R"({"percorso": "{progetto}", "voceId": {voce}, "percorsoFile": "{giro}"})",
     "Too many levels of symbolic links (os error 40)"},
    {"leggi_testo_cartella", "leggi_testo", R"({"percorso": "{cartella}"})", "Is a directory (os error 21)"},
    {"leggi_testo_mancante", "leggi_testo", R"({"percorso": "{cartella}/manca.txt"})",
     "No such file or directory (os error 2)"},
    {"leggi_testo_giro", "leggi_testo", R"({"percorso": "{giro}"})", "Too many levels of symbolic links (os error 40)"},
    {"leggi_testo_latin1", "leggi_testo", R"({"percorso": "{latin1}"})", "stream did not contain valid UTF-8"},
    {"salva_testo_cartella_mancante", "salva_testo", R"({"percorso": "{cartella}/manca/x.txt", "contenuto": "x"})",
     "No such file or directory (os error 2)"},
    {"salva_testo_nome_lungo", "salva_testo", R"({"percorso": "{lungo}", "contenuto": "x"})",
     "File name too long (os error 36)"},
    {"esporta_cartella_mancante", "esporta_workbook",
     R"({"percorso": "{progetto}", "destinazione": "{cartella}/manca/w.xlsx", "cache": {}, "opzioni": {}})",
     "No such file or directory (os error 2)"},
    {"piano_cartella", "inspect_plan_file", R"({"percorso": "{cartella}"})", "formato non supportato: ."},
    {"piano_mancante", "inspect_plan_file", R"({"percorso": "{cartella}/manca.xml"})",
     "lettura del file: No such file or directory"},
    // The Base64 decoder.
    {"base64_lunghezza", "salva_binario", R"({"percorso": "{cartella}/b.bin", "base64": "Q"})",
     "Invalid input length: 1"},
    {"base64_riempimento", "salva_binario", R"({"percorso": "{cartella}/b.bin", "base64": "QQ"})", "Invalid padding"},
    {"base64_simbolo", "salva_binario", R"({"percorso": "{cartella}/b.bin", "base64": "QU-D"})",
     "Invalid symbol 45, offset 2."},
    {"base64_ultimo", "salva_binario", R"({"percorso": "{cartella}/b.bin", "base64": "QR=="})",
     "Invalid last symbol 82, offset 1."},
    // The argument decoder names the record a value of another kind should have been.
    {"input_testo", "crea_task", R"({"percorso": "{progetto}", "input": "x"})",
     "argomento `input` non valido per il comando `crea_task`: trovato un testo, atteso struct NuovoTaskInput"},
    {"dati_null", "documento_crea", R"({"percorso": "{progetto}", "dati": null})",
     "argomento `dati` non valido per il comando `documento_crea`: trovato null, atteso struct DatiDocumento"},
    {"dati_numero", "documento_salva", R"({"percorso": "{progetto}", "id": 1, "dati": 5})",
     "argomento `dati` non valido per il comando `documento_salva`: trovato un numero intero, atteso struct DatiDocumento"},
    {"firma_numero", "documento_crea", R"({"percorso": "{progetto}", "dati": {"title": "T", "signatures": [5]}})",
     "atteso struct Firma"},
    {"problema_testo", "ricalcola_problemi", R"({"percorso": "{progetto}", "source": "evm", "problemi": ["x"]})",
     "atteso struct NuovoProblema"},
    // Values the program cannot hold.
    {"durata_miliardo", "task_imposta_durata", R"({"percorso": "{progetto}", "id": {task}, "durata": 1e9})",
     "la durata (`durata`) porterebbe la fine del task oltre l'anno 9999"},
    {"durata_enorme", "task_imposta_durata", R"({"percorso": "{progetto}", "id": {task}, "durata": 1e308})",
     "la durata (`durata`) porterebbe la fine del task oltre l'anno 9999"},
    {"durata_oltre_9999", "task_imposta_durata", R"({"percorso": "{progetto}", "id": {task}, "durata": 3000000})",
     "oltre l'anno 9999"},
    {"crea_task_fine_oltre_9999", "crea_task",
     R"({"percorso": "{progetto}", "input": {"nome": "A", "inizio": "9999-12-30", "durataGiorni": 10}})",
     "la durata (`durataGiorni`) porterebbe la fine del task oltre l'anno 9999"},
    {"crea_task_durata_miliardo", "crea_task",
     R"({"percorso": "{progetto}", "input": {"nome": "A", "inizio": "2025-01-06", "durataGiorni": 1e9}})",
     "la durata (`durataGiorni`) porterebbe la fine del task oltre l'anno 9999"},
    {"crea_task_durata_enorme_senza_inizio", "crea_task",
     R"({"percorso": "{progetto}", "input": {"nome": "A", "durataGiorni": 1e308}})",
     "la durata (`durataGiorni`) porterebbe la fine del task oltre l'anno 9999"},
};

std::string sostituisci(std::string testo, const std::map<std::string, std::string>& valori) {
  for (const auto& [chiave, valore] : valori) {
    const std::string segno = "{" + chiave + "}";
    for (auto k = testo.find(segno); k != std::string::npos; k = testo.find(segno, k + valore.size())) {
      testo.replace(k, segno.size(), valore);
    }
  }
  return testo;
}

class Rifiuti : public ProgettoEvm {
 protected:
  void SetUp() override {
    ProgettoEvm::SetUp();
    const fs::path cartella = fs::path(percorso()).parent_path();
    auto nel = [&](const char* nome) { return (cartella / nome).string(); };
    valori_["progetto"] = percorso();
    valori_["cartella"] = cartella.string();
    const int64_t t = task("1", "Scavi", ", start_planned", ", '2025-01-06'");
    valori_["task"] = std::to_string(t);
    valori_["voce"] = std::to_string(ok("registra_avanzamento", {{"uid", "1"}, {"pct", 10}}).get<int64_t>());

    valori_["fifo"] = nel("coda.evmproj");
    ASSERT_EQ(::mkfifo(valori_["fifo"].c_str(), 0600), 0);
    valori_["testo"] = nel("note.evmproj");
    std::ofstream(valori_["testo"], std::ios::binary) << "solo testo, nessun database\n";
    valori_["latin1"] = nel("latin1.txt");
    std::ofstream(valori_["latin1"], std::ios::binary) << "Attivit\xe0\n";
    valori_["lungo"] = nel(std::string(300, 'n').c_str());
    valori_["giro"] = nel("giro");
    fs::create_symlink(valori_["giro"], valori_["giro"]);

    // Another program's SQLite database: one table, one row.
    valori_["estraneo"] = nel("estraneo.db");
    {
      auto db = apri_sqlite(valori_["estraneo"], true);
      ASSERT_TRUE(db.has_value());
      esegui(*db, "CREATE TABLE note (id INTEGER PRIMARY KEY, testo TEXT); INSERT INTO note (testo) VALUES ('x')");
    }
    // A project cut short, as a copy interrupted halfway leaves it.
    valori_["troncato"] = nel("troncato.evmproj");
    {
      Db d = db();
      esegui(d, "WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                "INSERT INTO task (project_id, uid_source, name) SELECT 1, i, printf('Attività %d', i) FROM n");
    }
    const std::string intero = contenuto_file(percorso());
    std::ofstream(valori_["troncato"], std::ios::binary) << intero.substr(0, intero.size() / 2);
  }

  std::map<std::string, std::string> valori_;
};

TEST_F(Rifiuti, OgniRifiutoComeIlComandoLoDice) {
  // The files a call may be pointed at, each compared byte for byte after every refused call.
  const std::vector<std::string> sorvegliati = {percorso(), valori_["estraneo"], valori_["testo"],
                                                valori_["troncato"]};
  for (const Caso& c : kCasi) {
    SCOPED_TRACE(c.nome);
    std::vector<std::string> prima;
    for (const auto& f : sorvegliati) prima.push_back(contenuto_file(f));
    const Json argomenti = Json::parse(sostituisci(c.argomenti, valori_));
    auto r = smista_comando_json(c.comando, argomenti);
    ASSERT_TRUE(r.has_value()) << c.comando;
    ASSERT_FALSE(r->has_value()) << c.comando << " answered " << **r;
    EXPECT_NE(r->error().find(sostituisci(c.atteso, valori_)), std::string::npos) << r->error();
    // The code's own names for a command's arguments never reach the caller.
    EXPECT_EQ(r->error().find("Args"), std::string::npos) << r->error();
    for (std::size_t i = 0; i < sorvegliati.size(); ++i) {
      EXPECT_TRUE(contenuto_file(sorvegliati[i]) == prima[i]) << c.comando << " changed " << sorvegliati[i];
    }
  }
}

// The reserve ledger takes any number as an amount: no bound of its own beyond "greater than zero".
TEST_F(Rifiuti, ImportiSenzaLimiteProprio) {
  for (double importo : {1e15, 2e15, 1e300}) {
    ok("registra_consumo", {{"tipo", "contingency"}, {"importo", importo}, {"data", "2025-01-01"}});
  }
  const Json g = ok("governance");
  ASSERT_TRUE(g["contingencyUsata"].is_number()) << g.dump();
  EXPECT_DOUBLE_EQ(g["contingencyUsata"].get<double>(), 1e15 + 2e15 + 1e300);
}

// The dates of a flow period are text: whatever is sent is stored trimmed and listed as it was stored.
TEST_F(Rifiuti, PeriodiDiFlussoConDateComeTesto) {
  const std::pair<const char*, const char*> periodi[] = {
      {"x", "y"}, {"2025-01-01", "NaN"}, {"2025-02-30", "2025-03-31"}, {"0000-01-01", "2025-03-31"},
      {"  2025-04-01 ", "2025-04-30"}};
  for (const auto& [inizio, fine] : periodi) {
    ok("crea_periodo_flusso", {{"inizioPeriodo", inizio}, {"finePeriodo", fine}});
  }
  std::vector<std::pair<std::string, std::string>> letti;
  for (const Json& p : ok("flusso_elenco")) letti.emplace_back(p["inizioPeriodo"], p["finePeriodo"]);
  const std::vector<std::pair<std::string, std::string>> attesi = {{"0000-01-01", "2025-03-31"},
                                                                   {"2025-01-01", "NaN"},
                                                                   {"2025-02-30", "2025-03-31"},
                                                                   {"2025-04-01", "2025-04-30"},
                                                                   {"x", "y"}};
  EXPECT_EQ(letti, attesi);
  EXPECT_EQ(fallisce("crea_periodo_flusso", {{"inizioPeriodo", "b"}, {"finePeriodo", "a"}}),
            "la fine del periodo non può precedere l'inizio");
}

// A file written by a later version of the program (its schema version above this one's) is opened with no
// migration and no complaint: reads and writes go on, and its version stays as it was.
TEST_F(Rifiuti, FileDiVersionePiuRecenteApertoSenzaMigrazione) {
  const int64_t piu_recente = migrations::kVersioneSchema + 1;
  {
    auto d = apri_sqlite(percorso(), false);
    ASSERT_TRUE(d.has_value());
    esegui(*d, "PRAGMA user_version = " + std::to_string(piu_recente));
  }
  EXPECT_EQ(ok("elenca_task").size(), 3000u);
  EXPECT_EQ(ok("apri_progetto")["nome"], "Prova");
  ok("crea_task", {{"input", {{"nome", "Nuovo"}}}});
  ok("registra_avanzamento", {{"uid", "1"}, {"pct", 20}});
  EXPECT_EQ(ok("elenca_task").size(), 3001u);
  auto d = apri_sqlite(percorso(), false);
  ASSERT_TRUE(d.has_value());
  auto v = migrations::versione_schema(*d);
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ(*v, piu_recente);
}

// A package that is not JSON is named by where its text stops being JSON, not by the library's tag.
TEST(RifiutiPackage, TestoNonJson) {
  auto r = sincro::leggi_package("{\"package\": ");
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().find("json.exception"), std::string::npos) << r.error();
  EXPECT_NE(r.error().find("il testo non è JSON valido"), std::string::npos) << r.error();
}

}  // namespace
