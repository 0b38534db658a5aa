// The file and version commands through the dispatcher, as the page calls them.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <fstream>

#include "app/comandi/base64.h"
#include "app/comandi/dispatcher.h"

namespace fs = std::filesystem;

namespace {

// Drives the file, version and dispatcher commands with JSON arguments and compares their answers,
// error sentences and effects on disk, then checks Base64 decoding and UTF-8 validation directly.
// Every file test runs in a fresh folder under /tmp that is removed afterwards, and the suites
// named by `using` are this same fixture, so they share its helpers but no files. A call has two
// layers: the outer optional says whether the command name is known, the inner result holds the
// JSON text or the error sentence. `chiama` folds the first layer into a test failure, so the file
// tests look only at the second.
class CartellaTemporanea : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char modello[] = "/tmp/orvana-file-XXXXXX";
    ASSERT_NE(::mkdtemp(modello), nullptr);
    dir_ = modello;
  }
  // Recursive, but links are removed as links: their targets are not followed.
  void TearDown() override { fs::remove_all(dir_); }
  std::string p(const std::string& nome) const { return (dir_ / nome).string(); }

  // A file that cannot be opened reads as an empty string, so tests that expect empty content
  // check the size on disk instead.
  static std::string leggi(const std::string& percorso) {
    std::ifstream in(percorso, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // The temporary stream is flushed and closed at the end of the statement, so the bytes are in
  // the file before the command under test runs. An existing file is truncated.
  static void scrivi(const std::string& percorso, const std::string& dati) {
    std::ofstream(percorso, std::ios::binary) << dati;
  }
  // An unknown command is recorded as a failure and turned into an ordinary error, so the caller
  // never dereferences an empty optional and the test can go on.
  static RispostaComando chiama(const char* nome, const Json& argomenti) {
    auto r = smista_comando_json(nome, argomenti);
    EXPECT_TRUE(r.has_value()) << nome << " not in the table";
    return r ? *r : RispostaComando(std::unexpected(std::string("?")));
  }

  fs::path dir_;
};

using SalvaTesto = CartellaTemporanea;

TEST_F(SalvaTesto, CreaIlFileConIByteEsatti) {
  const std::string contenuto = "\xEF\xBB\xBFuid;nome\r\n1;Scavi";
  // The BOM is written here as a code point and above as its three UTF-8 bytes; the two must end
  // up identical on disk, with the CRLF untouched.
  auto r = chiama("salva_testo", {{"percorso", p("a.csv")}, {"contenuto", "\uFEFFuid;nome\r\n1;Scavi"}});
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, "null");
  EXPECT_EQ(leggi(p("a.csv")), contenuto);
  // Empty content is still a request to create the file, not a reason to skip it.
  ASSERT_TRUE(chiama("salva_testo", {{"percorso", p("vuoto.txt")}, {"contenuto", ""}}));
  EXPECT_EQ(fs::file_size(p("vuoto.txt")), 0u);
}

TEST_F(SalvaTesto, NonSovrascriveMaiCiòCheEsiste) {
  scrivi(p("esiste.txt"), "originale");
  fs::create_directory(p("cartella"));
  fs::create_symlink(p("esiste.txt"), p("link"));
  // The target does not exist, so a check that follows links would call this path free. The
  // command must refuse it all the same, and the last check of this test proves that nothing was
  // created through the link.
  fs::create_symlink(p("nessuno"), p("link-rotto"));
  for (const char* nome : {"esiste.txt", "cartella", "link", "link-rotto"}) {
    SCOPED_TRACE(nome);
    auto r = chiama("salva_testo", {{"percorso", p(nome)}, {"contenuto", "nuovo"}});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "il file " + p(nome) + " esiste già");
  }
  // Covers two cases at once, the direct path and the link that leads to the same file.
  EXPECT_EQ(leggi(p("esiste.txt")), "originale");
  EXPECT_FALSE(fs::exists(p("nessuno")));
}

// The missing parent folder is not created on the way; the system's error comes back with its
// number.
TEST_F(SalvaTesto, CartellaMancanteDàIlMessaggioDelSistema) {
  auto r = chiama("salva_testo", {{"percorso", p("manca/a.txt")}, {"contenuto", "x"}});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "No such file or directory (os error 2)");
}

