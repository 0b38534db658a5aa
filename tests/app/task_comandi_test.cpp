// Task creation, the task list, the setters of one task and its deletion, through the dispatcher.
// March 2025: Monday 3, Friday 7, Saturday 8, Monday 10.
#include <limits>

#include "tests/app/aiuto_piano.h"

namespace {

using TaskComandi = ProgettoPiano;

TEST_F(TaskComandi, CreazioneDerivaDateEDurata) {
  struct Caso {
    const char* nome;
    Json input;
    // Held as Json so that a case can expect null as well as a date or a number.
    Json inizio, fine, durata;
  };
  // Only working days count. Five days from Monday 3 end on Friday 7; one day from Saturday 8 ends
  // on Monday 10, though the start stays on Saturday; 2.5 days from Friday 7 take up a third day,
  // so Friday, Monday, Tuesday 11. From Monday 3 to Sunday 9 there are 5. When all three values
  // are given, none is recomputed, even if they disagree.
  const Caso casi[] = {
      {"inizio_e_durata_danno_la_fine", {{"inizio", "2025-03-03"}, {"durataGiorni", 5}}, "2025-03-03", "2025-03-07", 5.0},
      {"inizio_di_sabato_resta_sabato", {{"inizio", "2025-03-08"}, {"durataGiorni", 1}}, "2025-03-08", "2025-03-10", 1.0},
      {"durata_frazionaria_arrotonda_la_fine", {{"inizio", "2025-03-07"}, {"durataGiorni", 2.5}}, "2025-03-07",
       "2025-03-11", 2.5},
      {"durata_zero_fine_uguale_inizio", {{"inizio", "2025-03-08"}, {"durataGiorni", 0}}, "2025-03-08", "2025-03-08", 0.0},
      {"solo_inizio", {{"inizio", "2025-03-03"}}, "2025-03-03", nullptr, nullptr},
      {"inizio_e_fine_contano_i_giorni", {{"inizio", "2025-03-03"}, {"fine", "2025-03-09"}}, "2025-03-03", "2025-03-09",
       5.0},
      {"tutti_e_tre_come_dati", {{"inizio", "2025-03-03"}, {"fine", "2025-03-04"}, {"durataGiorni", 9}}, "2025-03-03",
       "2025-03-04", 9.0},
      {"solo_fine_e_durata", {{"fine", "2025-03-04"}, {"durataGiorni", 2}}, nullptr, "2025-03-04", 2.0},
      {"solo_fine", {{"fine", "2025-03-04"}}, nullptr, "2025-03-04", nullptr},
      {"solo_durata", {{"durataGiorni", 3}}, nullptr, nullptr, 3.0},
      {"niente", Json::object(), nullptr, nullptr, nullptr},
      {"date_scritte_alla_italiana", {{"inizio", "3/3/2025"}, {"fine", "07.03.25"}}, "2025-03-03", "2025-03-07", 5.0},
      {"testi_vuoti_non_date", {{"inizio", "  "}, {"fine", ""}, {"durataGiorni", nullptr}}, nullptr, nullptr, nullptr},
      {"durata_meno_zero", {{"inizio", "2025-03-03"}, {"durataGiorni", -0.0}}, "2025-03-03", "2025-03-03", -0.0},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    // The table is const, so the name is added to a copy; the case name doubles as the task name.
    Json input = c.input;
    input["nome"] = c.nome;
    Json r = ok("crea_task", {{"input", input}});
    EXPECT_EQ(r["inizio"], c.inizio);
    EXPECT_EQ(r["fine"], c.fine);
    EXPECT_EQ(r["durataGiorni"], c.durata);
    // What the reply says is what the file holds.
    Json elenco = ok("elenca_task");
    // The list is sorted by uid and a new task gets the highest one, so the task just created is
    // the last element.
    EXPECT_EQ(elenco.back(), r);
  }
}

TEST_F(TaskComandi, ReplyAndStoredRow) {
  ok("crea_wbs", {{"codice", "1"}, {"nome", "Opere"}});
  ok("crea_wbs", {{"codice", "1.2"}, {"nome", "Scavi"}});
  // The name comes back trimmed, while the reply repeats the WBS code as it was typed. The lookup
  // trims it, so the list, which reads the linked node, shows "1.2".
  Json r = ok("crea_task", {{"input", {{"nome", "  Scavo  "}, {"codiceWbs", " 1.2 "}, {"milestone", true}}}});
  EXPECT_EQ(r.dump(), R"({"id":1,"uid":"1","nome":"Scavo","wbs":" 1.2 ","inizio":null,"fine":null,)"
                      R"("durataGiorni":null,"milestone":true,"riepilogo":false})");
  EXPECT_EQ(ok("elenca_task")[0]["wbs"], "1.2");
  // Creation leaves one mark, holding the row id as text.
  EXPECT_EQ(marcati("task"), std::vector<std::string>{"1"});
  // 36 characters is the length of a UUID in its usual text form.
  EXPECT_EQ(val("SELECT length(global_uid) FROM task WHERE id = 1"), "36");

  // A code made only of spaces means no node: the command succeeds and the link stays null instead
  // of being looked up and refused.
  Json vuoto = ok("crea_task", {{"input", {{"nome", "B"}, {"codiceWbs", "   "}}}});
  EXPECT_EQ(vuoto["wbs"], "   ");
  EXPECT_EQ(val("SELECT wbs_id IS NULL FROM task WHERE id = 2"), "1");
}

TEST_F(TaskComandi, CreazioneRifiutataNonScriveNulla) {
  // Node "A" exists so that the case asking for " a " proves that codes match by exact case; its
  // message also shows the code already trimmed.
  ok("crea_wbs", {{"codice", "A"}, {"nome", "Nodo"}});
  struct Caso {
    const char* nome;
    Json input;
    const char* errore;
  };
  // The no-break space counts as blank, so that name is empty. Date messages quote the input
  // untrimmed, hence the two spaces before 31/02/2025, a day that does not exist. Equal dates are
  // not covered here; the order error needs a finish before the start.
  const Caso casi[] = {
      {"nome_vuoto", {{"nome", " \u00A0 "}}, "il nome del task è obbligatorio"},
      {"inizio_non_data", {{"nome", "x"}, {"inizio", "ieri"}}, "data di inizio non valida: ieri"},
      {"fine_non_data", {{"nome", "x"}, {"fine", " 31/02/2025"}}, "data di fine non valida:  31/02/2025"},
      {"fine_prima_dell_inizio", {{"nome", "x"}, {"inizio", "2025-03-04"}, {"fine", "2025-03-03"}},
       "la data di fine precede quella di inizio"},
      {"durata_negativa", {{"nome", "x"}, {"durataGiorni", -1}}, "la durata deve essere un numero positivo"},
      {"durata_infinita", {{"nome", "x"}, {"durataGiorni", std::numeric_limits<double>::infinity()}}, "la durata deve essere un numero positivo"},
      {"wbs_sconosciuta", {{"nome", "x"}, {"codiceWbs", " a "}}, "codice WBS «a» non presente nel progetto"},
      {"nome_mancante", {{"inizio", "2025-03-03"}},
       "argomento `input` non valido per il comando `crea_task`: manca il campo `nome`"},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(fallisce("crea_task", {{"input", c.input}}), c.errore);
  }
  // Checked once after the loop: a row left by any of the refused cases would show up here.
  EXPECT_TRUE(righe("SELECT id FROM task").empty());
}

TEST_F(TaskComandi, CalendarioSenzaGiorniLavorativi) {
  // An empty mask leaves no day on which work could end, so a finish cannot be computed from a
  // start and a positive duration.
  sql("UPDATE calendar SET working_days_mask = 0");
  EXPECT_EQ(fallisce("crea_task", {{"input", {{"nome", "x"}, {"inizio", "2025-03-03"}, {"durataGiorni", 1}}}}),
            "lo schema di calendario non ha giorni lavorativi");
  // A zero duration needs no working day, since the finish is simply the start; this is why the
  // task can be created under the same calendar.
  const int64_t id = crea("y", "2025-03-03", 0);
  EXPECT_EQ(date(id), "2025-03-03..2025-03-03");
  // The duration setter meets the same limit as creation as soon as the duration is above zero.
  EXPECT_EQ(fallisce("task_imposta_durata", {{"id", id}, {"durata", 2}}), "lo schema di calendario non ha giorni lavorativi");
}

TEST_F(TaskComandi, IlProssimoUidSegueIlNumeroPiuAlto) {
  struct Caso {
    const char* nome;
    std::vector<const char*> esistenti;
    const char* atteso;
  };
  // The next uid is the highest leading number plus one. Gaps are not filled, so 1, 2, 7 give 8;
  // "A1" has no leading digits and counts as 0, giving 1; "12b" counts as 12, giving 13.
  const Caso casi[] = {
      {"primo_task", {}, "1"},
      {"dopo_il_piu_alto_anche_con_buchi", {"1", "2", "7"}, "8"},
      {"uid_non_numerici_contano_zero", {"A1"}, "1"},
      {"numero_iniziale_del_testo", {"12b"}, "13"},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    // The table is emptied for each case, otherwise the tasks of earlier cases would raise the
    // highest number.
    sql("DELETE FROM task");
    // Written by SQL because the create command assigns the uid itself, and these cases need uids
    // such as "A1" and "12b".
    for (const char* u : c.esistenti) sql(std::string("INSERT INTO task (project_id, uid_source, name) VALUES (1, '") + u + "', 'x')");
    EXPECT_EQ(ok("crea_task", {{"input", {{"nome", "nuovo"}}}})["uid"], c.atteso);
  }
}

TEST_F(TaskComandi, ElencoInOrdineDiUid) {
  EXPECT_EQ(ok("elenca_task"), Json::array());
  for (const char* u : {"10", "9", "A1", "1", "02"}) {
    sql(std::string("INSERT INTO task (project_id, uid_source, name) VALUES (1, '") + u + "', 'x')");
  }
  std::vector<std::string> uid;
  for (const auto& r : ok("elenca_task")) uid.push_back(r["uid"]);
  // Sorted by leading number: 0 for "A1", then 1, 2, 9, 10. A text sort would put "02" first and
  // "10" before "9".
  EXPECT_EQ(uid, (std::vector<std::string>{"A1", "1", "02", "9", "10"}));
}

TEST_F(TaskComandi, ElencoSiFermaSuUnaRigaIllegibile) {
  crea("a", "2025-03-03", 1);
  // SQLite keeps text that is not a number as text even in a numeric column, so this update
  // succeeds and the trouble appears only on reading.
  sql("UPDATE task SET duration_planned_days = 'tre'");
  // One unreadable row makes the whole list fail rather than being skipped or shown as null. The
  // index in the message counts columns from zero.
  EXPECT_EQ(fallisce("elenca_task"), "Invalid column type Text at index: 6, name: duration_planned_days");
}

TEST_F(TaskComandi, SetterRifiutatiNonScrivonoNulla) {
  const int64_t padre = crea("padre", "2025-03-03", 2);
  const int64_t figlio = crea("figlio", "2025-03-03", 2);
  const int64_t nipote = crea("nipote", "2025-03-03", 2);
  // Builds a chain of three levels, uid 1 over 2 over 3. The middle task is both child and parent,
  // and the last is the only one whose dates can be set directly.
  ok("task_imposta_padre", {{"id", figlio}, {"padreUid", "1"}});
  ok("task_imposta_padre", {{"id", nipote}, {"padreUid", "2"}});
  sql("INSERT INTO baseline (project_id, name, kind, created_at, locked) VALUES (1, 'B', 'startup', 'x', 1)");
  // The baseline is locked, which is what makes the deletion of this task fail below; an unlocked
  // one does not prevent it.
  sql("INSERT INTO baseline_task (baseline_id, task_id) VALUES (1, " + std::to_string(nipote) + ")");

  struct Caso {
    const char* nome;
    const char* comando;
    Json args;
    // A string, not a pointer, because the case of the absent file builds its message from the
    // path at run time.
    std::string errore;
  };
  // Several cases fix the order of the checks. For task 999 an unknown WBS code is reported before
  // the absent task, and with a null code the absent task is reported. For a parent, "mai" is not
  // reported as a bad date, because the refusal of parents comes first. EV methods match exactly:
  // capitals, a leading space or an empty text are refused. Parent uids are trimmed, so " 3 "
  // finds the grandchild and is refused as a cycle.
  const Caso casi[] = {
      {"nome_vuoto", "task_imposta_nome", {{"id", padre}, {"nome", "  "}}, "il nome del task è obbligatorio"},
      {"nome_task_assente", "task_imposta_nome", {{"id", 999}, {"nome", "x"}}, "task non trovato"},
      {"wbs_prima_del_task", "task_imposta_wbs", {{"id", 999}, {"codiceWbs", " Z "}}, "codice WBS «Z» non presente nel progetto"},
      {"wbs_task_assente", "task_imposta_wbs", {{"id", 999}, {"codiceWbs", nullptr}}, "task non trovato"},
      {"metodo_maiuscolo", "task_imposta_metodo_ev", {{"id", padre}, {"metodoEv", "LOE"}}, "metodo EV non valido: LOE"},
      {"metodo_con_spazio", "task_imposta_metodo_ev", {{"id", padre}, {"metodoEv", " loe"}}, "metodo EV non valido:  loe"},
      {"metodo_vuoto", "task_imposta_metodo_ev", {{"id", padre}, {"metodoEv", ""}}, "metodo EV non valido: "},
      {"metodo_task_assente", "task_imposta_metodo_ev", {{"id", 999}, {"metodoEv", "loe"}}, "task non trovato"},
      {"critico_task_assente", "task_imposta_critico", {{"id", 999}, {"critico", true}}, "task non trovato"},
      {"milestone_task_assente", "task_imposta_milestone", {{"id", 999}, {"milestone", true}}, "task non trovato"},
      {"padre_se_stesso", "task_imposta_padre", {{"id", padre}, {"padreUid", "1"}},
       "un task non può essere padre di se stesso o di un suo antenato"},
      {"padre_discendente", "task_imposta_padre", {{"id", padre}, {"padreUid", " 3 "}},
       "un task non può essere padre di se stesso o di un suo antenato"},
      {"padre_sconosciuto", "task_imposta_padre", {{"id", padre}, {"padreUid", " 77 "}}, "task padre 77 non presente nel progetto"},
      {"padre_task_assente", "task_imposta_padre", {{"id", 999}, {"padreUid", "1"}}, "task non trovato"},
      {"date_di_un_padre_anche_se_non_date", "task_imposta_pianificazione", {{"id", padre}, {"inizio", "mai"}},
       "le date e la durata di un task padre si calcolano dai figli: modifica i figli"},
      {"inizio_non_data", "task_imposta_pianificazione", {{"id", nipote}, {"inizio", "mai"}}, "data di inizio non valida: mai"},
      {"fine_non_data", "task_imposta_pianificazione", {{"id", nipote}, {"inizio", "2025-03-03"}, {"fine", "2025-13-01"}},
       "data di fine non valida: 2025-13-01"},
      {"fine_prima_dell_inizio", "task_imposta_pianificazione",
       {{"id", nipote}, {"inizio", "2025-03-04"}, {"fine", "3/3/2025"}}, "la data di fine precede quella di inizio"},
      {"pianificazione_task_assente", "task_imposta_pianificazione", {{"id", 999}, {"inizio", "2025-03-04"}}, "task non trovato"},
      {"durata_di_un_padre", "task_imposta_durata", {{"id", figlio}, {"durata", 3}},
       "le date e la durata di un task padre si calcolano dai figli: modifica i figli"},
      {"durata_negativa", "task_imposta_durata", {{"id", nipote}, {"durata", -1}}, "la durata deve essere un numero non negativo"},
      {"durata_task_assente", "task_imposta_durata", {{"id", 999}, {"durata", 1}}, "task non trovato"},
      {"elimina_in_baseline_bloccata", "task_elimina", {{"id", nipote}},
       "il task fa parte di una baseline bloccata: non può essere eliminato"},
      {"elimina_task_assente", "task_elimina", {{"id", 999}}, "task non trovato"},
      {"file_assente", "task_imposta_nome", {{"percorso", percorso() + ".no"}, {"id", padre}, {"nome", "x"}},
       "il file " + percorso() + ".no non esiste"},
      {"argomento_mancante", "task_imposta_nome", {{"nome", "x"}},
       "manca l'argomento obbligatorio `id` del comando `task_imposta_nome`"},
  };
  // The cases share the same tasks, so the later ones rely on the chain still being as it was
  // built above.
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(fallisce(c.comando, c.args), c.errore);
  }
}

