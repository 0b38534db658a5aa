#include "evm-sync/package.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/core_names.h>
#include <openssl/hmac.h>
#include <openssl/params.h>

#include <algorithm>
#include <array>

#include "base/json_semplice.h"
#include "evm-db/sync/commit_log.h"

namespace sincro {

namespace {

constexpr char kHex[] = "0123456789abcdef";

template <class Testo>
void scrivi_opz_stringa(std::string& out, const Testo& v) {
  if (v) scrivi_stringa_json(out, *v);
  else out += "null";
}

void scrivi_opz_intero(std::string& out, const std::optional<int64_t>& v) {
  if (v) out += std::to_string(*v);
  else out += "null";
}

// The members of one record in the format's order: `membro(name, write)` is called for each, `write(out)` appending
// its value as JSON. The compact and the pretty forms share the order, and both write straight into their text.
template <class Membro>
void membri_meta(const PackageMeta& m, Membro&& membro) {
  membro("packageUid", [&](std::string& o) { scrivi_stringa_json(o, m.package_uid); });
  membro("projectFingerprint", [&](std::string& o) { scrivi_stringa_json(o, m.project_fingerprint); });
  membro("baseRevision", [&](std::string& o) { scrivi_opz_intero(o, m.base_revision); });
  membro("fromUserGlobalUid", [&](std::string& o) { scrivi_opz_stringa(o, m.from_user_global_uid); });
  membro("createdAt", [&](std::string& o) { scrivi_stringa_json(o, m.created_at); });
  membro("schemaVersion", [&](std::string& o) { o += std::to_string(m.schema_version); });
}

template <class Membro>
void membri_riga(const RigaPackage& g, Membro&& membro) {
  membro("localSeq", [&](std::string& o) { o += std::to_string(g.local_seq); });
  membro("entity", [&](std::string& o) { scrivi_stringa_json(o, g.entity); });
  membro("entityId", [&](std::string& o) { o += std::to_string(g.entity_id); });
  membro("entityGlobalUid", [&](std::string& o) { scrivi_opz_stringa(o, g.entity_global_uid); });
  membro("action", [&](std::string& o) { scrivi_stringa_json(o, g.action); });
  membro("beforeJson", [&](std::string& o) { scrivi_opz_stringa(o, g.before_json); });
  membro("afterJson", [&](std::string& o) { scrivi_opz_stringa(o, g.after_json); });
}

// Room enough for the whole text, made once: a package of ten thousand rows runs to tens of megabytes, and growing
// the text a step at a time copied it over and over.
std::size_t stima_testo(const Package& p) {
  std::size_t n = 512;
  for (const auto& r : p.righe) {
    n += 256 + r.entity.size() + r.action.size() + r.entity_global_uid.value_or("").size();
    // Escaping puts a backslash before each quotation mark of a row text: far less than doubling it.
    if (r.before_json) n += 2 * r.before_json->size();
    if (r.after_json) n += 2 * r.after_json->size();
  }
  return n;
}

// One record in the compact form: `membri` is membri_meta or membri_riga bound to the record.
template <class Membri>
void compatto(std::string& out, Membri&& membri) {
  out += '{';
  bool primo = true;
  membri([&](const char* nome, auto&& valore) {
    if (!primo) out += ',';
    primo = false;
    out += '"';
    out += nome;
    out += "\":";
    valore(out);
  });
  out += '}';
}

void rientro(std::string& out, int livello) { out.append(static_cast<std::size_t>(livello) * 2, ' '); }

template <class Membri>
void esteso(std::string& out, Membri&& membri, int livello) {
  out += "{\n";
  bool primo = true;
  membri([&](const char* nome, auto&& valore) {
    if (!primo) out += ",\n";
    primo = false;
    rientro(out, livello + 1);
    out += '"';
    out += nome;
    out += "\": ";
    valore(out);
  });
  out += '\n';
  rientro(out, livello);
  out += '}';
}

// ---- reading ----

std::string nome_tipo(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "boolean";
    case Json::value_t::string: return "string";
    case Json::value_t::array: return "array";
    case Json::value_t::object: return "object";
    case Json::value_t::number_float: return "floating point number";
    default: return "integer";
  }
}

std::string tipo_errato(const char* campo, const char* record, const Json& v, const char* atteso) {
  return std::string("invalid type: ") + nome_tipo(v) + ", expected " + atteso + " for field `" + campo + "` in " +
         record;
}

const Json* membro(const Json& o, const char* nome) {
  auto it = o.find(nome);
  return it == o.end() ? nullptr : &*it;
}

Result<const Json*> richiesto(const Json& o, const char* nome) {
  const Json* v = membro(o, nome);
  if (!v) return errore(std::string("missing field `") + nome + "`");
  return v;
}

Result<std::string> testo_richiesto(const Json& o, const char* nome, const char* record) {
  auto v = richiesto(o, nome);
  if (!v) return errore(v.error());
  if (!(*v)->is_string()) return errore(tipo_errato(nome, record, **v, "a string"));
  return (*v)->get<std::string>();
}

Result<int64_t> intero(const Json& v, const char* nome, const char* record) {
  if (v.is_number_integer() && !v.is_number_unsigned()) return v.get<int64_t>();
  if (v.is_number_unsigned()) {
    uint64_t u = v.get<uint64_t>();
    if (u <= static_cast<uint64_t>(INT64_MAX)) return static_cast<int64_t>(u);
    return errore(std::string("invalid value: integer ") + std::to_string(u) + " out of range for field `" + nome +
                  "` in " + record);
  }
  return errore(tipo_errato(nome, record, v, "an integer"));
}

Result<int64_t> intero_richiesto(const Json& o, const char* nome, const char* record) {
  auto v = richiesto(o, nome);
  if (!v) return errore(v.error());
  return intero(**v, nome, record);
}

Result<std::optional<std::string>> testo_opzionale(const Json& o, const char* nome, const char* record) {
  const Json* v = membro(o, nome);
  if (!v || v->is_null()) return std::optional<std::string>{};
  if (!v->is_string()) return errore(tipo_errato(nome, record, *v, "a string or null"));
  return std::optional<std::string>(v->get<std::string>());
}

// As testo_opzionale, with the text moved out of the parsed document instead of copied: row texts are long, and the
// document is dropped once its rows are read.
Result<std::optional<std::string>> testo_opzionale_preso(Json& o, const char* nome, const char* record) {
  auto it = o.find(nome);
  if (it == o.end() || it->is_null()) return std::optional<std::string>{};
  if (!it->is_string()) return errore(tipo_errato(nome, record, *it, "a string or null"));
  return std::optional<std::string>(std::move(it->get_ref<std::string&>()));
}

Result<std::optional<int64_t>> intero_opzionale(const Json& o, const char* nome, const char* record) {
  const Json* v = membro(o, nome);
  if (!v || v->is_null()) return std::optional<int64_t>{};
  auto i = intero(*v, nome, record);
  if (!i) return errore(i.error());
  return std::optional<int64_t>(*i);
}

Result<const Json*> oggetto_richiesto(const Json& o, const char* nome, const char* record, const char* tipo) {
  auto v = richiesto(o, nome);
  if (!v) return errore(v.error());
  if (!(*v)->is_object()) return errore(tipo_errato(nome, record, **v, tipo));
  return *v;
}

Result<RigaPackage> leggi_riga(Json& o) {
  constexpr const char* kRec = "struct RigaPackage";
  if (!o.is_object()) return errore("invalid type: " + nome_tipo(o) + ", expected struct RigaPackage");
  RigaPackage r;
  auto seq = intero_richiesto(o, "localSeq", kRec);
  if (!seq) return errore(seq.error());
  r.local_seq = *seq;
  auto ent = testo_richiesto(o, "entity", kRec);
  if (!ent) return errore(ent.error());
  r.entity = std::move(*ent);
  auto id = intero_richiesto(o, "entityId", kRec);
  if (!id) return errore(id.error());
  r.entity_id = *id;
  auto gid = testo_opzionale(o, "entityGlobalUid", kRec);
  if (!gid) return errore(gid.error());
  r.entity_global_uid = std::move(*gid);
  auto az = testo_richiesto(o, "action", kRec);
  if (!az) return errore(az.error());
  r.action = std::move(*az);
  auto prima = testo_opzionale_preso(o, "beforeJson", kRec);
  if (!prima) return errore(prima.error());
  r.before_json = std::move(*prima);
  auto dopo = testo_opzionale_preso(o, "afterJson", kRec);
  if (!dopo) return errore(dopo.error());
  r.after_json = std::move(*dopo);
  return r;
}

Result<PackageMeta> leggi_meta(const Json& o) {
  constexpr const char* kRec = "struct PackageMeta";
  PackageMeta m;
  auto uid = testo_richiesto(o, "packageUid", kRec);
  if (!uid) return errore(uid.error());
  m.package_uid = std::move(*uid);
  auto fp = testo_richiesto(o, "projectFingerprint", kRec);
  if (!fp) return errore(fp.error());
  m.project_fingerprint = std::move(*fp);
  auto base = intero_opzionale(o, "baseRevision", kRec);
  if (!base) return errore(base.error());
  m.base_revision = *base;
  auto autore = testo_opzionale(o, "fromUserGlobalUid", kRec);
  if (!autore) return errore(autore.error());
  m.from_user_global_uid = std::move(*autore);
  auto quando = testo_richiesto(o, "createdAt", kRec);
  if (!quando) return errore(quando.error());
  m.created_at = std::move(*quando);
  auto versione = intero_richiesto(o, "schemaVersion", kRec);
  if (!versione) return errore(versione.error());
  m.schema_version = *versione;
  return m;
}

bool hex_cifra(char c, unsigned& v) {
  if (c >= '0' && c <= '9') v = static_cast<unsigned>(c - '0');
  else if (c >= 'a' && c <= 'f') v = static_cast<unsigned>(c - 'a' + 10);
  else if (c >= 'A' && c <= 'F') v = static_cast<unsigned>(c - 'A' + 10);
  else return false;
  return true;
}

}  // namespace

