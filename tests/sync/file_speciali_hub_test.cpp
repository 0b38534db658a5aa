// The shared hub folder is anybody's: a FIFO, a folder or a huge file where a package, the state file or the lock
// belongs must never hold a command (sync_stato is polled by the screen, and the window runs commands one at a
// time). Each is refused at once with a sentence, or, for the state file, passed over for the record of the
// accepted packages.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <map>

#include "evm-sync/guasti.h"
#include "file/lettura.h"
#include "tests/db/aiuto_fifo.h"
#include "tests/sync/aiuto_sync.h"

using namespace prova_sync;
namespace fs = std::filesystem;

namespace {

// A project pushed once to a new hub, and a second copy made from the hub file; the first copy has a new version
// waiting to be pushed.
struct Hub {
  Cartella c;
  std::string a = c.file("a.evmproj");
  std::string b = c.file("b.evmproj");
  fs::path hub = c.percorso() / "hub";

  Hub() {
    ok("nuovo_progetto", {{"percorso", a}, {"nome", "Ponte"}});
    ok("crea_task", {{"percorso", a}, {"input", {{"nome", "Scavo"}, {"durataGiorni", 5}}}});
    salva_versione(a);
    ok("sync_configura_hub", {{"percorso", a}, {"cartella", hub.string()}});
    ok("sync_push", {{"percorso", a}});
    fs::copy_file(hub / "hub.evmproj", b);
    ok("sync_configura_hub", {{"percorso", b}, {"cartella", hub.string()}});
    ok("crea_task", {{"percorso", a}, {"input", {{"nome", "Getto"}, {"durataGiorni", 3}}}});
    salva_versione(a);
  }

  // The error of a command that must fail; a wait on any of `fifo` is reported and ended.
  std::string errore(const std::string& comando, const std::string& copia, const std::vector<std::string>& fifo) {
    Json r = senza_attese([&] { return prova_sync::comando(comando, {{"percorso", copia}}); }, fifo);
    EXPECT_TRUE(r.is_object() && r.contains("errore")) << comando << ": " << r.dump();
    const std::string e = r.is_object() && r.contains("errore") ? r["errore"].get<std::string>() : "";
    EXPECT_EQ(e.find("errore interno"), std::string::npos) << e;
    return e;
  }
};

const std::string kPacchetto2 = "00000000000000000002_0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b.json";

TEST(FileSpecialiHub, UnaFifoAlPostoDiUnPackage) {
  Hub h;
  const std::string p = (h.hub / "applied" / kPacchetto2).string();
  ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
  for (const char* comando : {"sync_pull", "sync_anteprima_pull"}) {
    SCOPED_TRACE(comando);
    EXPECT_NE(h.errore(comando, h.b, {p}).find(non_file_regolare(p)), std::string::npos);
  }
  // The hub, catching up to revision 2 before it accepts the push, meets it too.
  EXPECT_NE(h.errore("sync_push", h.a, {p}).find(non_file_regolare(p)), std::string::npos);
}

TEST(FileSpecialiHub, UnPackageOltreIlLimiteNonVieneLetto) {
  Hub h;
  file_sparso((h.hub / "applied" / kPacchetto2).string(), kMassimoPackage + 1);
  EXPECT_NE(h.errore("sync_pull", h.b, {}).find(file_troppo_grande(kMassimoPackage)), std::string::npos);
}

TEST(FileSpecialiHub, IlLockNonEUnFile) {
  struct Caso {
    const char* nome;
    bool fifo;
  } casi[] = {{"fifo", true}, {"cartella", false}};
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    Hub h;
    const std::string lock = (h.hub / "hub.lock").string();
    if (c.fifo)
      ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0);
    else
      ASSERT_TRUE(fs::create_directory(lock));
    EXPECT_EQ(h.errore("sync_push", h.a, {lock}), non_file_regolare(lock));
    // Left where it is: not a lock any push made, so none may break it.
    EXPECT_EQ(fs::status(lock).type(), c.fifo ? fs::file_type::fifo : fs::file_type::directory);
  }
}

