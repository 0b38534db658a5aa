// The plan-import commands through the dispatcher, as the wizard and the re-sync dialog call them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/comandi/dispatcher.h"
#include "base/data_ora.h"
#include "evm-db/apertura.h"
#include "formati/piano.h"
#include "tests/db/aiuto_db.h"
#include "tests/formati/zip_prova.h"

namespace {

// Runs the inspect, preview, commit and re-sync commands on small plan files and checks what they
// answer and what they store. A test writes its plan into a temporary folder, sends the path to
// the dispatcher as Json arguments, then opens the resulting project file and compares rows read
// by SQL. The derived fixture Risincronizza begins with a project already committed, because a
// re-sync needs one to compare with. Expected values are mostly literal, except for MSPDI files,
// where the plan reader supplies them.
class ImportPiano : public testing::Test {
 protected:
  CartellaTemporanea cartella_;

  // Binary mode keeps the bytes as given, which the tests on NUL, invalid UTF-8 and file size rely
  // on. The temporary stream closes at the end of its statement, so the file is complete when the
  // path is returned. A file of the same name is overwritten, which lets loops reuse a name.
  std::string scrivi(const std::string& nome, const std::string& testo) {
    std::string p = cartella_.file(nome);
    std::ofstream(p, std::ios::binary) << testo;
    return p;
  }
  // The result has two layers: the outer one must hold a value for the call to count as
  // dispatched, the inner one is the command's own reply or error. A missing outer value is
  // recorded as a failure and turned into the error "?", so that callers can go on.
  RispostaComando chiama(const std::string& comando, const Json& args) {
    auto r = smista_comando_json(comando, args);
    EXPECT_TRUE(r.has_value());
    return r ? *r : RispostaComando(std::unexpected(std::string("?")));
  }
  // Parses the reply text. It uses EXPECT because the ASSERT macros cannot be used in a function
  // that returns a value; after a failure the caller gets a null Json and carries on.
  Json ok(const std::string& comando, const Json& args) {
    auto r = chiama(comando, args);
    EXPECT_TRUE(r.has_value()) << comando << ": " << (r ? "" : r.error());
    return r ? Json::parse(*r) : Json();
  }
  // Returns the error sentence, or an empty string when the command unexpectedly succeeds, so
  // callers that just test for a non-empty error fail too.
  std::string ko(const std::string& comando, const Json& args) {
    auto r = chiama(comando, args);
    EXPECT_FALSE(r.has_value()) << comando << " answered " << (r ? *r : "");
    return r ? std::string() : r.error();
  }
  Json commit(const std::string& origine, const std::string& dest, Json opzioni = Json::object()) {
    return ok("commit_plan_import",
              Json{{"origine", origine}, {"destinazione", dest}, {"nome", "Alfa"}, {"opzioni", opzioni}});
  }
  // Flattens each row into one string, with columns joined by "|" and NULL shown as "-". Values
  // are read as text, so a real number appears with its decimals, as in 10.0. The database is
  // closed on return, before the next command opens the file.
  std::vector<std::string> righe(const std::string& file, const std::string& sql) {
    auto db = apri_database(file, ModoApertura::esistente);
    EXPECT_TRUE(db.has_value());
    std::vector<std::string> out;
    if (!db) return out;
    auto st = db->prepare(sql);
    EXPECT_TRUE(st.has_value()) << (st ? "" : st.error());
    if (!st) return out;
    for (;;) {
      auto r = st->step();
      if (!r || !*r) break;
      std::string riga;
      for (int i = 0; i < st->col_count(); ++i) riga += (i ? "|" : "") + (st->col_is_null(i) ? "-" : st->col_text(i));
      out.push_back(riga);
    }
    return out;
  }
};

// 2025-03-14 is a Friday.
const char* kPiano =
    "UID;Nome;WBS;Riepilogo;Inizio;Fine;Durata;% completato;Costo;Predecessori;Risorse;Critico\n"
    "1;Fase;1;X;2025-03-10;2025-03-31;;;5000;;;\n"
    "2;Scavo;1.2.3;;2025-03-14;2025-03-17;2;40;1000;;Rossi;sì\n"
    "3;Getto;1.2;;2025-03-15;2025-03-16;;;300;2;\"Rossi; Bianchi\";no\n"
    "4;Pareti;1..2;;;;;;;2;;\n"
    "5;Tetto;;;;;;;;\"2,2,99\";;\n";

TEST_F(ImportPiano, CommitScriveIlProgetto) {
  // In this plan the summary Fase carries a cost of its own, Pareti has a malformed WBS code and
  // Tetto names predecessor 2 twice and the absent 99. The checks below follow each of these
  // through the import.
  std::string piano = scrivi("piano.csv", kPiano);
  std::string dest = cartella_.file("alfa.evmproj");
  Json r = commit(piano, dest,
                  Json{{"bac", {{"overheadPct", 10}, {"applyOverhead", true}, {"contingencyPct", 5},
                                {"applyContingency", true}}},
                       {"baselineKind", "stima"}, {"lockBaseline", true}, {"statusDate", "31/03/2026"}});
  // The status date is given day first and stored as ISO. The project's start and finish match
  // those of Fase, which has both the earliest start and the latest finish in the file.
  EXPECT_EQ(r["progetto"], (Json{{"percorso", dest}, {"nome", "Alfa"}, {"origine", "csv"}, {"dataInizio", "2025-03-10"},
                                 {"dataFinePrevista", "2025-03-31"}, {"dataDiStato", "2026-03-31"}}));
  // The two tasks spread linearly are Fase and Scavo. Getto has dates and a cost as well, but 15
  // and 16 March 2025 are a weekend, so it has no working day to receive anything.
  EXPECT_EQ(r["avvisi"], (Json{"task 5: predecessore UID 99 non presente nel file",
                               "HPLAN_LINEAR_PV: costo distribuito linearmente sui giorni lavorativi per 2 task "
                               "(nessun dato time-phased nel file)"}));
  // The two percentages come from the options. The threshold of 95 was not passed, so it is the
  // value a new project starts with.
  EXPECT_EQ(righe(dest, "SELECT overhead_pct, contingency_pct, green_threshold FROM project_params"),
            (std::vector<std::string>{"10.0|5.0|95.0"}));
  // In the file 1.2.3 comes before 1.2, yet the nodes are stored parent first. Each child can then
  // refer to the id of a parent that already exists.
  EXPECT_EQ(righe(dest, "SELECT code, name, (SELECT code FROM wbs p WHERE p.id = w.parent_id) FROM wbs w ORDER BY id"),
            (std::vector<std::string>{"1|Fase|-", "1.2|Getto|1", "1.2.3|Scavo|1.2"}));
  // The malformed code 1..2 and the empty one both leave the task without a WBS node, and the
  // import goes on. An empty critical cell is stored as 0, just like "no".
  EXPECT_EQ(righe(dest, "SELECT uid_source, (SELECT code FROM wbs WHERE id = wbs_id), is_critical FROM task ORDER BY id"),
            (std::vector<std::string>{"1|1|0", "2|1.2.3|1", "3|1.2|0", "4|-|0", "5|-|0"}));
  // Two links from 2 to 5 become one.
  EXPECT_EQ(righe(dest, "SELECT p.uid_source, s.uid_source, type FROM dependency JOIN task p ON p.id = pred_id "
                        "JOIN task s ON s.id = succ_id ORDER BY 1, 2"),
            (std::vector<std::string>{"2|3|FS", "2|4|FS", "2|5|FS"}));
  // The quoted cell "Rossi; Bianchi" is split at the semicolon, and Rossi is reused from the Scavo
  // row. That makes two resources but three assignments: Scavo with Rossi, Getto with Rossi and
  // Getto with Bianchi.
  EXPECT_EQ(righe(dest, "SELECT name FROM resource ORDER BY id"), (std::vector<std::string>{"Rossi", "Bianchi"}));
  EXPECT_EQ(righe(dest, "SELECT count(*) FROM assignment"), (std::vector<std::string>{"3"}));
  // The direct cost is 1000 + 300, without the 5000 of the summary. Overhead is 10% of 1300, or
  // 130; contingency is 5% of 1430, the sum of both, or 71.5. The total is 1300 + 130 + 71.5 =
  // 1501.5.
  EXPECT_EQ(righe(dest, "SELECT name, kind, locked, bac_direct, bac_indirect, bac_contingency, bac_total FROM baseline"),
            (std::vector<std::string>{"Stima|stima|1|1300.0|130.0|71.5|1501.5"}));
  // Friday and Monday for Scavo; Getto runs over a weekend only; the summary spreads over its weekdays.
  EXPECT_EQ(righe(dest, "SELECT t.uid_source, period_start, b.cost FROM baseline_timephased b JOIN task t ON t.id = "
                        "b.task_id WHERE t.uid_source <> '1' ORDER BY period_start"),
            (std::vector<std::string>{"2|2025-03-14|500.0", "2|2025-03-17|500.0"}));
  EXPECT_EQ(righe(dest, "SELECT status_date, label, source FROM status_snapshot"),
            (std::vector<std::string>{"2026-03-31|Import piano|import_piano"}));
  // Progress is stored as a fraction, so 40 becomes 0.4. The tasks with an empty percentage get no
  // row, rather than a row with zero.
  EXPECT_EQ(righe(dest, "SELECT pct_complete FROM snapshot_task"), (std::vector<std::string>{"0.4"}));
  // The file is recorded by its bare name, without the folder, next to a hash of 64 characters and
  // the count of all five tasks, summary included.
  EXPECT_EQ(righe(dest, "SELECT source_file, length(file_hash), task_count FROM source_sync"),
            (std::vector<std::string>{"piano.csv|64|5"}));
  EXPECT_EQ(righe(dest, "SELECT kind FROM import_log"), (std::vector<std::string>{"piano_csv"}));
  EXPECT_EQ(righe(dest, "SELECT count(*) FROM dirty_entity"), (std::vector<std::string>{"0"}));
}

// A file whose links and assignments name tasks and resources it does not hold warns a hundred times per kind and
// counts the rest in one line, whatever its size.
TEST_F(ImportPiano, CommitRaggruppaIlegamiEleAssegnazioniScollegati) {
  std::string tasks;
  std::string assegnazioni;
  // Each of the 350 tasks names a predecessor of its own that does not exist, from 100001 to
  // 100350. The first 120 assignments name the unknown resource 77, the other 230 name resource 1,
  // which the file defines.
  for (int i = 1; i <= 350; ++i) {
    tasks += "<Task><UID>" + std::to_string(i) + "</UID><Name>T" + std::to_string(i) +
             "</Name><PredecessorLink><PredecessorUID>" + std::to_string(100000 + i) +
             "</PredecessorUID></PredecessorLink></Task>";
    assegnazioni += "<Assignment><TaskUID>" + std::to_string(i) + "</TaskUID><ResourceUID>" +
                    std::to_string(i <= 120 ? 77 : 1) + "</ResourceUID></Assignment>";
  }
  const std::string xml = "<?xml version=\"1.0\"?><Project><Tasks>" + tasks +
                          "</Tasks><Resources><Resource><UID>1</UID><Name>R</Name></Resource></Resources>"
                          "<Assignments>" + assegnazioni + "</Assignments></Project>";
  const std::string dest = cartella_.file("alfa.evmproj");
  Json r = commit(scrivi("piano.xml", xml), dest);
  std::vector<std::string> legami, assegnate, altro;
  // Sorts the warnings by a fragment of their text. Whatever fits neither kind lands in altro, so
  // checking that altro is empty proves that no other warning was given.
  for (const auto& a : r["avvisi"]) {
    const std::string t = a.get<std::string>();
    (t.find("predecessor") != std::string::npos ? legami
     : t.find("assegnazion") != std::string::npos ? assegnate : altro).push_back(t);
  }
  // One hundred single warnings plus the closing line that counts the rest: 350 - 100 = 250.
  ASSERT_EQ(legami.size(), 101u);
  EXPECT_EQ(legami.front(), "task 1: predecessore UID 100001 non presente nel file");
  EXPECT_EQ(legami.back(), "… e altri 250 predecessori non presenti nel file");
  // The same bound is applied separately to this kind: 120 failed assignments give 100 lines and a
  // closing one for the remaining 20.
  ASSERT_EQ(assegnate.size(), 101u);
  EXPECT_EQ(assegnate.front(), "assegnazione task 1 / risorsa 77 non collegabile");
  EXPECT_EQ(assegnate.back(), "… e altre 20 assegnazioni non collegabili");
  EXPECT_EQ(altro, std::vector<std::string>{});
  // The import log keeps the same grouped list.
  EXPECT_EQ(righe(dest, "SELECT json_array_length(warnings_json) FROM import_log"),
            (std::vector<std::string>{std::to_string(r["avvisi"].size())}));
  EXPECT_EQ(righe(dest, "SELECT count(*) FROM assignment"), (std::vector<std::string>{"230"}));
}

TEST_F(ImportPiano, CommitSenzaOpzioniESenzaDate) {
  std::string piano = scrivi("p.csv", "UID,Nome,Costo,% completato\n1,A,10,0\n");
  std::string dest = cartella_.file("b.evmproj");
  // The day is read before and after the commit, so a run that crosses midnight UTC still passes:
  // the stored date must equal one of the two.
  const std::string prima = oggi_utc();
  Json r = commit(piano, dest);
  const std::string dopo = oggi_utc();
  EXPECT_EQ(r["progetto"]["dataInizio"], nullptr);
  // The core's own clock dates it, read between these two days.
  const std::string stato = r["progetto"].value("dataDiStato", "");
  EXPECT_TRUE(stato == prima || stato == dopo) << stato;
  // The task has a cost of 10, but there are neither dates nor options, and no baseline row is
  // written. The parameters still exist, with both percentages at zero.
  EXPECT_EQ(righe(dest, "SELECT count(*) FROM baseline"), (std::vector<std::string>{"0"}));
  EXPECT_EQ(righe(dest, "SELECT overhead_pct, contingency_pct FROM project_params"),
            (std::vector<std::string>{"0.0|0.0"}));
}

TEST_F(ImportPiano, CommitRifiutatiNonLascianoFile) {
  std::string buono = scrivi("buono.csv", kPiano);
  std::string doppi = scrivi("doppi.csv", "UID,Nome\n7,a\n12,b\n7,c\n12,d\n12,e\n");
  std::string esistente = scrivi("esiste.evmproj", "non toccare");
  // The first case also names a missing plan, so it shows that an existing destination is reported
  // before the plan is read. The duplicate UIDs are listed once each and in text order, 12 before
  // 7, although 7 repeats first in the file and 12 occurs three times. An empty errore means that
  // just the failure is checked, not its wording.
  struct Caso {
    const char* nome;
    std::string origine;
    std::string dest;
    Json opzioni;
    std::string errore;
  } casi[] = {
      {"destinazione_esistente", cartella_.file("manca.csv"), esistente, Json::object(),
       "il file " + esistente + " esiste già: scegli un altro nome"},
      {"data_non_valida", buono, cartella_.file("n1.evmproj"), Json{{"statusDate", "domani"}},
       "data non valida: domani"},
      {"piano_mancante", cartella_.file("manca.csv"), cartella_.file("n2.evmproj"), Json::object(),
       "lettura del file: No such file or directory"},
      {"formato", scrivi("p.txt", "x"), cartella_.file("n3.evmproj"), Json::object(), "formato non supportato: .txt"},
      {"tipo_baseline", buono, cartella_.file("n4.evmproj"), Json{{"baselineKind", "Startup"}},
       "scrittura del progetto: tipo di baseline non valido: Startup"},
      {"uid_doppi", doppi, cartella_.file("n5.evmproj"), Json::object(),
       "scrittura del progetto: chiavi UID duplicate nel file: 12, 7"},
      {"cartella_mancante", buono, cartella_.file("no/n6.evmproj"), Json::object(), ""},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    // Must be read before the command runs: afterwards a file left behind by a failed import would
    // look like one that was already there.
    bool c_era = std::filesystem::exists(c.dest);
    std::string e = ko("commit_plan_import",
                       Json{{"origine", c.origine}, {"destinazione", c.dest}, {"nome", "x"}, {"opzioni", c.opzioni}});
    if (!c.errore.empty()) {
      EXPECT_EQ(e, c.errore);
    }
    if (c_era) {
      EXPECT_EQ(contenuto_file(c.dest), "non toccare");
    } else {
      // SQLite can keep a journal, a write-ahead log and a shared-memory file beside the database.
      // A refused import must leave none of them, nor the project file itself.
      for (const char* coda : {"", "-journal", "-wal", "-shm"}) EXPECT_FALSE(std::filesystem::exists(c.dest + coda));
    }
  }
  // Arguments are checked before the command runs.
  EXPECT_FALSE(ko("commit_plan_import", Json{{"origine", buono}, {"destinazione", "x"}, {"nome", "x"}}).empty());
  // Here the options are present, but bac holds one of its four fields. An incomplete bac is
  // refused as a whole instead of being filled with defaults.
  EXPECT_FALSE(ko("commit_plan_import", Json{{"origine", buono}, {"destinazione", "x"}, {"nome", "x"},
                                             {"opzioni", {{"bac", {{"overheadPct", 1}}}}}})
                   .empty());
}

// The percentages applied to the baseline become the project's parameters: they keep to the range the project's
// parameter editor accepts, with its sentences. A percentage that is not applied is not stored, nor looked at.
TEST_F(ImportPiano, PercentualiNelCampoDelleImpostazioni) {
  std::string piano = scrivi("p.csv", "UID,Nome,Inizio,Fine,Costo\n1,A,2025-03-10,2025-03-14,1000\n");
  const std::string overhead = "l'overhead deve essere un intero tra 0 e 100 %";
  const std::string contingency = "la contingency deve essere un intero tra 0 e 100 %";
  // Zero and 100 are the accepted ends. Worked on a cost of 1000: 100% and 100% give 1000 x 2 x 2
  // = 4000; 7.5% and 2.5% give 1075 x 1.025 = 1101.875. In the last case 150 and -5 are out of
  // range but not applied, so the total stays 1000.
  struct Caso {
    const char* nome;
    double overhead_pct;
    bool applica_overhead;
    double contingency_pct;
    bool applica_contingency;
    std::string errore;  // empty: imported, with this BAC
    const char* bac;
  } casi[] = {
      {"overhead_150", 150, true, 5, true, overhead, ""},
      {"overhead_negativo", -5, true, 0, false, overhead, ""},
      {"overhead_enorme", 1e308, true, 0, false, overhead, ""},
      {"contingency_101", 10, true, 101, true, contingency, ""},
      {"contingency_negativa", 0, false, -0.5, true, contingency, ""},
      {"contingency_enorme", 0, false, 1e308, true, contingency, ""},
      {"estremi", 100, true, 100, true, "", "4000.0"},
      {"decimali", 7.5, true, 2.5, true, "", "1101.875"},
      {"non_applicate", 150, false, -5, false, "", "1000.0"},
  };
  int n = 0;
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    // Each case needs a new destination, because a commit refuses a file that already exists.
    const std::string dest = cartella_.file("p" + std::to_string(++n) + ".evmproj");
    const Json args{{"origine", piano}, {"destinazione", dest}, {"nome", "x"},
                    {"opzioni", {{"bac", {{"overheadPct", c.overhead_pct}, {"applyOverhead", c.applica_overhead},
                                          {"contingencyPct", c.contingency_pct},
                                          {"applyContingency", c.applica_contingency}}}}}};
    if (!c.errore.empty()) {
      EXPECT_EQ(ko("commit_plan_import", args), c.errore);
      // The range is enforced without leaving a project behind, even though the plan itself is
      // valid.
      EXPECT_FALSE(std::filesystem::exists(dest));
      continue;
    }
    ok("commit_plan_import", args);
    EXPECT_EQ(righe(dest, "SELECT bac_total FROM baseline"), (std::vector<std::string>{c.bac}));
  }
}

