// A copy that re-joins from the hub file carries its unpushed work over, and that work may hold a key the hub file
// holds too, because another copy made the same one meanwhile (two people each adding a task while this copy was
// behind). The re-join settles it as a pull does and the team goes on: a number (a task's UID, a column's place, a
// WBS code) becomes the next free one for this copy's row, a record that may exist once (a user id, a day's report)
// stays one record, the hub's, and the outcome names each. Where that record holds a value the hub accepted and this
// copy's differs, nothing is written over it unseen: the next pull preview asks which to keep.
#include <gtest/gtest.h>

#include <functional>

#include "evm-sync/riparti_domande.h"
#include "evm-sync/trasporto.h"
#include "evm-sync/uscita.h"
#include "tests/sync/rete_copie.h"

using namespace prova_sync;
namespace fs = std::filesystem;

namespace {

// Three copies at revision 1 with a task, a WBS node and a board of two columns.
struct Squadra {
  CopieInRete r{3, [](const std::string& a) {
                  ok("crea_wbs", {{"percorso", a}, {"codice", "1"}, {"nome", "Opere"}});
                  ok("crea_task", {{"percorso", a}, {"input", {{"nome", "Scavo"}, {"codiceWbs", "1"}}}});
                  const int64_t lavagna = ok("kanban_crea_lavagna", {{"percorso", a}, {"nome", "Squadra"}});
                  for (const char* col : {"Da fare", "Fatto"}) {
                    ok("kanban_crea_colonna",
                       {{"percorso", a}, {"boardId", lavagna}, {"nome", col}, {"isDone", col[0] == 'F'}});
                  }
                }};
  const std::string& a = r.copie[0];
  const std::string& b = r.copie[1];
  const std::string& c = r.copie[2];
};

std::string lista(const std::string& f, const std::string& sql) {
  return valore(f, "SELECT group_concat(x, ',') FROM (" + sql + ")");
}

int64_t lavagna(const std::string& f) { return std::stoll(valore(f, "SELECT id FROM kanban_board")); }

int64_t colonna(const std::string& f, const std::string& nome) {
  return std::stoll(valore(f, "SELECT id FROM kanban_column WHERE name = '" + nome + "'"));
}

// The board's columns put in the order of `nomi`.
void riordina(const std::string& f, std::initializer_list<const char*> nomi) {
  Json ordine = Json::array();
  for (const char* n : nomi) ordine.push_back(colonna(f, n));
  ok("kanban_riordina_colonne", {{"percorso", f}, {"boardId", lavagna(f)}, {"ordine", ordine}});
}

// Task 1 on the board with one card, «Carta», in «Da fare»: pushed by the first copy and taken by the others.
void con_una_scheda(Squadra& s) {
  ok("kanban_assegna_lavagna", {{"percorso", s.a}, {"uid", "1"}, {"boardId", lavagna(s.a)}});
  ok("kanban_crea_sottotask", {{"percorso", s.a}, {"taskUid", "1"}, {"colonnaId", colonna(s.a, "Da fare")},
                               {"nome", "Carta"}, {"puntiEffort", 1}});
  salva_versione(s.a);
  EXPECT_EQ(ok("sync_push", {{"percorso", s.a}})["nuovaRevisione"], 2);
  for (const auto& f : {s.b, s.c}) ok("sync_pull", {{"percorso", f}});
}

// The board given to task 1 and the column «Verifica» made, pushed as revision 2 and taken by the other copies.
void con_la_colonna_verifica(Squadra& s) {
  ok("kanban_assegna_lavagna", {{"percorso", s.a}, {"uid", "1"}, {"boardId", lavagna(s.a)}});
  ok("kanban_crea_colonna", {{"percorso", s.a}, {"boardId", lavagna(s.a)}, {"nome", "Verifica"}, {"isDone", false}});
  salva_versione(s.a);
  EXPECT_EQ(ok("sync_push", {{"percorso", s.a}})["nuovaRevisione"], 2);
  for (const auto& f : {s.b, s.c}) ok("sync_pull", {{"percorso", f}});
}

// The id of the copy's only card.
int64_t scheda(const std::string& f) { return std::stoll(valore(f, "SELECT id FROM kanban_subtask")); }

// The copy's only card renamed, and the version saved.
void rinomina_scheda(const std::string& f, const std::string& nome) {
  ok("kanban_modifica_sottotask", {{"percorso", f},
                                   {"id", scheda(f)},
                                   {"nome", nome},
                                   {"puntiEffort", 1}});
  salva_versione(f);
}

void elimina_scheda(const std::string& f) {
  ok("kanban_elimina_sottotask", {{"percorso", f}, {"id", scheda(f)}});
}

void nota_sulla_scheda(const std::string& f, const std::string& testo) {
  ok("kanban_crea_nota_sottotask", {{"percorso", f}, {"subtaskId", scheda(f)}, {"contenuto", testo}});
  salva_versione(f);
}

// Whether a deletion question names a card among the rows that go or stay with its row.
bool nomina_una_scheda(const Json& conflitto) {
  for (const auto& d : conflitto["tipo"]["dipendenti"]) {
    if (d["entity"] == "kanban_subtask") return true;
  }
  return false;
}

std::string colonne(const std::string& f) {
  return lista(f, "SELECT position || ' ' || name AS x FROM kanban_column ORDER BY position");
}

// `chi` pulls answering every question `lato`; the team then syncs until every copy holds the cards `schede` (their
// names, in order) and `task` tasks.
void risponde_e_si_converge(Squadra& s, const std::string& chi, const std::string& lato, const std::string& schede,
                            const std::string& task) {
  Json p = pull_con_scelta(chi, [&](const Json&) { return lato; });
  ASSERT_FALSE(p.contains("errore")) << p.dump();
  s.r.sincronizza();
  s.r.convergono();
  for (const auto& f : s.r.copie) {
    EXPECT_EQ(lista(f, "SELECT name AS x FROM kanban_subtask"), schede) << f;
    EXPECT_EQ(valore(f, "SELECT COUNT(*) FROM task"), task) << f;
  }
}

// The hub loses its newest package (of `pacchetti`), which `chi` never took: its way on is the re-join.
Json perde_l_ultimo_e_riparte(const std::string& hub, std::size_t pacchetti, const std::string& chi) {
  auto elenco = sincro::elenca_applied(hub);
  EXPECT_TRUE(elenco && elenco->size() == pacchetti);
  if (elenco && elenco->size() == pacchetti) fs::remove(fs::path(hub) / "applied" / elenco->back().nome);
  return ok("sync_riparti_da_hub", {{"percorso", chi}});
}

// c pushes its saved work as revision 3 and a takes it; then the hub loses that package, which b never took, and b
// re-joins: the re-join's reply.
Json c_invia_e_b_riparte(Squadra& s) {
  EXPECT_EQ(ok("sync_push", {{"percorso", s.c}})["nuovaRevisione"], 3);
  ok("sync_pull", {{"percorso", s.a}});
  return perde_l_ultimo_e_riparte(s.r.hub, 3, s.b);
}

// The copy's task «Scavo» deleted, with what hangs from it, and the version saved.
void elimina_il_task(const std::string& f) {
  ok("task_elimina", {{"percorso", f}, {"id", id_task(f, "Scavo")}});
  salva_versione(f);
}

// b renames the card; c renames it too, or deletes it, and pushes, and b's re-join asks about the card (its reply is
// returned). Then c deletes the card's task and saves the version, not pushed yet.
Json scheda_chiesta_poi_task_eliminato(Squadra& s, bool eliminata) {
  con_una_scheda(s);
  rinomina_scheda(s.b, "Carta B");
  if (eliminata) {
    elimina_scheda(s.c);
    salva_versione(s.c);
  } else {
    rinomina_scheda(s.c, "Carta C");
  }
  Json rip = c_invia_e_b_riparte(s);
  ok("task_elimina", {{"percorso", s.c}, {"id", id_task(s.c, "Scavo")}});
  salva_versione(s.c);
  return rip;
}

// The card «Carta» pushed by the first copy; the second makes the card «Nuova» in `colonna_b` under the same task and
// saves it; `poi` runs; then the first copy deletes the task and pushes it as revision 3.
void nuova_sotto_il_task(Squadra& s, const std::string& colonna_b, const std::function<void()>& poi) {
  con_una_scheda(s);
  ok("kanban_crea_sottotask", {{"percorso", s.b}, {"taskUid", "1"}, {"colonnaId", colonna(s.b, colonna_b)},
                               {"nome", "Nuova"}, {"puntiEffort", 1}});
  salva_versione(s.b);
  poi();
  elimina_il_task(s.a);
  EXPECT_EQ(ok("sync_push", {{"percorso", s.a}})["nuovaRevisione"], 3);
}


// c deletes the task «Scavo» and pushes it as revision 2, then «Altro» as revision 3; the hub loses that package,
// which b never took, and b re-joins: its re-join asks about the task («They deleted this, you modified it»).
void c_elimina_il_task_e_b_riparte(Squadra& s) {
  elimina_il_task(s.c);
  EXPECT_EQ(ok("sync_push", {{"percorso", s.c}})["nuovaRevisione"], 2);
  ok("crea_task", {{"percorso", s.c}, {"input", {{"nome", "Altro"}}}});
  salva_versione(s.c);
  EXPECT_EQ(ok("sync_push", {{"percorso", s.c}})["nuovaRevisione"], 3);
  Json rip = perde_l_ultimo_e_riparte(s.r.hub, 3, s.b);
  ASSERT_EQ(rip["domande"].size(), 1u) << rip.dump();
  EXPECT_EQ(rip["domande"][0]["tipo"]["tipo"], "eliminaVsModifica") << rip.dump();
}

// A question (as a re-join lists it, or a preview's conflict) on the task's name, mine against theirs.
void e_la_domanda_sul_nome(const Json& q, const std::string& mio, const std::string& loro) {
  EXPECT_EQ(q["tipo"]["tipo"], "campoDiverso") << q.dump();
  EXPECT_EQ(q["tipo"]["campo"], "name") << q.dump();
  EXPECT_EQ(q["tipo"]["valoreMio"], mio) << q.dump();
  EXPECT_EQ(q["tipo"]["valoreLoro"], loro) << q.dump();
}

}  // namespace

TEST(RipartenzaChiavi, IRigheFatteSuEntrambeLeCopieNonFermanoLaRipartenza) {
  struct Caso {
    const char* nome;
    std::function<void(const std::string& f, const std::string& chi)> fai;  // the same key made on a copy
    const char* campo_rinumerato;  // the member the re-join renumbers, or none
    Json valore_prima, valore_dopo;
    const char* motivo_unita;  // the motive of a record merged into the hub's, or none
    const char* campo_chiesto;  // of a merged record: the member both copies filled, asked at the next pull
    const char* sql;           // what every copy holds at the end
    const char* atteso;
  };
  const Caso casi[] = {
      {"task_con_lo_stesso_uid",
       [](const std::string& f, const std::string& chi) {
         ok("crea_task", {{"percorso", f}, {"input", {{"nome", "Posa " + chi}, {"codiceWbs", "1"}}}});
       },
       "uid_source", "2", "3", nullptr, nullptr, "SELECT uid_source || ' ' || name AS x FROM task ORDER BY uid_source",
       "1 Scavo,2 Posa A,3 Posa B"},
      {"colonna_nello_stesso_posto",
       [](const std::string& f, const std::string& chi) {
         ok("kanban_crea_colonna", {{"percorso", f}, {"boardId", lavagna(f)}, {"nome", "Verifica " + chi},
                                    {"isDone", false}});
       },
       "position", 2, 3, nullptr, nullptr, "SELECT position || ' ' || name AS x FROM kanban_column ORDER BY position",
       "0 Da fare,1 Fatto,2 Verifica A,3 Verifica B"},
      {"nodo_wbs_con_lo_stesso_codice",
       [](const std::string& f, const std::string& chi) {
         ok("crea_wbs", {{"percorso", f}, {"codice", "2"}, {"nome", "Impianti " + chi}});
       },
       "code", "2", "3", nullptr, nullptr, "SELECT code || ' ' || name AS x FROM wbs ORDER BY code",
       "1 Opere,2 Impianti A,3 Impianti B"},
      // The first copy's node went with its parent's new code; the second's, made under the parent's old code, meets
      // it there once its code follows the parent on the hub.
      {"nodo_wbs_sotto_un_padre_ricodificato",
       [](const std::string& f, const std::string& chi) {
         ok("crea_wbs", {{"percorso", f}, {"codice", "1.1"}, {"nome", "Sotto " + chi}});
         if (chi == "A") ok("modifica_wbs", {{"percorso", f}, {"codice", "1"}, {"nuovoCodice", "2"}, {"nome", "Opere"}});
       },
       "code", "2.1", "2.2", nullptr, nullptr, "SELECT code || ' ' || name AS x FROM wbs ORDER BY code",
       "2 Opere,2.1 Sotto A,2.2 Sotto B"},
      {"utente_con_lo_stesso_id",
       [](const std::string& f, const std::string& chi) {
         ok("crea_utente", {{"percorso", f}, {"attoreId", 1}, {"uid", "dario"}, {"nome", "Dario " + chi},
                            {"password", "dario-" + chi}, {"ruoli", {"supervisore"}}});
       },
       nullptr, nullptr, nullptr, "utenteUnito", "display_name",
       "SELECT user_uid || ' ' || display_name AS x FROM user_profile ORDER BY user_uid", "admin Administrator,dario Dario B"},
      {"giornale_dello_stesso_giorno",
       [](const std::string& f, const std::string& chi) {
         ok("daily_report_crea_giorno", {{"percorso", f}, {"data", "2026-03-02"}, {"nota", "nota " + chi}});
         // Made at different moments: when the record was made is not a value anyone is asked about.
         Db db = apri(f);
         ASSERT_TRUE(db.exec("UPDATE daily_report SET created_at = '2026-03-02T0" + std::string(chi == "A" ? "7" : "9") +
                             ":00:00Z'"));
       },
       nullptr, nullptr, nullptr, "chiaveUnita", "note",
       "SELECT report_date || ' ' || COALESCE(note, '') AS x FROM daily_report ORDER BY report_date",
       "2026-03-02 nota B"},
  };
  for (const auto& k : casi) {
    SCOPED_TRACE(k.nome);
    Squadra s;
    // The first copy makes the key and pushes; the third takes it; the second makes the same key and saves it.
    k.fai(s.a, "A");
    salva_versione(s.a);
    EXPECT_EQ(ok("sync_push", {{"percorso", s.a}})["nuovaRevisione"], 2);
    EXPECT_EQ(ok("sync_pull", {{"percorso", s.c}})["nuovaRevisione"], 2);
    k.fai(s.b, "B");
    salva_versione(s.b);
    // The package the second copy never took is lost: its way on is the re-join.
    auto elenco = sincro::elenca_applied(s.r.hub);
    ASSERT_TRUE(elenco && elenco->size() == 2);
    fs::remove(fs::path(s.r.hub) / "applied" / (*elenco)[1].nome);
    Json rip = ok("sync_riparti_da_hub", {{"percorso", s.b}});
    ASSERT_FALSE(rip.contains("errore")) << rip.dump();
    if (k.campo_rinumerato) {
      ASSERT_EQ(rip["rinumerati"].size(), 1u) << rip.dump();
      EXPECT_EQ(rip["rinumerati"][0]["campo"], k.campo_rinumerato);
      EXPECT_EQ(rip["rinumerati"][0]["valorePrima"], k.valore_prima);
      EXPECT_EQ(rip["rinumerati"][0]["valoreDopo"], k.valore_dopo);
      EXPECT_FALSE(rip["rinumerati"][0]["etichetta"].empty()) << rip.dump();
    } else {
      EXPECT_TRUE(rip["rinumerati"].empty()) << rip.dump();
    }
    if (k.motivo_unita) {
      ASSERT_EQ(rip["unite"].size(), 1u) << rip.dump();
      EXPECT_EQ(rip["unite"][0]["motivo"], k.motivo_unita);
      EXPECT_FALSE(rip["unite"][0]["etichetta"].empty()) << rip.dump();
    } else {
      EXPECT_TRUE(rip["unite"].empty()) << rip.dump();
    }
    if (k.campo_chiesto) {
      // The hub's accepted value stays until this copy answers; "mine" sends this copy's on purpose.
      ASSERT_EQ(rip["domande"].size(), 1u) << rip.dump();
      EXPECT_EQ(rip["domande"][0]["tipo"]["campo"], k.campo_chiesto) << rip.dump();
      EXPECT_EQ(rip.value("daInviare", -1), 0) << rip.dump();
      Json p = pull_con_scelta(s.b, [](const Json&) { return std::string("mio"); });
      ASSERT_FALSE(p.contains("errore")) << p.dump();
    } else {
      EXPECT_TRUE(rip["domande"].empty()) << rip.dump();
    }
    EXPECT_EQ(ok("sync_push", {{"percorso", s.b}})["nuovaRevisione"], 3);
    s.r.sincronizza();
    s.r.convergono();
    for (const auto& f : s.r.copie) EXPECT_EQ(lista(f, k.sql), k.atteso) << f;
  }
}

