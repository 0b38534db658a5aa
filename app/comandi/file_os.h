#pragma once
// Files written and read by the commands that take a path from the page: the system's refusals in its own words,
// and whole-file writes that never leave a half-written file where the user's file was.
#include <unistd.h>

#include <string>
#include <string_view>

#include "base/risultato.h"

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

// The refusal of a path that names something other than a regular file (a FIFO, a device, a socket).
[[nodiscard]] std::string non_file_regolare(std::string_view percorso);

// Creates or replaces `percorso` with `dati`: written to a temporary file beside it, synced and renamed into
// place, so a failed write never leaves a truncated or partial file. The new file gets an ordinary file's mode.
// Only a free path or a regular file is written: a symbolic link is followed to its target, which must be a
// regular file, and anything else (a FIFO, a device, a socket, a link to one of them or to nothing) is refused and
// left as it is. A folder answers the system's "Is a directory".
[[nodiscard]] Result<void> sostituisci_file(const std::string& percorso, std::string_view dati);