TEST_F(ImportPiano, IspezioneEAnteprima) {
  // The extension is matched whatever its case, and a title row above the header is passed over.
  // The estimate is 4 for three tasks: the file has five lines and just one is subtracted. The
  // recognized columns are reported as written, with their blanks, and Altro is left out.
  std::string con_titolo = scrivi("t.CSV", "Progetto\n Nome ,Uid,Altro\nA,1,x\nB,2,y\nC,3,z\n");
  Json i = ok("inspect_plan_file", Json{{"percorso", con_titolo}});
  EXPECT_EQ(i, (Json{{"format", "csv"}, {"sizeBytes", std::filesystem::file_size(con_titolo)}, {"estimatedTaskCount", 4},
                     {"detectedColumns", {" Nome ", "Uid"}}}));
  // An empty file is not an error for the inspection, and the estimate stops at 0 instead of going
  // below it.
  Json vuoto = ok("inspect_plan_file", Json{{"percorso", scrivi("v.csv", "")}});
  EXPECT_EQ(vuoto["estimatedTaskCount"], 0);
  EXPECT_EQ(vuoto["detectedColumns"], Json::array());
  EXPECT_EQ(ko("inspect_plan_file", Json{{"percorso", scrivi("x.txt", "")}}), "formato non supportato: .txt");
  EXPECT_EQ(ko("inspect_plan_file", Json{{"percorso", scrivi("senza", "")}}), "formato non supportato: .");
  EXPECT_EQ(ko("inspect_plan_file", Json{{"percorso", cartella_.file("manca.xml")}}),
            "lettura del file: No such file or directory");
  // A folder has metadata: its extension decides, and a folder named like a plan fails when its reader reads it.
  // The preview reads first, so a folder is a read failure there whatever its name.
  struct CasoCartella {
    const char* nome;
    const char* ispezione;
    const char* anteprima;
  } cartelle[] = {
      {"senza", "formato non supportato: .", "lettura del file: Is a directory"},
      {"d.txt", "formato non supportato: .txt", "lettura del file: Is a directory"},
      {"d.csv", "lettura del file: Is a directory", "lettura del file: Is a directory"},
      {"d.xml", "lettura del file: Is a directory", "lettura del file: Is a directory"},
      {"d.xlsx", "Excel non leggibile: file non leggibile (Is a directory)", "lettura del file: Is a directory"},
  };
  for (const auto& k : cartelle) {
    SCOPED_TRACE(k.nome);
    const std::string d = cartella_.file(std::string("cartelle/") + k.nome);
    // This also creates the parent folder "cartelle" on the first pass.
    std::filesystem::create_directories(d);
    EXPECT_EQ(ko("inspect_plan_file", Json{{"percorso", d}}), k.ispezione);
    EXPECT_EQ(ko("preview_plan_import", Json{{"percorso", d}}), k.anteprima);
  }
  EXPECT_EQ(ko("preview_plan_import", Json{{"percorso", scrivi("h.csv", "a,b\n1,2\n")}}),
            "intestazione non riconosciuta: servono almeno le colonne Nome e UID/ID");

  // The estimate is 1000 + 300: the cost of the summary Fase is left out, as it is in the baseline
  // of the commit, so that its children are not counted twice.
  Json p = ok("preview_plan_import", Json{{"percorso", scrivi("a.csv", kPiano)}});
  EXPECT_EQ(p, (Json{{"taskCount", 5},
                     {"resourceCount", 2},
                     {"assignmentCount", 3},
                     {"warnings", Json::array()},  // the link to 99 is the commit's warning
                     {"bacEstimate", 1300.0}}));
  // A null estimate means that no ordinary task states a cost, which differs from a stated cost of
  // zero. A cost on a summary alone therefore still gives null.
  struct Caso {
    const char* nome;
    const char* csv;
    Json bac;
  } casi[] = {{"solo_riepiloghi", "UID,Nome,Riepilogo,Costo\n1,A,1,50\n", nullptr},
              {"senza_costi", "UID,Nome\n1,A\n", nullptr},
              {"costo_zero", "UID,Nome,Costo\n1,A,0\n", 0.0}};
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(ok("preview_plan_import", Json{{"percorso", scrivi("c.csv", c.csv)}})["bacEstimate"], c.bac);
  }
}

