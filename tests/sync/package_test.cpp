// The package format: canonical bytes, hash and signature against vectors computed by hand with an independent
// implementation, the file form, the reader's sentences and every check of verification in its order.
#include <gtest/gtest.h>

#include <string>

#include "evm-sync/package.h"

using namespace sincro;

namespace {

// Every field has a fixed value because the canonical text, hash and signature below were computed
// from exactly this package: changing one field here breaks those vectors. The base revision and
// the user stay unset, so they come out as null in the canonical text.
Package package_di_prova() {
  Package p;
  p.meta.package_uid = "0190a0b0-0000-7000-8000-000000000001";
  p.meta.project_fingerprint = "fp-1";
  p.meta.created_at = "2026-01-02T03:04:05Z";
  RigaPackage r;
  r.local_seq = 7;
  r.entity = "task";
  r.entity_id = 3;
  r.entity_global_uid = "g-3";
  r.action = "modifica";
  r.before_json = R"({"name":"A"})";
  // One text holds a slash, a control character with no short escape, a tab and a two-byte UTF-8
  // letter, so the canonical form has to treat each kind differently.
  r.after_json = std::string("{\"name\":\"B/\x01\t\xC3\xA8\"}");
  p.righe.push_back(r);
  return p;
}

// The order of the members is part of the format, since the hash is taken over these exact bytes.
// The row texts travel as strings, not as nested objects: {"name":"A"} appears with its quotes
// escaped. The accented letter sits in an ordinary literal because a raw one would keep \xC3\xA8
// as eight characters.
constexpr const char* kCanonico =
    R"({"meta":{"packageUid":"0190a0b0-0000-7000-8000-000000000001","projectFingerprint":"fp-1",)"
    R"("baseRevision":null,"fromUserGlobalUid":null,"createdAt":"2026-01-02T03:04:05Z","schemaVersion":1},)"
    R"("righe":[{"localSeq":7,"entity":"task","entityId":3,"entityGlobalUid":"g-3","action":"modifica",)"
    R"("beforeJson":"{\"name\":\"A\"}","afterJson":"{\"name\":\"B/\u0001\t)"
    "\xC3\xA8"
    R"(\"}"}]})";

}  // namespace

// Text and digests are checked apart: if the text matches and a digest does not, the fault lies in
// hashing or signing, not in the serializer.
TEST(PackageFormato, ByteCanoniciEVettori) {
  const Package p = package_di_prova();
  EXPECT_EQ(serializza_package_canonico(p), kCanonico);
  const auto f = firma_package(p, "segreto-di-prova");
  EXPECT_EQ(f.content_hash, "ec86fda37f47b774b115935be77a8acd0a11f83b6c0c046f5d6cd31953226f03");
  EXPECT_EQ(f.signature, "6178be39d55f3314c191bdcb5daf44b23624c2fd78038799242256e50838f1c1");

  // The opposite case to the package above: a base revision that is present is written as a bare
  // number, and a package without rows still writes an empty array.
  Package vuoto;
  vuoto.meta = {"u", "f", 3, std::nullopt, "t", 1};
  EXPECT_EQ(serializza_package_canonico(vuoto),
            R"({"meta":{"packageUid":"u","projectFingerprint":"f","baseRevision":3,"fromUserGlobalUid":null,)"
            R"("createdAt":"t","schemaVersion":1},"righe":[]})");
  const auto fv = firma_package(vuoto, "k");
  EXPECT_EQ(fv.content_hash, "5ad5440de9512f3bb8d262fa07717b418ae4496e064cf3ec8bd692783af5fc25");
  EXPECT_EQ(fv.signature, "2188a7dfa486f3aaaf28d1018b85be3f30e2669f763a7ac8725583e0fb1d316c");
}