// The user the re-join merged into the hub's keeps signing in on this copy with this copy's password and roles.
TEST(RipartenzaChiavi, LUtenteUnitoEntraConLaPasswordDiQuestaCopia) {
  Squadra s;
  ok("crea_utente", {{"percorso", s.a}, {"attoreId", 1}, {"uid", "dario"}, {"nome", "Dario A"},
                     {"password", "dario-a"}, {"ruoli", {"supervisore"}}});
  salva_versione(s.a);
  ok("sync_push", {{"percorso", s.a}});
  ok("crea_utente", {{"percorso", s.b}, {"attoreId", 1}, {"uid", "dario"}, {"nome", "Dario B"},
                     {"password", "dario-b"}, {"ruoli", {"coordinatore_piano"}}});
  salva_versione(s.b);
  auto elenco = sincro::elenca_applied(s.r.hub);
  ASSERT_TRUE(elenco && elenco->size() == 2);
  fs::remove(fs::path(s.r.hub) / "applied" / (*elenco)[1].nome);
  ok("sync_riparti_da_hub", {{"percorso", s.b}});
  EXPECT_FALSE(comando("accedi", {{"percorso", s.b}, {"userUid", "dario"}, {"password", "dario-b"}})
                   .contains("errore"));
  EXPECT_EQ(lista(s.b, "SELECT r.role AS x FROM user_role r JOIN user_profile u ON u.id = r.user_profile_id "
                       "WHERE u.user_uid = 'dario'"),
            "coordinatore_piano");
}

// A pull that kept this copy's user over the hub's user with the same id ("mine") leaves the hub's user deleted and
// this copy's made, both waiting to be pushed; a re-join then keeps one user, which the hub takes.
TEST(RipartenzaChiavi, LUtenteTenutoDaUnPullRestaUnoSolo) {
  Squadra s;
  ok("crea_utente", {{"percorso", s.a}, {"attoreId", 1}, {"uid", "dario"}, {"nome", "Dario A"},
                     {"password", "dario-a"}, {"ruoli", {"supervisore"}}});
  salva_versione(s.a);
  EXPECT_EQ(ok("sync_push", {{"percorso", s.a}})["nuovaRevisione"], 2);
  ok("crea_utente", {{"percorso", s.b}, {"attoreId", 1}, {"uid", "dario"}, {"nome", "Dario B"},
                     {"password", "dario-b"}, {"ruoli", {"coordinatore_piano"}}});
  salva_versione(s.b);
  Json p = pull_con_scelta(s.b, [](const Json&) { return std::string("mio"); });
  ASSERT_FALSE(p.contains("errore")) << p.dump();
  Json rip = ok("sync_riparti_da_hub", {{"percorso", s.b}});
  ASSERT_FALSE(rip.contains("errore")) << rip.dump();
  Json push = comando("sync_push", {{"percorso", s.b}});
  EXPECT_EQ(push.value("nuovaRevisione", 0), 3) << push.dump();
  s.r.sincronizza();
  s.r.convergono();
  for (const auto& f : s.r.copie) {
    EXPECT_EQ(lista(f, "SELECT user_uid || ' ' || display_name AS x FROM user_profile ORDER BY user_uid"),
              "admin Administrator,dario Dario B")
        << f;
  }
  EXPECT_FALSE(comando("accedi", {{"percorso", s.b}, {"userUid", "dario"}, {"password", "dario-b"}})
                   .contains("errore"));
}

// This copy's unpushed open point names a user it took from the hub; meanwhile the hub made that user one with a
// user of the same id made on another copy, under that copy's global id (its pull kept its own). The re-join names
// the hub's user, as a pull would.
TEST(RipartenzaChiavi, UnUtenteCheLHubHaUnitoAdUnAltroResta) {
  Squadra s;
  ok("crea_utente", {{"percorso", s.a}, {"attoreId", 1}, {"uid", "dario"}, {"nome", "Dario A"},
                     {"password", "dario-a"}, {"ruoli", {"supervisore"}}});
  salva_versione(s.a);
  EXPECT_EQ(ok("sync_push", {{"percorso", s.a}})["nuovaRevisione"], 2);
  EXPECT_EQ(ok("sync_pull", {{"percorso", s.c}})["nuovaRevisione"], 2);
  ok("crea_utente", {{"percorso", s.b}, {"attoreId", 1}, {"uid", "dario"}, {"nome", "Dario B"},
                     {"password", "dario-b"}, {"ruoli", {"coordinatore_piano"}}});
  salva_versione(s.b);
  Json p = pull_con_scelta(s.b, [](const Json&) { return std::string("mio"); });
  ASSERT_FALSE(p.contains("errore")) << p.dump();
  EXPECT_EQ(ok("sync_push", {{"percorso", s.b}})["nuovaRevisione"], 3);
  const int64_t dario = std::stoll(valore(s.c, "SELECT id FROM user_profile WHERE user_uid = 'dario'"));
  ok("open_point_crea", {{"percorso", s.c}, {"attoreId", dario}, {"descrizione", "Permessi"}, {"priorita", "low"}});
  salva_versione(s.c);
  // The package the third copy never took (the first did) is lost: its way on is the re-join.
  EXPECT_EQ(ok("sync_pull", {{"percorso", s.a}})["nuovaRevisione"], 3);
  auto elenco = sincro::elenca_applied(s.r.hub);
  ASSERT_TRUE(elenco && elenco->size() == 3);
  fs::remove(fs::path(s.r.hub) / "applied" / (*elenco)[2].nome);
  Json rip = ok("sync_riparti_da_hub", {{"percorso", s.c}});
  ASSERT_FALSE(rip.contains("errore")) << rip.dump();
  ASSERT_EQ(rip["unite"].size(), 1u) << rip.dump();
  EXPECT_EQ(rip["unite"][0]["motivo"], "utenteUnito");
  EXPECT_EQ(ok("sync_push", {{"percorso", s.c}})["nuovaRevisione"], 4);
  s.r.sincronizza();
  s.r.convergono();
  for (const auto& f : s.r.copie) {
    EXPECT_EQ(lista(f, "SELECT o.description || ' ' || u.display_name AS x FROM open_point o "
                       "JOIN user_profile u ON u.id = o.created_by"),
              "Permessi Dario B")
        << f;
  }
}

// A column this copy only renamed keeps the hub's place, which this copy's rows give to another column it moved:
// that column takes the next free place.
TEST(RipartenzaChiavi, LaColonnaSoloRinominataTieneIlPostoDellHub) {
  Squadra s;
  ok("kanban_crea_colonna", {{"percorso", s.a}, {"boardId", lavagna(s.a)}, {"nome", "Verifica"}, {"isDone", false}});
  salva_versione(s.a);
  EXPECT_EQ(ok("sync_push", {{"percorso", s.a}})["nuovaRevisione"], 2);
  for (const auto& f : {s.b, s.c}) EXPECT_EQ(ok("sync_pull", {{"percorso", f}})["nuovaRevisione"], 2);
  riordina(s.a, {"Fatto", "Verifica", "Da fare"});
  salva_versione(s.a);
  EXPECT_EQ(ok("sync_push", {{"percorso", s.a}})["nuovaRevisione"], 3);
  ok("kanban_rinomina_colonna", {{"percorso", s.b}, {"id", colonna(s.b, "Da fare")}, {"nome", "Da fare B"},
                                 {"isDone", false}});
  riordina(s.b, {"Da fare B", "Verifica", "Fatto"});
  salva_versione(s.b);
  EXPECT_EQ(ok("sync_pull", {{"percorso", s.c}})["nuovaRevisione"], 3);
  Json rip = perde_l_ultimo_e_riparte(s.r.hub, 3, s.b);
  ASSERT_FALSE(rip.contains("errore")) << rip.dump();
  ASSERT_EQ(rip["rinumerati"].size(), 1u) << rip.dump();
  EXPECT_EQ(rip["rinumerati"][0]["valoreDopo"], 3) << rip.dump();
  EXPECT_EQ(ok("sync_push", {{"percorso", s.b}})["nuovaRevisione"], 4);
  s.r.sincronizza();
  s.r.convergono();
  for (const auto& f : s.r.copie) EXPECT_EQ(colonne(f), "1 Verifica,2 Da fare B,3 Fatto") << f;
}

// The rows a copy carries over were written at different times, between moves of other copies that it took in
// revisions the hub no longer has: a column it moved onto a place, and a column another copy put on that place
// afterwards, which this copy then renamed (its whole row goes, the hub file lacking it), end on the same place. The
// column this copy wrote last keeps it; the other takes the next free place, named in the outcome.
TEST(RipartenzaChiavi, DueColonneRiportateSulloStessoPostoNonFermanoLaRipartenza) {
  Squadra s;
  const fs::path riserva = s.r.c.file("riserva");
  fs::copy(s.r.hub, riserva, fs::copy_options::recursive);
  ok("kanban_crea_colonna", {{"percorso", s.a}, {"boardId", lavagna(s.a)}, {"nome", "Verifica"}, {"isDone", false}});
  salva_versione(s.a);
  EXPECT_EQ(ok("sync_push", {{"percorso", s.a}})["nuovaRevisione"], 2);
  EXPECT_EQ(ok("sync_pull", {{"percorso", s.b}})["nuovaRevisione"], 2);
  riordina(s.b, {"Fatto", "Da fare", "Verifica"});
  salva_versione(s.b);
  EXPECT_EQ(ok("sync_push", {{"percorso", s.b}})["nuovaRevisione"], 3);
  EXPECT_EQ(ok("sync_pull", {{"percorso", s.a}})["nuovaRevisione"], 3);
  riordina(s.a, {"Verifica", "Fatto", "Da fare"});
  salva_versione(s.a);
  EXPECT_EQ(ok("sync_push", {{"percorso", s.a}})["nuovaRevisione"], 4);
  EXPECT_EQ(ok("sync_pull", {{"percorso", s.b}})["nuovaRevisione"], 4);
  ok("kanban_rinomina_colonna", {{"percorso", s.b}, {"id", colonna(s.b, "Verifica")}, {"nome", "Verifica B"},
                                 {"isDone", false}});
  salva_versione(s.b);
  // The hub folder is put back as it was at revision 1.
  fs::remove_all(s.r.hub);
  fs::copy(riserva, s.r.hub, fs::copy_options::recursive);

  Json rip = ok("sync_riparti_da_hub", {{"percorso", s.b}});
  ASSERT_FALSE(rip.contains("errore")) << rip.dump();
  ASSERT_EQ(rip["rinumerati"].size(), 1u) << rip.dump();
  EXPECT_EQ(rip["rinumerati"][0]["etichetta"]["nome"], "Fatto") << rip.dump();
  EXPECT_EQ(rip["rinumerati"][0]["valorePrima"], 0) << rip.dump();
  EXPECT_EQ(rip["rinumerati"][0]["valoreDopo"], 2) << rip.dump();
  EXPECT_EQ(colonne(s.b), "0 Verifica B,1 Da fare,2 Fatto");
  EXPECT_EQ(ok("sync_push", {{"percorso", s.b}})["nuovaRevisione"], 2);
  Json a = ok("sync_riparti_da_hub", {{"percorso", s.a}});
  ASSERT_FALSE(a.contains("errore")) << a.dump();
  ok("sync_push", {{"percorso", s.a}});
  s.r.sincronizza();
  s.r.convergono();
  for (const auto& f : s.r.copie) EXPECT_EQ(colonne(f), "0 Verifica B,1 Fatto,2 Da fare") << f;
}

