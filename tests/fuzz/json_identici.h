#pragma once
// Two JSON values alike in every respect the readers must keep: the same members in the same order, each value of
// the same type, reals with the same bits (an equal value is not enough: 1 and 1.0, or -0.0 and 0.0, are not the
// same reading).
#include <cstring>

#include "base/risultato.h"

inline bool json_identici(const Json& a, const Json& b) {
  if (a.type() != b.type()) return false;
  switch (a.type()) {
    case Json::value_t::object: {
      if (a.size() != b.size()) return false;
      for (auto x = a.begin(), y = b.begin(); x != a.end(); ++x, ++y) {
        if (x.key() != y.key() || !json_identici(*x, *y)) return false;
      }
      return true;
    }
    case Json::value_t::array: {
      if (a.size() != b.size()) return false;
      for (std::size_t i = 0; i < a.size(); ++i) {
        if (!json_identici(a[i], b[i])) return false;
      }
      return true;
    }
    case Json::value_t::number_float: {
      const double da = a.get<double>(), db = b.get<double>();
      return std::memcmp(&da, &db, sizeof da) == 0;
    }
    default: return a == b;
  }
}
