// A row left out of a pull is offered again at the next one. Meanwhile the hub may have changed it without a row of
// its own saying so: a deletion emptied its link to a task that this copy then kept, or the user it names gave way
// to the same person's user made on another copy. The row offered again must end as every other copy has it, and
// the copies converge.
#include <gtest/gtest.h>

#include "tests/sync/rete_copie.h"

using namespace prova_sync;

namespace {

int64_t id_di(const std::string& f, const std::string& sql) {
  const std::string v = valore(f, sql);
  EXPECT_FALSE(v.empty()) << f << ": " << sql;
  return v.empty() ? -1 : std::stoll(v);
}

void progetto_con_un_task(const std::string& a) {
  ok("crea_wbs", {{"percorso", a}, {"codice", "1"}, {"nome", "Opere"}});
  ok("crea_task", {{"percorso", a}, {"input", {{"nome", "Scavo"}, {"codiceWbs", "1"}, {"durataGiorni", 5}}}});
}

// Preview, then apply with `lato` for every conflict and every incoming row of `tabella` left out.
Json pull_lasciando_fuori(const std::string& f, const std::string& tabella, const std::string& lato) {
  Json a = ok("sync_anteprima_pull", {{"percorso", f}});
  Json ris = Json::array(), escludi = Json::array();
  for (const auto& k : a["conflitti"]) {
    Json campo = k["tipo"]["tipo"] == "campoDiverso" ? k["tipo"]["campo"] : Json(nullptr);
    ris.push_back({{"entity", k["entity"]}, {"entityGlobalUid", k["entityGlobalUid"]}, {"campo", campo},
                   {"lato", lato}});
  }
  for (const auto& r : a["righe"]) {
    if (r["entity"] == tabella) escludi.push_back({{"entity", r["entity"]}, {"entityGlobalUid", r["entityGlobalUid"]}});
  }
  EXPECT_EQ(escludi.size(), 1u) << a.dump();
  return comando("sync_applica_pull", {{"percorso", f}, {"risoluzioni", ris}, {"escludi", escludi}});
}

// A site register row linked to the task (an open point or a punch item) on the first copy, then the task deleted
// there in a later version; the second copy renamed the task, answers the deletion and leaves the row out. Once the
// row comes back it is linked to the task where the task was kept, as it would be had it not been left out, and
// unlinked where the deletion stood; the copies converge either way.
struct CasoLegame {
  const char* nome;
  const char* tabella;
  const char* comando;
  const char* lato;   // the second copy's answer to the deletion
  bool insieme;       // the row's version and the deletion's reach the hub in one push
  bool push_prima;    // the second copy pushes before the pull that brings the row back
};

const CasoLegame kCasiLegame[] = {
    {"punto_aperto_task_tenuto_e_spinto", "open_point", "open_point_crea", "mio", true, true},
    {"punto_aperto_task_tenuto_non_spinto", "open_point", "open_point_crea", "mio", true, false},
    {"punch_task_tenuto_spinto_a_parte", "punch_item", "punch_list_crea", "mio", false, true},
    {"punch_task_tenuto_non_spinto", "punch_item", "punch_list_crea", "mio", false, false},
    {"punto_aperto_task_lasciato_andare", "open_point", "open_point_crea", "loro", true, false},
    {"punch_task_lasciato_andare", "punch_item", "punch_list_crea", "loro", false, true},
};

void PrintTo(const CasoLegame& c, std::ostream* os) { *os << c.nome; }

class RiproposteLegame : public ::testing::TestWithParam<CasoLegame> {};

TEST_P(RiproposteLegame, RigaTornataSegueIlTask) {
  const CasoLegame& caso = GetParam();
  const bool tenuto = std::string(caso.lato) == "mio";
  CopieInRete r(3, progetto_con_un_task);
  const auto& a = r.copie[0];
  const auto& b = r.copie[1];
  const auto& c = r.copie[2];
  ok(caso.comando, {{"percorso", a}, {"descrizione", "Armatura"}, {"taskUid", "1"}, {"gravita", "major"},
                    {"priorita", "low"}});
  salva_versione(a);
  if (!caso.insieme) {
    ASSERT_EQ(comando("sync_push", {{"percorso", a}})["nuovaRevisione"], 2);
  }
  ok("task_elimina", {{"percorso", a}, {"id", id_di(a, "SELECT id FROM task WHERE name = 'Scavo'")}});
  salva_versione(a);
  ASSERT_EQ(comando("sync_push", {{"percorso", a}})["inviato"], true);

  ok("task_imposta_nome",
     {{"percorso", b}, {"id", id_di(b, "SELECT id FROM task WHERE name = 'Scavo'")}, {"nome", "Scavo a sezione"}});
  salva_versione(b);
  Json risposta = pull_lasciando_fuori(b, caso.tabella, caso.lato);
  ASSERT_FALSE(risposta.contains("errore")) << risposta.dump();
  EXPECT_EQ(valore(b, "SELECT COUNT(*) FROM " + std::string(caso.tabella)), "0");
  if (caso.push_prima) {
    Json spinto = comando("sync_push", {{"percorso", b}});
    ASSERT_FALSE(spinto.contains("errore")) << spinto.dump();
  }

  Json tornata = pull_con_scelta(b, [](const Json&) { return std::string("mio"); });
  ASSERT_FALSE(tornata.contains("errore")) << tornata.dump();
  const std::string legame = "SELECT COALESCE(t.name, '-') FROM " + std::string(caso.tabella) +
                             " x LEFT JOIN task t ON t.id = x.task_id";
  EXPECT_EQ(valore(b, legame), tenuto ? "Scavo a sezione" : "-");
  r.sincronizza();
  r.convergono();
  for (const auto& f : {a, b, c, r.file_hub()}) {
    EXPECT_EQ(valore(f, legame), tenuto ? "Scavo a sezione" : "-") << f;
  }
}

INSTANTIATE_TEST_SUITE_P(Casi, RiproposteLegame, ::testing::ValuesIn(kCasiLegame),
                         [](const ::testing::TestParamInfo<CasoLegame>& i) { return std::string(i.param.nome); });

// The same user id made on the first two copies, the first one's with a row that names it. A copy leaves that row
// out of the pull that meets the merge; when the row comes back it names the user that stays, on every copy.
struct CasoUtente {
  const char* nome;
  const char* lato;   // the side the second copy takes on the user
  bool terza;         // the row is left out by the third copy, after the second pushed its answer
  const char* tabella;
  const char* comando;
};

const CasoUtente kCasiUtente[] = {
    {"resta_il_mio_punto_aperto", "mio", false, "open_point", "open_point_crea"},
    {"resta_il_loro_punto_aperto", "loro", false, "open_point", "open_point_crea"},
    {"resta_il_mio_punch_terza_copia", "mio", true, "punch_item", "punch_list_crea"},
    {"resta_il_loro_punch_terza_copia", "loro", true, "punch_item", "punch_list_crea"},
};

void PrintTo(const CasoUtente& c, std::ostream* os) { *os << c.nome; }

class RiproposteUtente : public ::testing::TestWithParam<CasoUtente> {};

TEST_P(RiproposteUtente, RigaTornataNominaLUtenteCheResta) {
  const CasoUtente& caso = GetParam();
  CopieInRete r(3, progetto_con_un_task);
  const auto& a = r.copie[0];
  const auto& b = r.copie[1];
  const auto& c = r.copie[2];
  for (const auto& [f, nome] : {std::pair{a, "Mario A"}, std::pair{b, "Mario B"}}) {
    ok("crea_utente", {{"percorso", f}, {"attoreId", id_di(f, "SELECT id FROM user_profile WHERE user_uid = 'admin'")},
                       {"uid", "mrossi"}, {"nome", nome}, {"password", "chiave"}, {"ruoli", {"supervisore"}}});
  }
  ok(caso.comando, {{"percorso", a}, {"descrizione", "Permesso"}, {"gravita", "minor"}, {"priorita", "high"},
                    {"ownerUid", "mrossi"}});
  salva_versione(a);
  salva_versione(b);
  ASSERT_EQ(comando("sync_push", {{"percorso", a}})["nuovaRevisione"], 2);

  const std::string chi_lascia = caso.terza ? c : b;
  if (caso.terza) {
    Json unito = pull_con_scelta(b, [&](const Json&) { return std::string(caso.lato); });
    ASSERT_FALSE(unito.contains("errore")) << unito.dump();
    Json spinto_b = comando("sync_push", {{"percorso", b}});
    ASSERT_FALSE(spinto_b.contains("errore")) << spinto_b.dump();
    ok("crea_utente", {{"percorso", c}, {"attoreId", id_di(c, "SELECT id FROM user_profile WHERE user_uid = 'admin'")},
                       {"uid", "altro"}, {"nome", "Altro"}, {"password", "chiave"}, {"ruoli", {"supervisore"}}});
    salva_versione(c);
  }
  Json fuori = pull_lasciando_fuori(chi_lascia, caso.tabella, caso.lato);
  ASSERT_FALSE(fuori.contains("errore")) << fuori.dump();
  Json spinto = comando("sync_push", {{"percorso", chi_lascia}});
  ASSERT_FALSE(spinto.contains("errore")) << spinto.dump();

  Json tornata = pull_con_scelta(chi_lascia, [](const Json&) { return std::string("mio"); });
  ASSERT_FALSE(tornata.contains("errore")) << tornata.dump();
  r.sincronizza();
  r.convergono();
  const std::string proprietario = "SELECT p.user_uid FROM " + std::string(caso.tabella) +
                                   " x JOIN user_profile p ON p.id = x.owner_user_id";
  for (const auto& f : {a, b, c, r.file_hub()}) {
    EXPECT_EQ(valore(f, "SELECT COUNT(*) FROM user_profile WHERE user_uid = 'mrossi'"), "1") << f;
    EXPECT_EQ(valore(f, proprietario), "mrossi") << f;
  }
}

INSTANTIATE_TEST_SUITE_P(Casi, RiproposteUtente, ::testing::ValuesIn(kCasiUtente),
                         [](const ::testing::TestParamInfo<CasoUtente>& i) { return std::string(i.param.nome); });

}  // namespace