// The same day's report made on two copies, each with its note and a value of the same field: the hub took the first
// copy's. The second re-joins and answers "theirs": the accepted note and value stand on every copy, and a value only
// the second copy filled joins the hub's report.
TEST(RipartenzaChiavi, IlGiornaleUnitoNonScriveSopraIValoriAccettati) {
  Squadra s;
  ok("daily_report_crea_campo", {{"percorso", s.a}, {"nome", "Meteo"}, {"tipo", "text"}});
  salva_versione(s.a);
  ok("sync_push", {{"percorso", s.a}});
  for (const auto& f : {s.b, s.c}) ok("sync_pull", {{"percorso", f}});
  auto scrivi = [](const std::string& f, const std::string& nota, const std::string& meteo) {
    Json g = ok("daily_report_crea_giorno", {{"percorso", f}, {"data", "2026-03-02"}, {"nota", nota}});
    const int64_t campo = std::stoll(valore(f, "SELECT id FROM daily_report_field_def WHERE name = 'Meteo'"));
    if (!meteo.empty()) {
      ok("daily_report_imposta_valore_campo",
         {{"percorso", f}, {"giornoId", g["id"]}, {"campoId", campo}, {"valore", meteo}});
    }
  };
  scrivi(s.a, "getto pila", "");
  salva_versione(s.a);
  EXPECT_EQ(ok("sync_push", {{"percorso", s.a}})["nuovaRevisione"], 3);
  EXPECT_EQ(ok("sync_pull", {{"percorso", s.c}})["nuovaRevisione"], 3);
  scrivi(s.b, "scavo", "sereno");
  salva_versione(s.b);
  Json rip = perde_l_ultimo_e_riparte(s.r.hub, 3, s.b);
  ASSERT_EQ(rip["domande"].size(), 1u) << rip.dump();
  EXPECT_EQ(rip["domande"][0]["tipo"]["valoreMio"], "scavo");
  EXPECT_EQ(rip["domande"][0]["tipo"]["valoreLoro"], "getto pila");
  EXPECT_EQ(valore(s.b, "SELECT note FROM daily_report"), "getto pila");
  Json p = pull_con_scelta(s.b, [](const Json&) { return std::string("loro"); });
  ASSERT_FALSE(p.contains("errore")) << p.dump();
  s.r.sincronizza();
  s.r.convergono();
  for (const auto& f : s.r.copie) {
    EXPECT_EQ(valore(f, "SELECT note FROM daily_report"), "getto pila") << f;
    EXPECT_EQ(valore(f, "SELECT value FROM daily_report_field_value"), "sereno") << f;
  }
}

// A re-join left this copy a question on a day's note; the other copy then deleted that report and made the day's
// report anew. Keeping this copy's report ("mine") keeps its key: the new report gives way, and the pull does not stop
// on the two reports meeting on one date.
TEST(RipartenzaChiavi, IlGiornaleTenutoControLEliminazioneTieneLaSuaData) {
  Squadra s;
  auto giorno = [](const std::string& f) { return std::stoll(valore(f, "SELECT id FROM daily_report")); };
  ok("daily_report_crea_giorno", {{"percorso", s.a}, {"data", "2026-03-02"}, {"nota", "nota A"}});
  salva_versione(s.a);
  EXPECT_EQ(ok("sync_push", {{"percorso", s.a}})["nuovaRevisione"], 2);
  for (const auto& f : {s.b, s.c}) ok("sync_pull", {{"percorso", f}});
  ok("daily_report_modifica_nota", {{"percorso", s.b}, {"id", giorno(s.b)}, {"nota", "nota B"}});
  salva_versione(s.b);
  ok("daily_report_modifica_nota", {{"percorso", s.c}, {"id", giorno(s.c)}, {"nota", "nota C"}});
  salva_versione(s.c);
  Json rip = c_invia_e_b_riparte(s);
  ASSERT_EQ(rip["domande"].size(), 1u) << rip.dump();
  ok("daily_report_elimina_giorno", {{"percorso", s.c}, {"id", giorno(s.c)}});
  ok("daily_report_crea_giorno", {{"percorso", s.c}, {"data", "2026-03-02"}, {"nota", "nota C di nuovo"}});
  salva_versione(s.c);
  EXPECT_EQ(ok("sync_push", {{"percorso", s.c}})["nuovaRevisione"], 4);
  Json p = pull_con_scelta(s.b, [](const Json&) { return std::string("mio"); });
  ASSERT_FALSE(p.contains("errore")) << p.dump();
  ASSERT_EQ(p["rimosse"].size(), 1u) << p.dump();
  EXPECT_EQ(p["rimosse"][0]["motivo"], "chiaveTenuta") << p.dump();
  s.r.sincronizza();
  s.r.convergono();
  for (const auto& f : s.r.copie) {
    EXPECT_EQ(lista(f, "SELECT report_date || ' ' || note AS x FROM daily_report"), "2026-03-02 nota B") << f;
  }
}

// A re-join asked whether to delete a column this copy deleted while another copy put a card in it; "mine" deletes it
// with the card and its note, and each of those deletions waits to be pushed. When that copy then moves the card
// elsewhere, this copy's next pull asks about it as about any row it deleted, and the copies end alike: never a card
// back here without the note the others hold.
TEST(RipartenzaChiavi, LaColonnaEliminataConMineLasciaInAttesaAncheLeSueSchede) {
  Squadra s;
  con_la_colonna_verifica(s);
  ok("kanban_elimina_colonna", {{"percorso", s.b}, {"id", colonna(s.b, "Verifica")}});
  salva_versione(s.b);
  const int64_t scheda = ok("kanban_crea_sottotask", {{"percorso", s.c}, {"taskUid", "1"},
                                                      {"colonnaId", colonna(s.c, "Verifica")},
                                                      {"nome", "Prova di carico"}, {"puntiEffort", 2}});
  ok("kanban_crea_nota_sottotask", {{"percorso", s.c}, {"subtaskId", scheda}, {"contenuto", "martinetti pronti"}});
  salva_versione(s.c);
  Json rip = c_invia_e_b_riparte(s);
  ASSERT_EQ(rip["domande"].size(), 1u) << rip.dump();
  Json p = pull_con_scelta(s.b, [](const Json&) { return std::string("mio"); });
  ASSERT_FALSE(p.contains("errore")) << p.dump();
  EXPECT_EQ(valore(s.b, "SELECT COUNT(*) FROM kanban_subtask_note"), "0");
  ok("kanban_sposta_sottotask", {{"percorso", s.c}, {"id", scheda}, {"colonnaId", colonna(s.c, "Da fare")}, {"indice", 0}});
  salva_versione(s.c);
  EXPECT_EQ(ok("sync_push", {{"percorso", s.c}})["nuovaRevisione"], 4);
  Json anteprima = ok("sync_anteprima_pull", {{"percorso", s.b}});
  bool chiesta = false;
  for (const auto& c : anteprima["conflitti"]) chiesta = chiesta || c["entity"] == "kanban_subtask";
  EXPECT_TRUE(chiesta) << anteprima.dump();
  s.r.sincronizza();
  s.r.convergono();
}

// b deletes a column that c renamed where b never saw it; b's re-join asks. Until b answers, putting the board's
// columns in another order (which renumbers the column still shown) is no word on it: the question stays, and
// "mine" deletes the column on every copy. Renaming it is b's newer word: the column stands.
TEST(RipartenzaChiavi, RiordinareLeColonneNonRispondeAllaDomandaSullEliminazione) {
  for (const bool rinomina : {false, true}) {
    SCOPED_TRACE(rinomina ? "rinominata" : "riordinata");
    Squadra s;
    ok("kanban_crea_colonna", {{"percorso", s.a}, {"boardId", lavagna(s.a)}, {"nome", "Verifica"}, {"isDone", false}});
    salva_versione(s.a);
    EXPECT_EQ(ok("sync_push", {{"percorso", s.a}})["nuovaRevisione"], 2);
    for (const auto& f : {s.b, s.c}) ok("sync_pull", {{"percorso", f}});
    ok("kanban_elimina_colonna", {{"percorso", s.b}, {"id", colonna(s.b, "Verifica")}});
    salva_versione(s.b);
    ok("kanban_rinomina_colonna",
       {{"percorso", s.c}, {"id", colonna(s.c, "Verifica")}, {"nome", "Collaudo"}, {"isDone", false}});
    salva_versione(s.c);
    EXPECT_EQ(ok("sync_push", {{"percorso", s.c}})["nuovaRevisione"], 3);
    ok("sync_pull", {{"percorso", s.a}});
    Json rip = perde_l_ultimo_e_riparte(s.r.hub, 3, s.b);
    ASSERT_EQ(rip["domande"].size(), 1u) << rip.dump();
    if (rinomina) {
      ok("kanban_rinomina_colonna",
         {{"percorso", s.b}, {"id", colonna(s.b, "Collaudo")}, {"nome", "Collaudo B"}, {"isDone", false}});
    } else {
      riordina(s.b, {"Collaudo", "Fatto", "Da fare"});
    }
    salva_versione(s.b);
    Json anteprima = ok("sync_anteprima_pull", {{"percorso", s.b}});
    EXPECT_EQ(anteprima["conflitti"].size(), rinomina ? 0u : 1u) << anteprima.dump();
    Json p = pull_con_scelta(s.b, [](const Json&) { return std::string("mio"); });
    ASSERT_FALSE(p.contains("errore")) << p.dump();
    s.r.sincronizza();
    s.r.convergono();
    for (const auto& f : s.r.copie) {
      EXPECT_EQ(lista(f, "SELECT name AS x FROM kanban_column ORDER BY name"),
                rinomina ? "Collaudo B,Da fare,Fatto" : "Da fare,Fatto")
          << f;
    }
  }
}

// b deletes a task whose card c renamed on the hub, re-joins and keeps its deletion: its push deletes the card too,
// as a row of its own. a, which renamed the card meanwhile or wrote a note on it, is asked one question, on the task,
// naming the card: "mine" keeps the card (and the note) and the task it hangs from on every copy; "theirs" lets all
// go. Asked on the card alone, "mine" kept a card whose task the same pull deleted.
TEST(RipartenzaChiavi, LaSchedaTenutaControLEliminazioneDelSuoTaskResta) {
  for (const bool nota : {false, true}) {
    for (const std::string lato : {"mio", "loro"}) {
      SCOPED_TRACE(std::string(nota ? "nota, " : "rinominata, ") + lato);
      Squadra s;
      con_una_scheda(s);
      rinomina_scheda(s.c, "Carta C");
      EXPECT_EQ(ok("sync_push", {{"percorso", s.c}})["nuovaRevisione"], 3);
      ok("sync_pull", {{"percorso", s.a}});
      ok("task_elimina", {{"percorso", s.b}, {"id", id_task(s.b, "Scavo")}});
      salva_versione(s.b);
      Json rip = perde_l_ultimo_e_riparte(s.r.hub, 3, s.b);
      ASSERT_EQ(rip["domande"].size(), 1u) << rip.dump();
      Json pb = pull_con_scelta(s.b, [](const Json&) { return std::string("mio"); });
      ASSERT_FALSE(pb.contains("errore")) << pb.dump();
      EXPECT_TRUE(ok("sync_push", {{"percorso", s.b}})["inviato"].get<bool>());
      if (nota) {
        nota_sulla_scheda(s.a, "martinetti pronti");
      } else {
        rinomina_scheda(s.a, "Carta A");
      }
      Json anteprima = ok("sync_anteprima_pull", {{"percorso", s.a}});
      ASSERT_EQ(anteprima["conflitti"].size(), 1u) << anteprima.dump();
      EXPECT_EQ(anteprima["conflitti"][0]["entity"], "task") << anteprima.dump();
      EXPECT_TRUE(nomina_una_scheda(anteprima["conflitti"][0])) << anteprima.dump();
      Json pa = pull_con_scelta(s.a, [&](const Json&) { return lato; });
      ASSERT_FALSE(pa.contains("errore")) << pa.dump();
      s.r.sincronizza();
      s.r.convergono();
      const bool resta = lato == "mio";
      for (const auto& f : s.r.copie) {
        EXPECT_EQ(lista(f, "SELECT name AS x FROM kanban_subtask"), resta ? (nota ? "Carta C" : "Carta A") : "") << f;
        EXPECT_EQ(lista(f, "SELECT content AS x FROM kanban_subtask_note"), resta && nota ? "martinetti pronti" : "")
            << f;
        EXPECT_EQ(valore(f, "SELECT COUNT(*) FROM task"), resta ? "1" : "0") << f;
      }
    }
  }
}