TestoRiga::TestoRiga(std::string testo) {
  auto d = std::make_shared<Dati>();
  d->testo = std::move(testo);
  d_ = std::move(d);
}

TestoRiga::TestoRiga(std::optional<std::string> testo) {
  if (testo) *this = TestoRiga(std::move(*testo));
}

const Json* TestoRiga::oggetto() const {
  if (!d_) return nullptr;
  if (!d_->letto) {
    auto j = leggi_json_semplice(d_->testo);
    if (!j) j = Json::parse(d_->testo, nullptr, false);
    if (j->is_object()) d_->oggetto = std::move(*j);
    d_->letto = true;
  }
  return d_->oggetto ? &*d_->oggetto : nullptr;
}

void TestoRiga::tieni_solo_oggetto() const {
  if (!oggetto() || d_->senza_testo) return;
  std::string().swap(d_->testo);
  d_->senza_testo = true;
}

const std::string& TestoRiga::testo() const {
  if (d_->senza_testo) {
    d_->testo = d_->oggetto->dump(-1, ' ', false, Json::error_handler_t::replace);
    d_->senza_testo = false;
  }
  return d_->testo;
}

namespace {

// The canonical text of `package` written into `out`, handed to `consuma` (which empties `out`) whenever it reaches
// `soglia` bytes, and once more at the end. The whole text and the text taken a piece at a time are the same bytes,
// written by the same lines.
template <class Consuma>
void scrivi_canonico(const Package& package, std::string& out, std::size_t soglia, Consuma&& consuma) {
  out += "{\"meta\":";
  compatto(out, [&](auto&& membro) { membri_meta(package.meta, membro); });
  out += ",\"righe\":[";
  for (std::size_t i = 0; i < package.righe.size(); ++i) {
    if (i) out += ',';
    compatto(out, [&](auto&& membro) { membri_riga(package.righe[i], membro); });
    if (out.size() >= soglia) consuma(out);
  }
  out += "]}";
  consuma(out);
}

}  // namespace

