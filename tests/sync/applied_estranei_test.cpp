// Files in the hub's applied/ folder that are not this hub's packages: the old hub's revisions copied beside the new
// hub's after a move, or another project's package. Every command counts the hub's revision alike, names each such
// file (never a genuine one) with what to do, never sends the user to start again from the hub file, and once the
// files are taken away the team goes on.
#include <gtest/gtest.h>

#include "evm-sync/conta_applied.h"
#include "evm-sync/package.h"
#include "evm-sync/trasporto.h"
#include "tests/sync/rete_copie.h"

using namespace prova_sync;
namespace fs = std::filesystem;

namespace {

// Three copies at revision 1, each named by its letter.
struct Squadra {
  CopieInRete r{3, con_task({"Scavo", "Getto", "Collaudo", "Varo"})};
  const std::string& a = r.copie[0];
  const std::string& b = r.copie[1];
  const std::string& c = r.copie[2];
};

fs::path file_di(const fs::path& hub, int64_t revisione) {
  auto elenco = sincro::elenca_applied(hub);
  EXPECT_TRUE(elenco.has_value());
  for (const auto& f : *elenco) {
    if (f.revisione == revisione) return hub / "applied" / f.nome;
  }
  ADD_FAILURE() << "nessun file della revisione " << revisione;
  return {};
}

// What every command must answer: the foreign files named, with the way on; the genuine ones never named, and never
// the re-join the screen offers for "riparti dal file dell'hub". `prima`: what the sentence opens with before the
// way on (another project's package is refused by its signature first).
void dice_di_toglierli(const std::string& e, const std::vector<std::string>& estranei,
                       const std::vector<std::string>& genuini, const std::string& perche,
                       const std::string& prima = "") {
  for (const auto& n : estranei) EXPECT_NE(e.find(n + " (" + perche + ")"), std::string::npos) << e;
  for (const auto& n : genuini) EXPECT_EQ(e.find(n), std::string::npos) << e;
  EXPECT_TRUE(e.starts_with(prima + "nella cartella applied/ dell'hub ")) << e;
  EXPECT_NE(e.find("— per andare avanti, togli"), std::string::npos) << e;
  EXPECT_NE(e.find("i package di questo hub restano dove sono"), std::string::npos) << e;
  EXPECT_EQ(e.find("riparti dal file dell'hub"), std::string::npos) << e;
  EXPECT_EQ(e.find("push rifiutato"), std::string::npos) << e;
}

// a founds a hub in a new folder and pushes a version there as its revision 1; b and c stay on the old hub.
fs::path fonda_da_a(Squadra& s) {
  const fs::path nuovo = s.r.c.file("nuovo-hub");
  EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", s.a}, {"cartella", nuovo.string()}}).is_null());
  rinomina(s.a, "Varo", "Varo A");
  EXPECT_EQ(ok("sync_push", {{"percorso", s.a}})["nuovaRevisione"], 1);
  return nuovo;
}

std::vector<std::string> nomi(const std::vector<fs::path>& p) {
  std::vector<std::string> out;
  for (const auto& x : p) out.push_back(x.filename().string());
  return out;
}

}  // namespace

