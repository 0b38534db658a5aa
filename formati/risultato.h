#pragma once
// The readers answer `Result<T>` like the rest of the core. They are also built alone with clang for fuzzing, and
// clang 14 cannot compile libstdc++ 12's <expected>; that build alone gets the small stand-in below, which offers
// only what the readers use (errore(), has_value, operator bool, *, ->, value(), error()).
#include <version>

#if defined(__cpp_lib_expected)
#include "base/risultato.h"
#else
#include <string>
#include <utility>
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
#endif