std::string serializza_package_canonico(const Package& package) {
  std::string out;
  out.reserve(stima_testo(package));
  scrivi_canonico(package, out, std::string::npos, [](std::string&) {});
  return out;
}

std::string in_esadecimale(const unsigned char* byte, std::size_t n) {
  std::string out;
  out.reserve(n * 2);
  for (std::size_t i = 0; i < n; ++i) {
    out += kHex[byte[i] >> 4];
    out += kHex[byte[i] & 0x0F];
  }
  return out;
}

std::string sha256_esadecimale(std::string_view dati) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> h{};
  unsigned int n = 0;
  EVP_Digest(dati.data(), dati.size(), h.data(), &n, EVP_sha256(), nullptr);
  return in_esadecimale(h.data(), n);
}

namespace {
std::array<unsigned char, 32> hmac_sha256(std::string_view chiave, std::string_view dati) {
  std::array<unsigned char, 32> mac{};
  unsigned int n = 0;
  HMAC(EVP_sha256(), chiave.data(), static_cast<int>(chiave.size()),
       reinterpret_cast<const unsigned char*>(dati.data()), dati.size(), mac.data(), &n);
  return mac;
}
}  // namespace

std::string hmac_sha256_esadecimale(std::string_view chiave, std::string_view dati) {
  auto mac = hmac_sha256(chiave, dati);
  return in_esadecimale(mac.data(), mac.size());
}