// These vectors do not depend on the package format, so they tell a broken primitive from a
// changed canonical text. The HMAC takes the key first, then the message.
TEST(PackageFormato, PrimitiveContraVettoriPubblici) {
  EXPECT_EQ(sha256_esadecimale("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // RFC 4231, test case 2.
  EXPECT_EQ(hmac_sha256_esadecimale("Jefe", "what do ya want for nothing?"),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
}

TEST(PackageFormato, EscapeDelleStringhe) {
  struct Caso {
    const char* nome;
    std::string ingresso;
    std::string atteso;
  };
  // The control case passes its length, 2, because a string built from the bare literal would end
  // at the leading zero byte. In the last case the literal is split before "e", otherwise the
  // compiler would read \x01e as a single escape.
  const Caso casi[] = {
      {"virgolette_e_barra", "a\"b\\c", R"("a\"b\\c")"},
      {"solidus_non_escapato", "a/b", R"("a/b")"},
      {"controlli_nominati", "\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {"altri_controlli", std::string("\x00\x1f", 2), R"("\u0000\u001f")"},
      {"del_e_non_ascii", "\x7f\xE2\x82\xAC", "\"\x7f\xE2\x82\xAC\""},
      {"vuota", "", R"("")"},
      {"escape_in_testa_e_in_coda", "\"abc\n", R"("\"abc\n")"},
      {"escape_di_seguito_tra_testo", "ab\\\"\tcd\x01" "e", R"("ab\\\"\tcd\u0001e")"},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    std::string out;
    // The writer adds the surrounding quotes itself, so an empty input still gives two characters.
    scrivi_stringa_json(out, c.ingresso);
    EXPECT_EQ(out, c.atteso);
  }
}

// The file form is indented by two spaces and ends without a newline, but its contentHash is that
// of the compact canonical text, not of the file's own bytes.
TEST(PackageFormato, FileEsteso) {
  Package vuoto;
  vuoto.meta = {"u", "f", std::nullopt, std::nullopt, "t", 1};
  const auto f = firma_package(vuoto, "k");
  // Hash and signature are taken from the signed package, so this text pins down the layout alone.
  const std::string atteso = "{\n  \"package\": {\n    \"meta\": {\n      \"packageUid\": \"u\",\n"
                             "      \"projectFingerprint\": \"f\",\n      \"baseRevision\": null,\n"
                             "      \"fromUserGlobalUid\": null,\n      \"createdAt\": \"t\",\n"
                             "      \"schemaVersion\": 1\n    },\n    \"righe\": []\n  },\n"
                             "  \"contentHash\": \"" + f.content_hash + "\",\n  \"signature\": \"" + f.signature +
                             "\"\n}";
  EXPECT_EQ(package_in_file(f), atteso);
  // The file of a package with rows reads back to the same package and verifies.
  const auto g = firma_package(package_di_prova(), "s");
  auto letto = leggi_package(package_in_file(g));
  ASSERT_TRUE(letto) << letto.error();
  EXPECT_EQ(serializza_package_canonico(letto->package), kCanonico);
  EXPECT_TRUE(verifica_completa(*letto, "s"));
}

namespace {

// A signed file as JSON, so that cases can edit it member by member.
Json file_json(const std::string& segreto = "s") {
  return Json::parse(package_in_file(firma_package(package_di_prova(), segreto)));
}

// The prefix marks a failure of the reader. A case that expects a bare sentence therefore also
// proves that the file was read and that verification was what refused it.
std::string esito_lettura_e_verifica(const std::string& testo, const std::string& segreto = "s") {
  auto f = leggi_package(testo);
  if (!f) return "lettura: " + f.error();
  auto v = verifica_completa(*f, segreto);
  if (!v) return v.error();
  return "ok";
}

}  // namespace

// Each case starts from a validly signed file and changes one aspect, so the expected sentence
// names the check that stops it.
TEST(PackageFormato, VerificaNelSuoOrdine) {
  struct Caso {
    const char* nome;
    std::string testo;
    std::string atteso;
  };
  std::vector<Caso> casi;
  {
    Json j = file_json();
    casi.push_back({"rientri_e_ordine_cambiati", j.dump(), "ok"});
  }
  {
    Json j = file_json();
    // Unknown members are dropped on reading, both in the meta and at the top level. The canonical
    // text is rebuilt from the known fields, so the hash still matches.
    j["package"]["meta"]["altro"] = 5;
    j["extra"] = true;
    casi.push_back({"membri_aggiunti_ignorati", j.dump(-1), "ok"});
  }
  {
    Json j = file_json();
    j["package"]["righe"][0]["beforeJson"] = R"({"name":"Z"})";
    casi.push_back({"riga_cambiata", j.dump(), "content_hash non corrisponde: il file è corrotto o è stato modificato"});
  }
  {
    Json j = file_json();
    j["package"]["righe"][0]["beforeJson"] = R"({"name":"Z"})";
    PackageFirmato f = *leggi_package(j.dump());
    // The edited package is hashed with the real serializer, so the hash check passes and the
    // signature, which needs the secret, is what refuses the file.
    j["contentHash"] = sha256_esadecimale(serializza_package_canonico(f.package));
    casi.push_back({"hash_ricalcolato_senza_secret", j.dump(),
                    "firma non valida: secret di progetto errato o file manomesso"});
  }
  {
    Json j = file_json();
    std::string h = j["contentHash"];
    // The hash is compared as text, so the same digest in upper case is refused. The cast matters
    // because toupper is undefined for negative char values.
    for (auto& c : h) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    j["contentHash"] = h;
    casi.push_back({"hash_maiuscolo_rifiutato", j.dump(),
                    "content_hash non corrisponde: il file è corrotto o è stato modificato"});
  }
  {
    Json j = file_json();
    std::string s = j["signature"];
    // Unlike the hash, the signature is accepted whatever the case of its hex digits.
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    j["signature"] = s;
    casi.push_back({"firma_maiuscola_accettata", j.dump(), "ok"});
  }
  {
    Json j = file_json();
    j["signature"] = std::string(j["signature"]).substr(0, 63);
    casi.push_back({"firma_dispari", j.dump(), "firma malformata: lunghezza esadecimale dispari"});
  }
  {
    Json j = file_json();
    std::string s = j["signature"];
    // The length stays at 64, so the parity check passes and the digit check has to catch the
    // letter just past f.
    s[10] = 'g';
    j["signature"] = s;
    casi.push_back({"firma_con_g", j.dump(), "firma malformata: non esadecimale"});
  }
  {
    Json j = file_json();
    std::string s = j["signature"];
    // Two bytes replace two digits, which keeps the length even, and together they form a valid
    // UTF-8 letter, without which the JSON could not be written out.
    s[10] = '\xC3';
    s[11] = '\xA8';
    j["signature"] = s;
    casi.push_back({"firma_non_ascii", j.dump(), "firma malformata: non esadecimale"});
  }
  {
    Json j = file_json();
    // 62 digits are well-formed hex for 31 bytes, so this counts as a wrong signature rather than
    // a malformed one.
    j["signature"] = std::string(j["signature"]).substr(0, 62);
    casi.push_back({"firma_corta", j.dump(), "firma non valida: secret di progetto errato o file manomesso"});
  }
  {
    Json j = file_json();
    j["signature"] = "";
    casi.push_back({"firma_vuota", j.dump(), "firma non valida: secret di progetto errato o file manomesso"});
  }
  casi.push_back({"altro_secret", file_json("altro").dump(),
                  "firma non valida: secret di progetto errato o file manomesso"});
  {
    Package p = package_di_prova();
    // Set before signing, so hash and signature are both right and the version alone stops the
    // package.
    p.meta.schema_version = 2;
    casi.push_back({"versione_2", package_in_file(firma_package(p, "s")),
                    "package nel formato versione 2, questa build applica solo la versione 1: aggiorna l'app prima "
                    "di sincronizzare"});
  }
  // Entity names are case-sensitive: "task" passes in the other cases while "Task" does not. These
  // packages are correctly signed too.
  for (const char* ent : {"Task", "progress"}) {
    Package p = package_di_prova();
    p.righe[0].entity = ent;
    casi.push_back({"entita_sconosciuta", package_in_file(firma_package(p, "s")),
                    std::string("entità «") + ent + "» non è tra quelle syncabili conosciute"});
  }
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(esito_lettura_e_verifica(c.testo), c.atteso);
  }
}

TEST(PackageFormato, FrasiDelLettore) {
  struct Caso {
    const char* nome;
    std::string testo;
    std::string atteso;
  };
  Json senza_hash = file_json();
  senza_hash.erase("contentHash");
  Json senza_seq = file_json();
  senza_seq["package"]["righe"][0].erase("localSeq");
  Json seq_reale = file_json();
  seq_reale["package"]["righe"][0]["localSeq"] = 1.5;
  Json meta_testo = file_json();
  meta_testo["package"]["meta"] = "x";
  // A JSON object in memory cannot hold the same key twice, so the second signature is inserted
  // into the text, just after the opening brace.
  std::string doppio = file_json().dump();
  doppio.insert(1, R"("signature":"aa",)");
  const Caso casi[] = {
      {"campo_mancante", senza_hash.dump(), "missing field `contentHash`"},
      {"campo_riga_mancante", senza_seq.dump(), "missing field `localSeq`"},
      {"doppione", doppio, "duplicate field `signature`"},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    auto r = leggi_package(c.testo);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.atteso);
  }
  // For a value of the wrong type only the name of the structure being read is checked, so the
  // rest of the sentence may change freely.
  auto r = leggi_package(seq_reale.dump());
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("struct RigaPackage"), std::string::npos) << r.error();
  r = leggi_package(meta_testo.dump());
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("struct PackageMeta"), std::string::npos) << r.error();
  // Text after the closing brace and a file cut short must both come back as errors, not as
  // exceptions, which would fail the test.
  EXPECT_FALSE(leggi_package(file_json().dump() + "x"));
  EXPECT_FALSE(leggi_package("{"));
}

