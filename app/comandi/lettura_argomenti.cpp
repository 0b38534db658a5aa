/*
 * Builds one Json value from the parser's events. Scalars and closed containers both pass through
 * `valore`, which hands them to the root, the pending member or the element stack. Opening a
 * container records both stack heights, and closing it moves what lies above them into the new
 * container. A failed parse drops whatever was built so far.
 */
#include "app/comandi/lettura_argomenti.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace {

// The library's event interface (SAX): values are kept on two stacks, an object's members and an array's
// elements, until their container closes.
class Costruttore {
 public:
  explicit Costruttore(Json& radice) : radice_(radice) {}

  bool null() { return valore(Json(nullptr)); }
  bool boolean(bool v) { return valore(Json(v)); }
  bool number_integer(Json::number_integer_t v) { return valore(Json(v)); }
  bool number_unsigned(Json::number_unsigned_t v) { return valore(Json(v)); }
  bool number_float(Json::number_float_t v, const std::string&) { return valore(Json(v)); }
  bool string(std::string& v) { return valore(Json(std::move(v))); }
  bool binary(Json::binary_t& v) { return valore(Json::binary(std::move(v))); }
  bool start_object(std::size_t) {
    aperti_.push_back({true, membri_.size(), elementi_.size()});
    return true;
  }
  bool key(std::string& k) {
    // The null holds the place until `valore` fills it. A nested container trims its own entries
    // when it closes, so this member is the last one again when its value arrives.
    membri_.emplace_back(std::move(k), Json());
    return true;
  }
  bool end_object() {
    const Aperto a = aperti_.back();
    aperti_.pop_back();
    Json o(Json::value_t::object);
    auto& m = o.get_ref<Json::object_t&>();
    m.reserve(membri_.size() - a.membri);
    for (std::size_t i = a.membri; i < membri_.size(); ++i) {
      // Assigned by key, not appended, so a repeated key finds its earlier entry:
      // {"a":1,"b":2,"a":3} ends as a=3, b=2.
      m[std::move(membri_[i].first)] = std::move(membri_[i].second);
    }
    membri_.resize(a.membri);
    return valore(std::move(o));
  }
  bool start_array(std::size_t) {
    // In {"a":[1,2]} the array opens at heights 1 and 0, so closing it takes elements 0 and 1 and
    // leaves member `a` waiting for the result.
    aperti_.push_back({false, membri_.size(), elementi_.size()});
    return true;
  }
  bool end_array() {
    const Aperto a = aperti_.back();
    aperti_.pop_back();
    Json v(Json::value_t::array);
    auto& e = v.get_ref<Json::array_t&>();
    e.reserve(elementi_.size() - a.elementi);
    for (std::size_t i = a.elementi; i < elementi_.size(); ++i) e.push_back(std::move(elementi_[i]));
    elementi_.resize(a.elementi);
    return valore(std::move(v));
  }
  // False makes `sax_parse` fail; the dispatcher parses the text a second time to get the reason.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

 private:
  struct Aperto {
    bool oggetto;
    std::size_t membri, elementi;  // where its own begin on the stacks
  };
  bool valore(Json v) {
    if (aperti_.empty()) {
      radice_ = std::move(v);
    } else if (aperti_.back().oggetto) {
      membri_.back().second = std::move(v);
    } else {
      elementi_.push_back(std::move(v));
    }
    return true;
  }

  Json& radice_;
  std::vector<Aperto> aperti_;
  std::vector<std::pair<std::string, Json>> membri_;
  std::vector<Json> elementi_;
};

}  // namespace

std::optional<Json> leggi_json_argomenti(std::string_view testo) {
  Json radice;
  Costruttore c(radice);
  if (!Json::sax_parse(testo, &c)) return std::nullopt;
  return radice;
}