PackageFirmato firma_package(Package package, std::string_view segreto) {
  const std::string canonico = serializza_package_canonico(package);
  PackageFirmato f;
  f.content_hash = sha256_esadecimale(canonico);
  f.signature = hmac_sha256_esadecimale(segreto, canonico);
  f.package = std::move(package);
  return f;
}

std::string package_in_file(const PackageFirmato& firmato) {
  std::string out;
  // The pretty form adds some fifty characters of layout to each row's members.
  out.reserve(stima_testo(firmato.package) + 64 * firmato.package.righe.size());
  out += "{\n  \"package\": {\n    \"meta\": ";
  esteso(out, [&](auto&& membro) { membri_meta(firmato.package.meta, membro); }, 2);
  out += ",\n    \"righe\": [";
  if (firmato.package.righe.empty()) {
    out += "]";
  } else {
    out += "\n";
    for (std::size_t i = 0; i < firmato.package.righe.size(); ++i) {
      rientro(out, 3);
      esteso(out, [&](auto&& membro) { membri_riga(firmato.package.righe[i], membro); }, 3);
      out += i + 1 < firmato.package.righe.size() ? ",\n" : "\n";
    }
    out += "    ]";
  }
  out += "\n  },\n  \"contentHash\": ";
  scrivi_stringa_json(out, firmato.content_hash);
  out += ",\n  \"signature\": ";
  scrivi_stringa_json(out, firmato.signature);
  out += "\n}";
  return out;
}