// With both keys missing, `percorso` is the one reported; `contenuto` is named only once
// `percorso` is there.
TEST_F(SalvaTesto, LaPrimaChiaveCattivaVinceENonScriveNulla) {
  auto r = chiama("salva_testo", Json::object());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "manca l'argomento obbligatorio `percorso` del comando `salva_testo`");
  auto r2 = chiama("salva_testo", {{"percorso", p("x.txt")}});
  EXPECT_EQ(r2.error(), "manca l'argomento obbligatorio `contenuto` del comando `salva_testo`");
  EXPECT_FALSE(fs::exists(p("x.txt")));
}

using SalvaBinario = CartellaTemporanea;

TEST_F(SalvaBinario, SostituisceTuttoIlContenuto) {
  scrivi(p("doc.pdf"), "un contenuto lungo che deve sparire");
  ASSERT_TRUE(chiama("salva_binario", {{"percorso", p("doc.pdf")}, {"base64", "AAEC/w=="}}));
  // The length is given because the first byte is zero and would otherwise end the literal at
  // once. AAEC gives 00 01 02, and /w== gives ff.
  EXPECT_EQ(leggi(p("doc.pdf")), std::string("\x00\x01\x02\xff", 4));
  ASSERT_TRUE(chiama("salva_binario", {{"percorso", p("doc.pdf")}, {"base64", ""}}));
  EXPECT_EQ(fs::file_size(p("doc.pdf")), 0u);
  // Nothing of the temporary file stays behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

// Saved again, a document keeps its permissions: a private one stays private, whatever the umask would give a new
// file; a new one gets an ordinary new file's.
TEST_F(SalvaBinario, UnFileEsistenteTieneISuoiPermessi) {
  struct Caso {
    const char* nome;
    mode_t permessi;
  } casi[] = {{"privato", 0600}, {"di_gruppo", 0640}, {"eseguibile", 0750}, {"per_tutti", 0666}};
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    const std::string f = p(std::string(c.nome) + ".pdf");
    scrivi(f, "vecchio");
    // chmod is not filtered by the umask, as creating the file with a mode would be, so the file
    // really starts with the permissions of the case, 0666 included.
    ASSERT_EQ(::chmod(f.c_str(), c.permessi), 0);
    ASSERT_TRUE(chiama("salva_binario", {{"percorso", f}, {"base64", "QQ=="}}));
    EXPECT_EQ(leggi(f), "A");
    struct stat st {};
    ASSERT_EQ(::stat(f.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries and keeps the permissions with
    // the setuid, setgid and sticky bits.
    EXPECT_EQ(st.st_mode & 07777, c.permessi);
  }
  // umask can only be read by setting it, so it is set to 0 and put back at once. With a mask of
  // 022 the new file below must have 0644.
  const mode_t maschera = ::umask(0);
  ::umask(maschera);
  ASSERT_TRUE(chiama("salva_binario", {{"percorso", p("nuovo.pdf")}, {"base64", "QQ=="}}));
  struct stat st {};
  ASSERT_EQ(::stat(p("nuovo.pdf").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0666 & ~maschera);
}

TEST_F(SalvaBinario, TestoNonValidoNonTocca) {
  scrivi(p("doc.pdf"), "originale");
  // In order: missing padding, a trailing newline, the URL-safe alphabet, and a last symbol whose
  // unused bits are not zero. Decoding has to fail before the document is touched.
  for (const char* b : {"QQ", "QQ==\n", "-_8=", "QR=="}) {
    SCOPED_TRACE(b);
    EXPECT_FALSE(chiama("salva_binario", {{"percorso", p("doc.pdf")}, {"base64", b}}));
  }
  EXPECT_EQ(leggi(p("doc.pdf")), "originale");
}

TEST_F(SalvaBinario, UnFallimentoLasciaIlFileComEra) {
  fs::create_directory(p("cartella"));
  auto r = chiama("salva_binario", {{"percorso", p("cartella")}, {"base64", "QQ=="}});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Is a directory (os error 21)");
  EXPECT_TRUE(fs::is_directory(p("cartella")));
  // The folder itself is the one entry: a temporary left behind by the failed save would make it
  // two.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

// A FIFO, a UNIX socket and links to them or to nothing, all made inside the test's own folder: none is replaced
// by a regular file, and nothing else appears beside them.
TEST_F(SalvaBinario, NonSostituisceCioCheNonEUnFileRegolare) {
  ASSERT_EQ(::mkfifo(p("fifo").c_str(), 0600), 0);
  const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(s, 0);
  sockaddr_un indirizzo{};
  indirizzo.sun_family = AF_UNIX;
  const std::string presa = p("presa");
  // sun_path is a fixed array. The strict comparison leaves room for the terminating zero, which
  // the copy below includes.
  ASSERT_LT(presa.size(), sizeof indirizzo.sun_path);
  std::memcpy(indirizzo.sun_path, presa.c_str(), presa.size() + 1);
  // Binding is what creates the socket's entry in the folder; closing the descriptor later does
  // not remove it, so it can still be checked.
  ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&indirizzo), sizeof indirizzo), 0);
  fs::create_symlink(p("fifo"), p("link-fifo"));
  fs::create_symlink(p("nessuno"), p("link-rotto"));
  for (const char* nome : {"fifo", "presa", "link-fifo", "link-rotto"}) {
    SCOPED_TRACE(nome);
    auto r = chiama("salva_binario", {{"percorso", p(nome)}, {"base64", "QQ=="}});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "il percorso " + p(nome) + " non è un file regolare");
  }
  ::close(s);
  EXPECT_TRUE(fs::is_fifo(p("fifo")));
  EXPECT_TRUE(fs::is_socket(p("presa")));
  EXPECT_TRUE(fs::is_symlink(p("link-fifo")));
  EXPECT_TRUE(fs::is_symlink(p("link-rotto")));
  EXPECT_FALSE(fs::exists(p("nessuno")));
  // The FIFO, the socket and the two links; a fifth entry would be a leftover temporary or the
  // missing target.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 4);
}

