#pragma once
// A command run through the dispatcher as the page runs it, for the standalone benchmarks: the reply's size, or 0
// (nothing done) with the error printed.
#include <cstddef>
#include <iostream>

#include "app/comandi/dispatcher.h"

namespace misura {

inline std::size_t comando(const char* nome, const Json& args) {
  auto r = smista_comando(nome, args.dump());
  if (!r || !*r) {
    std::cerr << nome << ": " << (r ? r->error() : "unknown") << "\n";
    return 0;
  }
  return (*r)->size();
}

}  // namespace misura