TEST(FileSpecialiHub, UnaFifoAlPostoDelFileDiStato) {
  Hub h;
  const std::string stato = (h.hub / "hub_state.json").string();
  fs::remove(stato);
  ASSERT_EQ(::mkfifo(stato.c_str(), 0600), 0);
  // The accepted packages say where the hub is.
  Json s = senza_attese([&] { return comando("sync_stato", {{"percorso", h.a}}); }, {stato});
  EXPECT_EQ(s["revisioneHub"], 1) << s.dump();
  // A push would replace it after its package was accepted, too late for a refusal: it is refused before, and the
  // FIFO is left for whoever put it there to be found.
  EXPECT_EQ(h.errore("sync_push", h.a, {stato}), non_file_regolare(stato));
  EXPECT_EQ(fs::symlink_status(stato).type(), fs::file_type::fifo);
}

}  // namespace

namespace {

// Every file of a folder, a digest of its bytes by name: what a command must leave untouched outside the hub.
std::map<std::string, std::size_t> contenuto(const fs::path& cartella) {
  std::map<std::string, std::size_t> out;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(cartella, ec), fine; !ec && it != fine; it.increment(ec)) {
    if (it->symlink_status().type() == fs::file_type::regular) {
      out[fs::relative(it->path(), cartella).string()] = std::hash<std::string>{}(leggi_tutto(it->path()));
    }
  }
  return out;
}

// Moves what stands at `nome` in the hub to `altrove` and leaves a symbolic link to it in its place.
void sposta_e_collega(const fs::path& nome, const fs::path& altrove) {
  fs::rename(nome, altrove);
  fs::create_symlink(altrove, nome);
}

}  // namespace

// Links planted in the shared folder are never followed: a push, a pull or a join that meets one where the hub keeps
// a file or a folder of its own is refused with a sentence that names it, and nothing outside the hub changes. A
// link at a name the hub no longer uses for its temporaries is left alone and the push goes on.
TEST(FileSpecialiHub, UnCollegamentoNellaCartellaDellHubNonVieneSeguito) {
  struct Caso {
    const char* nome;
    const char* comando;
    bool copia_b;       // the command runs on the second copy (a pull, a join) rather than on the pushing one
    const char* voce;   // the name in the hub the sentence must name; none: the command succeeds
    std::function<void(Hub&, const fs::path& fuori)> prepara;
  };
  auto collegamento_a_file = [](const char* nome) {
    return [nome](Hub& h, const fs::path& fuori) {
      { std::ofstream(fuori / "bersaglio.txt") << "intatto"; }
      fs::remove(h.hub / nome);
      fs::create_symlink(fuori / "bersaglio.txt", h.hub / nome);
    };
  };
  const Caso casi[] = {
      {"temporaneo_dello_stato_verso_un_file", "sync_push", false, nullptr, collegamento_a_file("hub_state.tmp")},
      {"temporaneo_dello_stato_verso_il_nulla", "sync_push", false, nullptr,
       [](Hub& h, const fs::path& fuori) { fs::create_symlink(fuori / "nuovo.txt", h.hub / "hub_state.tmp"); }},
      {"file_di_stato", "sync_push", false, "hub_state.json", collegamento_a_file("hub_state.json")},
      {"lock", "sync_push", false, "hub.lock", collegamento_a_file("hub.lock")},
      {"giornale_del_file_hub", "sync_push", false, "hub.evmproj-journal", collegamento_a_file("hub.evmproj-journal")},
      {"file_hub_verso_un_altro_progetto", "sync_push", false, "hub.evmproj",
       [](Hub& h, const fs::path& fuori) { sposta_e_collega(h.hub / "hub.evmproj", fuori / "altro.evmproj"); }},
      {"cartella_applied", "sync_push", false, "applied",
       [](Hub& h, const fs::path& fuori) { sposta_e_collega(h.hub / "applied", fuori / "applied"); }},
      {"cartella_incoming", "sync_push", false, "incoming",
       [](Hub& h, const fs::path& fuori) {
         fs::create_directory(fuori / "incoming");
         fs::remove_all(h.hub / "incoming");
         fs::create_symlink(fuori / "incoming", h.hub / "incoming");
       }},
      {"package_in_applied", "sync_pull", true, "applied/00000000000000000001_x.json",
       [](Hub& h, const fs::path& fuori) {
         // The second copy is set back before revision 1, whose file now points outside.
         ok("sync_configura_hub", {{"percorso", h.b}, {"cartella", h.hub.string()}});
         Db db = apri(h.b);
         ASSERT_TRUE(db.exec("DELETE FROM hub_sync_state").has_value());
         for (const auto& e : fs::directory_iterator(h.hub / "applied")) {
           fs::rename(e.path(), h.hub / "applied" / "00000000000000000001_x.json");
           break;
         }
         sposta_e_collega(h.hub / "applied" / "00000000000000000001_x.json", fuori / "package.json");
       }},
      {"file_hub_di_chi_si_unisce", "sync_configura_hub", true, "hub.evmproj",
       [](Hub& h, const fs::path& fuori) { sposta_e_collega(h.hub / "hub.evmproj", fuori / "altro.evmproj"); }},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    Hub h;
    const fs::path fuori = h.c.percorso() / "fuori";
    fs::create_directory(fuori);
    c.prepara(h, fuori);
    const auto prima = contenuto(fuori);
    Json args = {{"percorso", c.copia_b ? h.b : h.a}};
    if (std::string_view(c.comando) == "sync_configura_hub") args["cartella"] = h.hub.string();
    Json r = comando(c.comando, args);
    if (c.voce) {
      const std::string attesa = collegamento_rifiutato((h.hub / c.voce).string());
      EXPECT_NE(r.value("errore", "").find(attesa), std::string::npos) << r.dump();
      // The link is left where it is, for whoever planted it to be found.
      EXPECT_EQ(fs::symlink_status(h.hub / c.voce).type(), fs::file_type::symlink);
    } else {
      EXPECT_EQ(r.dump(), R"({"inviato":true,"nuovaRevisione":2})");
      EXPECT_EQ(fs::symlink_status(h.hub / "hub_state.json").type(), fs::file_type::regular);
    }
    EXPECT_EQ(contenuto(fuori), prima);
    EXPECT_FALSE(fs::exists(fuori / "nuovo.txt"));
  }
}

