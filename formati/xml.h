#pragma once
// One way to read XML for every reader of outside files: expat, streaming, with no document type processing.
// A file from outside may declare entities in a DOCTYPE (external ones that would reach the disk or the network,
// or nested ones that expand to gigabytes); the parser processes no DTD and stops at the first entity
// declaration, so none of them is ever expanded. It stops as well at the first attribute a DTD declares: expat
// goes through every attribute declared for an element at each of its tags, so a DTD of a few kilobytes declaring
// thousands of them would make a sheet of small tags cost its size times theirs. Nesting is bounded, so a hostile
// file cannot exhaust the stack of a caller that keeps one entry per open element.
//
// Time follows the document's size whatever its markup holds. expat scans a token that the end of its data cuts
// again from its start with every later piece, so a tag of many megabytes (an attribute value full of '>', in a
// file of a few kilobytes) would cost time in proportion to its length squared. The reader follows where each
// piece of markup begins and ends (scansione_xml.h: quotes, comments, CDATA sections, processing instructions,
// the document type declaration, references), hands expat the text up to the markup still open at the end of a
// piece, and keeps that markup until it ends: expat gets every tag whole, in one call, and scans each byte once.
// Should expat still hold a token the walk took as ended (only a document that is not well formed gets there), what
// comes waits until it is as much again, so that expat scans the token a few times at most as it grows. One piece
// of markup is bounded, and refused as soon as it passes the bound, before the rest of it is read.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "formati/scansione_xml.h"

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
  marcatura,   // one piece of markup (a tag, comment, instruction, DOCTYPE, reference) longer than the bound
  dichiarazione,  // an attribute declared in the document's DTD
  fermato,     // the handler itself stopped the read (its own reason)
};

// What expat has been handed on this thread since it started: its calls, the bytes given, and the bytes it scanned,
// which are those given plus, at every call, those of a token cut by the end of the earlier data, which it holds
// and scans again from the token's start. Tests hold a reading to this count, not to a clock: a document read in
// time that follows its size is scanned about once, however its markup is cut into pieces.
struct LavoroXml {
  uint64_t chiamate = 0;
  uint64_t byte = 0;
  uint64_t esaminati = 0;
};
[[nodiscard]] LavoroXml lavoro_xml();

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
  std::size_t marcatura_massima = 16u << 20;  // bytes of one piece of markup, from its "<" (or "&") to its end

 private:
  void prepara();
  bool consegna(std::string_view dati, bool fine);
  bool consegna_ora(std::string_view dati, bool fine);
  bool marcatura_troppo_lunga();
  [[nodiscard]] std::string frase_marcatura() const;
  friend struct PonteXml;
  void* parser_ = nullptr;
  std::size_t profondita_ = 0;
  ScansioneXml scansione_;
  std::string primi_;       // the document's first byte, when it came alone: the walk takes both first bytes at once
  std::string sospeso_;     // the beginning of a piece of markup that an earlier piece of the document left open
  uint64_t consegnati_ = 0;  // bytes handed to expat
  uint64_t trattenuti_ = 0;  // of those, the bytes of a token expat was still holding after the last call
  std::string attesa_;      // what waits for expat while it holds a token the walk took as ended
  GuastoXml guasto_ = GuastoXml::nessuno;
  std::string descrizione_;

 public:
  LettoreXml() = default;
  LettoreXml(const LettoreXml&) = delete;
  LettoreXml& operator=(const LettoreXml&) = delete;
};
