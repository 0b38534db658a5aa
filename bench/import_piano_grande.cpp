// Reading and importing a large MSPDI plan, each command next to its floor, in the same run:
//
//   - preview_plan_import and inspect_plan_file next to a plain expat pass over the same file (read in pieces of
//     64 KiB, handlers that only count), with the peak memory of each command in an `invoke` process of its own
//     (its maximum resident set less that of `versione_app`) next to the file's size;
//   - commit_plan_import next to a floor that parses the file with expat alone, creates the empty project as
//     `nuovo_progetto` does (every migration, the administrator's account and its password hash) and inserts the
//     same rows with plain prepared statements in one transaction; and, on a second line, next to the rows'
//     writing alone, into a copy of an empty project file (the same schema, its indexes and triggers).
//
// Plans of 10,000 and 50,000 one-week tasks (about 53 MB) are generated once into the system's temporary folder, as
// MSPDI and as CSV; the CSV form's preview and inspection are measured the same way, next to one plain read.
//
//   import_piano_grande [TASK…]     default: 10000 50000
#include <expat.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "app/comandi/dispatcher.h"
#include "base/data_ora.h"
#include "bench/comando.h"
#include "bench/misura.h"
#include "evm-db/apertura.h"

namespace fs = std::filesystem;

namespace {

// A plan of n tasks of one week each (Monday to Friday), each linked to the one before, in WBS groups of 100,
// with 50 resources and one assignment per task.
std::string genera_mspdi(int n) {
  std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Project xmlns=\"http://schemas.microsoft.com/project\">"
                  "<MinutesPerDay>480</MinutesPerDay><Tasks>\n";
  NumeroGiorno lunedi = *giorno_da_testo("2025-01-06");
  for (int i = 1; i <= n; ++i) {
    std::string inizio = testo_da_giorno(lunedi + 7 * ((i - 1) / 20)), fine = testo_da_giorno(lunedi + 7 * ((i - 1) / 20) + 4);
    x += "<Task><UID>" + std::to_string(i) + "</UID><Name>Attività " + std::to_string(i) + " &amp; c.</Name><WBS>" +
         std::to_string((i - 1) / 100 + 1) + "." + std::to_string((i - 1) % 100 + 1) + "</WBS><Start>" + inizio +
         "T08:00:00</Start><Finish>" + fine + "T17:00:00</Finish><Duration>PT40H0M0S</Duration><Work>PT40H0M0S</Work>"
         "<PercentComplete>" + std::to_string(i % 101) + "</PercentComplete><Cost>2000</Cost><TotalSlack>0</TotalSlack>"
         "<Critical>" + std::to_string(i % 2) + "</Critical>";
    if (i > 1)
      x += "<PredecessorLink><PredecessorUID>" + std::to_string(i - 1) +
           "</PredecessorUID><Type>1</Type><LinkLag>0</LinkLag></PredecessorLink>";
    // What an export carries besides: flags and settings the reader passes over, and a baseline.
    x += "<ID>" + std::to_string(i) + "</ID><Type>0</Type><IsNull>0</IsNull><CreateDate>2024-11-04T09:12:00"
         "</CreateDate><OutlineNumber>" + std::to_string((i - 1) / 100 + 1) + "." + std::to_string((i - 1) % 100 + 1) +
         "</OutlineNumber><OutlineLevel>2</OutlineLevel><Priority>500</Priority><DurationFormat>7</DurationFormat>"
         "<ResumeValid>0</ResumeValid><EffortDriven>0</EffortDriven><FixedCost>0</FixedCost>"
         "<FixedCostAccrual>3</FixedCostAccrual>"
         "<ConstraintType>0</ConstraintType><CalendarUID>-1</CalendarUID><LevelAssignments>1</LevelAssignments>"
         "<ExtendedAttribute><FieldID>188743731</FieldID><Value>Lotto " + std::to_string(i % 7) +
         "</Value></ExtendedAttribute><Baseline><Number>0</Number><Cost>2000</Cost></Baseline></Task>\n";
  }
  x += "</Tasks><Resources>";
  for (int r = 1; r <= 50; ++r)
    x += "<Resource><UID>" + std::to_string(r) + "</UID><Name>Risorsa " + std::to_string(r) +
         "</Name><Type>1</Type><StandardRate>50</StandardRate></Resource>";
  x += "</Resources><Assignments>";
  for (int i = 1; i <= n; ++i)
    x += "<Assignment><TaskUID>" + std::to_string(i) + "</TaskUID><ResourceUID>" + std::to_string(i % 50 + 1) +
         "</ResourceUID><Units>1</Units></Assignment>";
  x += "</Assignments></Project>\n";
  return x;
}

std::string file_piano(int n) {
  const fs::path p = fs::temp_directory_path() / ("orvana-bench-piano-" + std::to_string(n) + ".xml");
  if (!fs::exists(p)) {
    const fs::path parziale = p.string() + ".parziale";
    std::ofstream(parziale, std::ios::binary) << genera_mspdi(n);
    fs::rename(parziale, p);
  }
  return p.string();
}

// The same plan as a CSV table (task, WBS, dates, duration, predecessor, resource, cost), with a notes column the
// reader passes over: streamed, its inspection and preview keep a few kilobytes whatever the file's size.
std::string file_csv(int n) {
  const fs::path p = fs::temp_directory_path() / ("orvana-bench-piano-" + std::to_string(n) + ".csv");
  if (!fs::exists(p)) {
    const fs::path parziale = p.string() + ".parziale";
    std::ofstream f(parziale, std::ios::binary);
    f << "UID;Nome;WBS;Inizio;Fine;Durata;Predecessori;Risorse;Costo;Note\n";
    NumeroGiorno lunedi = *giorno_da_testo("2025-01-06");
    const std::string nota(120, 'n');
    for (int i = 1; i <= n; ++i) {
      f << i << ";Attività " << i << ";" << (i - 1) / 100 + 1 << "." << (i - 1) % 100 + 1 << ";"
        << testo_da_giorno(lunedi + 7 * ((i - 1) / 20)) << ";" << testo_da_giorno(lunedi + 7 * ((i - 1) / 20) + 4)
        << ";5g;" << (i > 1 ? std::to_string(i - 1) : "") << ";Risorsa " << i % 50 + 1 << ";2000;" << nota << "\n";
    }
    f.close();
    fs::rename(parziale, p);
  }
  return p.string();
}

// ----- the floors

// The file read in pieces of 64 KiB, its lines counted.
std::size_t pavimento_csv(const std::string& percorso) {
  std::FILE* f = std::fopen(percorso.c_str(), "rb");
  if (!f) std::abort();
  std::vector<char> buf(1 << 16);
  std::size_t righe = 0;
  for (std::size_t n; (n = std::fread(buf.data(), 1, buf.size(), f)) > 0;)
    for (std::size_t i = 0; i < n; ++i) righe += buf[i] == '\n';
  std::fclose(f);
  return righe;
}

// One expat pass over the file, read in pieces as the commands read it, with `dati` handed to the handlers.
std::size_t passata_expat(const std::string& percorso, void* dati, XML_StartElementHandler a, XML_EndElementHandler c,
                          XML_CharacterDataHandler t) {
  std::FILE* f = std::fopen(percorso.c_str(), "rb");
  if (!f) std::abort();
  XML_Parser x = XML_ParserCreate("UTF-8");
  XML_SetUserData(x, dati);
  XML_SetElementHandler(x, a, c);
  XML_SetCharacterDataHandler(x, t);
  std::vector<char> buf(1 << 16);
  std::size_t letti = 0;
  for (;;) {
    const std::size_t n = std::fread(buf.data(), 1, buf.size(), f);
    letti += n;
    if (XML_Parse(x, buf.data(), static_cast<int>(n), n == 0 ? XML_TRUE : XML_FALSE) == XML_STATUS_ERROR) std::abort();
    if (n == 0) break;
  }
  XML_ParserFree(x);
  std::fclose(f);
  return letti;
}

struct Conteggio {
  std::size_t elementi = 0, testo = 0;
};
void XMLCALL conta_apri(void* d, const XML_Char*, const XML_Char**) { ++static_cast<Conteggio*>(d)->elementi; }
void XMLCALL conta_chiudi(void*, const XML_Char*) {}
void XMLCALL conta_testo(void* d, const XML_Char*, int n) {
  static_cast<Conteggio*>(d)->testo += static_cast<std::size_t>(n);
}

std::size_t pavimento_lettura(const std::string& percorso) {
  Conteggio c;
  passata_expat(percorso, &c, conta_apri, conta_chiudi, conta_testo);
  return c.elementi;
}

struct TaskMinimo {
  std::string uid, name, wbs, start, finish, pred, pct;
};
struct AssegnazioneMinima {
  std::string task, risorsa;
};
struct Pavimento {
  std::vector<TaskMinimo> tasks;
  std::vector<std::string> risorse;
  std::vector<AssegnazioneMinima> assegnazioni;
  std::vector<std::string> pila;
  std::string testo;
};

void XMLCALL apri(void* d, const XML_Char* nome, const XML_Char**) {
  auto& p = *static_cast<Pavimento*>(d);
  std::string_view n(nome);
  if (auto i = n.find(':'); i != std::string_view::npos) n = n.substr(i + 1);
  if (n == "Task" && !p.pila.empty() && p.pila.back() == "Tasks") p.tasks.emplace_back();
  if (n == "Assignment") p.assegnazioni.emplace_back();
  p.pila.emplace_back(n);
  p.testo.clear();
}
void XMLCALL testo(void* d, const XML_Char* s, int n) { static_cast<Pavimento*>(d)->testo.append(s, n); }
void XMLCALL chiudi(void* d, const XML_Char*) {
  auto& p = *static_cast<Pavimento*>(d);
  const std::string& n = p.pila.back();
  const std::string& genitore = p.pila.size() >= 2 ? p.pila[p.pila.size() - 2] : n;
  if (genitore == "Task" && !p.tasks.empty() && p.pila.size() == 4) {
    auto& t = p.tasks.back();
    if (n == "UID") t.uid = p.testo;
    else if (n == "Name") t.name = p.testo;
    else if (n == "WBS") t.wbs = p.testo;
    else if (n == "Start") t.start = p.testo.substr(0, 10);
    else if (n == "Finish") t.finish = p.testo.substr(0, 10);
    else if (n == "PercentComplete") t.pct = p.testo;
  } else if (genitore == "PredecessorLink" && n == "PredecessorUID") {
    p.tasks.back().pred = p.testo;
  } else if (genitore == "Resource" && n == "UID") {
    p.risorse.push_back(p.testo);
  } else if (genitore == "Assignment") {
    if (n == "TaskUID") p.assegnazioni.back().task = p.testo;
    if (n == "ResourceUID") p.assegnazioni.back().risorsa = p.testo;
  }
  p.pila.pop_back();
  p.testo.clear();
}

Pavimento analizza_in_righe(const std::string& percorso) {
  Pavimento p;
  passata_expat(percorso, &p, apri, chiudi, testo);
  return p;
}

// The same global ids as the commit writes (the unique indexes on them are part of the rows' cost), made from a
// counter instead of the clock and the random source.
std::string uid_pavimento() {
  static uint64_t n = 0;
  char b[40];
  std::snprintf(b, sizeof b, "00000000-0000-7000-8000-%012llx", static_cast<unsigned long long>(++n));
  return b;
}

sqlite3_stmt* prepara(sqlite3* db, const char* sql) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) std::abort();
  return st;
}
void passo(sqlite3_stmt* st) {
  if (sqlite3_step(st) != SQLITE_DONE) std::abort();
  sqlite3_reset(st);
}