// A lock is judged by its age on this computer's clock in either direction: one dated in the future beyond the limit
// (a computer whose clock runs ahead, a touched file) is abandoned like an old one, and a push that gives up on a
// live lock says how long that lock has left.
TEST(FileSpecialiHub, IlLockSiGiudicaDallEtaInEntrambeLeDirezioni) {
  struct Caso {
    const char* nome;
    std::chrono::seconds spostamento;  // the lock's time against now
    bool accettato;
    int64_t resto_minimo, resto_massimo;  // the seconds the refusal may name
  };
  const Caso casi[] = {
      {"futuro_di_un_giorno", std::chrono::hours(24), true, 0, 0},
      {"futuro_di_un_ora", std::chrono::hours(1), true, 0, 0},
      {"passato_di_un_ora", -std::chrono::hours(1), true, 0, 0},
      {"futuro_di_un_minuto", std::chrono::seconds(60), false, 121, 180},
      {"passato_di_cinque_secondi", std::chrono::seconds(-5), false, 1, 115},
  };
  const std::string kOccupato = "hub occupato da un altro push: riprova più tardi (il lock sarà considerato abbandonato fra ";
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    Hub h;
    const fs::path lock = h.hub / "hub.lock";
    { std::ofstream(lock) << "altro"; }
    fs::last_write_time(lock, fs::file_time_type::clock::now() + c.spostamento);
    Json r = comando("sync_push", {{"percorso", h.a}});
    if (c.accettato) {
      EXPECT_EQ(r.dump(), R"({"inviato":true,"nuovaRevisione":2})");
      EXPECT_FALSE(fs::exists(lock));
      continue;
    }
    const std::string e = r.value("errore", "");
    ASSERT_TRUE(e.starts_with(kOccupato) && e.ends_with(" secondi)")) << e;
    const int64_t resto = std::stoll(e.substr(kOccupato.size()));
    EXPECT_GE(resto, c.resto_minimo);
    EXPECT_LE(resto, c.resto_massimo);
    EXPECT_EQ(leggi_tutto(lock), "altro");
  }
}