// The preview counts every row as read and answers the plan's warnings unchanged: a repeated UID counts twice and
// is refused by the commit alone, and the commit's own warnings (a predecessor or an assignment that names what the
// file does not hold) come from the commit.
TEST_F(ImportPiano, AnteprimaConteggiEAvvisiDelPiano) {
  const auto xml = [](const std::string& tasks, const std::string& resto = "") {
    return "<?xml version=\"1.0\"?><Project><Tasks>" + tasks + "</Tasks>" + resto + "</Project>";
  };
  const auto task = [](int uid, const std::string& extra = "") {
    return "<Task><UID>" + std::to_string(uid) + "</UID><Name>T" + std::to_string(uid) + "</Name>" + extra + "</Task>";
  };
  // An empty errore_commit means that the commit must succeed with avvisi_commit; otherwise it
  // must fail with that sentence. In the second file the cell "1;9" is quoted because the
  // semicolon is also the column separator; 1 exists, so just 9 is warned about. The reader's
  // warning says "riga 3" for the second task because the header counts as row 1.
  struct Caso {
    const char* nome;
    const char* file;
    std::string testo;
    int task;
    std::vector<std::string> avvisi_anteprima;
    std::string errore_commit;
    std::vector<std::string> avvisi_commit;
  } casi[] = {
      {"csv_uid_ripetuto", "a.csv", "UID;Nome\n1;A\n2;B\n1;C\n", 3, {},
       "scrittura del progetto: chiavi UID duplicate nel file: 1", {}},
      {"csv_predecessore_assente", "b.csv", "UID;Nome;Predecessori\n1;A;\n2;B;\"1;9\"\n", 2, {}, "",
       {"task 2: predecessore UID 9 non presente nel file"}},
      {"csv_avviso_del_lettore", "c.csv", "UID;Nome;Predecessori\n1;A;2\n2;B;A12\n", 2,
       {"riga 3: predecessore «A12» non riconosciuto"}, "", {"riga 3: predecessore «A12» non riconosciuto"}},
      {"xml_uid_ripetuto", "d.xml", xml(task(1) + task(1) + task(2)), 3, {},
       "scrittura del progetto: chiavi UID duplicate nel file: 1", {}},
      {"xml_legame_e_assegnazione", "e.xml",
       xml(task(1, "<PredecessorLink><PredecessorUID>9</PredecessorUID></PredecessorLink>") + task(2),
           "<Resources><Resource><UID>1</UID><Name>R</Name></Resource></Resources><Assignments>"
           "<Assignment><TaskUID>2</TaskUID><ResourceUID>1</ResourceUID></Assignment>"
           "<Assignment><TaskUID>2</TaskUID><ResourceUID>77</ResourceUID></Assignment></Assignments>"),
       2, {}, "",
       {"task 1: predecessore UID 9 non presente nel file", "assegnazione task 2 / risorsa 77 non collegabile"}},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    const std::string file = scrivi(c.file, c.testo);
    const std::string dest = cartella_.file(std::string(c.nome) + ".evmproj");
    const Json args{{"origine", file}, {"destinazione", dest}, {"nome", "Alfa"}, {"opzioni", Json::object()}};
    Json p = ok("preview_plan_import", Json{{"percorso", file}});
    EXPECT_EQ(p["taskCount"], c.task);
    // The preview is checked even for the files that the commit refuses, since a repeated UID must
    // not stop it.
    EXPECT_EQ(p["warnings"], Json(c.avvisi_anteprima));
    if (!c.errore_commit.empty()) {
      EXPECT_EQ(ko("commit_plan_import", args), c.errore_commit);
      EXPECT_FALSE(std::filesystem::exists(dest));
      continue;
    }
    Json r = ok("commit_plan_import", args);
    EXPECT_EQ(r["avvisi"], Json(c.avvisi_commit));
  }
}