Result<PackageFirmato> leggi_package(std::string_view testo) {
  // The JSON reader keeps the last of two equal keys without a word; the callback sees every key as it is read,
  // so a member written twice is caught and named.
  // The keys of the objects being read, one after the other, and where each open object's keys begin: an object
  // has a handful of members, so a look along its own keys is cheaper than a set of them.
  std::vector<std::string> chiavi;
  std::vector<std::size_t> inizi;
  std::optional<std::string> doppione;
  Json::parser_callback_t cb = [&](int, Json::parse_event_t ev, Json& v) {
    if (ev == Json::parse_event_t::object_start) {
      inizi.push_back(chiavi.size());
    } else if (ev == Json::parse_event_t::object_end && !inizi.empty()) {
      chiavi.resize(inizi.back());
      inizi.pop_back();
    } else if (ev == Json::parse_event_t::key && !inizi.empty() && v.is_string()) {
      const auto& k = v.get_ref<const std::string&>();
      if (!doppione && std::find(chiavi.begin() + static_cast<std::ptrdiff_t>(inizi.back()), chiavi.end(), k) !=
                           chiavi.end()) {
        doppione = k;
      }
      chiavi.push_back(k);
    }
    return true;
  };
  // A package as this system writes it takes the quick road, which repeats no key; anything else, and every error,
  // goes through the general reader and its callback.
  Json j;
  if (auto semplice = leggi_json_semplice(testo)) {
    j = std::move(*semplice);
  } else {
    try {
      j = Json::parse(testo.begin(), testo.end(), cb, true);
    } catch (const Json::parse_error& e) {
      // The library's text ("[json.exception.parse_error.101] …") is its own: the reader is told where the text
      // stops being JSON.
      return errore("il testo non è JSON valido (errore al byte " + std::to_string(e.byte) + ")");
    } catch (const Json::exception&) {
      return errore(std::string("il testo non è JSON valido"));
    }
  }
  if (doppione) return errore("duplicate field `" + *doppione + "`");
  if (!j.is_object()) return errore("invalid type: " + nome_tipo(j) + ", expected struct PackageFirmato");

  PackageFirmato f;
  auto pkg = oggetto_richiesto(j, "package", "struct PackageFirmato", "struct Package");
  if (!pkg) return errore(pkg.error());
  auto meta = oggetto_richiesto(**pkg, "meta", "struct Package", "struct PackageMeta");
  if (!meta) return errore(meta.error());
  auto righe = richiesto(**pkg, "righe");
  if (!righe) return errore(righe.error());
  if (!(*righe)->is_array()) return errore(tipo_errato("righe", "struct Package", **righe, "a sequence"));
  auto m = leggi_meta(**meta);
  if (!m) return errore(m.error());
  f.package.meta = std::move(*m);
  f.package.righe.reserve((*righe)->size());
  // The same members, found above, through the document itself: the rows' texts are moved out of it.
  for (Json& e : j["package"]["righe"]) {
    auto r = leggi_riga(e);
    if (!r) return errore(r.error());
    f.package.righe.push_back(std::move(*r));
  }
  auto hash = testo_richiesto(j, "contentHash", "struct PackageFirmato");
  if (!hash) return errore(hash.error());
  f.content_hash = std::move(*hash);
  auto firma = testo_richiesto(j, "signature", "struct PackageFirmato");
  if (!firma) return errore(firma.error());
  f.signature = std::move(*firma);
  return f;
}