// Unlike contentHash, the base revision may be missing. It reads as unset and is written back as
// null, so a signature made over the null form still holds.
TEST(PackageFormato, BaseAssenteENullaSonoUguali) {
  Json j = file_json();
  j["package"]["meta"].erase("baseRevision");
  auto a = leggi_package(j.dump());
  ASSERT_TRUE(a) << a.error();
  EXPECT_FALSE(a->package.meta.base_revision);
  EXPECT_TRUE(verifica_completa(*a, "s"));
  EXPECT_EQ(serializza_package_canonico(a->package), kCanonico);
}

// Verification hashes the canonical bytes as it writes them, a piece at a time: it must accept exactly what the
// signer (one pass over the whole text) signed, whatever the key and however many pieces the text makes.
TEST(PackageVerifica, APezziComeIlFirmatario) {
  struct Caso {
    const char* nome;
    std::string segreto;
    int righe;  // copies of the test row: 4,000 make several pieces
  };
  // The 100-character secret is longer than the 64-byte block of SHA-256, so HMAC hashes it before
  // use. With 4,000 rows of over 300 characters each, the text exceeds 1.2 million bytes.
  const Caso casi[] = {
      {"segreto_vuoto", "", 1},
      {"segreto_breve", "s", 0},
      {"segreto_oltre_il_blocco", std::string(100, 'x'), 1},
      {"molti_pezzi", "segreto-di-prova", 4000},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    Package p = package_di_prova();
    const RigaPackage riga = p.righe.front();
    p.righe.clear();
    for (int i = 0; i < c.righe; ++i) {
      RigaPackage r = riga;
      // The sequence number and the numbered text make each row different, so a piece lost,
      // repeated or out of order would change the hash.
      r.local_seq = i;
      r.after_json = std::string(300, 'a') + std::to_string(i);
      p.righe.push_back(std::move(r));
    }
    const PackageFirmato f = firma_package(p, c.segreto);
    EXPECT_TRUE(verifica_package(f, c.segreto).has_value());
    auto altra = verifica_package(f, c.segreto + "!");
    ASSERT_FALSE(altra.has_value());
    EXPECT_EQ(altra.error(), "firma non valida: secret di progetto errato o file manomesso");
    PackageFirmato cambiato = f;
    if (!cambiato.package.righe.empty()) {
      // The change goes into the last row so that it falls at the end of the text: a verifier that
      // forgot its final piece would miss it. Without rows, the meta is changed instead.
      cambiato.package.righe.back().after_json = std::string("diverso");
    } else {
      cambiato.package.meta.created_at += "x";
    }
    auto hash = verifica_package(cambiato, c.segreto);
    ASSERT_FALSE(hash.has_value());
    EXPECT_EQ(hash.error(), "content_hash non corrisponde: il file è corrotto o è stato modificato");
  }
}