// b renames a card; c renames it too, or deletes it, where b never saw it, and b's re-join asks about it. Before b
// answers, c deletes the card's task too and b has to re-join again: the question moves up to the task, naming the
// card, and "mine" brings back both, the card under b's name, on every copy, never a card without its task.
TEST(RipartenzaChiavi, UnaDomandaSullaSchedaSaleAlSuoTaskEliminatoDopo) {
  for (const bool eliminata : {false, true}) {
    SCOPED_TRACE(eliminata ? "scheda eliminata da c" : "scheda rinominata da c");
    Squadra s;
    Json prima = scheda_chiesta_poi_task_eliminato(s, eliminata);
    ASSERT_EQ(prima["domande"].size(), 1u) << prima.dump();
    EXPECT_EQ(prima["domande"][0]["entity"], "kanban_subtask") << prima.dump();
    EXPECT_EQ(prima["domande"][0]["tipo"]["tipo"], eliminata ? "eliminaVsModifica" : "campoDiverso") << prima.dump();
    EXPECT_EQ(ok("sync_push", {{"percorso", s.c}})["nuovaRevisione"], 4);
    ok("sync_pull", {{"percorso", s.a}});
    Json dopo = perde_l_ultimo_e_riparte(s.r.hub, 3, s.b);
    ASSERT_EQ(dopo["domande"].size(), 1u) << dopo.dump();
    EXPECT_EQ(dopo["domande"][0]["entity"], "task") << dopo.dump();
    EXPECT_EQ(dopo["domande"][0]["tipo"]["latoElimina"], "loro") << dopo.dump();
    risponde_e_si_converge(s, s.b, "mio", "Carta B", "1");
  }
}

// b changes a card and then deletes its task, and the card goes with it; c renamed the task where b never saw it, so
// b's re-join asks about the deletion. Until b answers, the card stays with its task on every copy (its going was the deletion's doing, not a
// deletion of its own); "mine" then takes both away, "theirs" keeps both.
TEST(RipartenzaChiavi, LaSchedaAndataColTaskAspettaLaRispostaSulTask) {
  for (const std::string lato : {"mio", "loro"}) {
    SCOPED_TRACE(lato);
    Squadra s;
    con_una_scheda(s);
    ok("kanban_modifica_sottotask", {{"percorso", s.b},
                                     {"id", scheda(s.b)},
                                     {"nome", "Carta"},
                                     {"puntiEffort", 3}});
    salva_versione(s.b);
    ok("task_elimina", {{"percorso", s.b}, {"id", id_task(s.b, "Scavo")}});
    salva_versione(s.b);
    rinomina(s.c, "Scavo", "Scavo C");
    EXPECT_EQ(ok("sync_push", {{"percorso", s.c}})["nuovaRevisione"], 3);
    ok("sync_pull", {{"percorso", s.a}});
    Json rip = perde_l_ultimo_e_riparte(s.r.hub, 3, s.b);
    ASSERT_EQ(rip["domande"].size(), 1u) << rip.dump();
    EXPECT_EQ(rip["domande"][0]["entity"], "task") << rip.dump();
    ok("sync_push", {{"percorso", s.b}});
    for (const auto& f : s.r.copie) {
      if (f != s.b) ok("sync_pull", {{"percorso", f}});
      EXPECT_EQ(lista(f, "SELECT name AS x FROM kanban_subtask"), "Carta") << f;
    }
    risponde_e_si_converge(s, s.b, lato, lato == "mio" ? "" : "Carta", lato == "mio" ? "0" : "1");
  }
}

// b's re-join asks about a card b renamed: c deleted it, or renamed it too. Before b answers, c deletes the card's task
// and pushes; b's next pull brings that deletion. The pull asks once, on the task, naming the card: "mine" keeps the
// task and the card under b's name on every copy, "theirs" lets both go. Asked on the card alone, "mine" kept a card
// whose task the same pull deleted, and the card went with it.
TEST(RipartenzaChiavi, UnaDomandaSullaSchedaSaleAlTaskCheIlPullElimina) {
  for (const bool eliminata : {true, false}) {
    for (const std::string lato : {"mio", "loro"}) {
      SCOPED_TRACE(std::string(eliminata ? "scheda eliminata da c, " : "scheda rinominata da c, ") + lato);
      Squadra s;
      Json rip = scheda_chiesta_poi_task_eliminato(s, eliminata);
      ASSERT_EQ(rip["domande"].size(), 1u) << rip.dump();
      EXPECT_EQ(rip["domande"][0]["entity"], "kanban_subtask") << rip.dump();
      EXPECT_TRUE(ok("sync_push", {{"percorso", s.c}})["inviato"].get<bool>());
      Json anteprima = ok("sync_anteprima_pull", {{"percorso", s.b}});
      ASSERT_EQ(anteprima["conflitti"].size(), 1u) << anteprima.dump();
      EXPECT_EQ(anteprima["conflitti"][0]["entity"], "task") << anteprima.dump();
      EXPECT_EQ(anteprima["conflitti"][0]["tipo"]["latoElimina"], "loro") << anteprima.dump();
      EXPECT_TRUE(nomina_una_scheda(anteprima["conflitti"][0])) << anteprima.dump();
      risponde_e_si_converge(s, s.b, lato, lato == "mio" ? "Carta B" : "", lato == "mio" ? "1" : "0");
    }
  }
}

// c deletes a column and pushes; b, which put a card in it, re-joins and is asked about the column. Before b answers,
// c deletes the card's task and pushes; b's next pull brings that deletion. The pull asks once, on the task, naming
// the column and the card: "mine" keeps the task, the column and the card on every copy, "theirs" lets them go. Asked
// on the column alone, "mine" wrote back a card whose task the same pull deleted, and the card b kept was lost.
TEST(RipartenzaChiavi, UnaDomandaSullaColonnaSaleAlTaskDellaSchedaCheIlPullElimina) {
  for (const std::string lato : {"mio", "loro"}) {
    SCOPED_TRACE(lato);
    Squadra s;
    con_la_colonna_verifica(s);
    ok("kanban_elimina_colonna", {{"percorso", s.c}, {"id", colonna(s.c, "Verifica")}});
    salva_versione(s.c);
    ok("kanban_crea_sottotask", {{"percorso", s.b}, {"taskUid", "1"}, {"colonnaId", colonna(s.b, "Verifica")},
                                 {"nome", "Prova di carico"}, {"puntiEffort", 2}});
    salva_versione(s.b);
    Json rip = c_invia_e_b_riparte(s);
    ASSERT_EQ(rip["domande"].size(), 1u) << rip.dump();
    EXPECT_EQ(rip["domande"][0]["entity"], "kanban_column") << rip.dump();
    elimina_il_task(s.c);
    EXPECT_TRUE(ok("sync_push", {{"percorso", s.c}})["inviato"].get<bool>());
    Json anteprima = ok("sync_anteprima_pull", {{"percorso", s.b}});
    ASSERT_EQ(anteprima["conflitti"].size(), 1u) << anteprima.dump();
    const Json& c = anteprima["conflitti"][0];
    EXPECT_EQ(c["entity"], "task") << anteprima.dump();
    EXPECT_EQ(c["tipo"]["latoElimina"], "loro") << anteprima.dump();
    EXPECT_TRUE(nomina_una_scheda(c)) << anteprima.dump();
    bool colonna_nominata = false;
    for (const auto& x : c["tipo"]["dipendenti"]) colonna_nominata = colonna_nominata || x["entity"] == "kanban_column";
    EXPECT_TRUE(colonna_nominata) << anteprima.dump();
    risponde_e_si_converge(s, s.b, lato, lato == "mio" ? "Prova di carico" : "", lato == "mio" ? "1" : "0");
    for (const auto& f : s.r.copie) {
      EXPECT_EQ(valore(f, "SELECT COUNT(*) FROM kanban_column WHERE name = 'Verifica'"), lato == "mio" ? "1" : "0")
          << f;
    }
  }
}

// b made a card in a column under the task c deleted; b's re-join asks about the task, naming the card. Before b
// answers, c deletes the card's column and the hub loses that package too, so b re-joins again: the column the card
// stands in is gone from the new hub as well. The question still names the card, and the column with it: "mine" keeps
// the task, the column and the card on every copy. Before, the card fell from the question unasked.
TEST(RipartenzaChiavi, LaSchedaDiUnaDomandaRipresaTieneLaColonnaCheLHubHaTolto) {
  Squadra s;
  con_la_colonna_verifica(s);
  ok("kanban_crea_sottotask", {{"percorso", s.b}, {"taskUid", "1"}, {"colonnaId", colonna(s.b, "Verifica")},
                               {"nome", "Prova di carico"}, {"puntiEffort", 2}});
  salva_versione(s.b);
  elimina_il_task(s.c);
  Json rip = c_invia_e_b_riparte(s);
  ASSERT_EQ(rip["domande"].size(), 1u) << rip.dump();
  ASSERT_TRUE(nomina_una_scheda(rip["domande"][0])) << rip.dump();
  ok("kanban_elimina_colonna", {{"percorso", s.c}, {"id", colonna(s.c, "Verifica")}});
  salva_versione(s.c);
  EXPECT_EQ(ok("sync_push", {{"percorso", s.c}})["nuovaRevisione"], 4);
  ok("sync_pull", {{"percorso", s.a}});
  Json di_nuovo = perde_l_ultimo_e_riparte(s.r.hub, 3, s.b);
  ASSERT_EQ(di_nuovo["domande"].size(), 1u) << di_nuovo.dump();
  const Json& d = di_nuovo["domande"][0];
  EXPECT_EQ(d["entity"], "task") << di_nuovo.dump();
  EXPECT_TRUE(nomina_una_scheda(d)) << di_nuovo.dump();
  bool colonna_nominata = false;
  for (const auto& x : d["tipo"]["dipendenti"]) colonna_nominata = colonna_nominata || x["entity"] == "kanban_column";
  EXPECT_TRUE(colonna_nominata) << di_nuovo.dump();
  risponde_e_si_converge(s, s.b, "mio", "Prova di carico", "1");
  for (const auto& f : s.r.copie) {
    EXPECT_EQ(lista(f, "SELECT s.name || ' ' || c.name AS x FROM kanban_subtask s JOIN kanban_column c ON "
                       "c.id = s.column_id"),
              "Prova di carico Verifica")
        << f;
  }
}

// b's re-join asks about the name of a card c renamed too. a deleted the card's task meanwhile and, asked because c
// renamed the card again, keeps its deletion ("mine"): its push deletes the task and the card. b's next pull asks on
// the task, naming the card; "mine" keeps both, the card under b's name, here and on every copy.
TEST(RipartenzaChiavi, LaSchedaDiUnaDomandaTenutaColTaskResta) {
  Squadra s;
  con_una_scheda(s);
  rinomina_scheda(s.b, "Carta B");
  rinomina_scheda(s.c, "Carta C");
  Json rip = c_invia_e_b_riparte(s);
  ASSERT_EQ(rip["domande"].size(), 1u) << rip.dump();
  elimina_il_task(s.a);
  rinomina_scheda(s.c, "Carta C2");
  EXPECT_EQ(ok("sync_push", {{"percorso", s.c}})["nuovaRevisione"], 4);
  Json pa = pull_con_scelta(s.a, [](const Json&) { return std::string("mio"); });
  ASSERT_FALSE(pa.contains("errore")) << pa.dump();
  EXPECT_EQ(ok("sync_push", {{"percorso", s.a}})["nuovaRevisione"], 5);
  Json anteprima = ok("sync_anteprima_pull", {{"percorso", s.b}});
  ASSERT_EQ(anteprima["conflitti"].size(), 1u) << anteprima.dump();
  EXPECT_EQ(anteprima["conflitti"][0]["entity"], "task") << anteprima.dump();
  EXPECT_TRUE(nomina_una_scheda(anteprima["conflitti"][0])) << anteprima.dump();
  risponde_e_si_converge(s, s.b, "mio", "Carta B", "1");
}

// b moved the card to «Verifica», c moved it to «Fatto» where b never saw it: b's re-join asks which column. Before b
// answers, a deletes «Verifica» (and, in one case, the card's task too) and pushes. b's pull asks on the row the
// incoming rows delete, naming the card (and the column): "mine" keeps them and the card in «Verifica» on every copy;
// "theirs" leaves the card in «Fatto». Before, "mine" moved the card to a column the same pull deleted, and the card
// was lost here while its pending versions still sent it.
TEST(RipartenzaChiavi, LaColonnaDiMineCheIlPullEliminaRestaConLaScheda) {
  for (const bool anche_il_task : {false, true}) {
    for (const std::string lato : {"mio", "loro"}) {
      SCOPED_TRACE(std::string(anche_il_task ? "task e colonna, " : "colonna, ") + lato);
      Squadra s;
      ok("kanban_crea_colonna", {{"percorso", s.a}, {"boardId", lavagna(s.a)}, {"nome", "Verifica"}, {"isDone", false}});
      salva_versione(s.a);
      con_una_scheda(s);
      auto sposta = [](const std::string& f, const std::string& dove) {
        ok("kanban_sposta_sottotask", {{"percorso", f}, {"id", scheda(f)}, {"colonnaId", colonna(f, dove)}, {"indice", 0}});
        salva_versione(f);
      };
      sposta(s.b, "Verifica");
      sposta(s.c, "Fatto");
      Json rip = c_invia_e_b_riparte(s);
      ASSERT_EQ(rip["domande"].size(), 1u) << rip.dump();
      if (anche_il_task) {
        ok("task_elimina", {{"percorso", s.a}, {"id", id_task(s.a, "Scavo")}});
      }
      ok("kanban_elimina_colonna", {{"percorso", s.a}, {"id", colonna(s.a, "Verifica")}});
      salva_versione(s.a);
      EXPECT_TRUE(ok("sync_push", {{"percorso", s.a}})["inviato"].get<bool>());
      Json anteprima = ok("sync_anteprima_pull", {{"percorso", s.b}});
      ASSERT_EQ(anteprima["conflitti"].size(), 1u) << anteprima.dump();
      const Json& c = anteprima["conflitti"][0];
      EXPECT_EQ(c["entity"], anche_il_task ? "task" : "kanban_column") << anteprima.dump();
      EXPECT_TRUE(nomina_una_scheda(c)) << anteprima.dump();
      Json p = pull_con_scelta(s.b, [&](const Json&) { return lato; });
      ASSERT_FALSE(p.contains("errore")) << p.dump();
      // "mine" sends the column and the card's place; "theirs" leaves nothing to send.
      EXPECT_EQ(ok("sync_push", {{"percorso", s.b}})["inviato"].get<bool>(), lato == "mio");
      s.r.sincronizza();
      s.r.convergono();
      const std::string atteso = lato == "mio" ? "Carta Verifica" : (anche_il_task ? "" : "Carta Fatto");
      for (const auto& f : s.r.copie) {
        EXPECT_EQ(lista(f, "SELECT s.name || ' ' || c.name AS x FROM kanban_subtask s JOIN kanban_column c ON "
                           "c.id = s.column_id"),
                  atteso)
            << f;
      }
    }
  }
}

