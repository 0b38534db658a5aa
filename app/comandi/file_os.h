#pragma once
// Files written and read by the commands that take a path from the page: the system's refusals in its own words,
// and whole-file writes that never leave a half-written file where the user's file was.
#include <unistd.h>

#include <string>
#include <string_view>

#include "evm-db/risultato.h"

// The operating system's own sentence with its code: "No such file or directory (os error 2)".
[[nodiscard]] std::string errore_os(int codice);

// Closes a descriptor on every way out.
struct Descrittore {
  int fd = -1;
  Descrittore() = default;
  Descrittore(const Descrittore&) = delete;
  Descrittore& operator=(const Descrittore&) = delete;
  ~Descrittore() {
    if (fd >= 0) ::close(fd);
  }
};

// Writes all of `dati`, resuming after interruptions and short writes.
[[nodiscard]] Result<void> scrivi_tutto(int fd, std::string_view dati);

// Creates or replaces `percorso` with `dati`: written to a temporary file beside it, synced and renamed into
// place, so a failed write never leaves a truncated or partial file. The new file gets an ordinary file's mode.
[[nodiscard]] Result<void> sostituisci_file(const std::string& percorso, std::string_view dati);