namespace {

// What is planted in the hub where it keeps a file or a folder of its own.
enum class Genere { collegamento, collegamento_al_nulla, fifo, cartella, file };

const char* nome_genere(Genere g) {
  switch (g) {
    case Genere::collegamento: return "collegamento";
    case Genere::collegamento_al_nulla: return "collegamento_al_nulla";
    case Genere::fifo: return "fifo";
    case Genere::cartella: return "cartella";
    case Genere::file: return "file";
  }
  return "";
}

fs::file_type tipo_piantato(Genere g) {
  switch (g) {
    case Genere::collegamento:
    case Genere::collegamento_al_nulla: return fs::file_type::symlink;
    case Genere::fifo: return fs::file_type::fifo;
    case Genere::cartella: return fs::file_type::directory;
    case Genere::file: return fs::file_type::regular;
  }
  return fs::file_type::none;
}

// A name in the hub and the commands that meet it: those refuse what is planted there, the others pass it over.
struct VoceHub {
  const char* nome;
  std::string percorso;  // relative to the hub
  bool cartella;         // the hub keeps a folder there
  bool push, pull, anteprima;
};

// Everything under a folder, links not followed: its kind and, for a file, a digest of its bytes, by relative path.
// `salta` leaves out a name of the first level (the hub, the copies).
std::map<std::string, std::string> elenco(const fs::path& cartella, const std::function<bool(const std::string&)>& salta) {
  std::map<std::string, std::string> out;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(cartella, ec), fine; !ec && it != fine; it.increment(ec)) {
    const fs::path rel = fs::relative(it->path(), cartella);
    if (salta(rel.begin()->string())) {
      if (it->symlink_status().type() == fs::file_type::directory) it.disable_recursion_pending();
      continue;
    }
    const auto tipo = it->symlink_status().type();
    std::string v = std::to_string(static_cast<int>(tipo));
    if (tipo == fs::file_type::regular) v += ":" + std::to_string(std::hash<std::string>{}(leggi_tutto(it->path())));
    out[rel.string()] = v;
  }
  return out;
}

// What a refused command must leave as it was in a copy: its synchronised rows, what it knows of the hub, its
// pending work.
std::string stato_della_copia(const std::string& file) {
  return impronta_sync(file) + "|" +
         valore(file, "SELECT group_concat(x, ';') FROM (SELECT project_fingerprint || ':' || last_known_hub_revision "
                      "AS x FROM hub_sync_state ORDER BY 1)") +
         "|" +
         valore(file, "SELECT group_concat(x, ';') FROM (SELECT package_uid || ':' || COALESCE(hub_revision, '-') "
                      "AS x FROM progress_package ORDER BY 1)") +
         "|" + valore(file, "SELECT count(*) FROM dirty_entity") + "|" +
         valore(file, "SELECT count(*) FROM audit_log WHERE pushed_in_package IS NULL");
}

// Plants `g` at `voce` in the hub. A link leads outside the hub: to what stood there, moved out, or to a new file
// or folder out there; a link to nothing names a place out there that must stay empty.
void pianta(const fs::path& hub, const VoceHub& voce, Genere g, const fs::path& fuori) {
  const fs::path p = hub / voce.percorso;
  const fs::path altrove = fuori / p.filename();
  switch (g) {
    case Genere::collegamento:
      if (fs::exists(fs::symlink_status(p))) {
        fs::rename(p, altrove);
      } else if (voce.cartella) {
        fs::create_directory(altrove);
      } else {
        std::ofstream(altrove) << "intatto";
      }
      fs::create_symlink(altrove, p);
      return;
    case Genere::collegamento_al_nulla:
      fs::remove_all(p);
      fs::create_symlink(fuori / "nulla" / p.filename(), p);
      return;
    case Genere::fifo:
      fs::remove_all(p);
      ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
      return;
    case Genere::cartella:
      fs::remove_all(p);
      fs::create_directory(p);
      return;
    case Genere::file:
      fs::remove_all(p);
      std::ofstream(p) << "intatto";
      return;
  }
}

}  // namespace

// Every name the hub keeps a file or a folder at, with every kind of thing that is not what it should be: a link
// (to something outside the hub, or to nothing), a FIFO, a folder where a file belongs, a file where a folder does.
// The pull preview, the pull and the push each either meet it and are refused at once with a sentence that names it,
// or do not need it and pass it over; none waits on a FIFO, none writes anything outside the hub, a refused one
// leaves its copy as it was, and what was planted stays where it is.
namespace {

// One test per name of the hub, each trying every kind of thing planted there: all the names in one test ran for
// minutes on a loaded machine.
const VoceHub kVociHub[] = {
    {"file_hub", "hub.evmproj", false, true, true, true},
    {"giornale_del_file_hub", "hub.evmproj-journal", false, true, false, false},
    {"file_di_stato", "hub_state.json", false, true, false, false},
    {"temporaneo_dello_stato", "hub_state.tmp", false, false, false, false},
    {"lock", "hub.lock", false, true, false, false},
    {"cartella_applied", "applied", true, true, true, true},
    {"cartella_incoming", "incoming", true, true, false, false},
    {"package_in_applied", "applied/" + kPacchetto2, false, true, true, true},
    {"package_estraneo_in_incoming", "incoming/0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b.json", false, false, false,
     false},
};

}  // namespace

