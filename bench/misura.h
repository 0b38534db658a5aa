#pragma once
// What the standalone benchmarks share: the median time of a few runs, and the peak memory of one command run in
// an `invoke` process of its own.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace misura {

// The sizes named on the command line, or `predefinite` when none is.
inline std::vector<int> dimensioni(int argc, char** argv, std::vector<int> predefinite) {
  if (argc <= 1) return predefinite;
  std::vector<int> out;
  for (int i = 1; i < argc; ++i) out.push_back(std::stoi(argv[i]));
  return out;
}

// The processor time this process has used, in milliseconds: on a machine shared with other work it swings much
// less than the wall clock, since waiting for a processor is not counted.
inline double cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// The medians of a few runs, each figure on its own: wall time and processor time, in milliseconds.
struct Tempi {
  double ms = 0, cpu = 0;
};

// The medians of `volte` runs of `f`; a run answering 0 (nothing done) ends the program.
inline Tempi mediane(const std::function<std::size_t()>& f, int volte) {
  std::vector<double> t, c;
  for (int i = 0; i < volte; ++i) {
    const auto a = std::chrono::steady_clock::now();
    const double c0 = cpu_ms();
    const std::size_t n = f();
    if (n == 0) std::exit(1);
    c.push_back(cpu_ms() - c0);
    t.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a).count());
  }
  std::sort(t.begin(), t.end());
  std::sort(c.begin(), c.end());
  return {t[t.size() / 2], c[c.size() / 2]};
}

// The medians of `volte` runs of `f` and of `g`, taking turns (f, g, f, g, …): a swing of the machine's load falls
// on both.
inline std::pair<Tempi, Tempi> a_turno(const std::function<std::size_t()>& f, const std::function<std::size_t()>& g,
                                       int volte) {
  std::vector<double> tf, cf, tg, cg;
  for (int i = 0; i < volte; ++i) {
    const Tempi a = mediane(f, 1), b = mediane(g, 1);
    tf.push_back(a.ms);
    cf.push_back(a.cpu);
    tg.push_back(b.ms);
    cg.push_back(b.cpu);
  }
  for (auto* v : {&tf, &cf, &tg, &cg}) std::sort(v->begin(), v->end());
  const std::size_t m = static_cast<std::size_t>(volte) / 2;
  return {{tf[m], cf[m]}, {tg[m], cg[m]}};
}

// The median wall time of `volte` runs of `f`, in milliseconds.
inline double mediana_ms(const std::function<std::size_t()>& f, int volte) { return mediane(f, volte).ms; }

// The machine's load averages over 1, 5 and 15 minutes, to read a loaded machine's figures with.
inline std::string carico() {
  double l[3] = {0, 0, 0};
  if (getloadavg(l, 3) != 3) return "?";
  char testo[64];
  std::snprintf(testo, sizeof testo, "%.1f %.1f %.1f", l[0], l[1], l[2]);
  return testo;
}

// The maximum resident set of one `invoke` process, in bytes. Linux carries a process's peak over exec, and a child
// made by fork or vfork starts from its parent's pages, so the processes are started by a small launcher forked at
// the very start, before this program holds any reply: its children's peaks are their own.
class Lanciatore {
 public:
  explicit Lanciatore(std::string invoke) {
    int a[2], b[2];
    if (pipe(a) != 0 || pipe(b) != 0) std::exit(1);
    pid_ = fork();
    if (pid_ == 0) {
      close(a[1]);
      close(b[0]);
      servi(std::move(invoke), a[0], b[1]);
      _exit(0);
    }
    close(a[0]);
    close(b[1]);
    scrivi_ = a[1];
    leggi_ = b[0];
  }
  ~Lanciatore() {
    close(scrivi_);
    close(leggi_);
    int stato = 0;
    waitpid(pid_, &stato, 0);
  }
  int64_t picco(const std::string& comando, const std::string& args) {
    const std::string richiesta = comando + '\n' + args + '\n';
    return chiedi(richiesta);
  }
  // The same for arguments too long for a command line, read by `invoke` from the file at `percorso_args`.
  int64_t picco_da_file(const std::string& comando, const std::string& percorso_args) {
    return chiedi(comando + '\n' + std::string(kDaFile) + percorso_args + '\n');
  }

 private:
  static constexpr std::string_view kDaFile = "\x01";
  int64_t chiedi(const std::string& richiesta) {
    if (write(scrivi_, richiesta.data(), richiesta.size()) != static_cast<ssize_t>(richiesta.size())) std::exit(1);
    int64_t v = 0;
    if (read(leggi_, &v, sizeof v) != sizeof v) std::exit(1);
    return v;
  }
  static std::string riga(int fd) {
    std::string s;
    char c = 0;
    while (read(fd, &c, 1) == 1 && c != '\n') s.push_back(c);
    return s;
  }
  static void servi(std::string invoke, int da, int a) {
    for (;;) {
      std::string comando = riga(da);
      if (comando.empty()) return;
      std::string args = riga(da);
      pid_t pid = fork();
      if (pid == 0) {
        const int nulla = open("/dev/null", O_WRONLY);
        dup2(nulla, 1);
        if (args.starts_with(kDaFile)) {
          const int dati = open(args.c_str() + kDaFile.size(), O_RDONLY);
          if (dati < 0) _exit(127);
          dup2(dati, 0);
          args = "-";
        }
        execl(invoke.c_str(), invoke.c_str(), comando.c_str(), args.c_str(), static_cast<char*>(nullptr));
        _exit(127);
      }
      int stato = 0;
      rusage uso{};
      wait4(pid, &stato, 0, &uso);
      const int64_t v = static_cast<int64_t>(uso.ru_maxrss) * 1024;
      if (write(a, &v, sizeof v) != sizeof v) return;
    }
  }
  pid_t pid_ = 0;
  int scrivi_ = -1;
  int leggi_ = -1;
};


}  // namespace misura