// Files as other programs save them reach the project as the program can write them back: a chart sheet first in
// the workbook is passed over for the plan, a NUL in a CSV name stays out of the stored name.
TEST_F(ImportPiano, FileDiAltriProgrammi) {
  const auto testo = [](const std::string& rif, const std::string& t) {
    return "<c r=\"" + rif + "\" t=\"inlineStr\"><is><t>" + t + "</t></is></c>";
  };
  // The plan sheet holds a header and two tasks as inline strings, while the chart sheet "Grafico"
  // has no cells to read. Taking the first sheet blindly would find no header.
  const std::string xlsx = scrivi(
      "grafico.xlsx",
      xlsx_prova({{"Piano", "<row r=\"1\">" + testo("A1", "UID") + testo("B1", "Nome") + "</row><row r=\"2\">" +
                                testo("A2", "1") + testo("B2", "Scavo") + "</row><row r=\"3\">" + testo("A3", "2") +
                                testo("B3", "Getto") + "</row>"}},
                 {}, "", "", {"Grafico"}));
  Json i = ok("inspect_plan_file", Json{{"percorso", xlsx}});
  EXPECT_EQ(i["estimatedTaskCount"], 2);
  EXPECT_EQ(i["detectedColumns"], (Json{"UID", "Nome"}));
  EXPECT_EQ(ok("preview_plan_import", Json{{"percorso", xlsx}})["taskCount"], 2);

  // The length is given explicitly because a string built from a plain literal would end at the
  // NUL. The 15 bytes are 9 for the header line and 6 for the row, NUL included.
  const std::string csv = scrivi("nul.csv", std::string("UID,Nome\n1,A\0B\n", 15));
  commit(csv, cartella_.file("nul.evmproj"));
  // SQLite's length() of a text stops at the first NUL, so it could not reveal one. On a blob it
  // counts every byte, and 2 proves that just A and B were stored.
  EXPECT_EQ(righe(cartella_.file("nul.evmproj"), "SELECT name, length(CAST(name AS BLOB)) FROM task"),
            std::vector<std::string>{"AB|2"});
}