// b deletes a task, and its card with it; a deleted the card and changed the task, and keeps the task ("mine"), so the
// task comes back on the hub without the card. c renamed the card meanwhile, or wrote a note on it, and pulls both
// packages at once (the task deleted and written again): it is asked about the card, and "mine" keeps it, with what c
// did to it, on every copy.
TEST(RipartenzaChiavi, LaSchedaTenutaDopoCheUnAltroHaRiportatoIlSuoTaskResta) {
  for (const bool nota : {false, true}) {
    SCOPED_TRACE(nota ? "nota sulla scheda" : "scheda rinominata");
    Squadra s;
    con_una_scheda(s);
    elimina_scheda(s.a);
    ok("task_imposta_durata", {{"percorso", s.a}, {"id", id_task(s.a, "Scavo")}, {"durata", 12}});
    salva_versione(s.a);
    if (nota) {
      nota_sulla_scheda(s.c, "martinetti pronti");
    } else {
      rinomina_scheda(s.c, "Carta C");
    }
    ok("task_elimina", {{"percorso", s.b}, {"id", id_task(s.b, "Scavo")}});
    salva_versione(s.b);
    EXPECT_EQ(ok("sync_push", {{"percorso", s.b}})["nuovaRevisione"], 3);
    Json pa = pull_con_scelta(s.a, [](const Json&) { return std::string("mio"); });
    ASSERT_FALSE(pa.contains("errore")) << pa.dump();
    EXPECT_EQ(ok("sync_push", {{"percorso", s.a}})["nuovaRevisione"], 4);
    Json anteprima = ok("sync_anteprima_pull", {{"percorso", s.c}});
    ASSERT_EQ(anteprima["conflitti"].size(), 1u) << anteprima.dump();
    EXPECT_EQ(anteprima["conflitti"][0]["entity"], "kanban_subtask") << anteprima.dump();
    Json pc = pull_con_scelta(s.c, [](const Json&) { return std::string("mio"); });
    ASSERT_FALSE(pc.contains("errore")) << pc.dump();
    s.r.sincronizza();
    s.r.convergono();
    for (const auto& f : s.r.copie) {
      EXPECT_EQ(lista(f, "SELECT name AS x FROM kanban_subtask"), nota ? "Carta" : "Carta C") << f;
      EXPECT_EQ(lista(f, "SELECT content AS x FROM kanban_subtask_note"), nota ? "martinetti pronti" : "") << f;
      EXPECT_EQ(valore(f, "SELECT COUNT(*) FROM task"), "1") << f;
    }
  }
}

// b renames a task and then deletes it; c renames it where b never saw it, so b's re-join asks about b's deletion.
// Before b answers, c renames it again and b has to re-join once more: the question is still the one on b's deletion
// (b's earlier name is no word of b's any more), and "mine" deletes the task on every copy, "theirs" keeps c's name.
TEST(RipartenzaChiavi, LaDomandaSullEliminazioneRestaQuellaAllaRipartenzaDopo) {
  for (const std::string lato : {"mio", "loro"}) {
    SCOPED_TRACE(lato);
    Squadra s;
    rinomina(s.b, "Scavo", "Scavo B");
    ok("task_elimina", {{"percorso", s.b}, {"id", id_task(s.b, "Scavo B")}});
    salva_versione(s.b);
    rinomina(s.c, "Scavo", "Scavo C");
    EXPECT_EQ(ok("sync_push", {{"percorso", s.c}})["nuovaRevisione"], 2);
    ok("sync_pull", {{"percorso", s.a}});
    Json prima = perde_l_ultimo_e_riparte(s.r.hub, 2, s.b);
    ASSERT_EQ(prima["domande"].size(), 1u) << prima.dump();
    EXPECT_EQ(prima["domande"][0]["tipo"]["latoElimina"], "mio") << prima.dump();
    rinomina(s.c, "Scavo C", "Scavo C2");
    EXPECT_EQ(ok("sync_push", {{"percorso", s.c}})["nuovaRevisione"], 3);
    ok("sync_pull", {{"percorso", s.a}});
    Json dopo = perde_l_ultimo_e_riparte(s.r.hub, 2, s.b);
    ASSERT_EQ(dopo["domande"].size(), 1u) << dopo.dump();
    EXPECT_EQ(dopo["domande"][0]["tipo"]["tipo"], "eliminaVsModifica") << dopo.dump();
    EXPECT_EQ(dopo["domande"][0]["tipo"]["latoElimina"], "mio") << dopo.dump();
    Json p = pull_con_scelta(s.b, [&](const Json&) { return lato; });
    ASSERT_FALSE(p.contains("errore")) << p.dump();
    s.r.sincronizza();
    s.r.convergono();
    for (const auto& f : s.r.copie) {
      EXPECT_EQ(lista(f, "SELECT name AS x FROM task"), lato == "mio" ? "" : "Scavo C2") << f;
    }
  }
}


// b deletes a task, and its card with it; c renames the task and moves the card, and pushes. b's pull asks about its
// deletion and names the card among what comes back with "theirs"; "theirs" brings back both, "mine" deletes both.
TEST(RipartenzaChiavi, LaDomandaSullEliminazioneNominaLaSchedaCheLAltroHaSpostato) {
  for (const std::string lato : {"mio", "loro"}) {
    SCOPED_TRACE(lato);
    Squadra s;
    con_una_scheda(s);
    ok("task_elimina", {{"percorso", s.b}, {"id", id_task(s.b, "Scavo")}});
    salva_versione(s.b);
    rinomina(s.c, "Scavo", "Scavo C");
    ok("kanban_sposta_sottotask", {{"percorso", s.c},
                                   {"id", scheda(s.c)},
                                   {"colonnaId", colonna(s.c, "Fatto")},
                                   {"indice", 0}});
    salva_versione(s.c);
    EXPECT_EQ(ok("sync_push", {{"percorso", s.c}})["nuovaRevisione"], 3);
    Json anteprima = ok("sync_anteprima_pull", {{"percorso", s.b}});
    ASSERT_EQ(anteprima["conflitti"].size(), 1u) << anteprima.dump();
    EXPECT_EQ(anteprima["conflitti"][0]["entity"], "task") << anteprima.dump();
    EXPECT_EQ(anteprima["conflitti"][0]["tipo"]["latoElimina"], "mio") << anteprima.dump();
    EXPECT_TRUE(nomina_una_scheda(anteprima["conflitti"][0])) << anteprima.dump();
    Json p = pull_con_scelta(s.b, [&](const Json&) { return lato; });
    ASSERT_FALSE(p.contains("errore")) << p.dump();
    s.r.sincronizza();
    s.r.convergono();
    for (const auto& f : s.r.copie) {
      EXPECT_EQ(lista(f, "SELECT k.name || ' ' || c.name AS x FROM kanban_subtask k JOIN kanban_column c ON c.id = k.column_id"),
                lato == "mio" ? "" : "Carta Fatto")
          << f;
      EXPECT_EQ(lista(f, "SELECT name AS x FROM task"), lato == "mio" ? "" : "Scavo C") << f;
    }
  }
}

// c renames a card and then deletes its task, which takes the card; b deletes the card and pushes. The card is gone on
// both sides and c holds nothing of it to keep: c's pull asks nothing about it (a "Keep mine" there kept nothing),
// and every copy ends without the task and the card.
TEST(RipartenzaChiavi, UnaSchedaAndataColSuoTaskQuiEdEliminataLaNonSiChiede) {
  Squadra s;
  con_una_scheda(s);
  rinomina_scheda(s.c, "Carta C");
  ok("task_elimina", {{"percorso", s.c}, {"id", id_task(s.c, "Scavo")}});
  salva_versione(s.c);
  elimina_scheda(s.b);
  salva_versione(s.b);
  EXPECT_EQ(ok("sync_push", {{"percorso", s.b}})["nuovaRevisione"], 3);
  Json anteprima = ok("sync_anteprima_pull", {{"percorso", s.c}});
  EXPECT_EQ(anteprima["conflitti"].size(), 0u) << anteprima.dump();
  Json p = pull_con_scelta(s.c, [](const Json&) { return std::string("mio"); });
  ASSERT_FALSE(p.contains("errore")) << p.dump();
  s.r.sincronizza();
  s.r.convergono();
  for (const auto& f : s.r.copie) {
    EXPECT_EQ(valore(f, "SELECT COUNT(*) FROM kanban_subtask"), "0") << f;
    EXPECT_EQ(valore(f, "SELECT COUNT(*) FROM task"), "0") << f;
  }
}

// a deletes a card and pushes; c leaves that deletion out of its pull, writes a note on the card and pushes. The hub
// holds the deletion before the note: when a pulls the note, its card is gone there as here, and "theirs" would have
// nothing to bring back. a is asked nothing; the note goes, and the outcome names it.
TEST(RipartenzaChiavi, UnaNotaSottoUnaSchedaCheLHubHaGiaEliminatoNonChiedeNulla) {
  Squadra s;
  con_una_scheda(s);
  elimina_scheda(s.a);
  salva_versione(s.a);
  EXPECT_EQ(ok("sync_push", {{"percorso", s.a}})["nuovaRevisione"], 3);
  Json anteprima = ok("sync_anteprima_pull", {{"percorso", s.c}});
  Json escludi = Json::array();
  for (const auto& r : anteprima["righe"]) {
    if (r["escludibile"].get<bool>()) escludi.push_back({{"entity", r["entity"]}, {"entityGlobalUid", r["entityGlobalUid"]}});
  }
  ASSERT_FALSE(escludi.empty()) << anteprima.dump();
  ok("sync_applica_pull", {{"percorso", s.c}, {"risoluzioni", Json::array()}, {"escludi", escludi}});
  ASSERT_EQ(valore(s.c, "SELECT COUNT(*) FROM kanban_subtask"), "1");
  nota_sulla_scheda(s.c, "martinetti pronti");
  EXPECT_EQ(ok("sync_push", {{"percorso", s.c}})["nuovaRevisione"], 4);
  Json domande = ok("sync_anteprima_pull", {{"percorso", s.a}});
  EXPECT_EQ(domande["conflitti"].size(), 0u) << domande.dump();
  Json p = pull_con_scelta(s.a, [](const Json&) { return std::string("loro"); });
  ASSERT_FALSE(p.contains("errore")) << p.dump();
  EXPECT_NE(p.dump().find("martinetti pronti"), std::string::npos) << p.dump();
  EXPECT_EQ(valore(s.a, "SELECT COUNT(*) FROM kanban_subtask"), "0");
  EXPECT_EQ(valore(s.a, "SELECT COUNT(*) FROM kanban_subtask_note"), "0");
}

// b's re-join asks about a card b renamed and c deleted. Before b answers, b deletes the card's task itself: the card
// is gone on both sides and "mine" would keep nothing. The pull asks nothing more about it, and every copy ends
// without the task and the card.
TEST(RipartenzaChiavi, LaDomandaSullaSchedaCadeSeQuestaCopiaNeEliminaIlTask) {
  Squadra s;
  con_una_scheda(s);
  rinomina_scheda(s.b, "Carta B");
  elimina_scheda(s.c);
  salva_versione(s.c);
  Json rip = c_invia_e_b_riparte(s);
  ASSERT_EQ(rip["domande"].size(), 1u) << rip.dump();
  EXPECT_EQ(rip["domande"][0]["entity"], "kanban_subtask") << rip.dump();
  elimina_il_task(s.b);
  Json anteprima = ok("sync_anteprima_pull", {{"percorso", s.b}});
  EXPECT_EQ(anteprima["conflitti"].size(), 0u) << anteprima.dump();
  risponde_e_si_converge(s, s.b, "mio", "", "0");
}