TEST_F(TaskComandi, SetterSempliciScrivonoEMarcano) {
  ok("crea_wbs", {{"codice", "W"}, {"nome", "Nodo"}});
  const int64_t id = crea("a");
  struct Caso {
    const char* nome;
    const char* comando;
    Json args;
    // Pasted into the SELECT as a column name; the value read back is compared as text, with "-"
    // standing for null.
    const char* colonna;
    const char* atteso;
  };
  // Order matters: a blank WBS code detaches the node attached by the case before it, and the
  // missing method clears "loe". Setting the critical flag to the value it already has still
  // leaves a mark. The ideographic space is trimmed like an ordinary one.
  const Caso casi[] = {
      {"nome_tagliato", "task_imposta_nome", {{"nome", " \u3000Nuovo nome "}}, "name", "Nuovo nome"},
      {"wbs_con_spazi", "task_imposta_wbs", {{"codiceWbs", " W "}}, "wbs_id", "1"},
      {"wbs_vuota_stacca", "task_imposta_wbs", {{"codiceWbs", "  "}}, "wbs_id", "-"},
      {"wbs_null_stacca", "task_imposta_wbs", {{"codiceWbs", nullptr}}, "wbs_id", "-"},
      {"metodo_loe", "task_imposta_metodo_ev", {{"metodoEv", "loe"}}, "ev_method", "loe"},
      {"metodo_null_cancella", "task_imposta_metodo_ev", Json::object(), "ev_method", "-"},
      {"critico", "task_imposta_critico", {{"critico", true}}, "is_critical", "1"},
      {"critico_uguale_marca_ancora", "task_imposta_critico", {{"critico", true}}, "is_critical", "1"},
      {"milestone", "task_imposta_milestone", {{"milestone", true}}, "is_milestone", "1"},
      {"non_milestone", "task_imposta_milestone", {{"milestone", false}}, "is_milestone", "0"},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    // Clears the marks of the creation and of the previous case, so the check below sees only what
    // this command marked.
    pulisci_marche();
    Json args = c.args;
    // Added here, since the cases list only the argument under test and all act on the same task.
    args["id"] = id;
    // A successful setter answers null, so the effect has to be read from the table.
    EXPECT_EQ(ok(c.comando, args), Json(nullptr));
    EXPECT_EQ(righe(std::string("SELECT ") + c.colonna + " FROM task WHERE id = " + std::to_string(id))[0], c.atteso);
    EXPECT_EQ(marcati("task"), std::vector<std::string>{std::to_string(id)});
  }
}