// An MSPDI file is previewed and inspected as it streams by, none of its records kept: the reply is the one the
// whole plan gives, warnings in the same order (a nameless task, a percentage lag without a known predecessor, the
// cost-scale check last) and the BAC of the costs the check divided; the errors are the plan reader's.
TEST_F(ImportPiano, AnteprimaEIspezioneMspdiInFlusso) {
  // UID 0 is the project's own row and is not counted, which leaves the 40 tasks expected below.
  // Its cost and the 900000 of the summary must both stay out of the BAC.
  std::string tasks = "<Task><UID>0</UID><Name>Progetto</Name><Cost>1</Cost></Task>"
                      "<Task><UID>1</UID><Name>Fase</Name><Summary>1</Summary><Cost>900000</Cost></Task>";
  for (int i = 2; i <= 40; ++i) {
    // Ten hours at the resource's rate of 150 make 1500, while each cost is around 150000, a
    // hundred times as much. That mismatch sets off the cost-scale warning. Task 7 alone has no
    // name, which gives the first of the three warnings.
    tasks += "<Task><UID>" + std::to_string(i) + "</UID>" + (i == 7 ? "" : "<Name>T" + std::to_string(i) + "</Name>") +
             "<Work>PT10H0M0S</Work><Cost>" + std::to_string(150000 + i) + ".5</Cost>";
    if (i == 9)
      tasks += "<PredecessorLink><PredecessorUID>99</PredecessorUID><LinkLag>10</LinkLag><LagFormat>19</LagFormat>"
               "</PredecessorLink>";
    tasks += "</Task>";
  }
  std::string assegnazioni;
  for (int i = 1; i <= 40; ++i)
    assegnazioni += "<Assignment><TaskUID>" + std::to_string(i) + "</TaskUID><ResourceUID>1</ResourceUID></Assignment>";
  const std::string xml = "<?xml version=\"1.0\"?><Project><Tasks>" + tasks +
                          "</Tasks><Resources><Resource><UID>1</UID><Name>R</Name><StandardRate>150</StandardRate>"
                          "</Resource></Resources><Assignments>" + assegnazioni + "</Assignments></Project>";
  const std::string file = scrivi("piano.xml", xml);
  // The plan reader supplies the expected values, so the streaming replies are held to it and not
  // to figures copied here. The ASSERT that follows is needed because the plan is dereferenced
  // afterwards.
  auto piano = leggi_piano(file);
  ASSERT_TRUE(piano.has_value()) << piano.error();
  ASSERT_EQ(piano->warnings.size(), 3u);
  EXPECT_TRUE(piano->warnings.back().starts_with("PLAN_COST_SCALE:"));
  // Stays empty until a task with a cost is found, which mirrors the null estimate of the preview.
  // Json compares floating-point numbers exactly, so the streamed sum has to match to the last
  // bit.
  std::optional<double> bac;
  for (const auto& t : piano->tasks)
    if (!t.is_summary && t.cost) bac = bac.value_or(0.0) + *t.cost;
  // The reader's warnings unchanged: the link to a UID the file does not hold is the commit's to warn.
  const Json avvisi = piano->warnings;
  EXPECT_EQ(ok("preview_plan_import", Json{{"percorso", file}}),
            (Json{{"taskCount", 40}, {"resourceCount", 1}, {"assignmentCount", 40}, {"warnings", avvisi},
                  {"bacEstimate", *bac}}));
  // The size can be compared with the string because the file was written in binary mode. An XML
  // plan has no header row, hence the empty list of columns.
  EXPECT_EQ(ok("inspect_plan_file", Json{{"percorso", file}}),
            (Json{{"format", "xml_mspdi"}, {"sizeBytes", xml.size()}, {"estimatedTaskCount", 40},
                  {"detectedColumns", Json::array()}}));

  // In the first case the mismatched tag comes long before the invalid byte, with 70000 blanks
  // between them, yet the encoding error must win. The oversized fields hold 4097 bytes, one more
  // than the bound.
  struct Caso {
    const char* nome;
    std::string xml;
    const char* errore;
  } casi[] = {
      {"non_utf8_dopo_un_errore_xml", "<Project><Tasks></Task>" + std::string(70000, ' ') + "\xff</Project>",
       "file XML non UTF-8"},
      {"senza_task", "<Project><Tasks><Task><UID>0</UID></Task></Tasks></Project>",
       "nessun task trovato nel file XML: è un export di MS Project?"},
      {"malformato", "<Project><Tasks><Task><UID>1</UID></Tasks></Project>", "XML non valido: "},
      // Fields that the preview and the inspection do not look at are held to the import's bound all the same.
      {"wbs_oltre_il_limite",
       "<Project><Tasks><Task><UID>1</UID><WBS>" + std::string(4097, '1') + "</WBS></Task></Tasks></Project>",
       "elemento «WBS» di un task oltre 4096 byte"},
      {"inizio_oltre_il_limite",
       "<Project><Tasks><Task><UID>1</UID><Start>" + std::string(4097, '2') + "</Start></Task></Tasks></Project>",
       "elemento «Start» di un task oltre 4096 byte"},
      {"ritardo_oltre_il_limite",
       "<Project><Tasks><Task><UID>1</UID><PredecessorLink><PredecessorUID>2</PredecessorUID><LinkLag>" +
           std::string(4097, '3') + "</LinkLag></PredecessorLink></Task></Tasks></Project>",
       "elemento «LinkLag» di un task oltre 4096 byte"},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    const std::string f = scrivi("guasto.xml", c.xml);
    // The table gives just the start of the sentence, as the parser's own detail follows "XML non
    // valido: ". The full text from the plan reader is then required of both commands.
    const std::string atteso = leggi_piano(f).error();
    EXPECT_TRUE(atteso.starts_with(c.errore)) << atteso;
    EXPECT_EQ(ko("preview_plan_import", Json{{"percorso", f}}), atteso);
    EXPECT_EQ(ko("inspect_plan_file", Json{{"percorso", f}}), atteso);
  }
}