// A link to a regular file is followed: the file it names gets the new content and the link stays a link.
TEST_F(SalvaBinario, UnLinkAUnFileScriveIlFileELasciaIlLink) {
  // The real file gets a folder of its own, so the count at the end shows a temporary left beside
  // the target, not just one beside the link.
  fs::create_directory(p("vera"));
  scrivi(p("vera/doc.pdf"), "vecchio");
  fs::create_symlink(p("vera/doc.pdf"), p("scorciatoia.pdf"));
  ASSERT_TRUE(chiama("salva_binario", {{"percorso", p("scorciatoia.pdf")}, {"base64", "QQ=="}}));
  EXPECT_TRUE(fs::is_symlink(p("scorciatoia.pdf")));
  EXPECT_EQ(leggi(p("vera/doc.pdf")), "A");
  EXPECT_EQ(std::distance(fs::directory_iterator(p("vera")), fs::directory_iterator()), 1);
}

using LeggiTesto = CartellaTemporanea;

// A FIFO is refused at once, without waiting for a writer. Should the command block (as it once did), the test
// becomes the writer that closes at once, so the call ends and the failure is reported rather than hanging.
TEST_F(LeggiTesto, UnaFifoOUnDispositivoSonoRifiutatiSenzaAttendere) {
  ASSERT_EQ(::mkfifo(p("fifo").c_str(), 0600), 0);
  // Run on another thread so that this one can time the call and step in if it does not return.
  auto lettura = std::async(std::launch::async, [&] { return chiama("leggi_testo", {{"percorso", p("fifo")}}); });
  if (lettura.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    ADD_FAILURE() << "leggi_testo is waiting on a FIFO";
    // With O_NONBLOCK, opening a FIFO for writing fails when nobody is reading, so this rescue
    // cannot hang in its turn. When a reader is waiting, open and close let it go on to end of
    // file.
    const int w = ::open(p("fifo").c_str(), O_WRONLY | O_NONBLOCK);
    if (w >= 0) ::close(w);
  }
  auto r = lettura.get();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "il percorso " + p("fifo") + " non è un file regolare");
  // A device is only read here, never written.
  auto dispositivo = chiama("leggi_testo", {{"percorso", "/dev/null"}});
  ASSERT_FALSE(dispositivo);
  EXPECT_EQ(dispositivo.error(), "il percorso /dev/null non è un file regolare");
  EXPECT_EQ(chiama("leggi_testo", {{"percorso", dir_.string()}}).error(), "Is a directory (os error 21)");
}

