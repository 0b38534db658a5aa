#pragma once
// The one road by which a command makes a file: a new project (created, imported from a plan or a workbook), an
// export, a document saved over an older one. The content is written under a hidden temporary name beside the
// destination (".<name>.orvana-XXXXXX", so it lands on the same file system and can be moved, not copied) and the
// finished file is moved into place in one step. A crash, a kill or a power cut before that step leaves at most the
// hidden temporary: the next run for the same destination removes it, and nothing reads it meanwhile.
//
// Each temporary is held under an flock for as long as its maker lives. A temporary whose lock can be taken has no
// living maker, so removing the leftovers never touches a file another process (another window, a second export
// to the same name) is still writing. Writers that take a file name (SQLite, the XLSX writer) write to the
// temporary's name; the lock is on its descriptor, which stays open until the file is in place or removed.
#include <cstdint>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "base/risultato.h"

// True when anything stands at `percorso`, a symbolic link that points nowhere included: a writer would follow
// such a link and create its target somewhere else.
[[nodiscard]] bool nome_occupato(std::string_view percorso);

// Writes all of `dati`, resuming after interruptions and short writes; the error is `errore_os`'s text.
[[nodiscard]] Result<void> scrivi_tutto(int fd, std::string_view dati);

class FileNuovo {
 public:
  // Removes the leftovers of earlier runs for `destinazione`, then creates a new temporary beside it with an
  // ordinary new file's permissions. The error is `errore_os`'s text (a missing folder, a folder not writable).
  [[nodiscard]] static Result<FileNuovo> accanto_a(const std::string& destinazione);

  FileNuovo(FileNuovo&& altro) noexcept;
  FileNuovo& operator=(FileNuovo&&) = delete;
  FileNuovo(const FileNuovo&) = delete;
  // Removes the temporary, and the journal SQLite may have left beside it, unless it was put in place.
  ~FileNuovo();

  [[nodiscard]] const std::string& temporaneo() const { return temporaneo_; }
  [[nodiscard]] int fd() const { return fd_; }

  // Writes `dati` through the descriptor.
  [[nodiscard]] Result<void> scrivi(std::string_view dati);
  // Gives the temporary these permission bits (a document saved over an older one keeps the older one's).
  [[nodiscard]] Result<void> imposta_permessi(mode_t permessi);

  // Flushes the content to disk, then moves the temporary to the destination without replacing anything that
  // stands there: a rename that refuses to replace, or where the file system cannot, a hard link (which refuses
  // too) and the temporary name removed. A name taken meanwhile answers `frase_se_occupato`.
  [[nodiscard]] Result<void> colloca_nuovo(std::string_view frase_se_occupato);
  // Flushes the content, then renames the temporary over `bersaglio`, a regular file in the same folder that the
  // caller has checked: readers see the old file or the new one, never a part.
  [[nodiscard]] Result<void> sostituisci(const std::string& bersaglio);

 private:
  FileNuovo(int fd, std::string temporaneo, std::string cartella)
      : fd_(fd), temporaneo_(std::move(temporaneo)), cartella_(std::move(cartella)) {}
  [[nodiscard]] Result<void> svuota_su_disco();
  int fd_ = -1;
  std::string temporaneo_;
  std::string cartella_;
  std::string destinazione_;
  bool collocato_ = false;
};

// Creates or replaces `percorso` with `dati` through a temporary beside it. Only a free path or a regular file is
// written: a symbolic link is followed to its target, which must be a regular file, and anything else (a FIFO, a
// device, a socket, a link to one of them or to nothing) is refused with `non_file_regolare` and left as it is. A
// folder answers the system's "Is a directory". A file that existed keeps its permission bits; a new one gets an
// ordinary new file's.
[[nodiscard]] Result<void> sostituisci_file(const std::string& percorso, std::string_view dati);

// The roads for a folder that other people write too (a shared hub): nothing standing there is ever followed.
//
// Creates `percorso` with `dati`, never replacing anything: a name already taken (a symbolic link that points
// nowhere included) answers `frase_se_occupato`.
[[nodiscard]] Result<void> crea_file_nuovo(const std::string& percorso, std::string_view dati,
                                           std::string_view frase_se_occupato);
// Replaces `percorso` with `dati` through a temporary beside it. Only a free path or a regular file is replaced: a
// symbolic link there is refused with `collegamento_rifiutato`, anything else (a folder, a FIFO, a socket, a device)
// with `non_file_regolare`, and is left as it is.
[[nodiscard]] Result<void> sostituisci_file_senza_seguire(const std::string& percorso, std::string_view dati);
// Makes the folder `percorso` when it is missing (its parent must exist). A symbolic link there is refused with
// `collegamento_rifiutato`, anything else that is not a folder with `non_cartella`.
[[nodiscard]] Result<void> assicura_cartella_propria(const std::string& percorso);
// Nothing, or a folder that is no link: a missing folder is fine, the rest is refused as above.
[[nodiscard]] Result<void> verifica_cartella_propria(const std::string& percorso);
