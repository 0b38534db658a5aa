#pragma once
// Replies written as they are read: a list command steps its statement and writes each row straight into the reply
// text, so the command holds the answer once (the text) instead of three times (rows, a JSON tree, then the text).
// The text is byte for byte what `codifica_risposta` writes for the same values: keys in the order they are
// written, numbers in the JSON library's own forms (3.0 stays "3.0"), non-finite numbers as null, invalid UTF-8
// replaced rather than refused.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/risultato.h"

// A reply that is already JSON text; the dispatcher passes it through as it stands.
struct TestoJson {
  std::string testo;
};

// Where a reply goes as it is written, piece by piece (the command-line runner's standard output): the reply is then
// never held whole, and the text being written stays small enough to stay in the processor's cache.
class UscitaJson {
 public:
  virtual ~UscitaJson() = default;
  virtual void scrivi(std::string_view pezzo) = 0;
};

// Writes the finite number `x` at `p` as the JSON library writes it (3.0 as "3.0", 1e-07 as "1e-07", 1e21 as
// "1e+21") and answers the end: at most kNumeroJsonMax characters. Amounts and fractions of a few decimals, most of
// the numbers of a reply, are written from their decimal digits found directly, several times faster than the
// library's routine, which writes the rest.
inline constexpr std::size_t kNumeroJsonMax = 32;
char* scrivi_numero_json(char* p, double x);

// The texts of the numbers last written under each key (a task's position, say): a value equal bit for bit to the
// one last written under its key is copied rather than written again. A task's progress and cost come back unchanged
// in most status snapshots.
class MemoriaNumeri {
 public:
  explicit MemoriaNumeri(std::size_t chiavi);

 private:
  friend class ScrittoreJson;
  struct Voce {
    uint64_t bit;
    uint8_t lunghezza;
    std::array<char, kNumeroJsonMax> testo;
  };
  std::vector<Voce> voci_;
};

class ScrittoreJson {
 public:
  ScrittoreJson() { pila_.reserve(8); }
  // With `uscita`, the text goes to it in pieces of about kPezzo bytes, each ending after a row of a list
  // (`elemento_scritto`), and the rest at `invia`; without, it is kept for `prendi` as usual.
  explicit ScrittoreJson(UscitaJson* uscita) : uscita_(uscita) {
    pila_.reserve(8);
    if (uscita_) out_.reserve(kPezzo + kPezzo / 4);
  }
  static constexpr std::size_t kPezzo = 64 * 1024;

  void inizio_oggetto() { apri('{'); }
  void fine_oggetto() { chiudi('}'); }
  void inizio_lista() { apri('['); }
  void fine_lista() { chiudi(']'); }

  // The key of the next value inside an object.
  void chiave(std::string_view k);

  void valore(std::string_view s);
  void valore(const std::string& s) { valore(std::string_view(s)); }
  void valore(const char* s) { valore(std::string_view(s)); }
  void valore(int64_t n);
  void valore(int n) { valore(static_cast<int64_t>(n)); }
  void valore(double x);
  void valore(bool b);
  void nullo();
  // A value already written as JSON text (by `testo_json`, say): a text that comes back many times in a reply is
  // encoded once.
  void valore_json(std::string_view json);
  // A whole list of numbers, each as `valore(double)` writes it, in one pass.
  void lista_numeri(std::span<const double> numeri);
  // The same, number i kept in `memoria` under the key chiavi[i] (both spans of one length).
  void lista_numeri(std::span<const double> numeri, std::span<const uint32_t> chiavi, MemoriaNumeri& memoria);
  // A value built the ordinary way (a small nested part of a row).
  void valore(const Json& j);
  void valore(const std::vector<std::string>& testi) {
    inizio_lista();
    for (const std::string& t : testi) valore(t);
    fine_lista();
  }
  template <class T>
  void valore(const std::optional<T>& v) {
    if (v) valore(*v);
    else nullo();
  }

  // key and value in one call, the common case of a row's field.
  template <class T>
  void campo(std::string_view k, const T& v) {
    chiave(k);
    valore(v);
  }

  // Reserves room for the text to come (a list whose size is known ahead); nothing when the text goes out in pieces.
  void riserva(std::size_t byte) {
    if (!uscita_) out_.reserve(byte);
  }

  // Sizing by sample, for a list of about `elementi` rows about to be written: once a few rows are written (each
  // closed by `elemento_scritto`), room is reserved for the rest at their average size with a margin. A text grown by
  // doubling holds its old and its new copy at once at every step, up to twice the reply at the last; room reserved
  // ahead is never copied, and the part of it that stays unwritten is never touched, so it costs no memory.
  void prevedi_elementi(std::size_t elementi);
  void elemento_scritto();

  [[nodiscard]] TestoJson prendi() && { return TestoJson{std::move(out_)}; }
  // With an output: hands it the text not sent yet.
  void invia();
  [[nodiscard]] const std::string& testo() const { return out_; }

  // `s` as a JSON text, exactly as `valore(s)` writes it.
  [[nodiscard]] static std::string testo_json(std::string_view s);

 private:
  void prima_di_valore();
  void apri(char c);
  void chiudi(char c);
  void stringa(std::string_view s);

  static void stringa_in(std::string& out, std::string_view s);
  // A list of `n` numbers, the i-th written by scrivi(p, i) at p (at most kNumeroJsonMax characters), which answers
  // its end.
  template <class Scrivi>
  void lista_scritta_qui(std::size_t n, const Scrivi& scrivi);

  UscitaJson* uscita_ = nullptr;
  std::string out_;
  std::vector<bool> pila_;  // per open container: does the next element need a comma?
  bool dopo_chiave_ = false;
  std::size_t attesi_ = 0;        // rows announced by `prevedi_elementi`
  std::size_t scritti_ = 0;       // rows written since then
  std::size_t inizio_righe_ = 0;  // the text's length when they were announced
};
