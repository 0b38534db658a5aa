#pragma once
// One way to read XML for every reader of outside files: expat, streaming, with no document type processing.
// A file from outside may declare entities in a DOCTYPE (external ones that would reach the disk or the network,
// or nested ones that expand to gigabytes); the parser processes no DTD and stops at the first entity
// declaration, so none of them is ever expanded. Nesting is bounded, so a hostile file cannot exhaust the stack of
// a caller that keeps one entry per open element. So is the length of one tag: expat scans a tag that arrives in
// several pieces again from its start with every piece, so a tag of many megabytes (one attribute value in a file of
// a few kilobytes) would cost time in proportion to its length squared.
#include <cstddef>
#include <string>
#include <string_view>

// The local name of a tag: what follows its first ':' (namespace prefixes play no part).
[[nodiscard]] std::string_view nome_locale(const char* nome);

// The value of attribute `nome` (local name) among expat's name/value pairs, or nullptr.
[[nodiscard]] const char* attributo(const char** attr, std::string_view nome);

enum class GuastoXml {
  nessuno,
  sintassi,    // malformed document, an end tag that does not match, bad encoding
  entita,      // a declared or unknown entity
  testo,       // character data that cannot be unescaped (a reference to a character XML forbids)
  profondita,  // nesting beyond the bound
  marcatura,   // one tag longer than the bound
  fermato,     // the handler itself stopped the read (its own reason)
};

class LettoreXml {
 public:
  // Events. `testo` arrives in pieces; CDATA sections are reported between cdata(true) and cdata(false).
  virtual void apri(std::string_view nome, const char** attr) = 0;
  virtual void chiudi(std::string_view nome) = 0;
  virtual void testo(std::string_view pezzo) = 0;
  virtual void cdata(bool /*dentro*/) {}
  virtual ~LettoreXml();

  // Feeds the document in pieces (`ultimo` on the last one); false after the first fault, which `guasto()` and
  // `descrizione()` then tell.
  bool analizza(std::string_view pezzo, bool ultimo);
  // The whole document at once.
  bool analizza_tutto(std::string_view documento);

  [[nodiscard]] GuastoXml guasto() const { return guasto_; }
  [[nodiscard]] const std::string& descrizione() const { return descrizione_; }

 protected:
  // Called by a handler to end the read with its own reason.
  void ferma(std::string motivo);
  std::size_t profondita_massima = 256;
  std::size_t marcatura_massima = 16u << 20;  // bytes of one tag, from its "<" to its ">"

 private:
  void prepara();
  friend struct PonteXml;
  void* parser_ = nullptr;
  std::size_t profondita_ = 0;
  std::size_t in_marcatura_ = 0;  // bytes since the "<" of a tag not yet closed, 0 outside one
  bool dentro_marcatura_ = false;
  GuastoXml guasto_ = GuastoXml::nessuno;
  std::string descrizione_;

 public:
  LettoreXml() = default;
  LettoreXml(const LettoreXml&) = delete;
  LettoreXml& operator=(const LettoreXml&) = delete;
};
