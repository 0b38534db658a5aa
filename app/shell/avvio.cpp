/*
 * Starts the program and runs it until the GTK main loop ends. `run` reads the options, has a
 * separate thread build the application context, checks the display and the WebKitGTK version,
 * then prepares the web context and opens the main window. The thread hands its result back
 * through a `LavoroContesto` on `run`'s stack, which is read only after the join. A step that
 * fails here prints its reason and ends the start with the same exit status.
 */
#include "app/shell/avvio.h"

#include <gtk/gtk.h>
#include <pthread.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>

#include "app/configurazione.h"
#include "app/shell/contesto.h"
#include "app/shell/finestre.h"

namespace {

// Returned for each failed start below; help, version and a normal end return 0.
constexpr int kUscitaFallimento = 101;

// What `--help` prints: the options this program reads itself and the environment it looks at. GTK's own options
// (--display and the like) are taken by gtk_init and are GTK's to document.
constexpr const char* kUso =
    "Usage: orvana [OPTION]\n"
    "Starts Orvana, an Earned Value Management application for project teams: one window, no project open;\n"
    "a project file (.evmproj) is created, opened or imported from the window.\n"
    "\n"
    "Options:\n"
    "  -h, --help       print this help and exit\n"
    "  --version        print the version and exit\n"
    "  --automation     let a WebDriver session (WebKitWebDriver) drive the windows; for the end-to-end tests\n"
    "\n"
    "Environment variables:\n"
    "  ORVANA_ADMIN_UID, ORVANA_ADMIN_PASSWORD\n"
    "                   identifier and initial password of the administrator account of a new project file\n"
    "                   (each defaults to five lower-case letters; change the password at the first sign-in)\n"
    "  ORVANA_SENZA_SANDBOX\n"
    "                   run the web content without bubblewrap's sandbox, where the sandbox cannot start\n"
    "  ORVANA_CONSOLE   send the page's console messages to standard output\n"
    "  ORVANA_DEVTOOLS  enable the web inspector\n"
    "  ORVANA_ACCELERAZIONE\n"
    "                   0: draw the window without GL compositing; 1: leave it to WebKit (GL compositing).\n"
    "                   Unset, the display decides: where its GL is drawn by the CPU (llvmpipe, softpipe,\n"
    "                   swrast: Xvfb, a virtual machine, a remote desktop) or there is no GL, the window draws\n"
    "                   without GL compositing; with a GPU, WebKit chooses\n"
    "  ORVANA_TEMPI     write the core's time for each command to standard error\n";
// In bytes. The message for a failed thread creation spells out 8MiB, so the two change together.
constexpr std::size_t kPilaContesto = 8 * 1024 * 1024;

// Filled by the context thread and read by `run` after `pthread_join`, so it needs no lock. It
// must outlive the thread, which holds a pointer to it.
struct LavoroContesto {
  std::optional<ContestoApp> risultato;
  bool fallito = false;
};

// Body of the context thread: the context holds the whole configuration and the bundle's index, built once on a
// generous stack so that its construction never depends on the main thread's.
void* costruisci_contesto(void* p) {
  auto* lavoro = static_cast<LavoroContesto*>(p);
  // An exception that left a thread's start function would end the whole process, so it is caught
  // here, reported, and passed on as `fallito`.
  try {
    lavoro->risultato = genera_contesto(asset_incorporati());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "the application context failed during creation: %s\n", e.what());
    lavoro->fallito = true;
  }
  return nullptr;
}

}  // namespace

int run(int argc, char** argv) {
  bool automazione = false;
  // Arguments are taken in order and the first of help or version ends the program: `--version
  // --help` prints the version. Both return before the context is built or a display is needed. An
  // option not known here is passed over, since GTK may take it later.
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUso, stdout);
      return 0;
    }
    if (a == "--version") {
      std::printf("%s %s\n", ORVANA_NOME_PRODOTTO, ORVANA_VERSIONE);
      return 0;
    }
    // Only an explicit flag lets a WebDriver session drive the windows.
    if (a == "--automation") automazione = true;
  }

  LavoroContesto lavoro;
  pthread_attr_t attributi;
  pthread_attr_init(&attributi);
  pthread_attr_setstacksize(&attributi, kPilaContesto);
  pthread_t filo;
  // pthread functions return the error code instead of setting errno, which is why `esito` goes to
  // `strerror`.
  int esito = pthread_create(&filo, &attributi, costruisci_contesto, &lavoro);
  // The attributes are read when the thread is created, so they can go even while it runs.
  pthread_attr_destroy(&attributi);
  if (esito != 0) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack: %s\n", std::strerror(esito));
    return kUscitaFallimento;
  }
  // Waits for the context at once: the thread is there for its stack size, not to work in
  // parallel.
  pthread_join(filo, nullptr);
  if (lavoro.fallito || !lavoro.risultato) return kUscitaFallimento;
  // Refers into `lavoro`, which lives until `run` returns, hence for the whole main loop.
  const ContestoApp& contesto = *lavoro.risultato;

  // Unlike `gtk_init`, this returns false when no display opens instead of ending the program,
  // which leaves room for our own message. It also removes from `argv` the options GTK recognises.
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "%s cannot start: no display could be opened (GTK failed to initialise)\n", ORVANA_NOME_PRODOTTO);
    return kUscitaFallimento;
  }
  // Asks the library loaded at run time, not the headers built against. The minor number counts
  // only for major 2: 2.38 is refused, 2.40 and 3.0 pass.
  if (webkit_get_major_version() < 2 || (webkit_get_major_version() == 2 && webkit_get_minor_version() < 40)) {
    std::fprintf(stderr, "%s cannot start: WebKitGTK 2.40 or newer is needed, found %u.%u\n", ORVANA_NOME_PRODOTTO,
                 webkit_get_major_version(), webkit_get_minor_version());
    return kUscitaFallimento;
  }
  g_set_prgname(contesto.configurazione.nome_pacchetto.c_str());
  g_set_application_name(contesto.configurazione.nome_prodotto.c_str());

  prepara_contesto_web(contesto, automazione);
  // Under automation the driver asks for the first window itself.
  if (!automazione) {
    if (!apri_finestra("main", "index.html", contesto.configurazione.nome_prodotto,
                       contesto.configurazione.larghezza_main, contesto.configurazione.altezza_main)) {
      std::fprintf(stderr, "%s cannot start: the main window could not be created\n", ORVANA_NOME_PRODOTTO);
      return kUscitaFallimento;
    }
  }
  // Blocks until something calls `gtk_main_quit`; with `--automation` the loop is entered with no
  // window opened here.
  gtk_main();
  return 0;
}