// b's re-join asks about a column c deleted, where b made a card meanwhile. Before b answers, b deletes the card's task:
// the question stays, on the column alone, and "mine" brings the column back on every copy, without the card, which
// went with b's own deletion. Named among what "mine" keeps, it was the promise of a card that could not come back.
TEST(RipartenzaChiavi, LaDomandaSullaColonnaNonNominaPiuLaSchedaDelTaskEliminatoQui) {
  Squadra s;
  con_una_scheda(s);
  ok("kanban_crea_sottotask", {{"percorso", s.b}, {"taskUid", "1"}, {"colonnaId", colonna(s.b, "Fatto")},
                               {"nome", "Nuova"}, {"puntiEffort", 1}});
  salva_versione(s.b);
  ok("kanban_elimina_colonna", {{"percorso", s.c}, {"id", colonna(s.c, "Fatto")}});
  salva_versione(s.c);
  Json rip = c_invia_e_b_riparte(s);
  ASSERT_EQ(rip["domande"].size(), 1u) << rip.dump();
  EXPECT_EQ(rip["domande"][0]["entity"], "kanban_column") << rip.dump();
  EXPECT_TRUE(nomina_una_scheda(rip["domande"][0])) << rip.dump();
  elimina_il_task(s.b);
  Json anteprima = ok("sync_anteprima_pull", {{"percorso", s.b}});
  ASSERT_EQ(anteprima["conflitti"].size(), 1u) << anteprima.dump();
  EXPECT_EQ(anteprima["conflitti"][0]["entity"], "kanban_column") << anteprima.dump();
  EXPECT_FALSE(nomina_una_scheda(anteprima["conflitti"][0])) << anteprima.dump();
  risponde_e_si_converge(s, s.b, "mio", "", "0");
  for (const auto& f : s.r.copie) EXPECT_EQ(colonne(f), "0 Da fare,1 Fatto") << f;
}

// b deletes a card; c renames it and pushes, then a deletes its task and pushes. b pulls both packages: the card they
// renamed went with its task there, as it went here. b is asked nothing ("theirs" had no card to bring back), and
// every copy ends without the task and the card.
TEST(RipartenzaChiavi, UnaSchedaEliminataQuiCheLaAndataColSuoTaskNonSiChiede) {
  Squadra s;
  con_una_scheda(s);
  elimina_scheda(s.b);
  salva_versione(s.b);
  rinomina_scheda(s.c, "Carta C");
  EXPECT_EQ(ok("sync_push", {{"percorso", s.c}})["nuovaRevisione"], 3);
  ok("sync_pull", {{"percorso", s.a}});
  elimina_il_task(s.a);
  EXPECT_EQ(ok("sync_push", {{"percorso", s.a}})["nuovaRevisione"], 4);
  Json anteprima = ok("sync_anteprima_pull", {{"percorso", s.b}});
  EXPECT_EQ(anteprima["conflitti"].size(), 0u) << anteprima.dump();
  risponde_e_si_converge(s, s.b, "loro", "", "0");
}

// b deletes an empty column where c makes a card meanwhile, and b's re-join asks about b's deletion, naming the card
// that would go with it. Before b answers, c moves the card to another column: the question no longer names it, and
// "mine" deletes the column on every copy while the card goes on where c put it.
TEST(RipartenzaChiavi, LaDomandaSullaColonnaEliminataQuiNonNominaLaSchedaSpostataFuori) {
  Squadra s;
  con_una_scheda(s);
  ok("kanban_elimina_colonna", {{"percorso", s.b}, {"id", colonna(s.b, "Fatto")}});
  salva_versione(s.b);
  ok("kanban_crea_sottotask", {{"percorso", s.c}, {"taskUid", "1"}, {"colonnaId", colonna(s.c, "Fatto")},
                               {"nome", "Nuova"}, {"puntiEffort", 1}});
  salva_versione(s.c);
  Json rip = c_invia_e_b_riparte(s);
  ASSERT_EQ(rip["domande"].size(), 1u) << rip.dump();
  EXPECT_EQ(rip["domande"][0]["entity"], "kanban_column") << rip.dump();
  EXPECT_EQ(rip["domande"][0]["tipo"]["latoElimina"], "mio") << rip.dump();
  EXPECT_TRUE(nomina_una_scheda(rip["domande"][0])) << rip.dump();
  ok("kanban_sposta_sottotask", {{"percorso", s.c},
                                 {"id", std::stoll(valore(s.c, "SELECT id FROM kanban_subtask WHERE name = 'Nuova'"))},
                                 {"colonnaId", colonna(s.c, "Da fare")},
                                 {"indice", 0}});
  salva_versione(s.c);
  EXPECT_TRUE(ok("sync_push", {{"percorso", s.c}})["inviato"].get<bool>());
  Json anteprima = ok("sync_anteprima_pull", {{"percorso", s.b}});
  ASSERT_EQ(anteprima["conflitti"].size(), 1u) << anteprima.dump();
  EXPECT_EQ(anteprima["conflitti"][0]["entity"], "kanban_column") << anteprima.dump();
  EXPECT_FALSE(nomina_una_scheda(anteprima["conflitti"][0])) << anteprima.dump();
  Json p = pull_con_scelta(s.b, [](const Json&) { return std::string("mio"); });
  ASSERT_FALSE(p.contains("errore")) << p.dump();
  s.r.sincronizza();
  s.r.convergono();
  for (const auto& f : s.r.copie) {
    EXPECT_EQ(colonne(f), "0 Da fare") << f;
    EXPECT_EQ(lista(f, "SELECT name AS x FROM kanban_subtask ORDER BY name"), "Carta,Nuova") << f;
  }
}

// c deletes a task. a puts it on the board with a card in «Fatto» and pushes; b, which had deleted the empty column,
// keeps its deletion and pushes. c pulls both packages: the card went there with its column, so c's question on its
// deletion does not name it, and "theirs" brings back no card, on any copy.
TEST(RipartenzaChiavi, LaSchedaAndataLaConLaSuaColonnaNonTornaColTask) {
  Squadra s;
  ok("task_elimina", {{"percorso", s.c}, {"id", id_task(s.c, "Scavo")}});
  salva_versione(s.c);
  ok("kanban_elimina_colonna", {{"percorso", s.b}, {"id", colonna(s.b, "Fatto")}});
  salva_versione(s.b);
  ok("kanban_assegna_lavagna", {{"percorso", s.a}, {"uid", "1"}, {"boardId", lavagna(s.a)}});
  ok("kanban_crea_sottotask", {{"percorso", s.a}, {"taskUid", "1"}, {"colonnaId", colonna(s.a, "Fatto")},
                               {"nome", "Nuova"}, {"puntiEffort", 1}});
  salva_versione(s.a);
  EXPECT_EQ(ok("sync_push", {{"percorso", s.a}})["nuovaRevisione"], 2);
  Json pb = pull_con_scelta(s.b, [](const Json&) { return std::string("mio"); });
  ASSERT_FALSE(pb.contains("errore")) << pb.dump();
  EXPECT_EQ(ok("sync_push", {{"percorso", s.b}})["nuovaRevisione"], 3);
  Json anteprima = ok("sync_anteprima_pull", {{"percorso", s.c}});
  for (const auto& c : anteprima["conflitti"]) EXPECT_FALSE(nomina_una_scheda(c)) << anteprima.dump();
  Json p = pull_con_scelta(s.c, [](const Json&) { return std::string("loro"); });
  ASSERT_FALSE(p.contains("errore")) << p.dump();
  s.r.sincronizza();
  s.r.convergono();
  for (const auto& f : s.r.copie) {
    EXPECT_EQ(valore(f, "SELECT COUNT(*) FROM kanban_subtask"), "0") << f;
    EXPECT_EQ(colonne(f), "0 Da fare") << f;
  }
}

// b deletes a task and its card (the card first, as a row of its own, or with the task), then the card's column,
// now empty, and pushes. c wrote a note on the card meanwhile, and its pull asks about what the note hangs from.
// "mine" keeps the task, the column, the card and the note on every copy: kept with its task alone, the card went
// with its column. "theirs" lets them go.
TEST(RipartenzaChiavi, LaSchedaTenutaColSuoTaskTieneAncheLaSuaColonna) {
  for (const bool scheda_da_sola : {false, true}) {
    for (const std::string lato : {"mio", "loro"}) {
      SCOPED_TRACE(std::string(scheda_da_sola ? "scheda eliminata da sola, " : "scheda col task, ") + lato);
      Squadra s;
      con_una_scheda(s);
      if (scheda_da_sola) elimina_scheda(s.b);
      ok("task_elimina", {{"percorso", s.b}, {"id", id_task(s.b, "Scavo")}});
      ok("kanban_elimina_colonna", {{"percorso", s.b}, {"id", colonna(s.b, "Da fare")}});
      salva_versione(s.b);
      EXPECT_EQ(ok("sync_push", {{"percorso", s.b}})["nuovaRevisione"], 3);
      nota_sulla_scheda(s.c, "martinetti pronti");
      Json p = pull_con_scelta(s.c, [&](const Json&) { return lato; });
      ASSERT_FALSE(p.contains("errore")) << p.dump();
      s.r.sincronizza();
      s.r.convergono();
      const bool resta = lato == "mio";
      for (const auto& f : s.r.copie) {
        EXPECT_EQ(lista(f, "SELECT name AS x FROM kanban_subtask"), resta ? "Carta" : "") << f;
        EXPECT_EQ(lista(f, "SELECT content AS x FROM kanban_subtask_note"), resta ? "martinetti pronti" : "") << f;
        EXPECT_EQ(colonne(f), resta ? "0 Da fare,1 Fatto" : "1 Fatto") << f;
        EXPECT_EQ(valore(f, "SELECT COUNT(*) FROM task"), resta ? "1" : "0") << f;
      }
    }
  }
}

// A note under a card, written here by a user this copy took from another copy, and the card deleted meanwhile on a
// hub put back to a backup that never held that user: "mine" brings the card back with its note, naming the user the
// hub holds with that user id where it holds one (the same person made again on a third copy), else the user this
// copy held. The answer used to stop on the note's missing user, and so did every pull after it.
TEST(RipartenzaChiavi, LaSchedaTenutaPortaLUtenteDellaSuaNota) {
  for (const bool stesso_utente_sul_hub : {false, true}) {
    SCOPED_TRACE(stesso_utente_sul_hub ? "l'hub ha lo stesso utente, fatto su un'altra copia"
                                       : "l'hub non ha l'utente");
    Squadra s;
    con_una_scheda(s);
    const fs::path riserva = s.r.c.file("riserva");
    fs::copy(s.r.hub, riserva, fs::copy_options::recursive);
    const std::string admin = "SELECT user_profile_id FROM user_role WHERE role = 'amministratore'";
    ok("crea_utente", {{"percorso", s.c}, {"attoreId", std::stoll(valore(s.c, admin))}, {"uid", "mverdi"},
                       {"nome", "Marta Verdi"}, {"password", "chiave-lunga"}, {"ruoli", {"supervisore"}}});
    salva_versione(s.c);
    EXPECT_EQ(ok("sync_push", {{"percorso", s.c}})["nuovaRevisione"], 3);
    ok("sync_pull", {{"percorso", s.b}});
    const int64_t marta = std::stoll(valore(s.b, "SELECT id FROM user_profile WHERE user_uid = 'mverdi'"));
    ok("kanban_crea_nota_sottotask",
       {{"percorso", s.b}, {"attoreId", marta}, {"subtaskId", scheda(s.b)}, {"contenuto", "Misure prese"}});
    salva_versione(s.b);
    fs::remove_all(s.r.hub);
    fs::copy(riserva, s.r.hub, fs::copy_options::recursive);
    elimina_scheda(s.a);
    if (stesso_utente_sul_hub) {
      ok("crea_utente", {{"percorso", s.a}, {"attoreId", std::stoll(valore(s.a, admin))}, {"uid", "mverdi"},
                         {"nome", "Marta Verdi"}, {"password", "chiave-lunga"}, {"ruoli", {"supervisore"}}});
    }
    salva_versione(s.a);
    EXPECT_EQ(ok("sync_push", {{"percorso", s.a}})["nuovaRevisione"], 3);
    Json rip = ok("sync_riparti_da_hub", {{"percorso", s.b}});
    ASSERT_EQ(rip["domande"].size(), 1u) << rip.dump();
    EXPECT_EQ(rip["domande"][0]["entity"], "kanban_subtask") << rip.dump();
    Json p = pull_con_scelta(s.b, [](const Json&) { return std::string("mio"); });
    ASSERT_FALSE(p.contains("errore")) << p.dump();
    EXPECT_TRUE(ok("sync_push", {{"percorso", s.b}})["inviato"].get<bool>());
    ok("sync_riparti_da_hub", {{"percorso", s.c}});
    s.r.sincronizza();
    s.r.convergono();
    for (const auto& f : s.r.copie) {
      EXPECT_EQ(valore(f, "SELECT p.user_uid FROM kanban_subtask_note n JOIN user_profile p ON p.id = n.created_by "
                          "WHERE n.content = 'Misure prese'"),
                "mverdi")
          << f;
      EXPECT_EQ(valore(f, "SELECT COUNT(*) FROM user_profile WHERE user_uid = 'mverdi'"), "1") << f;
    }
  }
}