class OgniNomeDellHubVuoleIlSuoGenere : public testing::TestWithParam<VoceHub> {};

TEST_P(OgniNomeDellHubVuoleIlSuoGenere, PerOgniGenere) {
  const VoceHub& voce = GetParam();
  struct Comando {
    const char* nome;
    bool VoceHub::*incontra;
    bool sulla_copia_b;
  };
  const Comando comandi[] = {{"sync_anteprima_pull", &VoceHub::anteprima, true},
                             {"sync_pull", &VoceHub::pull, true},
                             {"sync_push", &VoceHub::push, false}};
  for (Genere g : {Genere::collegamento, Genere::collegamento_al_nulla, Genere::fifo,
                   voce.cartella ? Genere::file : Genere::cartella}) {
    SCOPED_TRACE(std::string(voce.nome) + "_" + nome_genere(g));
    Hub h;
    const fs::path fuori = h.c.percorso() / "fuori";
    fs::create_directory(fuori);
    pianta(h.hub, voce, g, fuori);
    if (HasFatalFailure()) return;
    const fs::path p = h.hub / voce.percorso;
    auto fuori_dall_hub = [&](const std::string& primo) {
      return primo == "hub" || primo.starts_with("a.evmproj") || primo.starts_with("b.evmproj");
    };
    const auto prima = elenco(h.c.percorso(), fuori_dall_hub);
    std::string attesa;
    if (g == Genere::collegamento || g == Genere::collegamento_al_nulla) {
      attesa = collegamento_rifiutato(p.string());
    } else if (voce.cartella) {
      attesa = non_cartella(p.string());
    } else {
      attesa = non_file_regolare(p.string());
    }
    const std::vector<std::string> fifo = g == Genere::fifo ? std::vector<std::string>{p.string()}
                                                            : std::vector<std::string>{};
    for (const Comando& c : comandi) {
      SCOPED_TRACE(c.nome);
      const std::string& copia = c.sulla_copia_b ? h.b : h.a;
      const std::string copia_prima = stato_della_copia(copia);
      Json r = senza_attese([&] { return comando(c.nome, {{"percorso", copia}}); }, fifo);
      ASSERT_TRUE(r.is_object()) << r.dump();
      if (voce.*c.incontra) {
        EXPECT_NE(r.value("errore", "").find(attesa), std::string::npos) << r.dump();
        EXPECT_EQ(stato_della_copia(copia), copia_prima);
      } else {
        EXPECT_FALSE(r.contains("errore")) << r.dump();
      }
      EXPECT_EQ(fs::symlink_status(p).type(), tipo_piantato(g));
    }
    EXPECT_EQ(elenco(h.c.percorso(), fuori_dall_hub), prima);
    EXPECT_FALSE(fs::exists(fs::symlink_status(fuori / "nulla")));
  }
}

INSTANTIATE_TEST_SUITE_P(FileSpecialiHub, OgniNomeDellHubVuoleIlSuoGenere, testing::ValuesIn(kVociHub),
                         [](const auto& i) { return std::string(i.param.nome); });

namespace {

// The hub file to swap for a FIFO once it has been looked at, and before SQLite opens it.
std::string da_scambiare_con_una_fifo;

void scambia_con_una_fifo(std::string_view punto) {
  if (punto != "hub.file_visto" || da_scambiare_con_una_fifo.empty()) return;
  const std::string file = std::exchange(da_scambiare_con_una_fifo, std::string());
  fs::rename(file, file + ".altrove");
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
}

}  // namespace

// The hub file is looked at before SQLite opens it for reading, and a FIFO may take its name in between: SQLite's
// read-only open would wait there for a writer. The re-join that reads it is refused at once, naming the FIFO, and
// the copy stays as it was.
TEST(FileSpecialiHub, UnaFifoMessaAlPostoDelFileHubDopoIlControlloNonTrattieneLApertura) {
  Hub h;
  const std::string file = (h.hub / "hub.evmproj").string();
  const std::string prima = stato_della_copia(h.b);
  da_scambiare_con_una_fifo = file;
  sincro::imposta_gancio_guasti(&scambia_con_una_fifo);
  Json r = senza_attese([&] { return comando("sync_riparti_da_hub", {{"percorso", h.b}}); }, {file});
  sincro::imposta_gancio_guasti(nullptr);
  EXPECT_TRUE(da_scambiare_con_una_fifo.empty()) << "the hub file was never opened for reading";
  EXPECT_EQ(r.value("errore", ""), non_file_regolare(file)) << r.dump();
  EXPECT_EQ(fs::symlink_status(file).type(), fs::file_type::fifo);
  EXPECT_EQ(stato_della_copia(h.b), prima);
}

