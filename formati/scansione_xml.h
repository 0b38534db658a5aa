#pragma once
// Where the markup of an XML document begins and ends, followed byte by byte across the pieces the document comes
// in. A piece of markup here is what expat reads as one token and scans again from its start whenever the token is
// cut by the end of the data it was given: a start or end tag (with its quoted attribute values, which may hold
// '>'), a comment, a processing instruction (the XML declaration among them), the opening of a CDATA section, the
// whole document type declaration with its internal subset, and an entity or character reference. Text and the
// body of a CDATA section are no markup: expat hands them on as they come and keeps back at most a few bytes.
//
// The walk only tells where to cut: it checks nothing, and a document that is not well formed is left for expat
// to refuse. Where markup breaks off in a way no well-formed document has (a "<" inside a tag or an attribute value,
// a stray byte in a reference), the markup is taken as ended before that byte, so that expat gets it and says
// what is wrong instead of the walk waiting for an end that never comes.
#include <cstddef>
#include <cstdint>
#include <string_view>

class ScansioneXml {
 public:
  // Walks all of `testo`, the next bytes of the document.
  void scorri(std::string_view testo) { avanza(testo, false); }
  // Walks `testo` only until the markup open at its start ends (or to its end when it does not): answers the bytes
  // walked. With no markup open it walks nothing.
  std::size_t chiudi(std::string_view testo) { return aperta() ? avanza(testo, true) : 0; }

  // Whether a piece of markup is open where the walk stopped, and where it began (bytes from the document's start).
  [[nodiscard]] bool aperta() const { return stato_ != Stato::testo && stato_ != Stato::cdata; }
  [[nodiscard]] uint64_t inizio() const { return inizio_; }
  // Bytes walked since the document's start.
  [[nodiscard]] uint64_t letti() const { return letti_; }
  // The bytes of the longest piece of markup ended so far, and of the one still open.
  [[nodiscard]] uint64_t piu_lunga() const { return piu_lunga_; }
  [[nodiscard]] uint64_t in_corso() const { return aperta() ? letti_ - inizio_ : 0; }

  enum class Stato : uint8_t {
    testo,           // content, or the text before and after the root element
    cdata,           // the body of a CDATA section
    riferimento,     // after "&"
    apertura,        // after "<"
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
    s_apertura,      // after "<" in the subset
    s_esclamativo,   // after "<!" in the subset
    s_trattino,      // after "<!-" in the subset
    s_dichiarazione, // inside a declaration of the subset, outside quotes
  };

 private:
  std::size_t avanza(std::string_view testo, bool fino_a_chiusura);
  void chiusa(uint64_t dopo);

  Stato stato_ = Stato::testo;
  Stato ritorno_ = Stato::testo;  // where a comment, instruction, value or literal goes back to when it ends
  uint8_t conta_ = 0;             // "-" before a comment's ">", "]" before a section's ">", "?" before ">"
  char virgolette_ = 0;           // the quote that opened the value or literal
  uint64_t inizio_ = 0, letti_ = 0, piu_lunga_ = 0;
};