// The same plan without the malformed WBS code of task 4, which gives no node and would read as a move.
const char* kPianoR =
    "UID;Nome;WBS;Riepilogo;Inizio;Fine;Durata;% completato;Costo;Predecessori;Risorse;Critico\n"
    "1;Fase;1;X;2025-03-10;2025-03-31;;;5000;;;\n"
    "2;Scavo;1.2.3;;2025-03-14;2025-03-17;2;40;1000;;Rossi;sì\n"
    "3;Getto;1.2;;2025-03-15;2025-03-16;;;300;2;\"Rossi; Bianchi\";no\n"
    "4;Pareti;;;;;;;;2;;\n"
    "5;Tetto;;;;;;;;\"2,2,99\";;\n";

// Starts each test from a project committed from kPianoR with a locked baseline, then feeds a
// second file to the re-sync.
class Risincronizza : public ImportPiano {
 protected:
  std::string progetto_;
  void SetUp() override {
    progetto_ = cartella_.file("alfa.evmproj");
    commit(scrivi("v1.csv", kPianoR), progetto_, Json{{"lockBaseline", true}});
  }
  // The default null asks for no particular status date. The second plan gets a name of its own,
  // so the first file stays as it was committed.
  Json resync(const std::string& csv, Json data = nullptr) {
    return ok("resync_plan", Json{{"percorso", progetto_}, {"origine", scrivi("v2.csv", csv)}, {"dataDiStato", data}});
  }
};