// A row text let go once read: every copy of the row still reads the same object, a text written as this system
// writes rows comes back byte for byte when asked for, and a text that holds no object stays as it came.
TEST(PackageTestoRiga, SoloOggettoDopoLaLettura) {
  struct Caso {
    const char* nome;
    const char* testo;
    bool oggetto;
  };
  // The array is valid JSON but not an object, so it is treated like the text that is not JSON at
  // all: no object, and the text is kept.
  const Caso casi[] = {
      {"riga_di_tabella", R"({"global_uid":"g-1","name":"Scavo «A»","cost":12.5,"parent":null,"wbs":3})", true},
      {"oggetto_vuoto", "{}", true},
      {"annidato", R"({"a":[1,-2,{"b":"x\ny"}],"c":true})", true},
      {"non_oggetto", "[1,2]", false},
      {"non_json", "non è json", false},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    const TestoRiga t = std::string(c.testo);
    // The copy is taken before the first read and before the text is let go, so the checks below
    // show that both still share one state.
    const TestoRiga copia = t;
    const Json* prima = t.oggetto();
    ASSERT_EQ(prima != nullptr, c.oggetto);
    // A copy by value, made while the text is still there, to compare with what the pointer gives
    // afterwards.
    const Json letto = prima ? *prima : Json();
    t.tieni_solo_oggetto();
    // The second call must change nothing, since several holders of one row may each let its text
    // go.
    t.tieni_solo_oggetto();
    ASSERT_TRUE(copia.has_value());
    // The pointers are compared, not the contents: the copy must reach the very object already
    // read, or null where there is none.
    EXPECT_EQ(copia.oggetto(), prima);
    if (prima) {
      EXPECT_EQ(*copia.oggetto(), letto);
    }
    EXPECT_EQ(*copia, c.testo);
    EXPECT_EQ(copia, TestoRiga(std::string(c.testo)));
    // Asking for the text again must not replace the object, so a pointer obtained earlier stays
    // good.
    EXPECT_EQ(t.oggetto(), prima);
  }
}
