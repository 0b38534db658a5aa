#include "evm-db/auth/password.h"

#include <argon2.h>
#include <openssl/crypto.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "evm-db/casuale.h"

namespace auth {

namespace {

constexpr uint32_t kMemoriaKiB = 19456;
constexpr uint32_t kPassaggi = 2;
constexpr uint32_t kCorsie = 1;
constexpr std::size_t kByteSale = 16;
constexpr std::size_t kByteHash = 32;

std::atomic<uint64_t> calcoli_correnti{0};

// A stored PHC string taken apart.
struct HashPhc {
  argon2_type tipo;
  uint32_t versione;
  uint32_t memoria;
  uint32_t passaggi;
  uint32_t corsie;
  std::vector<uint8_t> sale;
  std::vector<uint8_t> hash;
};

// Cuts `s` at the next '$' and answers the piece before it (the whole rest when there is none).
std::string_view prossimo_campo(std::string_view& s) {
  const std::size_t d = s.find('$');
  std::string_view campo = s.substr(0, d);
  s = d == std::string_view::npos ? std::string_view{} : s.substr(d + 1);
  return campo;
}

// A decimal in PHC form: digits only, no sign, no leading zero, within 32 bits.
std::optional<uint32_t> decimale(std::string_view s) {
  if (s.empty() || s.size() > 10 || (s.size() > 1 && s[0] == '0')) return std::nullopt;
  uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  if (v > UINT32_MAX) return std::nullopt;
  return static_cast<uint32_t>(v);
}

// "m=…,t=…,p=…", in this order and nothing else, as the Argon2 reference writes them.
bool parametri(std::string_view s, HashPhc& h) {
  const std::array<std::pair<std::string_view, uint32_t*>, 3> attesi{
      {{"m=", &h.memoria}, {"t=", &h.passaggi}, {"p=", &h.corsie}}};
  for (std::size_t i = 0; i < attesi.size(); ++i) {
    if (!s.starts_with(attesi[i].first)) return false;
    s.remove_prefix(2);
    const std::size_t virgola = s.find(',');
    if ((i + 1 < attesi.size()) != (virgola != std::string_view::npos)) return false;
    auto v = decimale(s.substr(0, virgola));
    if (!v) return false;
    *attesi[i].second = *v;
    s = virgola == std::string_view::npos ? std::string_view{} : s.substr(virgola + 1);
  }
  return true;
}

// The PHC's Base64: standard alphabet, no padding, unused low bits zero (so each byte string has one spelling).
std::optional<std::vector<uint8_t>> base64_phc(std::string_view s) {
  auto valore = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  if (s.size() % 4 == 1) return std::nullopt;
  std::vector<uint8_t> out;
  out.reserve(s.size() * 3 / 4);
  uint32_t accumulo = 0;
  int bit = 0;
  for (char c : s) {
    const int v = valore(c);
    if (v < 0) return std::nullopt;
    accumulo = (accumulo << 6) | static_cast<uint32_t>(v);
    bit += 6;
    if (bit >= 8) {
      bit -= 8;
      out.push_back(static_cast<uint8_t>(accumulo >> bit));
      accumulo &= (1u << bit) - 1;
    }
  }
  if (accumulo != 0) return std::nullopt;
  return out;
}

// "$<variant>[$v=<version>]$m=…,t=…,p=…$<salt>$<hash>". A string without the version field predates version 19
// and means version 16, as the reference implementation reads it.
std::optional<HashPhc> leggi_phc(std::string_view s) {
  HashPhc h{};
  if (!s.starts_with('$')) return std::nullopt;
  s.remove_prefix(1);
  const std::string_view variante = prossimo_campo(s);
  if (variante == "argon2id") h.tipo = Argon2_id;
  else if (variante == "argon2i") h.tipo = Argon2_i;
  else if (variante == "argon2d") h.tipo = Argon2_d;
  else return std::nullopt;

  std::string_view campo = prossimo_campo(s);
  h.versione = ARGON2_VERSION_10;
  if (campo.starts_with("v=")) {
    auto v = decimale(campo.substr(2));
    if (!v || (*v != ARGON2_VERSION_10 && *v != ARGON2_VERSION_13)) return std::nullopt;
    h.versione = *v;
    campo = prossimo_campo(s);
  }
  if (!parametri(campo, h)) return std::nullopt;
  auto sale = base64_phc(prossimo_campo(s));
  if (!sale) return std::nullopt;
  if (s.find('$') != std::string_view::npos) return std::nullopt;
  auto hash = base64_phc(s);
  if (!hash) return std::nullopt;
  h.sale = std::move(*sale);
  h.hash = std::move(*hash);
  return h;
}

// What a stored string may ask of a sign-in. The lower ends are Argon2's own (a salt under 8 bytes, a hash under 4,
// less than 8 KiB of memory per lane, zero passes cannot be computed). The upper ends are far above any setting in
// use (the heaviest that RFC 9106 recommends is 2 GiB at one pass, four lanes) and keep a string that names, say,
// 4 TiB of memory or four billion passes from holding a sign-in for hours or exhausting the machine.
constexpr uint32_t kMemoriaMassimaKiB = 2u << 20;
constexpr uint32_t kPassaggiMassimi = 32;
constexpr uint32_t kCorsieMassime = 16;
constexpr std::size_t kByteSaleMinimi = 8;
constexpr std::size_t kByteMassimi = 64;  // of the salt and of the hash
constexpr std::size_t kByteHashMinimi = 4;

bool entro_i_limiti(const HashPhc& h) {
  return h.corsie >= 1 && h.corsie <= kCorsieMassime && h.memoria >= 8 * h.corsie &&
         h.memoria <= kMemoriaMassimaKiB && h.passaggi >= 1 && h.passaggi <= kPassaggiMassimi &&
         h.sale.size() >= kByteSaleMinimi && h.sale.size() <= kByteMassimi && h.hash.size() >= kByteHashMinimi &&
         h.hash.size() <= kByteMassimi;
}

// A string that cannot be verified costs what verifying one this program wrote costs: one computation at the
// current parameters, its result thrown away. Otherwise a damaged or absurd hash would answer many times faster than
// a wrong password and tell its account apart.
void lavoro_a_vuoto(std::string_view password) {
  static constexpr std::array<uint8_t, kByteSale> kSale{};
  std::array<uint8_t, kByteHash> scartato{};
  const int rc = argon2id_hash_raw(kPassaggi, kMemoriaKiB, kCorsie, password.data(), password.size(), kSale.data(),
                                   kSale.size(), scartato.data(), scartato.size());
  (void)rc;
  calcoli_correnti.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

Result<std::string> calcola_hash_password(std::string_view password) {
  std::array<uint8_t, kByteSale> sale{};
  auto r = byte_casuali(std::as_writable_bytes(std::span(sale)));
  if (!r) return errore(r.error());
  const std::size_t lunghezza = argon2_encodedlen(kPassaggi, kMemoriaKiB, kCorsie, kByteSale, kByteHash, Argon2_id);
  std::vector<char> codificato(lunghezza);
  int rc = argon2id_hash_encoded(kPassaggi, kMemoriaKiB, kCorsie, password.data(), password.size(), sale.data(),
                                 sale.size(), kByteHash, codificato.data(), codificato.size());
  calcoli_correnti.fetch_add(1, std::memory_order_relaxed);
  if (rc != ARGON2_OK) return errore(std::string("calcolo dell'hash della password non riuscito: ") + argon2_error_message(rc));
  return std::string(codificato.data());
}

bool verifica_password(std::string_view password, std::string_view phc) {
  auto h = leggi_phc(phc);
  if (!h || !entro_i_limiti(*h)) {
    lavoro_a_vuoto(password);
    return false;
  }
  std::vector<uint8_t> calcolato(h->hash.size());
  const int rc = argon2_hash(h->passaggi, h->memoria, h->corsie, password.data(), password.size(), h->sale.data(),
                             h->sale.size(), calcolato.data(), calcolato.size(), nullptr, 0, h->tipo, h->versione);
  if (h->memoria == kMemoriaKiB && h->passaggi == kPassaggi && h->corsie == kCorsie) {
    calcoli_correnti.fetch_add(1, std::memory_order_relaxed);
  }
  // Within the limits Argon2 refuses nothing; what is left (memory that could not be had) is no match.
  if (rc != ARGON2_OK) return false;
  // Constant time: how many leading bytes matched must not show in how long the answer takes.
  return CRYPTO_memcmp(calcolato.data(), h->hash.data(), calcolato.size()) == 0;
}

uint64_t calcoli_argon2_ai_parametri_correnti() { return calcoli_correnti.load(std::memory_order_relaxed); }

}  // namespace auth