namespace {

// The content hash and the signature of a package's canonical bytes, worked out as the bytes are written a piece at a
// time: a large package's canonical text (as large as the file) is never held whole beside the package. None when
// the library cannot set a step up; the caller then hashes the whole text.
struct Impronte {
  std::string hash;
  std::array<unsigned char, 32> firma{};
};

std::optional<Impronte> impronte_a_pezzi(const Package& package, std::string_view segreto) {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> md(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  std::unique_ptr<EVP_MAC, decltype(&EVP_MAC_free)> hmac(EVP_MAC_fetch(nullptr, "HMAC", nullptr), &EVP_MAC_free);
  if (!md || !hmac) return std::nullopt;
  std::unique_ptr<EVP_MAC_CTX, decltype(&EVP_MAC_CTX_free)> mac(EVP_MAC_CTX_new(hmac.get()), &EVP_MAC_CTX_free);
  if (!mac) return std::nullopt;
  char digest[] = "SHA256";
  const OSSL_PARAM parametri[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                                  OSSL_PARAM_construct_end()};
  // An empty key is a key all the same (HMAC pads it): the pointer must not be null, or the call means "no key".
  static const unsigned char kVuota = 0;
  const auto* chiave = segreto.empty() ? &kVuota : reinterpret_cast<const unsigned char*>(segreto.data());
  if (EVP_DigestInit_ex(md.get(), EVP_sha256(), nullptr) != 1 ||
      EVP_MAC_init(mac.get(), chiave, segreto.size(), parametri) != 1) {
    return std::nullopt;
  }
  bool riuscito = true;
  std::string pezzo;
  constexpr std::size_t kPezzo = 1 << 20;
  pezzo.reserve(kPezzo + (64 << 10));
  scrivi_canonico(package, pezzo, kPezzo, [&](std::string& p) {
    const auto* dati = reinterpret_cast<const unsigned char*>(p.data());
    riuscito = riuscito && EVP_DigestUpdate(md.get(), dati, p.size()) == 1 &&
               EVP_MAC_update(mac.get(), dati, p.size()) == 1;
    p.clear();
  });
  std::array<unsigned char, EVP_MAX_MD_SIZE> h{};
  unsigned int n = 0;
  Impronte out;
  std::size_t lunghezza = 0;
  if (!riuscito || EVP_DigestFinal_ex(md.get(), h.data(), &n) != 1 ||
      EVP_MAC_final(mac.get(), out.firma.data(), &lunghezza, out.firma.size()) != 1 || lunghezza != out.firma.size()) {
    return std::nullopt;
  }
  out.hash = in_esadecimale(h.data(), n);
  return out;
}

}  // namespace

Result<void> verifica_package(const PackageFirmato& firmato, std::string_view segreto) {
  std::optional<Impronte> impronte = impronte_a_pezzi(firmato.package, segreto);
  if (!impronte) {
    const std::string canonico = serializza_package_canonico(firmato.package);
    impronte.emplace();
    impronte->hash = sha256_esadecimale(canonico);
    impronte->firma = hmac_sha256(segreto, canonico);
  }
  if (impronte->hash != firmato.content_hash) {
    return errore("content_hash non corrisponde: il file è corrotto o è stato modificato");
  }
  const std::string& s = firmato.signature;
  if (s.size() % 2 != 0) return errore("firma malformata: lunghezza esadecimale dispari");
  std::vector<unsigned char> decodificata;
  decodificata.reserve(s.size() / 2);
  for (std::size_t i = 0; i < s.size(); i += 2) {
    unsigned alto = 0, basso = 0;
    if (!hex_cifra(s[i], alto) || !hex_cifra(s[i + 1], basso)) return errore("firma malformata: non esadecimale");
    decodificata.push_back(static_cast<unsigned char>(alto << 4 | basso));
  }
  const auto& atteso = impronte->firma;
  if (decodificata.size() != atteso.size() ||
      CRYPTO_memcmp(decodificata.data(), atteso.data(), atteso.size()) != 0) {
    return errore(std::string(kFirmaNonValida));
  }
  return {};
}

Result<void> verifica_versione(const PackageFirmato& firmato) {
  if (firmato.package.meta.schema_version != kVersioneFormato) {
    return errore("package nel formato versione " + std::to_string(firmato.package.meta.schema_version) +
                  ", questa build applica solo la versione " + std::to_string(kVersioneFormato) +
                  ": aggiorna l'app prima di sincronizzare");
  }
  return {};
}

Result<void> verifica_entita_syncabile(std::string_view entita) {
  if (!tabella_syncabile(entita)) {
    return errore("entità «" + std::string(entita) + "» non è tra quelle syncabili conosciute");
  }
  return {};
}

Result<void> verifica_completa(const PackageFirmato& firmato, std::string_view segreto) {
  auto v = verifica_package(firmato, segreto);
  if (!v) return v;
  auto f = verifica_versione(firmato);
  if (!f) return f;
  for (const auto& r : firmato.package.righe) {
    auto e = verifica_entita_syncabile(r.entity);
    if (!e) return e;
  }
  return {};
}

}  // namespace sincro
