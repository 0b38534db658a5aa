// The daily report through the dispatcher: days and notes, each field type and its check, inactive fields, values
// that replace each other in place, the linking of progress entries and the deletion of a day that has some.
#include <gtest/gtest.h>

#include "evm-db/registri/daily_report.h"
#include "tests/app/aiuto_evm.h"

namespace {

// The fixture adds one task and one snapshot, which the progress entries written by `voce` refer
// to. Days and fields are created by each test, so their ids start from 1.
class DailyReport : public ProgettoEvm {
 protected:
  void SetUp() override {
    ProgettoEvm::SetUp();
    task_ = task("10", "Getto solaio");
    snapshot_ = snapshot("2025-03-01");
  }

  int64_t giorno(const std::string& data) {
    Json g = ok("daily_report_crea_giorno", {{"data", data}, {"nota", nullptr}});
    return g["id"].get<int64_t>();
  }

  int64_t campo(const std::string& nome, const std::string& tipo) {
    Json c = ok("daily_report_crea_campo", {{"nome", nome}, {"tipo", tipo}});
    return c["id"].get<int64_t>();
  }

  // A progress entry of the task entered at `istante` (UTC), optionally already linked to a day.
  int64_t voce(const std::string& istante, const std::string& giorno_id = "NULL") {
    // The row is written by SQL because the tests need to choose `entered_at`. `giorno_id` is
    // pasted in unquoted, so the default text NULL becomes a real NULL and a number becomes the
    // link.
    sql("INSERT INTO progress_entry (snapshot_id, task_id, entered_at, pct_complete, state, global_uid, "
        "daily_report_id) VALUES (" +
        std::to_string(snapshot_) + ", " + std::to_string(task_) + ", '" + istante + "', 0.5, 'inviato', uuid_v7(), " +
        giorno_id + ")");
    // Ids grow and nothing is inserted in between, so the highest one is the row just written.
    return std::stoll(val("SELECT MAX(id) FROM progress_entry"));
  }

  // A stored NULL is shown as `<null>`, which keeps a cleared value apart from an empty text.
  std::string valore_di(int64_t g, int64_t c) {
    return val("SELECT COALESCE(value, '<null>') FROM daily_report_field_value WHERE daily_report_id = " +
               std::to_string(g) + " AND field_id = " + std::to_string(c));
  }

  // Setting up a test leaves marks of its own, so this is called right before the operation whose
  // marks are to be checked.
  void pulisci_marche() { sql("DELETE FROM dirty_entity"); }

  // The dirty marks as "entity:id" lines, sorted.
  std::string marche() {
    return val("SELECT COALESCE(group_concat(m, ' '), '') FROM (SELECT entity || ':' || entity_id AS m "
               "FROM dirty_entity ORDER BY entity, entity_id)");
  }

