#pragma once
// Passwords exist only as Argon2id PHC strings with a fresh 16-byte salt: "$argon2id$v=19$m=19456,t=2,p=1$…$…",
// 97 characters.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/risultato.h"

namespace auth {

// The PHC string of `password`, taken byte for byte (no trimming, no normalisation; the empty text too). Fails
// only when the random source or the computation does, with the failure's text.
[[nodiscard]] Result<std::string> calcola_hash_password(std::string_view password);

// True when `phc` is an Argon2 PHC string (argon2d, argon2i or argon2id, version 16 or 19) whose hash is that of
// `password`. The computation follows what the string names, not the parameters above, so hashes made by another
// program or at an earlier setting keep verifying, within limits far above any real setting (up to 2 GiB of memory,
// 32 passes, 16 lanes). Anything that does not parse, or names parameters outside those limits or below what Argon2
// can compute, is simply no match, and still costs one computation at the parameters above: neither the answer nor
// the work tells a damaged hash from a wrong password.
[[nodiscard]] bool verifica_password(std::string_view password, std::string_view phc);

// How many Argon2 computations this process has run at the parameters new hashes get (hashing, or verifying a
// hash that names them). A refused sign-in must cost what verifying a real account costs, whatever the machine's
// speed: counting the work says so where timing it could not.
[[nodiscard]] uint64_t calcoli_argon2_ai_parametri_correnti();

}  // namespace auth
