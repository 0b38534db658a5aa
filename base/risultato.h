#pragma once
// The one error convention of the core: a fallible function answers its value or the finished Italian
// sentence that reaches the user unchanged.
//
// The file readers (formati/, file/lettura) are also built alone with clang for fuzzing, and clang 14 cannot
// compile libstdc++ 12's <expected>; that build alone gets the small stand-in below, which offers only what the
// readers use (errore(), has_value, operator bool, *, ->, value(), error()).
#include <string>
#include <utility>
#include <version>

#include <nlohmann/json.hpp>

#if defined(__cpp_lib_expected)
#include <expected>

template <class T>
using Result = std::expected<T, std::string>;

// Shorthand for the error branch: `return errore("task non trovato");`
inline std::unexpected<std::string> errore(std::string frase) { return std::unexpected(std::move(frase)); }
#else
#include <variant>

struct ErroreLettore {
  std::string frase;
};
inline ErroreLettore errore(std::string frase) { return ErroreLettore{std::move(frase)}; }

template <class T>
class Result {
 public:
  Result(const T& v) : v_(std::in_place_index<0>, v) {}
  Result(T&& v) : v_(std::in_place_index<0>, std::move(v)) {}
  Result(ErroreLettore e) : v_(std::in_place_index<1>, std::move(e.frase)) {}
  bool has_value() const { return v_.index() == 0; }
  explicit operator bool() const { return has_value(); }
  T& operator*() { return std::get<0>(v_); }
  const T& operator*() const { return std::get<0>(v_); }
  T* operator->() { return &std::get<0>(v_); }
  const T* operator->() const { return &std::get<0>(v_); }
  T& value() { return std::get<0>(v_); }
  const T& value() const { return std::get<0>(v_); }
  const std::string& error() const { return std::get<1>(v_); }

 private:
  std::variant<T, std::string> v_;
};

// A step that answers nothing but may fail: `return {};` or `return errore(…);`.
template <>
class Result<void> {
 public:
  Result() = default;
  Result(ErroreLettore e) : errore_(std::move(e.frase)), fallito_(true) {}
  bool has_value() const { return !fallito_; }
  explicit operator bool() const { return has_value(); }
  void operator*() const {}
  void value() const {}
  const std::string& error() const { return errore_; }

 private:
  std::string errore_;
  bool fallito_ = false;
};
#endif

// Reply key order is part of the command interface, so every JSON value the core builds keeps insertion order.
using Json = nlohmann::ordered_json;