TEST_F(Risincronizza, StessoFile) {
  Json r = resync(kPianoR);
  // The link from 2 to the absent UID 99 is still in the file, yet the re-sync gives no warning
  // about it, unlike the commit.
  EXPECT_EQ(r, (Json{{"added", Json::array()}, {"removed", Json::array()}, {"moved", Json::array()},
                     {"baselineChangedLocked", false}, {"warnings", Json::array()}}));
  // Even without differences the re-sync leaves its mark: a snapshot of its own, and a second
  // source_sync row after the one from the commit.
  EXPECT_EQ(righe(progetto_, "SELECT count(*) FROM status_snapshot WHERE source = 'resync'"),
            (std::vector<std::string>{"1"}));
  EXPECT_EQ(righe(progetto_, "SELECT count(*) FROM source_sync"), (std::vector<std::string>{"2"}));
}

TEST_F(Risincronizza, DifferenzeEValoriScritti) {
  // Task 1 leaves, 10 and 9 arrive, 2 moves to 1.3 and changes cost and dates, 3 loses its WBS, no longer critical;
  // the file's date columns are empty for 3, which loses its dates.
  Json r = resync(
      "UID;Nome;WBS;Inizio;Fine;% completato;Costo;Critico\n"
      "2;Scavo;1.3;2025-04-01;2025-04-02;60;1200;no\n"
      "3;Getto;;;;;300;\n"
      "4;Pareti;;;;;;\n"
      "5;Tetto;;;;;;\n"
      "10;Nuovo;;;;;;\n"
      "9;Nuovo;;;;;;\n",
      "2026-03-31");
  // The UIDs are treated as text and follow the file, so 10 precedes 9.
  EXPECT_EQ(r["added"], (Json{"10", "9"}));
  EXPECT_EQ(r["removed"], (Json{"1"}));
  // The escaped bytes are the UTF-8 arrow between the old and the new code. Nothing follows the
  // arrow when the task has lost its code.
  EXPECT_EQ(r["moved"], (Json{"2: 1.2.3 \xE2\x86\x92 1.3", "3: 1.2 \xE2\x86\x92 "}));
  EXPECT_EQ(r["baselineChangedLocked"], true);
  // Structural differences are reported but not applied: task 1 stays with its values, 9 and 10
  // are not inserted, and tasks 2 and 3 keep their old WBS nodes. Dates and the critical flag are
  // written for the tasks found in both. Those are 2, 3, 4 and 5, the four marked dirty below.
  EXPECT_EQ(righe(progetto_, "SELECT uid_source, start_planned, finish_planned, is_critical, "
                             "(SELECT code FROM wbs WHERE id = wbs_id) FROM task ORDER BY id"),
            (std::vector<std::string>{"1|2025-03-10|2025-03-31|0|1", "2|2025-04-01|2025-04-02|0|1.2.3",
                                      "3|-|-|0|1.2", "4|-|-|0|-", "5|-|-|0|-"}));
  // Just task 2 has a percentage in the new file, so it alone gets a snapshot row, with 60 stored
  // as 0.6.
  EXPECT_EQ(righe(progetto_, "SELECT s.status_date, t.uid_source, st.pct_complete FROM snapshot_task st JOIN "
                             "status_snapshot s ON s.id = st.snapshot_id JOIN task t ON t.id = st.task_id "
                             "WHERE s.source = 'resync'"),
            (std::vector<std::string>{"2026-03-31|2|0.6"}));
  // The tasks it wrote travel to the other copies.
  EXPECT_EQ(righe(progetto_, "SELECT count(*) FROM dirty_entity WHERE entity = 'task'"),
            (std::vector<std::string>{"4"}));
  // The baseline is never touched.
  EXPECT_EQ(righe(progetto_, "SELECT b.cost FROM baseline_task b JOIN task t ON t.id = b.task_id WHERE t.uid_source = '2'"),
            (std::vector<std::string>{"1000.0"}));
}