// The state a team reached in a randomized game: this copy's re-join left a question on its day's report, which the
// hub deleted ("They deleted this, you modified it"), and the hub holds that day's report made again on another copy.
// "Mine" keeps the report, which is now the hub's record of that day: its note, filled on both sides with different
// texts, is asked next (the answer used to leave the hub's text and drop this copy's without a word).
TEST(RipartenzaChiavi, IlGiornoTenutoControLEliminazioneChiedeLaNotaDelGiornoRifatto) {
  Squadra s;
  ok("daily_report_crea_giorno", {{"percorso", s.a}, {"data", "2026-03-02"}, {"nota", "Nota C"}});
  salva_versione(s.a);
  EXPECT_EQ(ok("sync_push", {{"percorso", s.a}})["nuovaRevisione"], 2);
  for (const auto& f : {s.b, s.c}) ok("sync_pull", {{"percorso", f}});
  {
    Db db = apri(s.b);
    auto riga = sincro::RigheInUscita(db).riga("daily_report", std::stoll(valore(s.b, "SELECT id FROM daily_report")));
    ASSERT_TRUE(riga && *riga);
    Json mia = **riga;
    mia["global_uid"] = "01a28000-0000-7000-8000-000000000001";
    mia["note"] = "Nota B";
    sincro::DomandaRipartenza d;
    d.tipo = sincro::TipoDomanda::eliminata_sul_hub;
    d.entity = "daily_report";
    d.entity_global_uid = mia["global_uid"];
    d.righe.push_back({d.entity, d.entity_global_uid, mia});
    ASSERT_TRUE(sincro::registra_domande(db, s.r.hub, {d}));
  }
  Json a = ok("sync_anteprima_pull", {{"percorso", s.b}});
  ASSERT_EQ(a["conflitti"].size(), 1u) << a.dump();
  EXPECT_EQ(a["conflitti"][0]["tipo"]["tipo"], "eliminaVsModifica") << a.dump();
  Json p = pull_con_scelta(s.b, [](const Json&) { return std::string("mio"); });
  ASSERT_FALSE(p.contains("errore")) << p.dump();
  a = ok("sync_anteprima_pull", {{"percorso", s.b}});
  ASSERT_EQ(a["conflitti"].size(), 1u) << a.dump();
  EXPECT_EQ(a["conflitti"][0]["tipo"]["campo"], "note") << a.dump();
  EXPECT_EQ(a["conflitti"][0]["tipo"]["valoreMio"], "Nota B") << a.dump();
  EXPECT_EQ(a["conflitti"][0]["tipo"]["valoreLoro"], "Nota C") << a.dump();
  p = pull_con_scelta(s.b, [](const Json&) { return std::string("mio"); });
  ASSERT_FALSE(p.contains("errore")) << p.dump();
  EXPECT_TRUE(ok("sync_push", {{"percorso", s.b}})["inviato"].get<bool>());
  s.r.sincronizza();
  s.r.convergono();
  for (const auto& f : s.r.copie) {
    EXPECT_EQ(lista(f, "SELECT report_date || ' ' || note AS x FROM daily_report"), "2026-03-02 Nota B") << f;
  }
}

// This copy's re-join asks about a task the hub deleted, under which it had made a card; another copy, asked the same
// after its own re-join, keeps the task and sends it back. The task comes back without this copy's card: the question
// stays, on the card that did not come back, and "mine" brings it under the task (the question used to fall as soon
// as the task was back, and the card was gone without a word).
TEST(RipartenzaChiavi, LaSchedaDiQuestaCopiaNonSiPerdeQuandoUnAltroRiportaIlTask) {
  Squadra s;
  nuova_sotto_il_task(s, "Da fare", [&] {
    ok("task_imposta_nome", {{"percorso", s.c}, {"id", id_task(s.c, "Scavo")}, {"nome", "Scavo C"}});
    salva_versione(s.c);
  });
  Json rip = perde_l_ultimo_e_riparte(s.r.hub, 3, s.b);
  ASSERT_EQ(rip["domande"].size(), 1u) << rip.dump();
  Json rip_c = ok("sync_riparti_da_hub", {{"percorso", s.c}});
  ASSERT_EQ(rip_c["domande"].size(), 1u) << rip_c.dump();
  Json p = pull_con_scelta(s.c, [](const Json&) { return std::string("mio"); });
  ASSERT_FALSE(p.contains("errore")) << p.dump();
  EXPECT_EQ(ok("sync_push", {{"percorso", s.c}})["nuovaRevisione"], 4);
  Json a = ok("sync_anteprima_pull", {{"percorso", s.b}});
  ASSERT_EQ(a["conflitti"].size(), 1u) << a.dump();
  EXPECT_EQ(a["conflitti"][0]["entity"], "kanban_subtask") << a.dump();
  EXPECT_EQ(a["conflitti"][0]["etichetta"]["nome"], "Nuova") << a.dump();
  EXPECT_EQ(a["conflitti"][0]["tipo"]["latoElimina"], "loro") << a.dump();
  p = pull_con_scelta(s.b, [](const Json&) { return std::string("mio"); });
  ASSERT_FALSE(p.contains("errore")) << p.dump();
  EXPECT_TRUE(ok("sync_push", {{"percorso", s.b}})["inviato"].get<bool>());
  s.r.sincronizza();
  s.r.convergono();
  for (const auto& f : s.r.copie) {
    EXPECT_EQ(lista(f, "SELECT name AS x FROM kanban_subtask ORDER BY name"), "Carta,Nuova") << f;
    EXPECT_EQ(lista(f, "SELECT name AS x FROM task"), "Scavo C") << f;
  }
}

// A card this copy made under a task the hub deleted waits in a re-join's question on the task; another copy then
// deletes the card's column. «Keep mine» keeps the task with the card and the column the card stands in, as when a
// pull asks about a card whose column the incoming rows delete too.
TEST(RipartenzaChiavi, LaSchedaTenutaDaUnaDomandaDellaRipartenzaTieneLaSuaColonna) {
  Squadra s;
  nuova_sotto_il_task(s, "Fatto", [] {});
  ok("sync_pull", {{"percorso", s.c}});
  Json rip = perde_l_ultimo_e_riparte(s.r.hub, 3, s.b);
  ASSERT_EQ(rip["domande"].size(), 1u) << rip.dump();
  ok("kanban_elimina_colonna", {{"percorso", s.c}, {"id", colonna(s.c, "Fatto")}});
  salva_versione(s.c);
  EXPECT_TRUE(ok("sync_push", {{"percorso", s.c}})["inviato"].get<bool>());
  Json a = ok("sync_anteprima_pull", {{"percorso", s.b}});
  ASSERT_EQ(a["conflitti"].size(), 1u) << a.dump();
  EXPECT_EQ(a["conflitti"][0]["entity"], "task") << a.dump();
  // The column goes with the question, named.
  std::vector<std::string> nominate;
  for (const auto& d : a["conflitti"][0]["tipo"]["dipendenti"]) {
    nominate.push_back(d["entity"].get<std::string>() + " " + d["etichetta"].value("nome", ""));
  }
  EXPECT_EQ(nominate, (std::vector<std::string>{"kanban_subtask Nuova", "kanban_column Fatto"}))
      << a.dump();
  Json p = pull_con_scelta(s.b, [](const Json&) { return std::string("mio"); });
  ASSERT_FALSE(p.contains("errore")) << p.dump();
  EXPECT_EQ(lista(s.b, "SELECT s.name || ' ' || c.name AS x FROM kanban_subtask s JOIN kanban_column c ON "
                       "c.id = s.column_id ORDER BY s.name"),
            "Carta Da fare,Nuova Fatto");
  EXPECT_TRUE(ok("sync_push", {{"percorso", s.b}})["inviato"].get<bool>());
  s.r.sincronizza();
  s.r.convergono();
  for (const auto& f : s.r.copie) {
    EXPECT_EQ(lista(f, "SELECT name AS x FROM kanban_subtask ORDER BY name"), "Carta,Nuova") << f;
    EXPECT_EQ(lista(f, "SELECT name AS x FROM kanban_column ORDER BY name"), "Da fare,Fatto") << f;
  }
}

// A card this copy moved into a column and pushed, that another copy moved back out in a revision this copy took, is
// carried with both moves to a new hub that deleted the column: the card stays where this copy holds it, and nothing
// is asked (nothing of this copy's stands in the column any more). Once, the card went with the column the hub had
// deleted, from the new copy only, with nothing recorded: the copy no longer matched the hub plus what it had to push.
TEST(RipartenzaChiavi, LaSchedaRiportataInUnaColonnaEliminataSulHubResta) {
  Squadra s;
  con_una_scheda(s);
  const std::string hub2 = s.r.c.file("hub2");
  // The second copy deletes «Fatto» and founds the new hub at revision 2.
  ok("kanban_elimina_colonna", {{"percorso", s.b}, {"id", colonna(s.b, "Fatto")}});
  salva_versione(s.b);
  EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", s.b}, {"cartella", hub2}}).is_null());
  // On the old hub the third copy moves the card into «Fatto»; the first moves it back; the third takes that.
  ok("kanban_sposta_sottotask", {{"percorso", s.c}, {"id", scheda(s.c)}, {"colonnaId", colonna(s.c, "Fatto")}});
  salva_versione(s.c);
  EXPECT_EQ(ok("sync_push", {{"percorso", s.c}})["nuovaRevisione"], 3);
  ok("sync_pull", {{"percorso", s.a}});
  ok("kanban_sposta_sottotask", {{"percorso", s.a}, {"id", scheda(s.a)}, {"colonnaId", colonna(s.a, "Da fare")}});
  salva_versione(s.a);
  EXPECT_EQ(ok("sync_push", {{"percorso", s.a}})["nuovaRevisione"], 4);
  ok("sync_pull", {{"percorso", s.c}});
  EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", s.c}, {"cartella", hub2}}).is_null());
  Json rip = ok("sync_riparti_da_hub", {{"percorso", s.c}});
  EXPECT_EQ(lista(s.c, "SELECT s.name || ' ' || c.name AS x FROM kanban_subtask s JOIN kanban_column c ON "
                       "c.id = s.column_id"),
            "Carta Da fare");
  EXPECT_TRUE(rip["domande"].empty()) << rip.dump();
  Json p = pull_con_scelta(s.c, [](const Json&) { return std::string("loro"); });
  ASSERT_FALSE(p.contains("errore")) << p.dump();
  const std::vector<std::string> restano{s.b, s.c};
  sincronizza_copie(restano);
  copie_convergono(restano, (fs::path(hub2) / "hub.evmproj").string());
  for (const auto& f : restano) {
    EXPECT_EQ(lista(f, "SELECT s.name || ' ' || c.name AS x FROM kanban_subtask s JOIN kanban_column c ON "
                       "c.id = s.column_id"),
              "Carta Da fare")
        << f;
  }
}


// b deletes the task and pushes; the hub goes back to a backup from before while c renames the task and pushes. b's
// re-join asks about its deletion. c adds a card under the task: b's pull names it in that question, and answers
// "mine": the task goes again, with both cards. a renames the task and pushes, and b's next pull, asked again,
// answers "theirs": the task comes back with the cards that went with it only through the answer, on every copy (b
// once sent those cards' deletions on, deleting the other copies' cards). A card the pull asks about on its own (a
// renamed it meanwhile) follows its own answer: "mine" keeps it deleted.
TEST(RipartenzaChiavi, LaSchedaAndataColTaskPerUnaRispostaTornaColTask) {
  for (const bool carta_cambiata : {false, true}) {
    SCOPED_TRACE(carta_cambiata ? "a renames the card too: b keeps that card's deletion" : "only the task renamed");
    Squadra s;
    con_una_scheda(s);
    elimina_il_task(s.b);
    const std::string riserva = s.r.hub + ".riserva";
    fs::copy(s.r.hub, riserva, fs::copy_options::recursive);
    EXPECT_EQ(ok("sync_push", {{"percorso", s.b}})["nuovaRevisione"], 3);
    fs::remove_all(s.r.hub);
    fs::rename(riserva, s.r.hub);
    rinomina(s.c, "Scavo", "Scavo C");
    salva_versione(s.c);
    EXPECT_EQ(ok("sync_push", {{"percorso", s.c}})["nuovaRevisione"], 3);
    ok("sync_pull", {{"percorso", s.a}});
    Json rip = ok("sync_riparti_da_hub", {{"percorso", s.b}});
    ASSERT_EQ(rip["domande"].size(), 1u) << rip.dump();
    ok("kanban_crea_sottotask", {{"percorso", s.c}, {"taskUid", "1"}, {"colonnaId", colonna(s.c, "Fatto")},
                                 {"nome", "Nuova"}, {"puntiEffort", 1}});
    salva_versione(s.c);
    EXPECT_EQ(ok("sync_push", {{"percorso", s.c}})["nuovaRevisione"], 4);
    Json anteprima = ok("sync_anteprima_pull", {{"percorso", s.b}});
    ASSERT_EQ(anteprima["conflitti"].size(), 1u) << anteprima.dump();
    EXPECT_TRUE(nomina_una_scheda(anteprima["conflitti"][0])) << anteprima.dump();
    Json p = pull_con_scelta(s.b, [](const Json&) { return std::string("mio"); });
    ASSERT_FALSE(p.contains("errore")) << p.dump();
    EXPECT_EQ(valore(s.b, "SELECT COUNT(*) FROM kanban_subtask"), "0");
    ok("sync_pull", {{"percorso", s.a}});
    rinomina(s.a, "Scavo C", "Scavo A");
    if (carta_cambiata) {
      ok("kanban_modifica_sottotask", {{"percorso", s.a},
                                      {"id", std::stoll(valore(s.a, "SELECT id FROM kanban_subtask WHERE name = 'Carta'"))},
                                      {"nome", "Carta A"},
                                      {"puntiEffort", 1}});
    }
    salva_versione(s.a);
    EXPECT_EQ(ok("sync_push", {{"percorso", s.a}})["nuovaRevisione"], 5);
    anteprima = ok("sync_anteprima_pull", {{"percorso", s.b}});
    p = pull_con_scelta(s.b, [](const Json& c) { return std::string(c["entity"] == "task" ? "loro" : "mio"); });
    ASSERT_FALSE(p.contains("errore")) << p.dump();
    const std::string schede = carta_cambiata ? "Nuova" : "Carta,Nuova";
    EXPECT_EQ(lista(s.b, "SELECT name AS x FROM kanban_subtask ORDER BY name"), schede);
    s.r.sincronizza();
    s.r.convergono();
    for (const auto& f : s.r.copie) {
      EXPECT_EQ(lista(f, "SELECT name AS x FROM kanban_subtask ORDER BY name"), schede) << f;
      EXPECT_EQ(lista(f, "SELECT name AS x FROM task"), "Scavo A") << f;
    }
  }
}