TEST_F(TaskComandi, PadreERiepilogo) {
  // A and B start without dates and get uids 1 and 2, the values used as padreUid below. Any dates
  // they show later come from their children.
  const int64_t a = crea("A");
  const int64_t b = crea("B");
  const int64_t c1 = crea("C1", "2025-03-03", 3);  // 3..5
  const int64_t c2 = crea("C2", "2025-03-10", 2);  // 10..11
  // The first child turns A into a summary and gives it the child's dates.
  ok("task_imposta_padre", {{"id", c1}, {"padreUid", "1"}});
  EXPECT_EQ(val("SELECT is_summary FROM task WHERE id = " + std::to_string(a)), "1");
  EXPECT_EQ(date(a), "2025-03-03..2025-03-05");

  // With its current parent again: nothing changes.
  ok("task_imposta_padre", {{"id", c1}, {"padreUid", "1"}});
  EXPECT_EQ(val("SELECT is_summary FROM task WHERE id = " + std::to_string(a)), "1");

  // The only child moves under B: A stops being a summary and keeps its last dates; B rolls up.
  pulisci_marche();
  ok("task_imposta_padre", {{"id", c1}, {"padreUid", "2"}});
  EXPECT_EQ(righe("SELECT is_summary, start_planned, finish_planned, duration_planned_days FROM task WHERE id = " +
                  std::to_string(a))[0],
            "0|2025-03-03|2025-03-05|3.0");
  EXPECT_EQ(righe("SELECT is_summary, start_planned, finish_planned, duration_planned_days FROM task WHERE id = " +
                  std::to_string(b))[0],
            "1|2025-03-03|2025-03-05|3.0");
  // Only the moved task is marked: the former parent's flag and the new summary's roll-up are consequences.
  EXPECT_EQ(marcati("task"), std::vector<std::string>{std::to_string(c1)});

  // One of two children goes to the top level: B stays a summary and shrinks to the other child.
  ok("task_imposta_padre", {{"id", c2}, {"padreUid", "2"}});
  // The roll-up takes the earliest start and the latest finish: 3..5 and 10..11 give 3..11, gap
  // included.
  EXPECT_EQ(date(b), "2025-03-03..2025-03-11");
  // A blank parent uid means the top level, not an unknown parent.
  ok("task_imposta_padre", {{"id", c1}, {"padreUid", "  "}});
  EXPECT_EQ(righe("SELECT is_summary FROM task WHERE id = " + std::to_string(b))[0], "1");
  EXPECT_EQ(date(b), "2025-03-10..2025-03-11");
}