// A column the file carries overwrites its field, an empty cell clearing it; a column the file lacks keeps the
// project's value.
TEST_F(ImportPiano, RisincronizzaColonneVuoteEAssenti) {
  // Both tasks start with every optional field filled, so a cleared value and a kept one cannot be
  // confused.
  const char* kPrima =
      "UID;Nome;Inizio;Fine;Margine totale;Critico\n"
      "1;A;2025-03-10;2025-03-14;2;sì\n"
      "2;B;2025-03-17;2025-03-21;1;sì\n";
  // An emptied critical cell becomes 0 and not NULL, while dates and float become NULL. The 0,5 is
  // read with a decimal comma, and "x" counts as critical. In the last case just the start column
  // is present: task 1 loses its start but keeps its finish, float and flag.
  struct Caso {
    const char* nome;
    const char* csv;
    std::vector<std::string> attese;
  } casi[] = {
      {"celle_svuotate", "UID;Nome;Inizio;Fine;Margine totale;Critico\n1;A;;;;\n2;B;2025-03-18;2025-03-21;0,5;x\n",
       {"1|-|-|-|0", "2|2025-03-18|2025-03-21|0.5|1"}},
      {"colonne_assenti", "UID;Nome\n1;A\n2;B\n", {"1|2025-03-10|2025-03-14|2.0|1", "2|2025-03-17|2025-03-21|1.0|1"}},
      {"solo_inizio", "UID;Nome;Inizio\n1;A;\n2;B;2025-03-18\n",
       {"1|-|2025-03-14|2.0|1", "2|2025-03-18|2025-03-21|1.0|1"}},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    // Each case commits a new project, so no result depends on the re-sync before it.
    const std::string progetto = cartella_.file(std::string(c.nome) + ".evmproj");
    commit(scrivi("prima.csv", kPrima), progetto);
    ok("resync_plan", Json{{"percorso", progetto}, {"origine", scrivi("dopo.csv", c.csv)}});
    EXPECT_EQ(righe(progetto, "SELECT uid_source, start_planned, finish_planned, float_days, is_critical FROM task "
                              "ORDER BY id"),
              c.attese);
  }
}

TEST_F(Risincronizza, TaskRinumeratoEDataLetta) {
  {
    // The inner block closes this connection before the re-sync opens the same file.
    auto db = apri_database(progetto_, ModoApertura::esistente);
    ASSERT_TRUE(db.has_value());
    // The task now has a UID of its own, R5, and keeps the file's 5 in uid_import. The re-sync
    // must find it through that column; matching on uid_source alone would report 5 as added and
    // R5 as removed.
    ASSERT_TRUE(db->exec("UPDATE task SET uid_import = uid_source, uid_source = 'R5' WHERE uid_source = '5'").has_value());
  }
  Json r = resync(kPianoR, "15/04/2026");
  EXPECT_EQ(r["added"], Json::array());
  EXPECT_EQ(r["removed"], Json::array());
  EXPECT_EQ(righe(progetto_, "SELECT status_date FROM status_snapshot WHERE source = 'resync'"),
            (std::vector<std::string>{"2026-04-15"}));
}

// Two rows of one UID: the later in file order stands for it, whole (its empty WBS and start included).
TEST_F(Risincronizza, DueRigheDiUnUidVaLaSeconda) {
  // The extra row ends after the finish date, so the columns to its right count as empty. That is
  // why the critical flag drops from 1 to 0, although the first row of UID 2 says "sì".
  Json r = resync(std::string(kPianoR) + "2;Scavo bis;;;;2025-04-30\n");
  EXPECT_EQ(r["added"], Json::array());
  EXPECT_EQ(r["removed"], Json::array());
  EXPECT_EQ(r["moved"], (Json{"2: 1.2.3 \xE2\x86\x92 "}));
  EXPECT_EQ(righe(progetto_, "SELECT start_planned, finish_planned, is_critical FROM task WHERE uid_source = '2'"),
            (std::vector<std::string>{"-|2025-04-30|0"}));
}

TEST_F(Risincronizza, RifiutiCheLascianoIlFileIntatto) {
  // None of these UIDs occurs in the project, which is what makes the plan count as foreign.
  std::string estraneo = scrivi("altro.csv", "UID,Nome\n100,X\n101,Y\n");
  std::string buono = scrivi("buono.csv", kPianoR);
  struct Caso {
    const char* nome;
    Json args;
    std::string errore;
  } casi[] = {
      {"piano_estraneo", Json{{"percorso", progetto_}, {"origine", estraneo}}, "il file non corrisponde al progetto"},
      {"data_non_valida", Json{{"percorso", progetto_}, {"origine", buono}, {"dataDiStato", "31/02/2026"}},
       "data non valida: 31/02/2026"},
      {"formato", Json{{"percorso", progetto_}, {"origine", scrivi("a.pdf", "x")}}, "formato non supportato: .pdf"},
      {"progetto_mancante", Json{{"percorso", cartella_.file("manca.evmproj")}, {"origine", buono}},
       "il file " + cartella_.file("manca.evmproj") + " non esiste"},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    // Read again for each case, so that a change is blamed on the case that made it.
    const std::string prima = contenuto_file(progetto_);
    EXPECT_EQ(ko("resync_plan", c.args), c.errore);
    // Compares every byte, so even a write that left the data equal would be noticed. Wrapping the
    // comparison in EXPECT_TRUE keeps a failure from printing the binary contents.
    EXPECT_TRUE(contenuto_file(progetto_) == prima);
  }
  // A re-sync opens an existing project and must not create an empty one at a wrong path.
  EXPECT_FALSE(std::filesystem::exists(cartella_.file("manca.evmproj")));
}

}  // namespace
