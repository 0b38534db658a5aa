// Bad input across the commands, as a new user or a script gives it: every refusal is a sentence of the program
// that says what is wrong with what, never the words of SQLite, of the system or of a library, and no refused call
// changes a file it was pointed at.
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

// The forms a reply must never hold: SQLite's texts, the system's, the libraries' and the code's own type names.
constexpr const char* kFormeGrezze[] = {
    "unable to open database file", "disk I/O error", "file is not a database", "database disk image is malformed",
    "readonly database", "Query returned no rows", "CHECK constraint failed", "os error", "No such file or directory",
    "Is a directory", "File name too long", "Too many levels of symbolic links", "Not a zip archive",
    "del lettore .xls", "Invalid input length", "Invalid padding", "Invalid symbol", "did not contain valid UTF-8",
    "json.exception", "atteso struct", "Args"};

struct Caso {
  const char* nome;
  const char* comando;
  // The arguments as JSON; {chiave} stands for a path or an id that the fixture makes (see SetUp).
  const char* argomenti;
  const char* atteso;  // a part of the refusal; {chiave} as above
};

const Caso kCasi[] = {
    // The project path: what stands there is not a project file.
    {"progetto_cartella", "apri_progetto", R"({"percorso": "{cartella}"})", "il percorso {cartella} è una cartella"},
    {"progetto_fifo", "elenca_task", R"({"percorso": "{fifo}"})", "il percorso {fifo} non è un file regolare"},
    {"progetto_testo", "apri_progetto", R"({"percorso": "{testo}"})", "non è un file di progetto"},
    {"progetto_estraneo_lettura", "elenca_task", R"({"percorso": "{estraneo}"})",
     "il file {estraneo} non è un file di progetto"},
    {"progetto_estraneo_scrittura", "crea_task", R"({"percorso": "{estraneo}", "input": {"nome": "A"}})",
     "il file {estraneo} non è un file di progetto"},
    {"progetto_estraneo_apertura", "apri_progetto", R"({"percorso": "{estraneo}"})",
     "il file {estraneo} non è un file di progetto"},
    {"progetto_troncato", "elenca_task", R"({"percorso": "{troncato}"})", "è un progetto danneggiato"},
    // Lookups and checks.
    {"allegato_inesistente", "allegato_salva",
     R"({"percorso": "{progetto}", "allegatoId": 999, "percorsoDestinazione": "{cartella}/a.bin"})",
     "l'allegato 999 non esiste"},
    {"voce_inesistente", "approva_voce", R"({"percorso": "{progetto}", "voceId": 999})",
     "la voce di avanzamento 999 non esiste"},
    {"consumo_tipo_sconosciuto", "registra_consumo",
     R"({"percorso": "{progetto}", "tipo": "altro", "importo": 5, "data": "2025-01-01"})",
     "valore sconosciuto `altro`, atteso uno tra `contingency`, `management_reserve`, `buffer_tempo`"},
    // The system's refusals of a path.
    {"allegato_mancante", "allegato_aggiungi",
     R"({"percorso": "{progetto}", "voceId": {voce}, "percorsoFile": "{cartella}/manca.pdf"})", "non esiste"},
    {"allegato_cartella", "allegato_aggiungi",
     R"({"percorso": "{progetto}", "voceId": {voce}, "percorsoFile": "{cartella}"})", "è una cartella"},
    {"allegato_nome_lungo", "allegato_aggiungi",
     R"({"percorso": "{progetto}", "voceId": {voce}, "percorsoFile": "{lungo}"})", "il percorso è troppo lungo"},
    {"allegato_giro", "allegato_aggiungi",
     R"({"percorso": "{progetto}", "voceId": {voce}, "percorsoFile": "{giro}"})", "collegamenti simbolici"},
    {"leggi_testo_cartella", "leggi_testo", R"({"percorso": "{cartella}"})", "è una cartella"},
    {"leggi_testo_mancante", "leggi_testo", R"({"percorso": "{cartella}/manca.txt"})", "non esiste"},
    {"leggi_testo_giro", "leggi_testo", R"({"percorso": "{giro}"})", "collegamenti simbolici"},
    {"leggi_testo_latin1", "leggi_testo", R"({"percorso": "{latin1}"})", "il file {latin1} non è un testo in UTF-8"},
    {"salva_testo_cartella_mancante", "salva_testo", R"({"percorso": "{cartella}/manca/x.txt", "contenuto": "x"})",
     "non esiste"},
    {"salva_testo_nome_lungo", "salva_testo", R"({"percorso": "{lungo}", "contenuto": "x"})", "troppo lungo"},
    {"esporta_cartella_mancante", "esporta_workbook",
     R"({"percorso": "{progetto}", "destinazione": "{cartella}/manca/w.xlsx", "cache": {}, "opzioni": {}})",
     "non esiste"},
    {"piano_cartella", "inspect_plan_file", R"({"percorso": "{cartella}"})", "è una cartella"},
    // Libraries.
    {"base64_lunghezza", "salva_binario", R"({"percorso": "{cartella}/b.bin", "base64": "Q"})",
     "il testo Base64 ha una lunghezza non valida"},
    {"base64_riempimento", "salva_binario", R"({"percorso": "{cartella}/b.bin", "base64": "QQ"})",
     "il testo Base64 non termina"},
    // The argument decoder: records are objects whose fields are named, never a type of the code.
    {"input_testo", "crea_task", R"({"percorso": "{progetto}", "input": "x"})",
     "argomento `input` non valido per il comando `crea_task`: trovato un testo, atteso un oggetto con i campi `"},
    {"dati_null", "documento_crea", R"({"percorso": "{progetto}", "dati": null})",
     "argomento `dati` non valido per il comando `documento_crea`: trovato null, atteso un oggetto con i campi `"},
    // Values the program cannot hold.
    {"periodo_testo", "crea_periodo_flusso",
     R"({"percorso": "{progetto}", "inizioPeriodo": "x", "finePeriodo": "2025-01-31"})",
     "l'inizio del periodo (`inizioPeriodo`) non è una data nella forma AAAA-MM-GG (anni da 0001 a 9999)"},
    {"periodo_nan", "crea_periodo_flusso",
     R"({"percorso": "{progetto}", "inizioPeriodo": "2025-01-01", "finePeriodo": "NaN"})",
     "la fine del periodo (`finePeriodo`) non è una data"},
    {"periodo_controllo", "crea_periodo_flusso",
     R"({"percorso": "{progetto}", "inizioPeriodo": "2025-01\u0001-1", "finePeriodo": "2025-01-31"})",
     "non è una data"},
    {"periodo_giorno_inesistente", "crea_periodo_flusso",
     R"({"percorso": "{progetto}", "inizioPeriodo": "2025-02-30", "finePeriodo": "2025-03-31"})", "non è una data"},
    {"periodo_anno_zero", "crea_periodo_flusso",
     R"({"percorso": "{progetto}", "inizioPeriodo": "0000-01-01", "finePeriodo": "2025-03-31"})", "non è una data"},
    {"durata_miliardo", "task_imposta_durata", R"({"percorso": "{progetto}", "id": {task}, "durata": 1e9})",
     "la durata (`durata`) porterebbe la fine del task oltre l'anno 9999"},
    {"durata_enorme", "task_imposta_durata", R"({"percorso": "{progetto}", "id": {task}, "durata": 1e308})",
     "la durata (`durata`) porterebbe la fine del task oltre l'anno 9999"},
    {"durata_oltre_9999", "task_imposta_durata", R"({"percorso": "{progetto}", "id": {task}, "durata": 3000000})",
     "oltre l'anno 9999"},
    {"consumo_enorme", "registra_consumo",
     R"({"percorso": "{progetto}", "tipo": "contingency", "importo": 1e308, "data": "2025-01-01"})",
     "argomento `importo` non valido per il comando `registra_consumo`: l'importo è fuori dall'intervallo"},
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

TEST_F(Rifiuti, OgniRifiutoNelleParoleDelProgramma) {
  // The files a call may be pointed at, each compared byte for byte after every refused call.
  const std::vector<std::string> sorvegliati = {percorso(), valori_["estraneo"], valori_["testo"],
                                                valori_["troncato"]};
  std::vector<std::string> risposte;
  for (const Caso& c : kCasi) {
    SCOPED_TRACE(c.nome);
    std::vector<std::string> prima;
    for (const auto& f : sorvegliati) prima.push_back(contenuto_file(f));
    const Json argomenti = Json::parse(sostituisci(c.argomenti, valori_));
    auto r = smista_comando_json(c.comando, argomenti);
    ASSERT_TRUE(r.has_value()) << c.comando;
    ASSERT_FALSE(r->has_value()) << c.comando << " answered " << **r;
    EXPECT_NE(r->error().find(sostituisci(c.atteso, valori_)), std::string::npos) << r->error();
    risposte.push_back(r->error());
    for (std::size_t i = 0; i < sorvegliati.size(); ++i) {
      EXPECT_TRUE(contenuto_file(sorvegliati[i]) == prima[i]) << c.comando << " changed " << sorvegliati[i];
    }
  }
  // The whole table at once: not one reply holds a raw form.
  for (std::size_t i = 0; i < risposte.size(); ++i) {
    for (const char* grezza : kFormeGrezze) {
      EXPECT_EQ(risposte[i].find(grezza), std::string::npos) << kCasi[i].nome << ": " << risposte[i];
    }
  }
}

// Two consumptions at the bound still add up to a number the governance figures can show.
TEST_F(Rifiuti, ImportiAlLimiteRestanoNumeri) {
  for (int i = 0; i < 2; ++i) {
    ok("registra_consumo", {{"tipo", "contingency"}, {"importo", 1e15}, {"data", "2025-01-01"}});
  }
  const Json g = ok("governance");
  ASSERT_TRUE(g["contingencyUsata"].is_number()) << g.dump();
  EXPECT_DOUBLE_EQ(g["contingencyUsata"].get<double>(), 2e15);
}

// A file written by a newer version: the commands that read it answer, the ones that would write it refuse in a
// sentence, and the file stays as it was.
TEST_F(Rifiuti, FileDiVersionePiuRecenteSoloLetto) {
  {
    auto d = apri_sqlite(percorso(), false);
    ASSERT_TRUE(d.has_value());
    esegui(*d, "PRAGMA user_version = " + std::to_string(migrations::kVersioneSchema + 1));
  }
  const std::string prima = contenuto_file(percorso());
  EXPECT_EQ(ok("elenca_task").size(), 3000u);
  EXPECT_EQ(ok("apri_progetto")["nome"], "Prova");
  EXPECT_EQ(fallisce("crea_task", {{"input", {{"nome", "Nuovo"}}}}), kFileVersionePiuRecente);
  EXPECT_EQ(fallisce("registra_avanzamento", {{"uid", "1"}, {"pct", 20}}), kFileVersionePiuRecente);
  EXPECT_TRUE(contenuto_file(percorso()) == prima);
}

// A package that is not JSON is named by where its text stops being JSON, not by the library's tag.
TEST(RifiutiPackage, TestoNonJson) {
  auto r = sincro::leggi_package("{\"package\": ");
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().find("json.exception"), std::string::npos) << r.error();
  EXPECT_NE(r.error().find("il testo non è JSON valido"), std::string::npos) << r.error();
}

}  // namespace