TEST_F(TaskComandi, Pianificazione) {
  // All the cases act on this one task, so each starts from the dates and duration left by the one
  // before.
  const int64_t id = crea("A");
  struct Caso {
    const char* nome;
    Json args;
    const char* attese;  // start|finish|duration
  };
  // Wednesday 5 to Monday 10 counts 5, 6, 7 and 10, so 4 days. The next case gives only a start:
  // the finish is cleared, not derived, and the 4 stays. A Saturday alone counts 0 working days,
  // and that 0 survives when both dates are cleared. Leaving out the finish has the same effect as
  // passing null.
  const Caso casi[] = {
      {"mercoledi_lunedi_quattro_giorni", {{"inizio", "05/03/2025"}, {"fine", "2025-03-10"}}, "2025-03-05|2025-03-10|4.0"},
      {"solo_inizio_cancella_la_fine_e_tiene_la_durata", {{"inizio", "2025-03-04"}, {"fine", nullptr}},
       "2025-03-04|-|4.0"},
      {"stesso_giorno_festivo_durata_zero", {{"inizio", "2025-03-08"}, {"fine", "2025-03-08"}}, "2025-03-08|2025-03-08|0.0"},
      {"nessuna_data_cancella_entrambe", {{"inizio", " "}}, "-|-|0.0"},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    Json args = c.args;
    args["id"] = id;
    ok("task_imposta_pianificazione", args);
    EXPECT_EQ(righe("SELECT start_planned, finish_planned, duration_planned_days FROM task WHERE id = " +
                    std::to_string(id))[0],
              c.attese);
  }
}