  int64_t task_ = 0;
  int64_t snapshot_ = 0;
};

TEST_F(DailyReport, GiorniNormalizzatiUniciENuoviPrima) {
  // The day-first form is accepted and comes back as year-month-day. The note keeps its outer
  // spaces, since a note with some text in it is stored as typed.
  Json g = ok("daily_report_crea_giorno", {{"data", "07/03/2025"}, {"nota", " Getto  "}});
  EXPECT_EQ(g, Json::parse(R"({"id":1,"data":"2025-03-07","nota":" Getto  "})"));
  // This is the same day written another way, so uniqueness has to be judged on the normalised
  // date.
  EXPECT_EQ(fallisce("daily_report_crea_giorno", {{"data", "2025-03-07"}}), "esiste già un daily report per il 2025-03-07");
  // The shape is right but February has no 30th, so the calendar is checked as well as the
  // pattern.
  EXPECT_EQ(fallisce("daily_report_crea_giorno", {{"data", "2025-02-30"}}), "data non valida: 2025-02-30");
  EXPECT_EQ(fallisce("daily_report_crea_giorno", {{"data", "domani"}}), "data non valida: domani");
  ok("daily_report_crea_giorno", {{"data", "2025-03-09"}, {"nota", " \n\t "}});
  ok("daily_report_crea_giorno", {{"data", "2025-01-15"}});
  // The order is by date, newest first, and not by creation: ids 2, 1, 3. The refused calls in
  // between took no id.
  EXPECT_EQ(ok("daily_report_elenco_giorni"), Json::parse(R"([{"id":2,"data":"2025-03-09","nota":null},
      {"id":1,"data":"2025-03-07","nota":" Getto  "},{"id":3,"data":"2025-01-15","nota":null}])"));
  // The blank note and the absent one are both NULL in the table, so the null in the list does not
  // merely hide stored blanks.
  EXPECT_EQ(val("SELECT COUNT(*) FROM daily_report WHERE note IS NULL"), "2");
}

TEST_F(DailyReport, AutoreRegistratoMaNonRestituito) {
  const int64_t ada = utente("ada", "Ada Rossi", "project_engineer");
  Json g = ok("daily_report_crea_giorno", {{"attoreId", ada}, {"data", "2025-03-07"}});
  // The author is stored on the row but left out of the answer, so both places are checked.
  EXPECT_FALSE(g.contains("createdBy"));
  EXPECT_EQ(val("SELECT created_by FROM daily_report"), std::to_string(ada));
  // An author that names no user is the database's own refusal, and nothing is created.
  EXPECT_NE(fallisce("daily_report_crea_giorno", {{"attoreId", 999}, {"data", "2025-03-08"}}), "");
  EXPECT_EQ(val("SELECT COUNT(*) FROM daily_report"), "1");
}

TEST_F(DailyReport, NotaModificataPulitaEGiornoAssente) {
  const int64_t g = giorno("2025-03-07");
  pulisci_marche();
  EXPECT_EQ(ok("daily_report_modifica_nota", {{"id", g}, {"nota", "## Meteo\npioggia "}}), nullptr);
  EXPECT_EQ(val("SELECT note FROM daily_report"), "## Meteo\npioggia ");
  // Changing a note marks the day once and nothing else.
  EXPECT_EQ(marche(), "daily_report:" + std::to_string(g));
  // A no-break space and an ideographic space count as blank too, so a test for ASCII spaces alone
  // would store this note instead of clearing it.
  ok("daily_report_modifica_nota", {{"id", g}, {"nota", "\u00a0 \u3000"}});
  EXPECT_EQ(val("SELECT COALESCE(note, '<null>') FROM daily_report"), "<null>");
  // Leaving `nota` out is accepted as well and is not an argument error.
  ok("daily_report_modifica_nota", {{"id", g}});
  EXPECT_EQ(fallisce("daily_report_modifica_nota", {{"id", 99}, {"nota", "x"}}), "daily report non trovato nel progetto");
}

TEST_F(DailyReport, CampiNomiTipiEOrdine) {
  // Unlike a note, a field's name is trimmed before it is stored. A new field starts out active.
  Json c = ok("daily_report_crea_campo", {{"nome", "  Meteo "}, {"tipo", "text"}});
  EXPECT_EQ(c, Json::parse(R"({"id":1,"nome":"Meteo","tipo":"text","attivo":true})"));
  // The clash is with the trimmed name, and a different type does not make the name free.
  EXPECT_EQ(fallisce("daily_report_crea_campo", {{"nome", "Meteo"}, {"tipo", "number"}}),
            "esiste già un campo chiamato «Meteo»");
  campo("meteo", "boolean");  // letter case counts
  campo("Addetti", "number");
  campo("Incidenti", "markdown");

  struct Caso {
    const char* nome;
    const char* campo;
    const char* tipo;
    const char* errore;
  };
  // The type must match one of the four words exactly: neither letter case nor a trailing space is
  // forgiven, although the name is trimmed. The message quotes the type as it was received.
  const Caso casi[] = {
      {"nome_vuoto", " \t ", "text", "il nome del campo è obbligatorio"},
      {"tipo_maiuscolo", "Gru", "Number", "tipo di campo non valido: «Number» (ammessi: number, text, boolean, markdown)"},
      {"tipo_con_spazio", "Gru", "text ", "tipo di campo non valido: «text » (ammessi: number, text, boolean, markdown)"},
      {"tipo_richtext", "Gru", "richtext", "tipo di campo non valido: «richtext» (ammessi: number, text, boolean, markdown)"},
  };
  for (const Caso& k : casi) {
    SCOPED_TRACE(k.nome);
    EXPECT_EQ(fallisce("daily_report_crea_campo", {{"nome", k.campo}, {"tipo", k.tipo}}), k.errore);
  }
  // Byte order of the names: upper case before lower case.
  Json elenco = ok("daily_report_elenco_campi");
  // The names are joined in the order received, so one comparison checks both the order and that
  // no field is missing.
  std::string nomi;
  for (const Json& e : elenco) nomi += e["nome"].get<std::string>() + ",";
  EXPECT_EQ(nomi, "Addetti,Incidenti,Meteo,meteo,");
}

TEST_F(DailyReport, ValoriPerTipo) {
  const int64_t g = giorno("2025-03-07");
  const int64_t numero = campo("Addetti", "number");
  const int64_t si_no = campo("Pioggia", "boolean");
  const int64_t testo = campo("Meteo", "text");
  const int64_t md = campo("Note tecniche", "markdown");

  struct Caso {
    const char* nome;
    int64_t campo;
    std::optional<std::string> valore;  // none: the key is absent
    const char* errore;                 // empty: accepted
    const char* memorizzato;            // what the row holds afterwards ("<null>" for NULL)
  };
  // The cases run in order on one day, so a refused case expects the value left by the last
  // accepted one: 1e999 stays through eight refusals. Adding or moving a row changes what the rows
  // after it must expect. Numbers are stored as typed, so `5.` and `+7` are not rewritten.
  const Caso casi[] = {
      {"numero_decimale", numero, "12.5", "", "12.5"},
      {"numero_esponente", numero, "-3e2", "", "-3e2"},
      {"numero_punto_iniziale", numero, ".5", "", ".5"},
      {"numero_punto_finale", numero, "5.", "", "5."},
      {"numero_segno_piu", numero, "+7", "", "+7"},
      {"numero_infinito", numero, "-Infinity", "", "-Infinity"},
      {"numero_nan", numero, "NaN", "", "NaN"},
      {"numero_enorme", numero, "1e999", "", "1e999"},
      {"numero_virgola", numero, "12,5", "il campo richiede un numero, trovato «12,5»", "1e999"},
      {"numero_spazio_iniziale", numero, " 7", "il campo richiede un numero, trovato « 7»", "1e999"},
      {"numero_migliaia", numero, "1.000,5", "il campo richiede un numero, trovato «1.000,5»", "1e999"},
      {"numero_parola", numero, "dodici", "il campo richiede un numero, trovato «dodici»", "1e999"},
      {"numero_solo_punto", numero, ".", "il campo richiede un numero, trovato «.»", "1e999"},
      {"numero_esponente_vuoto", numero, "1e", "il campo richiede un numero, trovato «1e»", "1e999"},
      {"numero_esadecimale", numero, "0x10", "il campo richiede un numero, trovato «0x10»", "1e999"},
      {"numero_infinito_troncato", numero, "infin", "il campo richiede un numero, trovato «infin»", "1e999"},
      {"numero_spazi_pulisce", numero, "   ", "", "<null>"},
      {"numero_di_nuovo", numero, "40", "", "40"},
      {"numero_assente_pulisce", numero, std::nullopt, "", "<null>"},
      {"si_no_uno", si_no, "1", "", "1"},
      {"si_no_zero", si_no, "0", "", "0"},
      {"si_no_true", si_no, "true", "il campo richiede 0 o 1, trovato «true»", "0"},
      {"si_no_01", si_no, "01", "il campo richiede 0 o 1, trovato «01»", "0"},
      {"si_no_spazio", si_no, " 1", "il campo richiede 0 o 1, trovato « 1»", "0"},
      {"si_no_vuoto_pulisce", si_no, "", "", "<null>"},
      {"testo_con_spazi", testo, "  sereno ", "", "  sereno "},
      {"testo_qualsiasi", testo, "=1+1", "", "=1+1"},
      {"markdown", md, "- getto\n- **armature**", "", "- getto\n- **armature**"},
      {"markdown_spazi_pulisce", md, "\n \n", "", "<null>"},
  };
  for (const Caso& k : casi) {
    SCOPED_TRACE(k.nome);
    Json args{{"giornoId", g}, {"campoId", k.campo}};
    // With no value the key is left out of the call, which clears the field just as blank text
    // does.
    if (k.valore) args["valore"] = *k.valore;
    if (std::string(k.errore).empty()) {
      EXPECT_EQ(ok("daily_report_imposta_valore_campo", args), nullptr);
    } else {
      // A typo never clears or changes what is stored: the file stays byte for byte as it was.
      EXPECT_EQ(fallisce("daily_report_imposta_valore_campo", args), k.errore);
    }
    // Checked after refusals as well as after accepted writes. Blank text clears a number field
    // although ` 7` is refused, so blankness is decided before the number is checked.
    EXPECT_EQ(valore_di(g, k.campo), k.memorizzato);
  }
  // One row per day and field, however often it was written.
  EXPECT_EQ(val("SELECT COUNT(*) FROM daily_report_field_value"), "4");
}

TEST_F(DailyReport, RiscritturaTieneRigaEIdGlobale) {
  const int64_t g = giorno("2025-03-07");
  const int64_t c = campo("Addetti", "number");
  ok("daily_report_imposta_valore_campo", {{"giornoId", g}, {"campoId", c}, {"valore", "8"}});
  // The row's id and its global id are noted before the rewrites. Replacing the row by a delete
  // and an insert would give new ones and fail the comparison below.
  const std::string prima = val("SELECT id || '|' || global_uid FROM daily_report_field_value");
  pulisci_marche();
  ok("daily_report_imposta_valore_campo", {{"giornoId", g}, {"campoId", c}, {"valore", "9"}});
  ok("daily_report_imposta_valore_campo", {{"giornoId", g}, {"campoId", c}, {"valore", "10"}});
  EXPECT_EQ(val("SELECT id || '|' || global_uid FROM daily_report_field_value"), prima);
  EXPECT_EQ(valore_di(g, c), "10");
  // Two writes leave one mark, and it is on the value's row, not on the day. The id is the part of
  // `prima` before the bar.
  EXPECT_EQ(marche(), "daily_report_field_value:" + prima.substr(0, prima.find('|')));
}

TEST_F(DailyReport, GiornoOCampoAssenti) {
  const int64_t g = giorno("2025-03-07");
  const int64_t c = campo("Addetti", "number");
  struct Caso {
    const char* nome;
    int64_t giorno;
    int64_t campo;
    const char* errore;
  };
  // With both missing, the field is what gets reported, so the lookups go field, day, value. The
  // value `x` would be refused for a number field, which is what makes the last case tell
  // something.
  const Caso casi[] = {
      {"entrambi_assenti", 99, 98, "campo non trovato nel progetto"},
      {"campo_assente", g, 98, "campo non trovato nel progetto"},
      // The day is looked at before the value: "x" is no number, yet the missing day is what is reported.
      {"giorno_assente", 99, c, "daily report non trovato nel progetto"},
  };
  for (const Caso& k : casi) {
    SCOPED_TRACE(k.nome);
    EXPECT_EQ(fallisce("daily_report_imposta_valore_campo", {{"giornoId", k.giorno}, {"campoId", k.campo},
                                                             {"valore", "x"}}),
              k.errore);
  }
  EXPECT_EQ(fallisce("daily_report_imposta_attivo_campo", {{"id", 98}, {"attivo", false}}),
            "campo non trovato nel progetto");
  EXPECT_EQ(fallisce("daily_report_dati_giorno", {{"id", 99}}), "daily report non trovato nel progetto");
  EXPECT_EQ(fallisce("daily_report_elimina_giorno", {{"id", 99}}), "daily report non trovato nel progetto");
  EXPECT_EQ(fallisce("daily_report_aggancia_avanzamenti", {{"id", 99}}), "daily report non trovato nel progetto");
}

TEST_F(DailyReport, CampiInattiviNascostiMaConservati) {
  const int64_t g = giorno("2025-03-07");
  // A day with no fields defined gives an empty array, not null.
  EXPECT_EQ(ok("daily_report_dati_giorno", {{"id", g}})["campi"], Json::array());
  const int64_t addetti = campo("Addetti", "number");
  const int64_t meteo = campo("Meteo", "text");
  ok("daily_report_imposta_valore_campo", {{"giornoId", g}, {"campoId", meteo}, {"valore", "sole"}});
  pulisci_marche();
  ok("daily_report_imposta_attivo_campo", {{"id", meteo}, {"attivo", false}});
  // Switching a field off marks its definition; the value already stored for it gets no mark.
  EXPECT_EQ(marche(), "daily_report_field_def:" + std::to_string(meteo));
  // A value may be written to an inactive field; the day's view leaves the field out until it comes back.
  ok("daily_report_imposta_valore_campo", {{"giornoId", g}, {"campoId", meteo}, {"valore", "pioggia"}});
  // Addetti appears with a null value although no row was ever written for it: the view starts
  // from the active fields and adds the values it finds.
  EXPECT_EQ(ok("daily_report_dati_giorno", {{"id", g}}),
            Json::parse(R"({"giorno":{"id":1,"data":"2025-03-07","nota":null},
                "campi":[{"campoId":1,"nome":"Addetti","tipo":"number","valore":null}],"avanzamentiCollegati":0})"));
  // The list of definitions still holds the inactive field, second by name, so that it can be
  // switched on again.
  EXPECT_EQ(ok("daily_report_elenco_campi")[1]["attivo"], false);
  ok("daily_report_imposta_attivo_campo", {{"id", meteo}, {"attivo", true}});
  Json campi = ok("daily_report_dati_giorno", {{"id", g}})["campi"];
  ASSERT_EQ(campi.size(), 2u);
  // The value is the one written while the field was inactive, so switching a field off and on
  // loses nothing.
  EXPECT_EQ(campi[1], Json::parse(R"({"campoId":2,"nome":"Meteo","tipo":"text","valore":"pioggia"})"));
  (void)addetti;
}

TEST_F(DailyReport, AgganciaSoloIlGiornoUtcNonCollegati) {
  const int64_t altro = giorno("2025-03-06");
  const int64_t g = giorno("2025-03-07");
  const int64_t mattino = voce("2025-03-07T08:00:00Z");
  // The last second of the day still belongs to it. Together with the 23:30 entry of the day
  // before, this pins the boundary at midnight UTC.
  const int64_t sera = voce("2025-03-07T23:59:59Z");
  voce("2025-03-06T23:30:00Z");                                  // the previous UTC day
  const int64_t gia = voce("2025-03-07T10:00:00Z", std::to_string(altro));  // already linked elsewhere
  pulisci_marche();
  // Two of the four entries qualify: one of the others falls on another day and one is already
  // linked.
  EXPECT_EQ(ok("daily_report_aggancia_avanzamenti", {{"id", g}}), 2);
  // Only the entries that were changed get a mark. The day itself is not marked, since the link is
  // stored on the entry.
  EXPECT_EQ(marche(), "progress_entry:" + std::to_string(mattino) + " progress_entry:" + std::to_string(sera));
  // The entry's time falls on this day, but its existing link to another report is not taken over.
  EXPECT_EQ(val("SELECT daily_report_id FROM progress_entry WHERE id = " + std::to_string(gia)), std::to_string(altro));
  EXPECT_EQ(ok("daily_report_dati_giorno", {{"id", g}})["avanzamentiCollegati"], 2);
  // A second call finds nothing left to link and returns 0, so repeating it is harmless.
  EXPECT_EQ(ok("daily_report_aggancia_avanzamenti", {{"id", g}}), 0);
}

TEST_F(DailyReport, RegistrazioneSiCollegaAlGiornoDiOggi) {
  // Today's day and tomorrow's: a midnight before the registration moves the core's day to the second one.
  const std::string oggi = oggi_utc();
  const int64_t g = giorno(oggi);
  // The date is turned into a day number, increased by one and turned back into text, so ends of
  // months and years need no special care.
  const int64_t domani = giorno(testo_da_giorno(*giorno_da_testo(oggi) + 1));
  ok("registra_avanzamento", {{"uid", "10"}, {"pct", 40}});
  const std::string collegato = val("SELECT daily_report_id FROM progress_entry");
  // An ASSERT, because the next line turns this text into a number and needs it to be one of the
  // two ids.
  ASSERT_TRUE(collegato == std::to_string(g) || collegato == std::to_string(domani)) << collegato;
  EXPECT_EQ(ok("daily_report_dati_giorno", {{"id", std::stoll(collegato)}})["avanzamentiCollegati"], 1);
}

TEST_F(DailyReport, EliminaGiornoConAvanzamentiCollegati) {
  const int64_t g = giorno("2025-03-07");
  // This second day has a value and an entry of its own, so a deletion that reached too far would
  // show in the counts.
  const int64_t resta = giorno("2025-03-08");
  const int64_t c = campo("Addetti", "number");
  ok("daily_report_imposta_valore_campo", {{"giornoId", g}, {"campoId", c}, {"valore", "8"}});
  ok("daily_report_imposta_valore_campo", {{"giornoId", resta}, {"campoId", c}, {"valore", "3"}});
  const int64_t a = voce("2025-03-07T08:00:00Z", std::to_string(g));
  const int64_t b = voce("2025-03-07T09:00:00Z", std::to_string(g));
  const int64_t d = voce("2025-03-07T10:00:00Z", std::to_string(g));
  voce("2025-03-08T10:00:00Z", std::to_string(resta));
  pulisci_marche();

  EXPECT_EQ(ok("daily_report_elimina_giorno", {{"id", g}}), nullptr);
  // Deleting a day removes its field values but not the progress entries: its three lose their
  // link and all four rows remain.
  EXPECT_EQ(val("SELECT COUNT(*) FROM progress_entry WHERE daily_report_id IS NULL"), "3");
  EXPECT_EQ(val("SELECT COUNT(*) FROM progress_entry"), "4");
  EXPECT_EQ(val("SELECT COUNT(*) FROM daily_report_field_value"), "1");
  // The unlinked entries are marked because their rows changed, along with the deleted day. The
  // field value that went with the day has no mark of its own.
  EXPECT_EQ(marche(), "daily_report:" + std::to_string(g) + " progress_entry:" + std::to_string(a) +
                          " progress_entry:" + std::to_string(b) + " progress_entry:" + std::to_string(d));
  EXPECT_EQ(fallisce("daily_report_dati_giorno", {{"id", g}}), "daily report non trovato nel progetto");
  EXPECT_EQ(fallisce("daily_report_elimina_giorno", {{"id", g}}), "daily report non trovato nel progetto");
  // The entries can be attached again to a new report of that date.
  const int64_t nuovo = giorno("2025-03-07");
  // All three entries are from 7 March and were left unlinked, so a new report of that date picks
  // them up again by time.
  EXPECT_EQ(ok("daily_report_aggancia_avanzamenti", {{"id", nuovo}}), 3);
}

TEST_F(DailyReport, ArgomentiMancantiRifiutatiPrimaDiAprire) {
  // The three calls break the shape of the arguments: a date left out, a text in place of a
  // boolean, a number in place of a text. The wording is not pinned; any message will do.
  EXPECT_NE(fallisce("daily_report_crea_giorno", {{"nota", "x"}}), "");
  EXPECT_NE(fallisce("daily_report_imposta_attivo_campo", {{"id", 1}, {"attivo", "si"}}), "");
  EXPECT_NE(fallisce("daily_report_imposta_valore_campo", {{"giornoId", 1}, {"campoId", 1}, {"valore", 7}}), "");
}

TEST(NumeroDecimale, Grammatica) {
  struct Caso {
    const char* testo;
    bool numero;
  };
  // The check is called directly here, so empty text is simply not a number; it is the command
  // that reads blank text as clearing the field. The words for infinity and not-a-number pass in
  // any of the letter cases shown, while `e5` and `1e+` fail for want of digits on one side of the
  // exponent.
  const Caso casi[] = {{"0", true},     {"-0.0", true},  {"1E+5", true}, {"1e-5", true}, {"inf", true},
                       {"+INF", true},  {"nan", true},   {"", false},    {"+", false},   {"e5", false},
                       {"1e+", false},  {"1.2.3", false}, {"1 ", false},  {"--1", false}, {"1_000", false}};
  for (const Caso& k : casi) {
    SCOPED_TRACE(k.testo);
    EXPECT_EQ(e_numero_decimale(k.testo), k.numero);
  }
}

}  // namespace
