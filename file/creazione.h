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
#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

#include "base/risultato.h"

// A folder opened once, for a folder that other people write too (a shared hub). A name looked up through the
// descriptor is looked up in this very folder: the folder moved away, or swapped for a symbolic link to somewhere
// else once it was opened, cannot send a look-up or a write anywhere else. Sentences name `percorso()`.
class CartellaAperta {
 public:
  // The folder at `percorso`, a symbolic link at its own name refused with `collegamento_rifiutato`, anything else
  // that is no folder with `non_cartella`, a missing one with the system's text.
  [[nodiscard]] static Result<CartellaAperta> apri(const std::string& percorso);
  // The folder `nome` inside this one, checked the same way through this one's descriptor; made first when `crea`
  // and missing.
  [[nodiscard]] Result<CartellaAperta> sottocartella(const std::string& nome, bool crea) const;

  CartellaAperta(CartellaAperta&& altro) noexcept;
  CartellaAperta& operator=(CartellaAperta&&) = delete;
  CartellaAperta(const CartellaAperta&) = delete;
  ~CartellaAperta();

  [[nodiscard]] int fd() const { return fd_; }
  [[nodiscard]] const std::string& percorso() const { return percorso_; }
  // How sentences name `nome` inside this folder.
  [[nodiscard]] std::string percorso_di(std::string_view nome) const;
  // The names this folder holds ("." and ".." left out); a listing error answers `errore_os`'s text.
  [[nodiscard]] Result<std::vector<std::string>> nomi() const;
  // Flushes the folder's entries to disk; a file system that cannot is let be.
  void sincronizza() const;

 private:
  CartellaAperta(int fd, std::string percorso) : fd_(fd), percorso_(std::move(percorso)) {}
  int fd_ = -1;
  std::string percorso_;
};

// True when anything stands at `percorso`, a symbolic link that points nowhere included: a writer would follow
// such a link and create its target somewhere else.
[[nodiscard]] bool nome_occupato(std::string_view percorso);

// Removes from the folder `cartella` the temporaries (with the side files SQLite left beside them) that runs ended
// before their end left for the destinations `destinazione_nostra` accepts by name: for a command whose destination
// names change from run to run, so that the next run for one destination would never find them. As for the
// leftovers of one destination, a temporary whose maker lives is kept, and only regular files go.
void rimuovi_temporanei_lasciati(const std::string& cartella,
                                 const std::function<bool(std::string_view)>& destinazione_nostra);

// The folders made for a path where nothing stood, parents first, each with mkdir (which never follows a link at its
// name). Unless kept, they go again when this goes, last made first and only while still empty: a command that
// made a folder for its output and then failed leaves nothing of its own behind, and nothing anybody put there.
class CartelleCreate {
 public:
  // Makes `percorso` and its missing parents; a failure is the system's text alone (`errore_os`), as for a folder
  // made in one call with all its parents, whichever of them could not be made.
  [[nodiscard]] static Result<CartelleCreate> crea(const std::string& percorso);
  CartelleCreate(CartelleCreate&& altro) noexcept : fatte_(std::move(altro.fatte_)) { altro.fatte_.clear(); }
  CartelleCreate& operator=(CartelleCreate&&) = delete;
  CartelleCreate(const CartelleCreate&) = delete;
  ~CartelleCreate();
  void tieni() { fatte_.clear(); }

 private:
  CartelleCreate() = default;
  std::vector<std::string> fatte_;
};

// Writes all of `dati`, resuming after interruptions and short writes; the error is `errore_os`'s text.
[[nodiscard]] Result<void> scrivi_tutto(int fd, std::string_view dati);

class FileNuovo {
 public:
  // Removes the leftovers of earlier runs for `destinazione`, then creates a new temporary beside it with an
  // ordinary new file's permissions. The error is `errore_os`'s text (a missing folder, a folder not writable).
  // Given `cartella`, `destinazione` is a name inside it, and every later look-up, creation, rename and removal goes
  // through its descriptor (the file keeps its own copy of it): `temporaneo()` is then a name inside it too.
  [[nodiscard]] static Result<FileNuovo> accanto_a(const std::string& destinazione,
                                                   const CartellaAperta* cartella = nullptr);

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
  FileNuovo(int fd, int base, std::string temporaneo, std::string cartella)
      : fd_(fd), base_(base), temporaneo_(std::move(temporaneo)), cartella_(std::move(cartella)) {}
  [[nodiscard]] Result<void> svuota_su_disco();
  int fd_ = -1;
  // What the names below are looked up from: the working folder, or this file's own copy of a folder's descriptor.
  int base_;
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

// The roads for a folder that other people write too (a shared hub): nothing standing there is ever followed. Given
// `cartella`, `percorso` is a name inside that opened folder and everything goes through its descriptor.
//
// Creates `percorso` with `dati`, never replacing anything: a name already taken (a symbolic link that points
// nowhere included) answers `frase_se_occupato`.
[[nodiscard]] Result<void> crea_file_nuovo(const std::string& percorso, std::string_view dati,
                                           std::string_view frase_se_occupato,
                                           const CartellaAperta* cartella = nullptr);
// Replaces `percorso` with `dati` through a temporary beside it. Only a free path or a regular file is replaced: a
// symbolic link there is refused with `collegamento_rifiutato`, anything else (a folder, a FIFO, a socket, a device)
// with `non_file_regolare`, and is left as it is.
[[nodiscard]] Result<void> sostituisci_file_senza_seguire(const std::string& percorso, std::string_view dati,
                                                          const CartellaAperta* cartella = nullptr);
// Nothing, or a folder that is no link: a missing folder is fine, a symbolic link there is refused with
// `collegamento_rifiutato`, anything else that is not a folder with `non_cartella`. A folder that is written into
// is opened instead (CartellaAperta), so that what was looked at is what is written.
[[nodiscard]] Result<void> verifica_cartella_propria(const std::string& percorso);