TEST_F(TaskComandi, Durata) {
  // One task with a start and one without, because the setter can derive a finish only from a
  // start.
  const int64_t venerdi = crea("V", "2025-03-07", 1);
  const int64_t senza_inizio = crea("S");
  struct Caso {
    const char* nome;
    int64_t id;
    // Held as Json so that one column of the table can carry a fraction, a whole number or null.
    Json durata;
    const char* attese;  // start|finish|duration
  };
  // 2.5 days from Friday 7 reach into a third working day, Tuesday 11. The null case keeps the
  // finish of 7 March left by the zero case, so the order of these rows matters. Without a start
  // the duration is stored alone and both dates stay null.
  const Caso casi[] = {
      {"due_e_mezzo_da_venerdi_a_martedi", venerdi, 2.5, "2025-03-07|2025-03-11|2.5"},
      {"zero_fine_all_inizio", venerdi, 0, "2025-03-07|2025-03-07|0.0"},
      {"null_cancella_la_durata_e_tiene_la_fine", venerdi, nullptr, "2025-03-07|2025-03-07|-"},
      {"senza_inizio_solo_la_durata", senza_inizio, 4, "-|-|4.0"},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    ok("task_imposta_durata", {{"id", c.id}, {"durata", c.durata}});
    EXPECT_EQ(righe("SELECT start_planned, finish_planned, duration_planned_days FROM task WHERE id = " +
                    std::to_string(c.id))[0],
              c.attese);
  }
}

