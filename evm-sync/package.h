#pragma once
// The change package: the records a push carries, the canonical bytes that are hashed and signed, the file form,
// the reader and the checks every reader runs, in their order and with their sentences.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_semplice.h"
#include "base/risultato.h"

namespace sincro {

// The only format version this build writes and applies.
inline constexpr int64_t kVersioneFormato = 1;

struct PackageMeta {
  std::string package_uid;
  std::string project_fingerprint;
  std::optional<int64_t> base_revision;
  std::optional<std::string> from_user_global_uid;
  std::string created_at;
  int64_t schema_version = kVersioneFormato;
};

// A row text of a package (a row's "before" or "after"), or none. A pull copies its rows many times over (the list
// of incoming rows, the lists it applies, the rows it sets aside), and on a large pull the copies of the texts and of
// what was read from them held most of its memory: the text and its reading are shared by every copy of the row and
// never change. Giving a row another text gives it a text of its own.
class TestoRiga {
 public:
  TestoRiga() = default;
  TestoRiga(std::nullopt_t) {}  // NOLINT: as an optional text
  TestoRiga(std::string testo);  // NOLINT
  TestoRiga(const char* testo) : TestoRiga(std::string(testo)) {}  // NOLINT
  TestoRiga(std::optional<std::string> testo);  // NOLINT

  [[nodiscard]] bool has_value() const { return static_cast<bool>(d_); }
  explicit operator bool() const { return has_value(); }
  [[nodiscard]] const std::string& operator*() const { return testo(); }
  [[nodiscard]] const std::string* operator->() const { return &testo(); }

  // The text read as a JSON object, or null when there is no text or it holds no object. Read at the first call.
  [[nodiscard]] const Json* oggetto() const;

  // Reads the text and, when it holds an object, lets the text go for every copy of the row: from here on the
  // object is what is read. On a large pull the texts are a third of what the rows hold, and nothing reads them
  // once the package is checked. Should the text be asked for again, it is written anew from the object, as this
  // system writes every row text. A text that holds no object stays as it came, for the sentence naming its fault.
  void tieni_solo_oggetto() const;

  friend bool operator==(const TestoRiga& a, const TestoRiga& b) {
    if (a.d_ == b.d_) return true;
    return a.has_value() == b.has_value() && (!a.has_value() || *a == *b);
  }
  friend bool operator==(const TestoRiga& a, const std::optional<std::string>& b) {
    return a.has_value() == b.has_value() && (!a.has_value() || *a == *b);
  }

 private:
  [[nodiscard]] const std::string& testo() const;

  struct Dati {
    mutable std::string testo;
    mutable bool letto = false;
    mutable bool senza_testo = false;  // the text was let go: the object holds the row
    mutable std::optional<Json> oggetto;
  };
  std::shared_ptr<const Dati> d_;
};

struct RigaPackage {
  int64_t local_seq = 0;
  std::string entity;
  int64_t entity_id = 0;
  std::optional<std::string> entity_global_uid;
  std::string action;
  TestoRiga before_json;
  TestoRiga after_json;

  // after_json and before_json read as JSON objects, or null when the text is missing or holds no object. Parsed at
  // the first call and shared by every copy of the row: a pull looks into the same rows in several passes.
  [[nodiscard]] const Json* dopo() const { return after_json.oggetto(); }
  [[nodiscard]] const Json* prima() const { return before_json.oggetto(); }
};

struct Package {
  PackageMeta meta;
  std::vector<RigaPackage> righe;
};

struct PackageFirmato {
  Package package;
  std::string content_hash;
  std::string signature;
};

// A JSON string as the canonical bytes write it (base/json_semplice.h).
using ::scrivi_stringa_json;

// The compact text of `package` that is hashed and signed: members in the format's fixed order, every optional
// member written (null when empty), no whitespace.
[[nodiscard]] std::string serializza_package_canonico(const Package& package);

// 32 bytes as 64 lower-case hexadecimal digits.
[[nodiscard]] std::string in_esadecimale(const unsigned char* byte, std::size_t n);

[[nodiscard]] std::string sha256_esadecimale(std::string_view dati);
[[nodiscard]] std::string hmac_sha256_esadecimale(std::string_view chiave, std::string_view dati);

// Hashes and signs: the key is the UTF-8 text of the project's sync secret, used as it is stored.
[[nodiscard]] PackageFirmato firma_package(Package package, std::string_view segreto);

// The file's text: pretty-printed, two spaces per level, no final newline. Only people read this layout.
[[nodiscard]] std::string package_in_file(const PackageFirmato& firmato);

// Parses a package file. Failures are the reader's own sentences: "missing field `x`", "duplicate field `x`", a
// wrong type naming the record ("struct PackageMeta"), or the JSON parser's message for malformed text.
[[nodiscard]] Result<PackageFirmato> leggi_package(std::string_view testo);

// The refusal of a signature made with another secret: a tampered file, or another project's package.
inline constexpr std::string_view kFirmaNonValida = "firma non valida: secret di progetto errato o file manomesso";

// The checks in their order: content hash, signature shape, signature value. The signature is compared in
// constant time, so the time a refusal takes tells nothing about how much of a forged signature was right.
[[nodiscard]] Result<void> verifica_package(const PackageFirmato& firmato, std::string_view segreto);

// The format version check that follows verification.
[[nodiscard]] Result<void> verifica_versione(const PackageFirmato& firmato);

// The entity of a row must be one of the synchronised tables, byte for byte.
[[nodiscard]] Result<void> verifica_entita_syncabile(std::string_view entita);

// Everything a reader runs after parsing: verification, version, then every row's entity in order.
[[nodiscard]] Result<void> verifica_completa(const PackageFirmato& firmato, std::string_view segreto);

}  // namespace sincro