namespace {

// A folder of the hub (or the hub folder itself) to swap, at a named step of a push, for a symbolic link to a folder
// outside the hub: what stood there is moved aside inside the shared folder, as anybody who can write it could do.
struct Scambio {
  std::string punto;
  fs::path cartella;
  fs::path fuori;
  bool fatto = false;
  // Something stood in the link's target at a later step: a failing push may remove what it wrote before it ends.
  bool scritto_fuori = false;
};
Scambio scambio;

void scambia_con_un_collegamento(std::string_view punto) {
  if (scambio.fatto) {
    std::error_code ec;
    if (!fs::is_empty(scambio.fuori, ec)) scambio.scritto_fuori = true;
    return;
  }
  if (punto != scambio.punto) return;
  scambio.fatto = true;
  fs::rename(scambio.cartella, scambio.cartella.string() + ".spostata");
  fs::create_directory(scambio.fuori);
  fs::create_symlink(scambio.fuori, scambio.cartella);
}

}  // namespace

// A folder the push has looked at may be swapped for a link before the push writes into it. Every write goes
// through the folder as it was opened, never through its name again: nothing lands in the link's target, and the
// push either fails with a sentence, leaving its copy as it was, or is accepted in the hub folder it opened.
TEST(FileSpecialiHub, UnaCartellaScambiataConUnCollegamentoDopoIlControlloNonRiceveScritture) {
  struct Caso {
    const char* nome;
    const char* cartella;  // relative to the hub; empty: the hub folder itself
    const char* punto;     // the step after which it is swapped
  };
  const Caso casi[] = {
      {"incoming_prima_del_package", "incoming", "push.incoming_aperta"},
      {"applied_prima_dell_archiviazione", "applied", "push.applied_aperta"},
      {"hub_prima_del_lock", "", "push.pacchetto_scritto"},
      {"hub_prima_del_file_di_stato", "", "push.hub_confermato"},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    Hub h;
    const fs::path fuori = h.c.percorso() / "fuori";
    const std::string copia_prima = stato_della_copia(h.a);
    scambio = Scambio{c.punto, *c.cartella ? h.hub / c.cartella : h.hub, fuori};
    sincro::imposta_gancio_guasti(&scambia_con_un_collegamento);
    Json r = comando("sync_push", {{"percorso", h.a}});
    sincro::imposta_gancio_guasti(nullptr);
    ASSERT_TRUE(scambio.fatto) << "the push never got to " << c.punto << ": " << r.dump();
    EXPECT_EQ(fs::symlink_status(scambio.cartella).type(), fs::file_type::symlink);
    EXPECT_TRUE(fs::is_empty(fuori)) << fs::directory_iterator(fuori)->path();
    EXPECT_FALSE(scambio.scritto_fuori);
    ASSERT_TRUE(r.is_object()) << r.dump();
    if (r.contains("errore")) {
      const std::string e = r["errore"].get<std::string>();
      EXPECT_FALSE(e.empty());
      EXPECT_EQ(e.find("errore interno"), std::string::npos) << e;
      EXPECT_EQ(stato_della_copia(h.a), copia_prima) << e;
    } else {
      EXPECT_EQ(r.dump(), R"({"inviato":true,"nuovaRevisione":2})");
    }
  }
}

// The hub folder's own name is not followed by a push either: were it a link, the folder a push writes into would
// be wherever the link pointed when the push opened it. The push is refused with the sentence that names it, and the
// folder the link leads to is left as it was.
TEST(FileSpecialiHub, UnaCartellaDellHubCheECollegamentoNonRiceveIlPush) {
  Hub h;
  const fs::path vera = h.c.percorso() / "hub-vera";
  fs::rename(h.hub, vera);
  fs::create_directory_symlink(vera, h.hub);
  const auto prima = elenco(vera, [](const std::string&) { return false; });
  const std::string copia_prima = stato_della_copia(h.a);
  Json r = comando("sync_push", {{"percorso", h.a}});
  EXPECT_EQ(r.value("errore", ""), collegamento_rifiutato(h.hub.string())) << r.dump();
  EXPECT_EQ(elenco(vera, [](const std::string&) { return false; }), prima);
  EXPECT_EQ(stato_della_copia(h.a), copia_prima);
}
