#pragma once
// Where the markup of an XML document begins and ends, followed byte by byte across the pieces the document comes
// in. A piece of markup here is what expat reads as one token and scans again from its start whenever the token is
// cut by the end of the data it was given: a start or end tag (with its quoted attribute values, which may hold
// '>'), a comment, a processing instruction (the XML declaration among them), the opening of a CDATA section, the
// whole document type declaration with its internal subset, and an entity or character reference. Text and the
// body of a CDATA section are no markup: expat hands them on as they come and keeps back at most a few bytes.
//
// Outside the root element (before it and after it) expat reads what is not markup as the tokens of a DTD: a run of
// name characters or a quoted literal there is one token too, however long, though no document holds one. The walk
// counts the open elements to know where it is, and takes such a run, with the byte after it, as markup.
//
// The walk only tells where to cut: it checks nothing, and a document that is not well formed is left for expat
// to refuse. Where markup breaks off in a way no well-formed document has (a "<" inside a tag or an attribute value,
// a stray byte in a reference), the markup is taken as ended before that byte, so that expat gets it and says
// what is wrong instead of the walk waiting for an end that never comes; expat then holds it until the next piece
// brings the byte it refuses it for, once.
//
// expat reads a document whose first two bytes are a UTF-16 byte-order mark, or hold a zero byte, as UTF-16, even
// when asked for UTF-8: the walk takes the same choice on the same two bytes (it must be handed at least two at
// first) and then walks UTF-16 a code unit at a time, each unit beyond ASCII standing for any such character.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class ScansioneXml {
 public:
  // Walks all of `testo`, the next bytes of the document.
  void scorri(std::string_view testo) { avanza(testo, false); }
  // Walks `testo` only until the markup open at its start ends (or to its end when it does not): answers the bytes
  // walked. With no markup open it walks nothing.
  std::size_t chiudi(std::string_view testo) { return aperta() ? avanza(testo, true) : 0; }

  // Whether a piece of markup is open where the walk stopped, and where it began (bytes from the document's start).
  // A UTF-16 unit that the end of a piece cut counts as open until its second byte tells what it is.
  [[nodiscard]] bool aperta() const { return dispari_ || in_marcatura(); }
  [[nodiscard]] uint64_t inizio() const { return (in_marcatura() ? inizio_ : letti_) * larghezza(); }
  // Bytes walked since the document's start.
  [[nodiscard]] uint64_t letti() const { return letti_ * larghezza() + (dispari_ ? 1 : 0); }
  // The bytes of the longest piece of markup ended so far, and of the one still open.
  [[nodiscard]] uint64_t piu_lunga() const { return piu_lunga_ * larghezza(); }
  [[nodiscard]] uint64_t in_corso() const { return aperta() ? letti() - inizio() : 0; }

  enum class Stato : uint8_t {
    testo,           // content, or the white space before and after the root element
    cdata,           // the body of a CDATA section
    riferimento,     // after "&"
    fuori,           // a run of name characters, or a quoted literal, outside the root element
    apertura,        // after "<", in the content or in the internal subset
    esclamativo,     // after "<!"
    trattino,        // after "<!-"
    apertura_cdata,  // after "<![", up to the "[" that opens the section's body
    commento,        // inside "<!-- … -->", in the content or in the internal subset
    istruzione,      // inside "<? … ?>", in the content or in the internal subset
    marcatura,       // inside a start or end tag, outside quotes
    valore,          // inside a quoted attribute value
    dichiarazione,   // inside "<!DOCTYPE" (or any other "<!"), outside quotes and the internal subset
    letterale,       // a quoted literal of the document type declaration or of a declaration in its subset
    sottoinsieme,    // the internal subset, between declarations
    s_dichiarazione, // inside a declaration of the subset, outside quotes
  };

 private:
  [[nodiscard]] bool in_marcatura() const { return stato_ != Stato::testo && stato_ != Stato::cdata; }
  enum class Codifica : uint8_t { da_vedere, utf8, utf16be, utf16le };
  [[nodiscard]] uint64_t larghezza() const { return codifica_ == Codifica::utf8 ? 1 : 2; }
  std::size_t avanza(std::string_view testo, bool fino_a_chiusura);
  // The walk itself, over bytes, or over UTF-16 code units each made one byte.
  std::size_t avanza_unita(std::string_view unita, bool fino_a_chiusura);
  void chiusa(uint64_t dopo);
  const char* contenuto(const char* p, const char* fine, uint64_t origine, const char* base);

  Stato stato_ = Stato::testo;
  Stato ritorno_ = Stato::testo;  // where markup opened by "<" (the content, the subset) or a literal goes back to
  uint8_t conta_ = 0;             // "-" before a comment's ">", "]" before a section's ">", "?" before ">"
  char virgolette_ = 0;           // the quote that opened the value or literal (none: a run of name characters)
  bool fine_tag_ = false;         // the tag being walked is an end tag
  char prima_ = 0;                // the tag's last byte before its ">", outside quotes: "/" ends an empty element
  uint64_t elementi_ = 0;         // elements open
  uint64_t bom_ = 0;              // bytes of a byte-order mark at the document's start
  // Counted in the walk's units: bytes, or UTF-16 code units.
  uint64_t inizio_ = 0, letti_ = 0, piu_lunga_ = 0;
  Codifica codifica_ = Codifica::da_vedere;
  bool dispari_ = false;  // UTF-16: the first byte of a unit that the end of a piece cut
  char byte_dispari_ = 0;
  std::string unita_;     // UTF-16: the units of a piece, each made one byte
};