// The same rows as the commit: project, parameters, calendar, WBS nodes, tasks, links, resources, assignments,
// snapshot and its rows, baseline, its task rows and five days of planned cost per task, source and log rows.
void inserisci_stesse_righe(sqlite3* db, const Pavimento& p) {
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_exec(db, "INSERT INTO project (name, source_type) VALUES ('Bench', 'xml_mspdi')", nullptr, nullptr, nullptr);
  sqlite3_int64 pid = sqlite3_last_insert_rowid(db);
  sqlite3_exec(db, "INSERT INTO project_params (project_id) VALUES (1); INSERT INTO calendar (project_id, name) "
               "VALUES (1, 'Standard')", nullptr, nullptr, nullptr);
  auto* wbs = prepara(db, "INSERT INTO wbs (project_id, parent_id, code, name, global_uid) VALUES (?1, ?2, ?3, ?3, ?4)");
  auto* task = prepara(db, "INSERT INTO task (project_id, wbs_id, uid_source, name, start_planned, finish_planned, "
                           "global_uid) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
  auto* dep = prepara(db, "INSERT OR IGNORE INTO dependency (pred_id, succ_id, type, lag_minutes) VALUES (?1, ?2, 'FS', 0)");
  auto* ris = prepara(db, "INSERT INTO resource (project_id, name, global_uid) VALUES (?1, ?2, ?3)");
  auto* ass = prepara(db, "INSERT INTO assignment (task_id, resource_id, units, global_uid) VALUES (?1, ?2, 1, ?3)");
  auto* snap = prepara(db, "INSERT INTO snapshot_task (snapshot_id, task_id, pct_complete) VALUES (1, ?1, ?2)");
  auto* bt = prepara(db, "INSERT INTO baseline_task (baseline_id, task_id, start, finish, cost, global_uid) "
                         "VALUES (1, ?1, ?2, ?3, 2000, ?4)");
  auto* tp = prepara(db, "INSERT INTO baseline_timephased (baseline_id, task_id, period_start, cost, global_uid) "
                         "VALUES (1, ?1, ?2, 400, ?3)");
  sqlite3_int64 wbs_corrente = 0;
  std::string gruppo;
  std::vector<sqlite3_int64> id_task;
  id_task.reserve(p.tasks.size() + 1);
  id_task.push_back(0);
  for (const auto& t : p.tasks) {
    std::string g = t.wbs.substr(0, t.wbs.find('.'));
    if (g != gruppo) {
      gruppo = g;
      sqlite3_bind_int64(wbs, 1, pid);
      sqlite3_bind_null(wbs, 2);
      sqlite3_bind_text(wbs, 3, g.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(wbs, 4, uid_pavimento().c_str(), -1, SQLITE_TRANSIENT);
      passo(wbs);
      wbs_corrente = sqlite3_last_insert_rowid(db);
    }
    sqlite3_bind_int64(wbs, 1, pid);
    sqlite3_bind_int64(wbs, 2, wbs_corrente);
    sqlite3_bind_text(wbs, 3, t.wbs.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_text(wbs, 4, uid_pavimento().c_str(), -1, SQLITE_TRANSIENT);
    passo(wbs);
    sqlite3_bind_int64(task, 1, pid);
    sqlite3_bind_int64(task, 2, sqlite3_last_insert_rowid(db));
    sqlite3_bind_text(task, 3, t.uid.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_text(task, 4, t.name.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_text(task, 5, t.start.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_text(task, 6, t.finish.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_text(task, 7, uid_pavimento().c_str(), -1, SQLITE_TRANSIENT);
    passo(task);
    id_task.push_back(sqlite3_last_insert_rowid(db));
  }
  for (std::size_t i = 0; i < p.tasks.size(); ++i) {
    if (!p.tasks[i].pred.empty()) {
      sqlite3_bind_int64(dep, 1, id_task[std::stoul(p.tasks[i].pred)]);
      sqlite3_bind_int64(dep, 2, id_task[i + 1]);
      passo(dep);
    }
  }
  for (const auto& r : p.risorse) {
    sqlite3_bind_int64(ris, 1, pid);
    sqlite3_bind_text(ris, 2, r.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_text(ris, 3, uid_pavimento().c_str(), -1, SQLITE_TRANSIENT);
    passo(ris);
  }
  for (const auto& a : p.assegnazioni) {
    sqlite3_bind_int64(ass, 1, id_task[std::stoul(a.task)]);
    sqlite3_bind_int64(ass, 2, std::stoll(a.risorsa));
    sqlite3_bind_text(ass, 3, uid_pavimento().c_str(), -1, SQLITE_TRANSIENT);
    passo(ass);
  }
  sqlite3_exec(db, "INSERT INTO status_snapshot (project_id, status_date, source) VALUES (1, '2025-06-30', 'import_piano');"
               "INSERT INTO baseline (project_id, name, kind, created_at) VALUES (1, 'Startup', 'startup', 'x')",
               nullptr, nullptr, nullptr);
  for (std::size_t i = 0; i < p.tasks.size(); ++i) {
    const auto& t = p.tasks[i];
    sqlite3_bind_int64(snap, 1, id_task[i + 1]);
    sqlite3_bind_double(snap, 2, std::stod(t.pct) / 100.0);
    passo(snap);
    sqlite3_bind_int64(bt, 1, id_task[i + 1]);
    sqlite3_bind_text(bt, 2, t.start.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_text(bt, 3, t.finish.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_text(bt, 4, uid_pavimento().c_str(), -1, SQLITE_TRANSIENT);
    passo(bt);
    NumeroGiorno g = *giorno_da_testo(t.start);
    for (int k = 0; k < 5; ++k) {
      std::string d = testo_da_giorno(g + k);
      sqlite3_bind_int64(tp, 1, id_task[i + 1]);
      sqlite3_bind_text(tp, 2, d.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(tp, 3, uid_pavimento().c_str(), -1, SQLITE_TRANSIENT);
      passo(tp);
    }
  }
  sqlite3_exec(db, "INSERT INTO source_sync (project_id, source_file, file_hash, imported_at) VALUES (1, 'p', 'h', 'x');"
               "INSERT INTO import_log (kind, timestamp) VALUES ('piano_xml', 'x')", nullptr, nullptr, nullptr);
  for (auto* st : {wbs, task, dep, ris, ass, snap, bt, tp}) sqlite3_finalize(st);
  if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
}

// An empty project file with the whole schema, copied before each floor's write.
std::string modello_vuoto() {
  const fs::path p = fs::temp_directory_path() / "orvana-bench-piano-modello.evmproj";
  if (!fs::exists(p)) {
    const fs::path parziale = p.string() + ".parziale";
    fs::remove(parziale);
    {
      auto db = apri_database(parziale.string(), ModoApertura::crea);
      if (!db) std::abort();
    }
    fs::rename(parziale, p);
  }
  return p.string();
}

// `modello` empty: the project file is created as a new project's is; otherwise copied from it.
std::size_t pavimento_commit(const std::string& piano, const std::string& modello, const std::string& dest) {
  fs::remove(dest);
  Pavimento pav = analizza_in_righe(piano);
  if (modello.empty()) {
    if (!apri_database(dest, ModoApertura::crea)) std::abort();
  } else {
    fs::copy_file(modello, dest);
  }
  sqlite3* db = nullptr;
  sqlite3_open_v2(dest.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  sqlite3_exec(db, "PRAGMA foreign_keys=ON", nullptr, nullptr, nullptr);
  inserisci_stesse_righe(db, pav);
  sqlite3_close(db);
  return pav.tasks.size();
}

using misura::comando;

}  // namespace

int main(int argc, char** argv) {
  const std::vector<int> dimensioni = misura::dimensioni(argc, argv, {10000, 50000});
  const std::string invoke = (fs::canonical("/proc/self/exe").parent_path().parent_path() / "invoke").string();
  misura::Lanciatore lanciatore(invoke);
  const int64_t base = lanciatore.picco("versione_app", "{}");
  const std::string modello = modello_vuoto();
  const fs::path cartella = fs::temp_directory_path() / ("orvana-bench-piano-" + std::to_string(::getpid()));
  fs::create_directories(cartella);
  for (int n : dimensioni) {
    const std::string p = file_piano(n);
    const double mb_file = static_cast<double>(fs::file_size(p)) / 1e6;
    const Json args{{"percorso", p}};
    const int volte = n > 20000 ? 3 : 5;
    std::printf("\n%d tasks, %.1f MB (%s)\n", n, mb_file, p.c_str());
    std::printf("%-20s %10s %10s %7s %10s %10s\n", "command", "ms", "floor ms", "ratio", "memory MB", "file MB");
    const double lettura = misura::mediana_ms([&] { return pavimento_lettura(p); }, volte);
    for (const char* nome : {"preview_plan_import", "inspect_plan_file"}) {
      const double ms = misura::mediana_ms([&] { return comando(nome, args); }, volte);
      const double mem = static_cast<double>(lanciatore.picco(nome, args.dump()) - base) / 1e6;
      std::printf("%-20s %10.1f %10.1f %7.2f %10.1f %10.1f\n", nome, ms, lettura, ms / lettura, mem, mb_file);
      std::fflush(stdout);
    }
    const std::string dest = (cartella / "nuovo.evmproj").string();
    const std::string dest_pav = (cartella / "pavimento.evmproj").string();
    const Json commit{{"origine", p}, {"destinazione", dest}, {"nome", "Bench"}, {"opzioni", Json::object()}};
    // The command and its floor take turns, so that a swing of the machine's load falls on both.
    const auto [ms, pav] = misura::a_turno(
        [&] {
          fs::remove(dest);
          return comando("commit_plan_import", commit);
        },
        [&] { return pavimento_commit(p, "", dest_pav); }, 3);
    const double righe = misura::mediana_ms([&] { return pavimento_commit(p, modello, dest_pav); }, 3);
    fs::remove(dest);
    const double mem = static_cast<double>(lanciatore.picco("commit_plan_import", commit.dump()) - base) / 1e6;
    std::printf("%-20s %10.1f %10.1f %7.2f %10.1f %10.1f   (processor %.1f ms, floor %.1f ms: %.2fx; load %s)\n",
                "commit_plan_import", ms.ms, pav.ms, ms.ms / pav.ms, mem, mb_file, ms.cpu, pav.cpu, ms.cpu / pav.cpu,
                misura::carico().c_str());
    std::printf("%-20s %10.1f %10.1f %7.2f   (against writing the rows alone into a copied empty file)\n", "  rows only",
                ms.ms, righe, ms.ms / righe);
    // Creating the new file (every migration, the default account and its password hash), within both the
    // command's time and the floor's.
    const std::string vuoto = (cartella / "vuoto.evmproj").string();
    const double crea = misura::mediana_ms(
        [&] {
          fs::remove(vuoto);
          return apri_database(vuoto, ModoApertura::crea).has_value() ? std::size_t{1} : std::size_t{0};
        },
        3);
    std::printf("%-20s %10.1f   (creating the new file, within the commit's time and the floor's)\n", "  of which",
                crea);
    std::fflush(stdout);
    // The CSV form of the same plan: the floor is one plain read of the file (the commands read it twice: the first
    // pass checks the encoding and finds the delimiter).
    const std::string csv = file_csv(n);
    const double mb_csv = static_cast<double>(fs::file_size(csv)) / 1e6;
    const Json args_csv{{"percorso", csv}};
    const double lettura_csv = misura::mediana_ms([&] { return pavimento_csv(csv); }, volte);
    for (const char* nome : {"preview_plan_import", "inspect_plan_file"}) {
      const double ms = misura::mediana_ms([&] { return comando(nome, args_csv); }, volte);
      const double mem = static_cast<double>(lanciatore.picco(nome, args_csv.dump()) - base) / 1e6;
      std::printf("%-20s %10.1f %10.1f %7.2f %10.1f %10.1f   (CSV)\n", nome, ms, lettura_csv, ms / lettura_csv, mem,
                  mb_csv);
      std::fflush(stdout);
    }
  }
  fs::remove_all(cartella);
  return 0;
}