// The team moves by founding a new hub; the old folder's revisions 2–4 are copied beside the new hub's revision 1
// (same project, valid signatures, filed by the old hub). Pull, preview, push and status count the new hub's own
// revision; each command names the three old files; once they are taken away the team goes on.
TEST(AppliedEstranei, IPackageDelVecchioHubCopiatiNelNuovoSonoNominati) {
  Squadra s;
  for (const char* nome : {"Scavo", "Getto", "Collaudo"}) {
    rinomina(s.a, nome, std::string(nome) + " A");
    ok("sync_push", {{"percorso", s.a}});
  }
  for (const auto& f : {s.b, s.c}) EXPECT_EQ(ok("sync_pull", {{"percorso", f}})["nuovaRevisione"], 4);
  const fs::path vecchio = s.r.hub;
  const fs::path nuovo = s.r.c.file("nuovo-hub");
  ASSERT_TRUE(ok("sync_configura_hub", {{"percorso", s.a}, {"cartella", nuovo.string()}}).is_null());
  rinomina(s.a, "Varo", "Varo A");
  EXPECT_EQ(ok("sync_push", {{"percorso", s.a}})["nuovaRevisione"], 1);
  for (const auto& f : {s.b, s.c}) ASSERT_TRUE(ok("sync_configura_hub", {{"percorso", f}, {"cartella", nuovo.string()}}).is_null());
  const fs::path genuino = file_di(nuovo, 1);
  std::vector<fs::path> copiati;
  for (int64_t rev = 2; rev <= 4; ++rev) {
    const fs::path da = file_di(vecchio, rev);
    copiati.push_back(nuovo / "applied" / da.filename());
    fs::copy_file(da, copiati.back());
  }
  rinomina(s.b, "Scavo A", "Scavo B");

  // b has not taken revision 1 yet, c neither and has nothing to push, a is at 1 with nothing to push.
  for (const auto& [f, nome] : std::vector<std::pair<std::string, const char*>>{{s.b, "sync_pull"},
                                                                                {s.b, "sync_anteprima_pull"},
                                                                                {s.b, "sync_push"},
                                                                                {s.c, "sync_pull"},
                                                                                {s.a, "sync_pull"}}) {
    SCOPED_TRACE(std::string(nome) + " " + f);
    dice_di_toglierli(errore_di(nome, {{"percorso", f}}), nomi(copiati), {genuino.filename().string()},
                      "un package di questo progetto che questo hub non ha accettato, come quelli dell'hub lasciato "
                      "con uno spostamento");
  }
  // The status counts what the hub holds: revision 1, not the old files' 4.
  EXPECT_EQ(ok("sync_stato", {{"percorso", s.b}})["revisioneHub"], 1);
  auto stato = sincro::leggi_stato_hub(nuovo);
  ASSERT_TRUE(stato.has_value());
  EXPECT_EQ(stato->revision, 1);

  for (const auto& p : copiati) fs::remove(p);
  sincronizza_copie(s.r.copie);
  copie_convergono(s.r.copie, (nuovo / "hub.evmproj").string());
  EXPECT_EQ(valore(s.c, "SELECT group_concat(name, ',') FROM (SELECT name FROM task ORDER BY name)"),
            "Collaudo A,Getto A,Scavo B,Varo A");
}

// Another project's package in applied/: beside the genuine revision 2, or beyond the hub's revision. Every command
// refuses it by its signature, names that file, never the genuine one, and says to take it away; after that the team
// goes on.
TEST(AppliedEstranei, IlPackageDiUnAltroProgettoENominatoDaOgniComando) {
  struct Caso {
    const char* nome;
    int64_t revisione;  // the number the foreign file is put under
  };
  for (const Caso k : {Caso{"accanto_alla_revisione_2", 2}, Caso{"oltre_la_revisione_dell_hub", 3}}) {
    SCOPED_TRACE(k.nome);
    Squadra s;
    rinomina(s.a, "Scavo", "Scavo A");
    EXPECT_EQ(ok("sync_push", {{"percorso", s.a}})["nuovaRevisione"], 2);
    EXPECT_EQ(ok("sync_pull", {{"percorso", s.c}})["nuovaRevisione"], 2);
    // Another project, its own hub, one package.
    const std::string altro = s.r.c.file("altro.evmproj");
    const fs::path altro_hub = s.r.c.file("altro-hub");
    ok("nuovo_progetto", {{"percorso", altro}, {"nome", "Diga"}});
    ok("crea_task", {{"percorso", altro}, {"input", {{"nome", "Paratoia"}, {"durataGiorni", 3}}}});
    salva_versione(altro);
    ok("sync_configura_hub", {{"percorso", altro}, {"cartella", altro_hub.string()}});
    ok("sync_push", {{"percorso", altro}});
    const fs::path suo = file_di(altro_hub, 1);
    const std::string uid = suo.filename().string().substr(21);
    const std::vector<std::string> genuini{file_di(s.r.hub, 1).filename().string(),
                                           file_di(s.r.hub, 2).filename().string()};
    const fs::path estraneo = fs::path(s.r.hub) / "applied" / sincro::nome_applied(k.revisione, uid);
    fs::copy_file(suo, estraneo);
    rinomina(s.b, "Getto", "Getto B");
    rinomina(s.c, "Collaudo", "Collaudo C");

    // b is at 1 with a version to push, c at 2 with a version to push, a at 2 with nothing to push.
    for (const auto& [f, nome] : std::vector<std::pair<std::string, const char*>>{{s.b, "sync_pull"},
                                                                                  {s.b, "sync_anteprima_pull"},
                                                                                  {s.b, "sync_push"},
                                                                                  {s.c, "sync_push"},
                                                                                  {s.c, "sync_anteprima_pull"},
                                                                                  {s.a, "sync_pull"}}) {
      SCOPED_TRACE(std::string(nome) + " " + f);
      const std::string prima = leggi_tutto(f);
      dice_di_toglierli(errore_di(nome, {{"percorso", f}}), {estraneo.filename().string()}, genuini,
                        "un package di un altro progetto",
                        estraneo.filename().string() +
                            ": firma non valida: secret di progetto errato o file manomesso — ");
      EXPECT_TRUE(leggi_tutto(f) == prima);
    }
    EXPECT_EQ(ok("sync_stato", {{"percorso", s.b}})["revisioneHub"], 2);
    EXPECT_TRUE(fs::exists(estraneo));

    fs::remove(estraneo);
    s.r.sincronizza();
    s.r.convergono();
    EXPECT_EQ(valore(s.b, "SELECT group_concat(name, ',') FROM (SELECT name FROM task ORDER BY name)"),
              "Collaudo C,Getto B,Scavo A,Varo");
  }
}