TEST_F(LeggiTesto, RestituisceIlTestoComÈ) {
  // The literal is split because a hex escape takes every hex digit that follows, and the "a"
  // would be read as part of \xBF.
  scrivi(p("bom.txt"), "\xEF\xBB\xBF" "a\r\nb");
  auto r = chiama("leggi_testo", {{"percorso", p("bom.txt")}});
  ASSERT_TRUE(r);
  EXPECT_EQ(Json::parse(*r).get<std::string>(), "\uFEFF" "a\r\nb");
  scrivi(p("vuoto.txt"), "");
  // An empty file is a valid answer: the JSON text of an empty string, two quote characters.
  EXPECT_EQ(*chiama("leggi_testo", {{"percorso", p("vuoto.txt")}}), "\"\"");
}

TEST_F(LeggiTesto, Errori) {
  // In UTF-8 the byte E0 opens a three-byte sequence, and here the file ends right after it.
  scrivi(p("latin1.txt"), "citt\xE0");
  EXPECT_EQ(chiama("leggi_testo", {{"percorso", p("latin1.txt")}}).error(), "stream did not contain valid UTF-8");
  EXPECT_EQ(chiama("leggi_testo", {{"percorso", p("manca.txt")}}).error(), "No such file or directory (os error 2)");
}

TEST_F(LeggiTesto, IlLimiteDi20MiBÈIncluso) {
  const std::size_t limite = 20u * 1024u * 1024u;
  scrivi(p("giusto.txt"), std::string(limite, 'a'));
  auto r = chiama("leggi_testo", {{"percorso", p("giusto.txt")}});
  ASSERT_TRUE(r) << r.error();
  // The answer is JSON text: the letters need no escaping, so only the two quotes are added,
  // 20,971,520 + 2 bytes.
  EXPECT_EQ(r->size(), limite + 2);
  scrivi(p("troppo.txt"), std::string(limite + 1, 'a'));
  EXPECT_EQ(chiama("leggi_testo", {{"percorso", p("troppo.txt")}}).error(), "file troppo grande (massimo 20 MB)");
}

TEST(VersioneApp, SempreLaStessaQualunqueArgomento) {
  // Passed as raw text, so that null, an array and a `percorso` of the wrong type reach the
  // command, which must ignore them all.
  for (const char* a : {"{}", "null", "[1]", R"({"percorso": 3})"}) {
    SCOPED_TRACE(a);
    auto r = smista_comando("versione_app", a);
    ASSERT_TRUE(r && *r);
    EXPECT_EQ(**r, "\"2.3.0\"");
  }
}

TEST(Dispatcher, NomiConfrontatiByteAByte) {
  // Different case, a space on either side, a bare prefix and the empty name: each must give an
  // empty optional, meaning no such command, rather than an error from one.
  for (const char* n : {"Versione_app", "versione_app ", " versione_app", "versione", "VERSIONE_APP", ""}) {
    SCOPED_TRACE(n);
    EXPECT_FALSE(smista_comando(n, "{}").has_value());
  }
}

TEST(Dispatcher, TabellaOrdinataConNomiSnakeCase) {
  auto nomi = nomi_comandi();
  // Without this an empty table would pass, since the loop would check nothing.
  ASSERT_FALSE(nomi.empty());
  for (std::size_t i = 0; i < nomi.size(); ++i) {
    SCOPED_TRACE(std::string(nomi[i]));
    EXPECT_GE(nomi[i].size(), 6u);
    EXPECT_LE(nomi[i].size(), 33u);
    EXPECT_EQ(nomi[i].find_first_not_of("abcdefghijklmnopqrstuvwxyz_"), std::string_view::npos);
    if (i > 0) {
      // Strictly less, so this rules out duplicates as well as disorder. The order is by bytes,
      // where the underscore comes before the lowercase letters.
      EXPECT_LT(nomi[i - 1], nomi[i]);
    }
  }
}

TEST(Dispatcher, RispostaCodificata) {
  Json v = Json::object();
  v["b"] = 1;
  v["a"] = std::numeric_limits<double>::infinity();
  v["c"] = nullptr;
  v["d"] = std::string("ok\xff");
  // Keys keep the order of insertion, b before a. Infinity has no JSON form and becomes null, and
  // the invalid byte ff is replaced by U+FFFD, written as EF BF BD, instead of failing the whole
  // answer.
  EXPECT_EQ(codifica_risposta(v), "{\"b\":1,\"a\":null,\"c\":null,\"d\":\"ok\xEF\xBF\xBD\"}");
}

