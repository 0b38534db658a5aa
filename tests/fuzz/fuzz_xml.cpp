// Fuzz target: the XML reader under every reader of outside files, on arbitrary text cut into pieces of a size the
// input chooses (its first byte), against the same text read whole: the same outcome and kind of fault, and the same
// events for a document read to its end. (Of a document that is not well formed, what text came before the fault
// and how expat words it may hang on where the pieces end: expat reports text in the runs it was given and refuses a
// run holding "]]>" whole, and "]]" after the root element is an unclosed token at the end of the document but junk
// when more follows.) Reading a
// well-formed document, expat is never left holding more than the few bytes of a character or of "]]" cut by the end
// of a piece, so that no token is scanned again from its start, whatever the markup holds. Markup broken off where
// no document breaks it (a byte that cannot stand in a reference, a "<" in a tag) goes to expat as it stands and may
// be held until the next call brings the byte expat refuses it for, and a token held longer makes the reader wait
// until what comes is as much again: expat scans what it was given at most about twice more, never once per piece.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "formati/xml.h"

namespace {

struct Storia : LettoreXml {
  std::string eventi;
  void apri(std::string_view nome, const char** attr) override {
    eventi += '<';
    eventi += nome;
    for (std::size_t i = 0; attr[i]; i += 2) {
      eventi += ' ';
      eventi += attr[i];
      eventi += '=';
      eventi += attr[i + 1];
    }
    eventi += '>';
  }
  void chiudi(std::string_view nome) override {
    eventi += "</";
    eventi += nome;
    eventi += '>';
  }
  void testo(std::string_view pezzo) override { eventi += pezzo; }
  void cdata(bool dentro) override { eventi += dentro ? "\x01[" : "\x01]"; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dati, std::size_t n) {
  if (n == 0) return 0;
  const std::size_t pezzo = dati[0] % 64 + 1;
  const std::string_view testo(reinterpret_cast<const char*>(dati) + 1, n - 1);

  Storia intero;
  const bool ok_intero = intero.analizza_tutto(testo);

  Storia a_pezzi;
  const LavoroXml prima = lavoro_xml();
  bool ok = true;
  for (std::size_t i = 0; ok; i += pezzo) {
    const bool ultimo = i + pezzo >= testo.size();
    ok = a_pezzi.analizza(testo.substr(std::min(i, testo.size()), pezzo), ultimo);
    if (ultimo) break;
  }
  const LavoroXml dopo = lavoro_xml();
  if (ok != ok_intero || a_pezzi.guasto() != intero.guasto() || (ok_intero && a_pezzi.eventi != intero.eventi))
    __builtin_trap();
  const uint64_t chiamate = dopo.chiamate - prima.chiamate;
  const uint64_t trattenuti = (dopo.esaminati - prima.esaminati) - (dopo.byte - prima.byte);
  const uint64_t consegnati = dopo.byte - prima.byte;
  if (consegnati > testo.size() || trattenuti > 2 * consegnati + 3 * chiamate ||
      (ok_intero && trattenuti > 3 * chiamate))
    __builtin_trap();
  return 0;
}