// The count itself, case by case: the hub file at revision 2 (packages p1, p2; q2 recorded under the hub it was
// founded from), this project's fingerprint "F".
TEST(AppliedEstranei, IlContoDistingueIFileDiQuestoHub) {
  auto testo = [](const std::string& impronta, std::optional<int64_t> base) {
    sincro::Package p;
    p.meta.package_uid = "x";
    p.meta.project_fingerprint = impronta;
    p.meta.base_revision = base;
    p.meta.created_at = "2026-12-16T10:00:00Z";
    return sincro::package_in_file(sincro::firma_package(std::move(p), "segreto"));
  };
  sincro::RegistroFileHub registro;
  registro.revisione = 2;
  registro.impronta = "F";
  registro.propri = {{1, "p1"}, {2, "p2"}};
  registro.di_altri_hub = {"q2"};
  struct Caso {
    const char* nome;
    sincro::FileApplied file;
    std::optional<std::string> contenuto;  // none: the file cannot be read
    std::optional<sincro::Estraneita> atteso;
  };
  const Caso casi[] = {
      {"revisione_registrata", {2, "p2", "2_p2.json"}, std::nullopt, std::nullopt},
      {"registrata_da_un_hub_precedente", {3, "q2", "3_q2.json"}, testo("F", 2), sincro::Estraneita::altro_hub},
      {"altro_package_alla_revisione_registrata_stesso_progetto", {2, "z", "2_z.json"}, testo("F", 1),
       sincro::Estraneita::altro_hub},
      {"altro_package_alla_revisione_registrata_altro_progetto", {2, "z", "2_z.json"}, testo("G", 1),
       sincro::Estraneita::altro_progetto},
      {"altro_package_alla_revisione_registrata_illeggibile_resta_ai_lettori", {2, "z", "2_z.json"}, std::nullopt,
       std::nullopt},
      {"package_registrato_con_un_altro_numero", {3, "p1", "3_p1.json"}, testo("F", 2), sincro::Estraneita::altro_hub},
      {"oltre_il_file_costruito_sulla_revisione_prima", {3, "n", "3_n.json"}, testo("F", 2), std::nullopt},
      {"oltre_il_file_costruito_su_un_altra_revisione", {3, "n", "3_n.json"}, testo("F", 1),
       sincro::Estraneita::altro_hub},
      {"oltre_il_file_altro_progetto", {3, "n", "3_n.json"}, testo("G", 2), sincro::Estraneita::altro_progetto},
      {"oltre_il_file_illeggibile_resta_ai_lettori", {3, "n", "3_n.json"}, std::nullopt, std::nullopt},
      {"revisione_zero", {0, "n", "0_n.json"}, testo("F", std::nullopt), sincro::Estraneita::sconosciuto},
  };
  for (const auto& k : casi) {
    SCOPED_TRACE(k.nome);
    auto leggi = [&](const sincro::FileApplied&) -> Result<std::string> {
      if (!k.contenuto) return errore(std::string("illeggibile"));
      return *k.contenuto;
    };
    auto conto = sincro::conta_applied({k.file}, &registro, "F", 0, leggi);
    if (k.atteso) {
      ASSERT_EQ(conto.estranei.size(), 1u);
      EXPECT_TRUE(conto.propri.empty());
      EXPECT_EQ(conto.estranei[0].perche, *k.atteso);
    } else {
      EXPECT_TRUE(conto.estranei.empty());
      ASSERT_EQ(conto.propri.size(), 1u);
    }
  }
  // Without the hub file's record, files up to the revision the caller skips are not opened.
  int letti = 0;
  auto conto = sincro::conta_applied({{1, "a", "1_a.json"}, {2, "b", "2_b.json"}}, nullptr, "F", 1,
                                     [&](const sincro::FileApplied&) -> Result<std::string> {
                                       ++letti;
                                       return testo("F", 1);
                                     });
  EXPECT_EQ(letti, 1);
  EXPECT_EQ(conto.propri.size(), 2u);
}