// `nome` becomes part of the test's name, so it must be unique and made only of letters, digits
// and underscores.
struct CasoBase64 {
  const char* nome;
  const char* testo;
  const char* atteso;  // the decoded bytes in hex, or the error sentence
  bool ok;
};

std::string esadecimale(const std::string& s) {
  static const char* cifre = "0123456789abcdef";
  std::string out;
  // The bytes must be unsigned: where char is signed, fb would be negative and the shift would
  // index before the table. As it is, fb gives 15 and 11, "fb".
  for (unsigned char c : s) {
    out.push_back(cifre[c >> 4]);
    out.push_back(cifre[c & 15]);
  }
  return out;
}

class Base64 : public testing::TestWithParam<CasoBase64> {};

TEST_P(Base64, Decodifica) {
  const auto& c = GetParam();
  auto r = decodifica_base64(c.testo);
  if (c.ok) {
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(esadecimale(*r), c.atteso);
  } else {
    ASSERT_FALSE(r) << esadecimale(*r);
    EXPECT_EQ(r.error(), c.atteso);
  }
}

// The sentences give a symbol as its decimal byte value, 61 for "=", and offsets count from 0. Too
// much padding is reported at the first "=", too little as a padding error. A fifth symbol alone
// carries 6 bits, less than a byte. In QR== the R is 17, 010001, and its last four bits belong to
// no byte, so they must be zero; in QUJ= the J is 9, 001001, and the same holds for its last two.
INSTANTIATE_TEST_SUITE_P(
    Casi, Base64,
    testing::Values(CasoBase64{"vuoto", "", "", true}, CasoBase64{"un_byte", "QQ==", "41", true},
                    CasoBase64{"due_byte", "QUI=", "4142", true}, CasoBase64{"tre_byte", "QUJD", "414243", true},
                    CasoBase64{"alfabeto_alto", "+/8=", "fbff", true},
                    CasoBase64{"senza_padding", "QQ", "Invalid padding", false},
                    CasoBase64{"padding_corto", "QQ=", "Invalid padding", false},
                    CasoBase64{"padding_in_eccesso", "QQ===", "Invalid symbol 61, offset 2.", false},
                    CasoBase64{"simbolo_solitario", "QUJDR", "Invalid input length: 5", false},
                    CasoBase64{"a_capo", "QUJD\nQUJD", "Invalid symbol 10, offset 4.", false},
                    CasoBase64{"spazio", "QU JD", "Invalid symbol 32, offset 2.", false},
                    CasoBase64{"url_safe_meno", "-_8=", "Invalid symbol 45, offset 0.", false},
                    CasoBase64{"url_safe_sottolineato", "a_8=", "Invalid symbol 95, offset 1.", false},
                    CasoBase64{"uguale_in_mezzo", "QQ==QUJD", "Invalid symbol 61, offset 2.", false},
                    CasoBase64{"uguale_in_testa", "=QUJ", "Invalid symbol 61, offset 0.", false},
                    CasoBase64{"solo_padding", "====", "Invalid symbol 61, offset 0.", false},
                    CasoBase64{"bit_finali_due_simboli", "QR==", "Invalid last symbol 82, offset 1.", false},
                    CasoBase64{"bit_finali_tre_simboli", "QUJ=", "Invalid last symbol 74, offset 2.", false}),
    [](const testing::TestParamInfo<CasoBase64>& i) { return std::string(i.param.nome); });

TEST(Utf8, Validazione) {
  struct C {
    const char* nome;
    std::string testo;
    bool valido;
  };
  // The rejected cases each break a different rule: C0 AF spells "/" in two bytes instead of one,
  // ED A0 80 is the surrogate U+D800, F4 90 80 80 is U+110000, one past the last code point, and
  // E2 82 lacks its third byte.
  const C casi[] = {{"ascii", "abc", true},
                    {"accenti", "citt\xC3\xA0", true},
                    {"emoji", "\xF0\x9F\x98\x80", true},
                    {"latin1", "citt\xE0", false},
                    {"overlong", "\xC0\xAF", false},
                    {"surrogato", "\xED\xA0\x80", false},
                    {"oltre_il_massimo", "\xF4\x90\x80\x80", false},
                    {"troncato", "\xE2\x82", false}};
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(utf8_valido(c.testo), c.valido);
  }
}

}  // namespace
