// Push, pull preview and pull of every task renamed, on generated projects of 2,500, 10,000 and 50,000 work tasks
// (packages of 2,550, 10,200 and 51,000 rows), each next to its floor in the same run:
// - pull floor: read the package file, parse it, verify its content hash and signature, and apply every row with
//   a prepared UPDATE by global id of all its members (references looked up by global id), in one transaction, on a
//   copy of the pulling file;
// - push floor: read the pending commits, make the package (references as global ids, signature) and write it, then
//   the pull floor on a copy of the hub file.
// "Apply" means what a package asks: every row it carries is written whole, so the floors write whole rows too.
// The projects are generated in bulk into the system's temporary folder and saved once before the hub is made of the
// first copy (every row has its recorded state, as in a team's real file); the first copy pushes that history and
// the second pulls it; then the tasks are renamed on the first copy and saved as one version.
//
// The push and its floor run once; the pull's floor, the preview and the pull run five times each over fresh copies,
// and the median of each is shown. Each run is a process of its own, so that its peak resident memory is its own: a
// process's high-water mark never comes down, so runs in one process would each show the largest before them. The
// peak is shown as a multiple of the package file's size (the push's package is the one the pulls then read).
//
//   sync_grande [TASK…]     default: 2500 10000 50000
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "app/comandi/dispatcher.h"
#include "evm-db/apertura.h"
#include "evm-db/generatore/progetto_generato.h"
#include "evm-db/sqlite.h"
#include "evm-sync/package.h"
#include "evm-sync/uscita.h"

namespace fs = std::filesystem;

namespace {

// Rounds of the pull's floor, preview and pull.
constexpr int kGiri = 5;

void muori(const std::string& m) {
  std::fprintf(stderr, "%s\n", m.c_str());
  std::exit(1);
}

template <class T>
T deve(Result<T> r) {
  if (!r) muori(r.error());
  return std::move(*r);
}
void deve(Result<void> r) {
  if (!r) muori(r.error());
}

// Runs a command through the dispatcher; the reply text is what the window would receive (not parsed here).
std::string comando(const std::string& nome, const Json& args) {
  auto r = smista_comando_json(nome, args);
  if (!r || !*r) muori(nome + ": " + (r ? r->error() : std::string("comando sconosciuto")));
  return std::move(**r);
}

// With SYNC_GRANDE_PERF naming perf's control fifo (perf record --control=fifo:PATH), only the command named by
// SYNC_GRANDE_PROFILO (sync_push, sync_anteprima_pull or sync_pull) is recorded: the program turns recording off as
// it starts. (Started with recording off, -D -1, perf misses where the libraries were mapped and names none of them.)
void profilo(const std::string& comando, const char* stato) {
  const char* fifo = std::getenv("SYNC_GRANDE_PERF");
  const char* quale = std::getenv("SYNC_GRANDE_PROFILO");
  if (!fifo || !quale || comando != quale) return;
  if (std::FILE* f = std::fopen(fifo, "w")) {
    std::fputs(stato, f);
    std::fclose(f);
  }
}

// Wall time, and the processor time of this process, which a loaded machine changes much less: the ratios are
// judged on the wall time; the processor's ratio says how much of a swing is the load.
struct Tempo {
  double parete = 0, cpu = 0;
  int64_t picco = 0;  // the peak resident memory of the process the run had to itself, in bytes
};

double cpu_adesso() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

Tempo secondi(const std::function<void()>& f) {
  const auto t = std::chrono::steady_clock::now();
  const double c = cpu_adesso();
  f();
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count(), cpu_adesso() - c};
}

std::string leggi(const fs::path& p) {
  std::FILE* f = std::fopen(p.c_str(), "rb");
  if (!f) muori("lettura di " + p.string());
  std::string s;
  char buf[1 << 16];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  std::fclose(f);
  return s;
}

// Plain prepared statements kept by their text, so that each distinct statement is prepared once.
class Istruzioni {
 public:
  explicit Istruzioni(Db& db) : db_(db) {}
  Statement& operator()(const std::string& sql) {
    auto it = cache_.find(sql);
    if (it == cache_.end()) it = cache_.emplace(sql, deve(db_.prepare(sql))).first;
    it->second.reset();
    return it->second;
  }

