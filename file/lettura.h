#pragma once
// The one road by which the core reads a file it is pointed at: a plan, a spreadsheet or workbook, a package, the
// hub's state file or its lock. The open never waits (O_NONBLOCK: a FIFO would otherwise hold it until a writer
// came, and with it the window, which runs commands one at a time); what the descriptor names is then checked, so
// a FIFO, a device or a socket is refused at once; the size is held against the bound of the file's kind before a
// byte is read; and the read stops at the size seen at the opening, so a file that grows meanwhile is not followed
// (a writer that never stops would otherwise hold the command until the bound, and fill memory up to it).
//
// Nothing here knows SQLite: the plan and spreadsheet readers, which are also built alone for fuzzing, use it as
// much as synchronisation does.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/risultato.h"

// The bound of each kind of file the core reads whole. A file beyond it is refused before it is read.
inline constexpr uint64_t kMassimoPiano = 1ull << 30;          // MSPDI XML and CSV plans (MS Project's exports
                                                                 // run to hundreds of megabytes)
inline constexpr uint64_t kMassimoFoglio = 256ull << 20;       // .xlsx/.xlsm/.xls, plans and workbooks alike
inline constexpr uint64_t kMassimoPackage = 512ull << 20;      // a signed change package of the hub
inline constexpr uint64_t kMassimoStatoHub = 64ull << 10;      // hub_state.json: two members
inline constexpr uint64_t kMassimoLockHub = 4ull << 10;        // hub.lock: one token
inline constexpr uint64_t kMassimoAllegato = 1ull << 30;       // a file attached to a progress entry: photos,
                                                                 // reports and certificates run to megabytes

// How a reader words the system's refusal of an open or a read, given its code.
using FraseErroreOs = std::string (*)(int codice);

// The system's text alone: "No such file or directory".
[[nodiscard]] std::string testo_errore_os(int codice);
// The system's text with its code, as the commands answer a refusal of the system: "No such file or directory
// (os error 2)".
[[nodiscard]] std::string errore_os(int codice);
// "il percorso <percorso> non è un file regolare": a FIFO, a device, a socket.
[[nodiscard]] std::string non_file_regolare(std::string_view percorso);
// "il percorso <percorso> è un collegamento simbolico: non viene seguito": in a folder that other people write too
// (the hub), a link could send a read or a write anywhere.
[[nodiscard]] std::string collegamento_rifiutato(std::string_view percorso);
// "il percorso <percorso> non è una cartella".
[[nodiscard]] std::string non_cartella(std::string_view percorso);
// "il percorso <percorso> è cambiato mentre veniva aperto …: riprova": a folder before and after, and something else
// (a link, a file, nothing) at the moment it was opened.
[[nodiscard]] std::string cambiato_durante_apertura(std::string_view percorso);
// "20 MB": a number of bytes in GB, MB or KB when it is a whole number of them, else in bytes.
[[nodiscard]] std::string misura_byte(uint64_t byte);
// "file troppo grande (massimo 20 MB)".
[[nodiscard]] std::string file_troppo_grande(uint64_t massimo);

// An open regular file; the descriptor is closed with the object.
class FileInLettura {
 public:
  FileInLettura(FileInLettura&& altro) noexcept;
  FileInLettura& operator=(FileInLettura&&) = delete;
  FileInLettura(const FileInLettura&) = delete;
  ~FileInLettura();

  [[nodiscard]] int fd() const { return fd_; }
  // The size when it was opened.
  [[nodiscard]] uint64_t dimensione() const { return dimensione_; }
  // A name that opens this very file, for a library that only takes a name ("/proc/self/fd/N"): the path given
  // could meanwhile name something else, a FIFO included. Where /proc is not mounted, the path given.
  [[nodiscard]] std::string nome_per_libreria() const;

 private:
  friend struct ApritoreFile;
  FileInLettura(int fd, uint64_t dimensione, std::string percorso)
      : fd_(fd), dimensione_(dimensione), percorso_(std::move(percorso)) {}
  int fd_ = -1;
  uint64_t dimensione_ = 0;
  std::string percorso_;
};

// Opens `percorso` for reading without waiting and checks through the descriptor that it is a regular file no
// larger than `massimo`. A folder is the system's EISDIR, worded by `frase_os` like any other failure of the
// system; a FIFO, a device or a socket is `non_file_regolare`; a larger file is `file_troppo_grande`.
[[nodiscard]] Result<FileInLettura> apri_file_regolare(const std::string& percorso, uint64_t massimo,
                                                       FraseErroreOs frase_os = testo_errore_os);

// The same for a file in a folder that other people write too (the hub): a symbolic link at `percorso` is never
// followed, and is refused with `collegamento_rifiutato`; a folder is `non_file_regolare` like a FIFO.
[[nodiscard]] Result<FileInLettura> apri_file_regolare_senza_seguire(const std::string& percorso, uint64_t massimo,
                                                                     FraseErroreOs frase_os = testo_errore_os);

// The rest of the file from where its descriptor stands up to the size it had when it was opened, in pieces of at
// most 64 KiB handed to `pezzo` in order until it answers false or that size is reached (or the file, shortened
// meanwhile, ends sooner); refused before a byte is read when that rest exceeds `massimo`. Answers true.
[[nodiscard]] Result<bool> leggi_a_pezzi(FileInLettura& file, uint64_t massimo,
                                         const std::function<bool(std::string_view)>& pezzo,
                                         FraseErroreOs frase_os = testo_errore_os);

// The rest of the file from where its descriptor stands up to the size seen at the opening, refused when more than
// `massimo`.
[[nodiscard]] Result<std::string> leggi_tutto(FileInLettura& file, uint64_t massimo,
                                              FraseErroreOs frase_os = testo_errore_os);

// Both: the whole regular file at `percorso`, within `massimo`.
[[nodiscard]] Result<std::string> leggi_file_regolare(const std::string& percorso, uint64_t massimo,
                                                      FraseErroreOs frase_os = testo_errore_os);
[[nodiscard]] Result<std::string> leggi_file_regolare_senza_seguire(const std::string& percorso, uint64_t massimo,
                                                                    FraseErroreOs frase_os = testo_errore_os);