TEST_F(TaskComandi, LaDurataRipianificaIlTaskDaiSuoiPredecessori) {
  // A fills Monday 3 to Friday 7. B and C are created a month earlier, so only the links can bring
  // them to March.
  const int64_t a = crea("A", "2025-03-03", 5);
  const int64_t b = crea("B", "2025-02-03", 1);
  const int64_t c = crea("C", "2025-02-03", 1);
  // Setting predecessors reschedules at once: B goes to Monday 10, the first working day after A
  // ends on Friday 7, and C, linked to B, to the day after.
  ok("task_imposta_predecessori", {{"id", b}, {"predecessori", "1"}});
  ok("task_imposta_predecessori", {{"id", c}, {"predecessori", "2"}});
  EXPECT_EQ(date(b), "2025-03-10..2025-03-10");
  EXPECT_EQ(date(c), "2025-03-11..2025-03-11");
  // Moved by hand against the link: the task keeps the dates, its successor follows.
  pulisci_marche();
  ok("task_imposta_pianificazione", {{"id", b}, {"inizio", "2025-02-03"}, {"fine", "2025-02-04"}});
  EXPECT_EQ(date(b), "2025-02-03..2025-02-04");
  // The successor is pulled back as well as pushed forward: B now ends on Tuesday 4 February, so C
  // moves from March to the 5th.
  EXPECT_EQ(date(c), "2025-02-05..2025-02-05");
  // C has moved too but is not marked: a shift caused by propagation counts as a consequence, not
  // as an edit.
  EXPECT_EQ(marcati("task"), std::vector<std::string>{std::to_string(b)});
  // The duration setter reschedules the task itself: back after A, three days long.
  ok("task_imposta_durata", {{"id", b}, {"durata", 3}});
  // Although B was just placed in February, the setter does not start from that date: the link to
  // A puts it back on the 10th, and three days end on the 12th.
  EXPECT_EQ(date(b), "2025-03-10..2025-03-12");
  EXPECT_EQ(date(c), "2025-03-13..2025-03-13");
  // Propagation runs only towards successors, so the predecessor keeps its dates.
  EXPECT_EQ(date(a), "2025-03-03..2025-03-07");
}