 private:
  Db& db_;
  std::map<std::string, Statement> cache_;
};

// Bytes as lower-case hexadecimal digits.
std::string esadecimale(const unsigned char* b, unsigned int n) {
  static constexpr char kCifre[] = "0123456789abcdef";
  std::string s;
  for (unsigned int i = 0; i < n; ++i) {
    s += kCifre[b[i] >> 4];
    s += kCifre[b[i] & 0x0F];
  }
  return s;
}

// The package file as the floor reads it, with nothing of the system's own reader: parsed as plain JSON, its
// canonical bytes written again from what was parsed (members in the format's order, compact, strings as the JSON
// writer escapes them), and the content hash and the signature checked against them.
Json leggi_package_pavimento(const fs::path& file, const std::string& segreto) {
  Json j = Json::parse(leggi(file));
  const Json& package = j.at("package");
  auto membri = [](std::string& out, const Json& o, std::initializer_list<const char*> nomi) {
    out += '{';
    bool primo = true;
    for (const char* n : nomi) {
      if (!primo) out += ',';
      primo = false;
      out += '"';
      out += n;
      out += "\":";
      out += o.at(n).dump();
    }
    out += '}';
  };
  std::string canonico = "{\"meta\":";
  membri(canonico, package.at("meta"),
         {"packageUid", "projectFingerprint", "baseRevision", "fromUserGlobalUid", "createdAt", "schemaVersion"});
  canonico += ",\"righe\":[";
  bool primo = true;
  for (const Json& r : package.at("righe")) {
    if (!primo) canonico += ',';
    primo = false;
    membri(canonico, r, {"localSeq", "entity", "entityId", "entityGlobalUid", "action", "beforeJson", "afterJson"});
  }
  canonico += "]}";
  unsigned char h[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_Digest(canonico.data(), canonico.size(), h, &n, EVP_sha256(), nullptr);
  if (esadecimale(h, n) != j.at("contentHash").get<std::string>()) muori("pavimento: content hash diverso");
  HMAC(EVP_sha256(), segreto.data(), static_cast<int>(segreto.size()),
       reinterpret_cast<const unsigned char*>(canonico.data()), canonico.size(), h, &n);
  if (esadecimale(h, n) != j.at("signature").get<std::string>()) muori("pavimento: firma diversa");
  return j;
}

// The pull floor: the package as a file, checked and parsed, and every row it carries written whole with a prepared
// UPDATE by global id (its references turned into this file's ids by global id), in one transaction.
void pavimento_pull(const fs::path& file_package, const std::string& file_db, const std::string& segreto) {
  const Json package = leggi_package_pavimento(file_package, segreto);
  Db db = deve(apri_sqlite(file_db, false));
  Istruzioni istruzione(db);
  deve(db.exec("BEGIN"));
  for (const Json& r : package.at("package").at("righe")) {
    const std::string& entita = r.at("entity").get_ref<const std::string&>();
    Json dopo = Json::parse(r.at("afterJson").get_ref<const std::string&>());
    std::string sql = "UPDATE \"" + entita + "\" SET ";
    std::vector<const Json*> valori;
    std::vector<std::optional<std::string_view>> riferite;
    for (auto it = dopo.begin(); it != dopo.end(); ++it) {
      if (it.key() == "global_uid") continue;
      if (!valori.empty()) sql += ", ";
      sql += "\"" + it.key() + "\" = ?" + std::to_string(valori.size() + 1);
      valori.push_back(&*it);
      riferite.push_back(sincro::tabella_riferita(entita, it.key()));
    }
    sql += " WHERE global_uid = ?" + std::to_string(valori.size() + 1);
    std::vector<std::optional<int64_t>> id(valori.size());
    for (std::size_t i = 0; i < valori.size(); ++i) {
      if (!riferite[i] || !valori[i]->is_string()) continue;
      Statement& q = istruzione("SELECT id FROM \"" + std::string(*riferite[i]) + "\" WHERE global_uid = ?1");
      q.bind_text(1, valori[i]->get<std::string>());
      if (deve(q.step())) id[i] = q.col_int64(0);
    }
    Statement& st = istruzione(sql);
    for (std::size_t i = 0; i < valori.size(); ++i) {
      const int k = static_cast<int>(i + 1);
      const Json& v = *valori[i];
      if (riferite[i]) {
        if (id[i]) st.bind_int64(k, *id[i]);
        else st.bind_null(k);
      } else if (v.is_string()) {
        st.bind_text(k, v.get<std::string>());
      } else if (v.is_number_integer()) {
        st.bind_int64(k, v.get<int64_t>());
      } else if (v.is_number()) {
        st.bind_double(k, v.get<double>());
      } else if (v.is_boolean()) {
        st.bind_int64(k, v.get<bool>() ? 1 : 0);
      } else {
        st.bind_null(k);
      }
    }
    st.bind_text(static_cast<int>(valori.size() + 1), r.at("entityGlobalUid").get_ref<const std::string&>());
    deve(st.execute());
  }
  deve(db.exec("COMMIT"));
}

// The push floor's own part: the pending commits become a signed package file, their references named by global id.
fs::path pavimento_package(const std::string& file_db, const fs::path& cartella, const std::string& segreto) {
  Db db = deve(apri_sqlite(file_db, false));
  Istruzioni istruzione(db);
  auto st = deve(db.prepare(
      "SELECT a.local_seq, a.entity_id, a.action, a.before_json, a.after_json, t.global_uid FROM audit_log a "
      "JOIN task t ON t.id = a.entity_id WHERE a.pushed_in_package IS NULL AND a.entity = 'task' ORDER BY a.local_seq"));
  sincro::Package p;
  for (;;) {
    if (!deve(st.step())) break;
    sincro::RigaPackage r;
    r.local_seq = st.col_int64(0);
    r.entity = "task";
    r.entity_id = st.col_int64(1);
    r.action = st.col_text(2);
    r.entity_global_uid = st.col_text(5);
    for (int i : {3, 4}) {
      if (st.col_is_null(i)) continue;
      Json j = Json::parse(st.col_text(i));
      j.erase("id");
      j.erase("project_id");
      j.erase("workstream_id");
      for (auto it = j.begin(); it != j.end(); ++it) {
        auto riferita = sincro::tabella_riferita("task", it.key());
        if (!riferita || !it->is_number_integer()) continue;
        Statement& q = istruzione("SELECT global_uid FROM \"" + std::string(*riferita) + "\" WHERE id = ?1");
        q.bind_int64(1, it->get<int64_t>());
        *it = deve(q.step()) ? Json(q.col_text(0)) : Json(nullptr);
      }
      (i == 3 ? r.before_json : r.after_json) = sincro::json_compatto(j);
    }
    p.righe.push_back(std::move(r));
  }
  p.meta.package_uid = "pavimento";
  p.meta.project_fingerprint = "pavimento";
  p.meta.created_at = "2026-01-01T00:00:00Z";
  const fs::path file = cartella / "pavimento.json";
  std::FILE* f = std::fopen(file.c_str(), "wb");
  const std::string testo = sincro::package_in_file(sincro::firma_package(std::move(p), segreto));
  std::fwrite(testo.data(), 1, testo.size(), f);
  std::fclose(f);
  return file;
}

// Runs the measured work, each run in a process of its own. A launcher forked at the very start, while this program
// holds nothing yet, forks one child per run: the child does the work, sends its wall and processor times back and
// ends, and the launcher reads the child's peak resident memory from wait4. A child forked straight from this program
// once it holds the generated projects would start with their pages, and its peak would show them.
// The launcher knows nothing made after it started, so a run is named by text: its kind and its arguments.
class Esecutore {
 public:
  using Lavoro = std::vector<std::string>;
  using Svolgi = void (*)(const Lavoro&);

  explicit Esecutore(Svolgi svolgi) : svolgi_(svolgi) {
    int a[2], b[2];
    if (pipe(a) != 0 || pipe(b) != 0) muori("pipe");
    std::fflush(nullptr);
    pid_ = fork();
    if (pid_ < 0) muori("fork");
    if (pid_ == 0) {
      close(a[1]);
      close(b[0]);
      servi(svolgi, a[0], b[1]);
      _exit(0);
    }
    close(a[0]);
    close(b[1]);
    scrivi_ = a[1];
    leggi_ = b[0];
  }
  ~Esecutore() {
    close(scrivi_);
    close(leggi_);
    int stato = 0;
    waitpid(pid_, &stato, 0);
  }
  Esecutore(const Esecutore&) = delete;
  Esecutore& operator=(const Esecutore&) = delete;

  Tempo esegui(const Lavoro& lavoro) {
    // Under perf the runs stay in this process: perf names nothing in a child forked while it was not recording.
    if (std::getenv("SYNC_GRANDE_PERF")) return secondi([&] { svolgi_(lavoro); });
    std::string richiesta;
    metti(richiesta, static_cast<uint64_t>(lavoro.size()));
    for (const auto& parte : lavoro) {
      metti(richiesta, static_cast<uint64_t>(parte.size()));
      richiesta += parte;
    }
    if (!tutto(write, scrivi_, richiesta.data(), richiesta.size())) muori("richiesta al lanciatore");
    Risposta r{};
    if (!tutto(read, leggi_, &r, sizeof r)) muori("risposta del lanciatore");
    if (!r.riuscito) muori("un giro misurato non è riuscito: " + lavoro.at(0) + " " + lavoro.at(1));
    return r.tempo;
  }

 private:
  struct Risposta {
    Tempo tempo;
    bool riuscito;
  };

  template <class F, class P>
  static bool tutto(F f, int fd, P* dati, std::size_t n) {
    auto* p = reinterpret_cast<std::conditional_t<std::is_const_v<P>, const char, char>*>(dati);
    while (n > 0) {
      const ssize_t k = f(fd, p, n);
      if (k <= 0) return false;
      p += k;
      n -= static_cast<std::size_t>(k);
    }
    return true;
  }
  static void metti(std::string& s, uint64_t n) { s.append(reinterpret_cast<const char*>(&n), sizeof n); }
  static bool prendi(int fd, uint64_t& n) { return tutto(read, fd, &n, sizeof n); }

  static void servi(Svolgi svolgi, int da, int verso) {
    for (;;) {
      uint64_t parti = 0;
      if (!prendi(da, parti)) return;
      Lavoro lavoro(parti);
      for (auto& parte : lavoro) {
        uint64_t n = 0;
        if (!prendi(da, n)) return;
        parte.resize(n);
        if (!tutto(read, da, parte.data(), n)) return;
      }
      int tempi[2];
      if (pipe(tempi) != 0) return;
      const pid_t figlio = fork();
      if (figlio == 0) {
        close(tempi[0]);
        const Tempo t = secondi([&] { svolgi(lavoro); });
        if (!tutto(write, tempi[1], &t, sizeof t)) _exit(1);
        std::fflush(nullptr);
        _exit(0);
      }
      close(tempi[1]);
      Risposta r{};
      r.riuscito = figlio > 0 && tutto(read, tempi[0], &r.tempo, sizeof r.tempo);
      close(tempi[0]);
      int stato = 0;
      rusage uso{};
      if (figlio > 0) wait4(figlio, &stato, 0, &uso);
      r.riuscito = r.riuscito && WIFEXITED(stato) && WEXITSTATUS(stato) == 0;
      r.tempo.picco = static_cast<int64_t>(uso.ru_maxrss) * 1024;
      if (!tutto(write, verso, &r, sizeof r)) return;
    }
  }

  Svolgi svolgi_;
  pid_t pid_ = 0;
  int scrivi_ = -1;
  int leggi_ = -1;
};

// One measured run, in the process the launcher made for it: the pull's floor, or a command through the dispatcher.
void svolgi(const Esecutore::Lavoro& l) {
  if (l.at(0) == "pavimento") {
    pavimento_pull(l.at(1), l.at(2), l.at(3));
  } else if (l.at(0) == "pavimento_push") {
    pavimento_pull(pavimento_package(l.at(1), l.at(2), l.at(3)), l.at(4), l.at(3));
  } else {
    profilo(l.at(1), "enable\n");
    comando(l.at(1), Json::parse(l.at(2)));
    profilo(l.at(1), "disable\n");
  }
}

std::string valore(const std::string& file, const std::string& sql) {
  Db db = deve(apri_sqlite(file, false));
  auto st = deve(db.prepare(sql));
  if (!deve(st.step())) return {};
  return st.col_text(0);
}

// The machine's load averages over 1, 5 and 15 minutes: the figures of a loaded machine are read with it.
std::string carico() {
  double l[3] = {0, 0, 0};
  if (getloadavg(l, 3) != 3) return "?";
  char testo[64];
  std::snprintf(testo, sizeof testo, "%.1f %.1f %.1f", l[0], l[1], l[2]);
  return testo;
}

// The median of each figure on its own.
Tempo mediana(std::vector<Tempo> t) {
  const auto centro = t.begin() + static_cast<std::ptrdiff_t>(t.size() / 2);
  Tempo m;
  std::nth_element(t.begin(), centro, t.end(), [](const Tempo& a, const Tempo& b) { return a.parete < b.parete; });
  m.parete = centro->parete;
  std::nth_element(t.begin(), centro, t.end(), [](const Tempo& a, const Tempo& b) { return a.cpu < b.cpu; });
  m.cpu = centro->cpu;
  std::nth_element(t.begin(), centro, t.end(), [](const Tempo& a, const Tempo& b) { return a.picco < b.picco; });
  m.picco = centro->picco;
  return m;
}

void riga(const char* cosa, Tempo t, Tempo pavimento) {
  std::printf("  %-22s %7.2f s   floor %6.2f s   %5.2fx   (processor %6.2f s, floor %6.2f s, %5.2fx)\n", cosa, t.parete,
              pavimento.parete, t.parete / pavimento.parete, t.cpu, pavimento.cpu, t.cpu / pavimento.cpu);
}

// The peak memory of a run and of its floor, in megabytes and as multiples of the package file's size.
void riga_memoria(const char* cosa, Tempo t, Tempo pavimento, uintmax_t package) {
  const double p = static_cast<double>(package);
  std::printf("  %-22s peak %6.0f MB = %5.2fx the package   floor %6.0f MB = %5.2fx\n", cosa,
              static_cast<double>(t.picco) / 1e6, static_cast<double>(t.picco) / p,
              static_cast<double>(pavimento.picco) / 1e6, static_cast<double>(pavimento.picco) / p);
}

void misura(Esecutore& esecutore, int64_t task) {
  std::string modello = (fs::temp_directory_path() / "orvana-sync-grande-XXXXXX").string();
  const fs::path cartella = ::mkdtemp(modello.data());
  const std::string a = (cartella / "a.evmproj").string(), b = (cartella / "b.evmproj").string();
  const std::string hub = (cartella / "hub").string();
  comando("nuovo_progetto", {{"percorso", a}, {"nome", "Grande"}});
  {
    Db db = deve(apri_database(a, ModoApertura::esistente));
    auto h = deve(leggi_intestazione_progetto(db));
    OpzioniGenerazione o;
    o.task = task;
    deve(genera_progetto_massivo(db, h.id, o));
  }
  // The plan is saved once, as a team's first copy would be, before the hub is made of it: every row has its
  // recorded state, and the hub takes those commits as history.
  comando("salva_versione", {{"percorso", a}});
  comando("sync_configura_hub", {{"percorso", a}, {"cartella", hub}});
  fs::copy_file(fs::path(hub) / "hub.evmproj", b);
  comando("sync_configura_hub", {{"percorso", b}, {"cartella", hub}});
  // The first push carries the creator's history; the second copy takes it, so that what is measured is one
  // ordinary version of renames on copies that are in step.
  comando("sync_push", {{"percorso", a}});
  comando("sync_pull", {{"percorso", b}});
  // Every task: the package's size grows with the project's, as the memory a pull needs does.
  const int64_t rinominati = std::stoll(valore(a, "SELECT COUNT(*) FROM task"));
  {
    Db db = deve(apri_database(a, ModoApertura::esistente));
    deve(db.exec("BEGIN"));
    deve(db.exec("UPDATE task SET name = name || ' (rev)' WHERE id IN (SELECT id FROM task ORDER BY id LIMIT " +
                 std::to_string(rinominati) + ")"));
    deve(db.exec("INSERT INTO dirty_entity (entity, entity_id) SELECT 'task', id FROM task ORDER BY id LIMIT " +
                 std::to_string(rinominati)));
    deve(db.exec("COMMIT"));
  }
  comando("salva_versione", {{"percorso", a}});
  const std::string segreto = valore(a, "SELECT sync_secret FROM project");

  std::printf("%lld work tasks (%s tasks in all), %lld renamed; load %s\n", static_cast<long long>(task),
              valore(a, "SELECT COUNT(*) FROM task").c_str(), static_cast<long long>(rinominati), carico().c_str());

  // Push floor first, on copies: the package of the pending commits, then its application to the hub file.
  const std::string a_pav = (cartella / "a-pavimento.evmproj").string();
  const std::string hub_pav = (cartella / "hub-pavimento.evmproj").string();
  fs::copy_file(a, a_pav);
  fs::copy_file(fs::path(hub) / "hub.evmproj", hub_pav);
  const Tempo pav_push = esecutore.esegui({"pavimento_push", a_pav, cartella.string(), segreto, hub_pav});
  const Tempo t_push = esecutore.esegui({"comando", "sync_push", Json{{"percorso", a}}.dump()});
  riga("sync_push", t_push, pav_push);

  // The package of the renames is the newest the hub holds.
  fs::path applied;
  for (const auto& e : fs::directory_iterator(fs::path(hub) / "applied")) {
    if (applied.empty() || e.path().filename() > applied.filename()) applied = e.path();
  }
  // The pull's floor, its preview and the pull run a few times over fresh copies of the second copy, each round in
  // that order, and each is judged by its median: on a loaded machine one run alone swings with the load.
  std::vector<Tempo> pav_pull, t_anteprima, t_pull;
  for (int giro = 0; giro < kGiri; ++giro) {
    const std::string b_giro = (cartella / ("b-" + std::to_string(giro) + ".evmproj")).string();
    const std::string b_pav = (cartella / ("b-pavimento-" + std::to_string(giro) + ".evmproj")).string();
    fs::copy_file(b, b_giro);
    fs::copy_file(b, b_pav);
    pav_pull.push_back(esecutore.esegui({"pavimento", applied.string(), b_pav, segreto}));
    t_anteprima.push_back(esecutore.esegui({"comando", "sync_anteprima_pull", Json{{"percorso", b_giro}}.dump()}));
    t_pull.push_back(esecutore.esegui({"comando", "sync_pull", Json{{"percorso", b_giro}}.dump()}));
    if (valore(b_giro, "SELECT COUNT(*) FROM task WHERE name LIKE '% (rev)'") != std::to_string(rinominati)) {
      muori("il pull non ha portato i nomi");
    }
    fs::remove(b_giro);
    fs::remove(b_pav);
  }
  riga("sync_anteprima_pull", mediana(t_anteprima), mediana(pav_pull));
  riga("sync_pull", mediana(t_pull), mediana(pav_pull));
  const uintmax_t package = fs::file_size(applied);
  std::printf("  package %.1f MB; median peak resident memory of each run, in a process of its own (load now %s):\n",
              static_cast<double>(package) / 1e6, carico().c_str());
  riga_memoria("sync_push", t_push, pav_push, package);
  riga_memoria("sync_anteprima_pull", mediana(t_anteprima), mediana(pav_pull), package);
  riga_memoria("sync_pull", mediana(t_pull), mediana(pav_pull), package);
  std::error_code ec;
  fs::remove_all(cartella, ec);
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("SYNC_GRANDE_PERF") && std::getenv("SYNC_GRANDE_PROFILO")) {
    profilo(std::getenv("SYNC_GRANDE_PROFILO"), "disable\n");
  }
  // First of all, while this program holds nothing that a measured run's peak would count.
  Esecutore esecutore(svolgi);
  std::vector<int64_t> taglie;
  for (int i = 1; i < argc; ++i) taglie.push_back(std::stoll(argv[i]));
  if (taglie.empty()) taglie = {2500, 10000, 50000};
  for (int64_t t : taglie) misura(esecutore, t);
  return 0;
}