// The sentence itself: another project's package is refused by its signature first, the first such file in the
// listing's order, and the way on that names every foreign file follows; without one, the way on stands alone.
TEST(AppliedEstranei, LaFraseMetteLaFirmaDelPackageDiUnAltroProgettoPrima) {
  using sincro::Estraneita;
  const sincro::FileEstraneo vecchio{{2, "v", "2_v.json"}, Estraneita::altro_hub};
  const sincro::FileEstraneo altro{{3, "x", "3_x.json"}, Estraneita::altro_progetto};
  const sincro::FileEstraneo altro_ancora{{4, "y", "4_y.json"}, Estraneita::altro_progetto};
  const std::string firma = ": firma non valida: secret di progetto errato o file manomesso — ";
  const std::string via_uno = " — per andare avanti, toglilo dalla cartella /h/applied (spostalo altrove o cancellalo); "
                              "i package di questo hub restano dove sono";
  struct Caso {
    const char* nome;
    std::vector<sincro::FileEstraneo> estranei;
    std::string atteso;
  };
  const Caso casi[] = {
      {"solo_del_vecchio_hub",
       {vecchio},
       "nella cartella applied/ dell'hub c'è un file che non è di questo hub: 2_v.json (un package di questo progetto "
       "che questo hub non ha accettato, come quelli dell'hub lasciato con uno spostamento)" + via_uno},
      {"di_un_altro_progetto",
       {altro},
       "3_x.json" + firma + "nella cartella applied/ dell'hub c'è un file che non è di questo hub: 3_x.json (un package "
       "di un altro progetto)" + via_uno},
      {"misti",
       {vecchio, altro, altro_ancora},
       "3_x.json" + firma + "nella cartella applied/ dell'hub ci sono file che non sono di questo hub: 2_v.json (un "
       "package di questo progetto che questo hub non ha accettato, come quelli dell'hub lasciato con uno "
       "spostamento), 3_x.json (un package di un altro progetto), 4_y.json (un package di un altro progetto) — per "
       "andare avanti, toglili dalla cartella /h/applied (spostali altrove o cancellali); i package di questo hub "
       "restano dove sono"},
  };
  for (const auto& k : casi) {
    SCOPED_TRACE(k.nome);
    EXPECT_EQ(sincro::frase_estranei(k.estranei, "/h/applied"), k.atteso);
  }
}