TEST_F(TaskComandi, Eliminazione) {
  const int64_t padre = crea("P");
  const int64_t f1 = crea("F1", "2025-03-03", 1);
  const int64_t f2 = crea("F2", "2025-03-04", 1);
  ok("task_imposta_padre", {{"id", f1}, {"padreUid", "1"}});
  ok("task_imposta_padre", {{"id", f2}, {"padreUid", "1"}});
  // With this link, the assignment and the baseline row below, F1 is referenced from three other
  // tables, and its deletion has to clear them all.
  ok("task_imposta_predecessori", {{"id", f2}, {"predecessori", "2"}});
  ok("crea_risorsa", {{"nome", "R"}});
  ok("crea_assegnazione", {{"taskUid", "2"}, {"risorsaId", 1}, {"unita", 1}});
  // Left unlocked, so the baseline loses its row for the task instead of blocking the deletion.
  sql("INSERT INTO baseline (project_id, name, kind, created_at, locked) VALUES (1, 'B', 'startup', 'x', 0)");
  sql("INSERT INTO baseline_task (baseline_id, task_id) VALUES (1, " + std::to_string(f1) + ")");

  pulisci_marche();
  ok("task_elimina", {{"id", f1}});
  EXPECT_EQ(val("SELECT count(*) FROM baseline_task"), "0");
  EXPECT_EQ(val("SELECT count(*) FROM assignment"), "0");
  EXPECT_EQ(val("SELECT count(*) FROM dependency"), "0");
  // The parent is rolled up again from F2 alone. F2 stays on the 4th even though its predecessor
  // is gone.
  EXPECT_EQ(date(padre), "2025-03-04..2025-03-04");
  // The mark names the deleted task by an id that no longer has a row; the parent's new dates
  // leave no mark.
  EXPECT_EQ(marcati("task"), std::vector<std::string>{std::to_string(f1)});

  // The last child goes: the parent keeps its flag.
  ok("task_elimina", {{"id", f2}});
  // This differs from moving the only child to another parent, which does clear the flag on the
  // parent it leaves.
  EXPECT_EQ(val("SELECT is_summary FROM task WHERE id = " + std::to_string(padre)), "1");

  // A summary goes: its children stay, at the top level.
  const int64_t g = crea("G");
  // The uid "1" still belongs to P, which can take a new child after losing all its earlier ones.
  ok("task_imposta_padre", {{"id", g}, {"padreUid", "1"}});
  ok("task_elimina", {{"id", padre}});
  EXPECT_EQ(val("SELECT parent_task_id IS NULL FROM task WHERE id = " + std::to_string(g)), "1");
}