// a deletes the task; b, who renamed its card, keeps both with «Keep mine» and pushes them again. Then the team's hub
// comes to lack that push: the folder goes back to a backup from before it, or a founds a new hub from its own copy.
// b already answered that deletion: its re-join asks nothing and carries the task and the card, as b kept them, to
// every copy.
TEST(RipartenzaChiavi, UnaCancellazioneGiaRispostaConMineNonSiChiedeDiNuovo) {
  for (const bool fondato : {false, true}) {
    SCOPED_TRACE(fondato ? "a founds a new hub from its copy" : "the folder goes back to a backup");
    Squadra s;
    con_una_scheda(s);
    rinomina_scheda(s.b, "Carta B");
    elimina_il_task(s.a);
    EXPECT_EQ(ok("sync_push", {{"percorso", s.a}})["nuovaRevisione"], 3);
    ok("sync_pull", {{"percorso", s.c}});
    Json p = pull_con_scelta(s.b, [](const Json&) { return std::string("mio"); });
    ASSERT_FALSE(p.contains("errore")) << p.dump();
    const std::string riserva = s.r.hub + ".riserva";
    fs::copy(s.r.hub, riserva, fs::copy_options::recursive);
    EXPECT_EQ(ok("sync_push", {{"percorso", s.b}})["nuovaRevisione"], 4);
    if (fondato) {
      s.r.hub = s.r.c.file("hub2");
      EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", s.a}, {"cartella", s.r.hub}}).is_null());
      punta_e_riparti(s.c, s.r.hub);
      EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", s.b}, {"cartella", s.r.hub}}).is_null());
    } else {
      fs::remove_all(s.r.hub);
      fs::rename(riserva, s.r.hub);
    }
    Json rip = ok("sync_riparti_da_hub", {{"percorso", s.b}});
    EXPECT_EQ(rip["domande"].size(), 0u) << rip.dump();
    EXPECT_EQ(lista(s.b, "SELECT name AS x FROM kanban_subtask"), "Carta B");
    risponde_e_si_converge(s, s.b, "mio", "Carta B", "1");
  }
}

// a founds a new hub from its copy; b renames the task on the old one. On the new hub a changes the task's duration
// and c, having taken that, deletes the task. b's re-join asks about the task («They deleted this, you modified it»)
// and b keeps it: b's name stands, and so does a's duration, which the new hub accepted before the deletion and b
// never changed.
TEST(RipartenzaChiavi, LaRigaTenutaControLEliminazioneTieneICambiAccettatiPrima) {
  Squadra s;
  const std::string hub2 = s.r.c.file("hub2");
  EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", s.a}, {"cartella", hub2}}).is_null());
  rinomina(s.b, "Scavo", "Scavo B");
  salva_versione(s.b);
  EXPECT_EQ(ok("sync_push", {{"percorso", s.b}})["nuovaRevisione"], 2);
  ok("task_imposta_durata", {{"percorso", s.a}, {"id", id_task(s.a, "Scavo")}, {"durata", 9}});
  salva_versione(s.a);
  EXPECT_TRUE(ok("sync_push", {{"percorso", s.a}})["inviato"].get<bool>());
  punta_e_riparti(s.c, hub2);
  ok("sync_pull", {{"percorso", s.c}});
  elimina_il_task(s.c);
  EXPECT_TRUE(ok("sync_push", {{"percorso", s.c}})["inviato"].get<bool>());
  s.r.hub = hub2;
  EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", s.b}, {"cartella", hub2}}).is_null());
  Json rip = ok("sync_riparti_da_hub", {{"percorso", s.b}});
  ASSERT_EQ(rip["domande"].size(), 1u) << rip.dump();
  Json anteprima = ok("sync_anteprima_pull", {{"percorso", s.b}});
  ASSERT_EQ(anteprima["conflitti"].size(), 1u) << anteprima.dump();
  Json p = pull_con_scelta(s.b, [](const Json&) { return std::string("mio"); });
  ASSERT_FALSE(p.contains("errore")) << p.dump();
  const std::string sql = "SELECT name || ' ' || COALESCE(duration_planned_days, 'none') AS x FROM task";
  EXPECT_EQ(lista(s.b, sql), "Scavo B 9.0");
  s.r.sincronizza();
  s.r.convergono();
  for (const auto& f : s.r.copie) {
    EXPECT_EQ(lista(f, sql), "Scavo B 9.0") << f;
  }
}

// b renames the task while c deletes it on the hub; b's re-join asks about it («They deleted this, you modified it»).
// Before b answers, the team moves to a hub a founded from its copy, where the task stands and a renames it. b's
// re-join onto that hub finds the task back: the question is the field's now, b's name against a's, and «Keep mine»
// keeps b's name on every copy.
TEST(RipartenzaChiavi, UnaDomandaSullaRigaEliminataTornataDiventaQuellaSulCampo) {
  Squadra s;
  const std::string hub2 = s.r.c.file("hub2");
  EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", s.a}, {"cartella", hub2}}).is_null());
  rinomina(s.b, "Scavo", "Scavo B");
  salva_versione(s.b);
  c_elimina_il_task_e_b_riparte(s);
  rinomina(s.a, "Scavo", "Scavo A");
  salva_versione(s.a);
  EXPECT_TRUE(ok("sync_push", {{"percorso", s.a}})["inviato"].get<bool>());
  EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", s.b}, {"cartella", hub2}}).is_null());
  Json rip = ok("sync_riparti_da_hub", {{"percorso", s.b}});
  ASSERT_EQ(rip["domande"].size(), 1u) << rip.dump();
  e_la_domanda_sul_nome(rip["domande"][0], "Scavo B", "Scavo A");
  Json p = pull_con_scelta(s.b, [](const Json&) { return std::string("mio"); });
  ASSERT_FALSE(p.contains("errore")) << p.dump();
  const std::vector<std::string> squadra{s.a, s.b};
  sincronizza_copie(squadra);
  copie_convergono(squadra, (fs::path(hub2) / "hub.evmproj").string());
  // «Altro», which b took with the old hub's file, goes on with b as well.
  for (const auto& f : squadra) EXPECT_EQ(lista(f, "SELECT name AS x FROM task ORDER BY name"), "Altro,Scavo B") << f;
}

// b renames the task; c deletes it and the hub then loses c's next package, so b and a both re-join and are asked
// about the task («They deleted this, you modified it»). a, who had changed its duration, keeps it and sends it back.
// b's question then meets the task coming back whole with a's values: it becomes the question on the name b changed,
// and «Keep mine» keeps b's name with a's duration on every copy.
TEST(RipartenzaChiavi, UnaDomandaSullaRigaEliminataCheUnAltroRiportaDiventaQuellaSulCampo) {
  Squadra s;
  rinomina(s.b, "Scavo", "Scavo B");
  salva_versione(s.b);
  ok("task_imposta_durata", {{"percorso", s.a}, {"id", id_task(s.a, "Scavo")}, {"durata", 9}});
  salva_versione(s.a);
  c_elimina_il_task_e_b_riparte(s);
  Json rip = ok("sync_riparti_da_hub", {{"percorso", s.a}});
  ASSERT_EQ(rip["domande"].size(), 1u) << rip.dump();
  Json pa = pull_con_scelta(s.a, [](const Json&) { return std::string("mio"); });
  ASSERT_FALSE(pa.contains("errore")) << pa.dump();
  EXPECT_TRUE(ok("sync_push", {{"percorso", s.a}})["inviato"].get<bool>());
  Json anteprima = ok("sync_anteprima_pull", {{"percorso", s.b}});
  ASSERT_EQ(anteprima["conflitti"].size(), 1u) << anteprima.dump();
  e_la_domanda_sul_nome(anteprima["conflitti"][0], "Scavo B", "Scavo");
  Json pb = pull_con_scelta(s.b, [](const Json&) { return std::string("mio"); });
  ASSERT_FALSE(pb.contains("errore")) << pb.dump();
  const std::vector<std::string> squadra{s.a, s.b};
  sincronizza_copie(squadra);
  copie_convergono(squadra, s.r.file_hub());
  const std::string sql = "SELECT name || ' ' || COALESCE(duration_planned_days, 'none') AS x FROM task WHERE name <> 'Altro'";
  for (const auto& f : squadra) EXPECT_EQ(lista(f, sql), "Scavo B 9.0") << f;
}

// a renames the task; c renames it too and pushes, and a's re-join asks (mine «Scavo A», theirs «Scavo C»), the new
// copy holding c's name meanwhile. Before a answers, the team moves to the hub b founded from its copy with its own
// name. a's re-join there asks again, with a's name as «mine»: c's name, which a only held while its question waited,
// is not a's word.
TEST(RipartenzaChiavi, LaDomandaSulCampoRipresaTieneIlValoreDiQuestaCopia) {
  Squadra s;
  const std::string hub2 = s.r.c.file("hub2");
  rinomina(s.b, "Scavo", "Scavo B");
  salva_versione(s.b);
  EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", s.b}, {"cartella", hub2}}).is_null());
  rinomina(s.a, "Scavo", "Scavo A");
  salva_versione(s.a);
  rinomina(s.c, "Scavo", "Scavo C");
  salva_versione(s.c);
  EXPECT_EQ(ok("sync_push", {{"percorso", s.c}})["nuovaRevisione"], 2);
  ok("crea_task", {{"percorso", s.c}, {"input", {{"nome", "Altro"}}}});
  salva_versione(s.c);
  EXPECT_EQ(ok("sync_push", {{"percorso", s.c}})["nuovaRevisione"], 3);
  Json rip = perde_l_ultimo_e_riparte(s.r.hub, 3, s.a);
  ASSERT_EQ(rip["domande"].size(), 1u) << rip.dump();
  e_la_domanda_sul_nome(rip["domande"][0], "Scavo A", "Scavo C");
  EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", s.a}, {"cartella", hub2}}).is_null());
  rip = ok("sync_riparti_da_hub", {{"percorso", s.a}});
  ASSERT_EQ(rip["domande"].size(), 1u) << rip.dump();
  e_la_domanda_sul_nome(rip["domande"][0], "Scavo A", "Scavo B");
  Json p = pull_con_scelta(s.a, [](const Json&) { return std::string("mio"); });
  ASSERT_FALSE(p.contains("errore")) << p.dump();
  const std::vector<std::string> squadra{s.a, s.b};
  sincronizza_copie(squadra);
  copie_convergono(squadra, (fs::path(hub2) / "hub.evmproj").string());
  for (const auto& f : squadra) {
    EXPECT_EQ(lista(f, "SELECT name AS x FROM task WHERE name <> 'Altro'"), "Scavo A") << f;
  }
}

// b moves the card into «In corso» while c moves it into «Fatto» and founds the hub the team moves to; b's re-join
// asks about the card's column. While the question waits (b's file holds the card in «Fatto», the hub's side), b
// deletes «In corso»: the question no longer stands. «Keep mine» would have put the card in a column that is gone,
// dropping it from b's copy alone. The card stays in «Fatto» on every copy, and «In corso» goes.
TEST(RipartenzaChiavi, LaDomandaSullaColonnaCadeSeQuestaCopiaEliminaLaColonnaDiMine) {
  Squadra s;
  con_una_scheda(s);
  ok("kanban_crea_colonna", {{"percorso", s.a}, {"boardId", lavagna(s.a)}, {"nome", "In corso"}, {"isDone", false}});
  salva_versione(s.a);
  EXPECT_EQ(ok("sync_push", {{"percorso", s.a}})["nuovaRevisione"], 3);
  for (const auto& f : {s.b, s.c}) ok("sync_pull", {{"percorso", f}});
  ok("kanban_sposta_sottotask", {{"percorso", s.c}, {"id", scheda(s.c)}, {"colonnaId", colonna(s.c, "Fatto")}});
  salva_versione(s.c);
  const std::string hub2 = s.r.c.file("hub2");
  EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", s.c}, {"cartella", hub2}}).is_null());
  ok("kanban_sposta_sottotask", {{"percorso", s.b}, {"id", scheda(s.b)}, {"colonnaId", colonna(s.b, "In corso")}});
  salva_versione(s.b);
  EXPECT_TRUE(ok("sync_configura_hub", {{"percorso", s.b}, {"cartella", hub2}}).is_null());
  Json rip = ok("sync_riparti_da_hub", {{"percorso", s.b}});
  ASSERT_EQ(rip["domande"].size(), 1u) << rip.dump();
  EXPECT_EQ(rip["domande"][0]["tipo"]["campo"], "column_id") << rip.dump();
  ok("kanban_elimina_colonna", {{"percorso", s.b}, {"id", colonna(s.b, "In corso")}});
  salva_versione(s.b);
  Json anteprima = ok("sync_anteprima_pull", {{"percorso", s.b}});
  EXPECT_TRUE(anteprima["conflitti"].empty()) << anteprima.dump();
  Json p = pull_con_scelta(s.b, [](const Json&) { return std::string("mio"); });
  ASSERT_FALSE(p.contains("errore")) << p.dump();
  const std::vector<std::string> restano{s.b, s.c};
  sincronizza_copie(restano);
  copie_convergono(restano, (fs::path(hub2) / "hub.evmproj").string());
  for (const auto& f : restano) {
    EXPECT_EQ(lista(f, "SELECT s.name || ' ' || c.name AS x FROM kanban_subtask s JOIN kanban_column c ON "
                       "c.id = s.column_id"),
              "Carta Fatto")
        << f;
    EXPECT_EQ(valore(f, "SELECT COUNT(*) FROM kanban_column WHERE name = 'In corso'"), "0") << f;
  }
}