// What the folder cannot tell: b pushes to the old hub after a founded the new one, and that package is copied into
// the new hub's applied/ under its own name, the number right after the new hub's revision, built on the one before
// it. A package names no hub, and neither hub file records it, so it reads as a push of this hub that ended after
// filing its package and before the hub file took it: the hub takes it as its next revision, as it must take such a
// push's. Nothing is named to be taken away, and no edit is lost: every copy ends with both edits and the hub file.
TEST(AppliedEstranei, IlPackageDelVecchioHubAllaRevisioneSeguenteEPresoDalNuovo) {
  Squadra s;
  const fs::path vecchio = s.r.hub;
  const fs::path nuovo = fonda_da_a(s);
  rinomina(s.b, "Scavo", "Scavo B");
  EXPECT_EQ(ok("sync_push", {{"percorso", s.b}})["nuovaRevisione"], 2);
  const fs::path da = file_di(vecchio, 2);
  const fs::path copiato = nuovo / "applied" / da.filename();
  fs::copy_file(da, copiato);

  auto conto = sincro::conta_applied_hub(nuovo);
  ASSERT_TRUE(conto.has_value()) << conto.error();
  EXPECT_TRUE(conto->estranei.empty());
  ASSERT_EQ(conto->propri.size(), 2u);
  EXPECT_EQ(conto->propri.back().nome, copiato.filename().string());

  punta_e_riparti(s.c, nuovo.string());
  EXPECT_EQ(ok("sync_pull", {{"percorso", s.c}})["nuovaRevisione"], 2);
  rinomina(s.c, "Getto", "Getto C");
  EXPECT_EQ(ok("sync_push", {{"percorso", s.c}})["nuovaRevisione"], 3);
  punta_e_riparti(s.b, nuovo.string());
  s.r.sincronizza();
  copie_convergono(s.r.copie, (nuovo / "hub.evmproj").string());
  EXPECT_TRUE(fs::exists(copiato));
  for (const auto& f : s.r.copie) {
    EXPECT_EQ(valore(f, "SELECT group_concat(name, ',') FROM (SELECT name FROM task ORDER BY name)"),
              "Collaudo,Getto C,Scavo B,Varo A")
        << f;
  }
}

// An old hub's package copied into the new hub's applied/ past a revision the new hub never filed: the revision
// missing there is in neither the folder nor hub.evmproj. Pull and preview say what the push says (the hub folder is
// damaged, the way on is a new hub from an up-to-date copy), never the re-join, which would start from that very hub
// file and meet the same gap at once; the way on they name gets the team going.
TEST(AppliedEstranei, UnaRevisioneMancanteOltreIlFileHubNonMandaARipartire) {
  Squadra s;
  const fs::path vecchio = s.r.hub;
  const fs::path nuovo = fonda_da_a(s);
  for (const char* nome : {"Scavo", "Getto"}) {
    rinomina(s.b, nome, std::string(nome) + " B");
    ok("sync_push", {{"percorso", s.b}});
  }
  fs::copy_file(file_di(vecchio, 3), nuovo / "applied" / file_di(vecchio, 3).filename());
  ASSERT_TRUE(ok("sync_configura_hub", {{"percorso", s.c}, {"cartella", nuovo.string()}}).is_null());
  rinomina(s.a, "Collaudo", "Collaudo A");

  const std::string danneggiata =
      "la cartella dell'hub è danneggiata — per andare avanti, porta l'hub in una cartella nuova da una copia "
      "aggiornata";
  for (const auto& [f, nome] : std::vector<std::pair<std::string, const char*>>{{s.c, "sync_anteprima_pull"},
                                                                                {s.c, "sync_pull"},
                                                                                {s.a, "sync_anteprima_pull"},
                                                                                {s.a, "sync_pull"},
                                                                                {s.a, "sync_push"}}) {
    SCOPED_TRACE(std::string(nome) + " " + f);
    const std::string e = errore_di(nome, {{"percorso", f}});
    EXPECT_NE(e.find("manca il package della revisione 2 nella cartella applied/ dell'hub"), std::string::npos) << e;
    EXPECT_NE(e.find(danneggiata), std::string::npos) << e;
    EXPECT_EQ(e.find("riparti dal file dell'hub"), std::string::npos) << e;
  }

  // The way on: a, up to date there, founds a hub in a new folder; the others follow it.
  const fs::path terzo = s.r.c.file("terzo-hub");
  ASSERT_TRUE(ok("sync_configura_hub", {{"percorso", s.a}, {"cartella", terzo.string()}}).is_null());
  for (const auto& f : {s.b, s.c}) punta_e_riparti(f, terzo.string());
  s.r.sincronizza();
  copie_convergono(s.r.copie, (terzo / "hub.evmproj").string());
  EXPECT_EQ(valore(s.c, "SELECT group_concat(name, ',') FROM (SELECT name FROM task ORDER BY name)"),
            "Collaudo A,Getto B,Scavo B,Varo A");
}