// A failure after the first write (here planted by a trigger) rolls the whole command back.
TEST_F(TaskComandi, UnGuastoDopoLaPrimaScritturaNonLasciaNulla) {
  const int64_t a = crea("A", "2025-03-03", 5);
  const int64_t b = crea("B", "2025-02-03", 1);
  // Must precede the trigger, because linking moves B's start and would itself set it off.
  ok("task_imposta_predecessori", {{"id", b}, {"predecessori", "1"}});
  const int64_t figlio = crea("F", "2025-03-03", 1);
  // Fires on the successor moved by propagation and on the parent moved by the roll-up.
  sql("CREATE TRIGGER guasto_propagazione BEFORE UPDATE OF start_planned ON task WHEN NEW.id IN (" + std::to_string(b) +
      ", " + std::to_string(figlio) + ") BEGIN SELECT RAISE(ABORT, 'guasto iniettato'); END");
  // The longer duration is written on A first; the failure comes only when B, its successor, has
  // to move.
  EXPECT_EQ(fallisce("task_imposta_durata", {{"id", a}, {"durata", 7}}), "guasto iniettato");
  EXPECT_EQ(fallisce("task_imposta_pianificazione", {{"id", a}, {"inizio", "2025-03-04"}, {"fine", "2025-03-05"}}),
            "guasto iniettato");
  // Here the parent link is the first write, and the failure comes from rolling up F, uid 3, whose
  // start would follow its new child B.
  EXPECT_EQ(fallisce("task_imposta_padre", {{"id", b}, {"padreUid", "3"}}), "guasto iniettato");
  // Removed so that the failures below can come only from the marks.
  sql("DROP TRIGGER guasto_propagazione");

  // Makes the recording of a change fail instead of the change itself, so even commands that move
  // no other task can be interrupted.
  sql("CREATE TRIGGER guasto_marca BEFORE INSERT ON dirty_entity BEGIN SELECT RAISE(ABORT, 'marca impossibile'); END");
  pulisci_marche();
  EXPECT_EQ(fallisce("crea_task", {{"input", {{"nome", "X"}}}}), "marca impossibile");
  EXPECT_EQ(fallisce("task_imposta_nome", {{"id", a}, {"nome", "Z"}}), "marca impossibile");
  EXPECT_EQ(fallisce("task_imposta_padre", {{"id", figlio}, {"padreUid", "1"}}), "marca impossibile");
  EXPECT_EQ(fallisce("task_elimina", {{"id", figlio}}), "marca impossibile");
}

}  // namespace

namespace {

using ScrittureInterrotte = ProgettoPiano;

// Every writing command whose mark fails after its own write answers the failure and leaves no trace of it.
TEST_F(ScrittureInterrotte, IlSegnoCheFallisceAnnullaTuttoIlComando) {
  ok("crea_wbs", {{"codice", "1"}, {"nome", "Opere"}});
  ok("crea_wbs", {{"codice", "1.1"}, {"nome", "Scavi"}});
  const int64_t a = crea("A", "2025-03-03", 2);
  crea("B", "2025-03-03", 2);
  ok("crea_risorsa", {{"nome", "R"}});
  ok("crea_assegnazione", {{"taskUid", "1"}, {"risorsaId", 1}, {"unita", 1}});
  // Changes the duration alone: both tasks now hold 7 days over dates that span two working days,
  // a pair that recomputing one from the other would not preserve.
  sql("UPDATE task SET duration_planned_days = 7");
  // Planted after the preparation, because the commands that create nodes, resources and
  // assignments leave marks too and would fail here.
  sql("CREATE TRIGGER guasto_marca BEFORE INSERT ON dirty_entity BEGIN SELECT RAISE(ABORT, 'marca impossibile'); END");
  pulisci_marche();
  struct Caso {
    const char* comando;
    Json args;
  };
  // The cases run on the same rows and lean on each rollback. If renaming node "1" to "3" had
  // stayed, deleting "1" would fail with another message; if that deletion had stayed, the outcome
  // of linking the task to "1.1" could change. For the same reason assignment 1 must still be
  // there for the last two cases.
  const Caso casi[] = {
      {"crea_wbs", {{"codice", "2"}, {"nome", "Nuovo"}}},
      {"modifica_wbs", {{"codice", "1"}, {"nuovoCodice", "3"}, {"nome", "Spostato"}}},
      {"elimina_wbs", {{"codice", "1"}}},
      {"task_imposta_wbs", {{"id", a}, {"codiceWbs", "1.1"}}},
      {"task_imposta_milestone", {{"id", a}, {"milestone", true}}},
      {"task_imposta_durata", {{"id", a}, {"durata", 4}}},
      {"task_rinumera", {{"ordine", {2, 1}}}},
      {"crea_risorsa", {{"nome", "S"}}},
      {"imposta_tariffa", {{"id", 1}, {"tariffa", 5}}},
      {"imposta_costo_reale", {{"id", 1}, {"costo", 5}}},
      {"crea_assegnazione", {{"taskUid", "2"}, {"risorsaId", 1}, {"unita", 1}}},
      {"imposta_unita_assegnazione", {{"id", 1}, {"unita", 2}}},
      {"elimina_assegnazione", {{"id", 1}}},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.comando);
    // The exact message matters: an ordinary refusal, such as a node not found, would also be a
    // failure but would mean that the command stopped before reaching its mark.
    EXPECT_EQ(fallisce(c.comando, c.args), "marca impossibile");
  }
}

}  // namespace
