#pragma once
// The one error convention of the core: a fallible function answers its value or the finished Italian
// sentence that reaches the user unchanged.
#include <expected>
#include <string>

#include <nlohmann/json.hpp>

template <class T>
using Result = std::expected<T, std::string>;

// Reply key order is part of the command interface, so every JSON value the core builds keeps insertion order.
using Json = nlohmann::ordered_json;

// Shorthand for the error branch: `return errore("task non trovato");`
inline std::unexpected<std::string> errore(std::string frase) { return std::unexpected(std::move(frase)); }
