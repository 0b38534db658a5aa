#pragma once
// A full disk under one folder, for the tests of what commands say when the disk fills: no real filesystem has to
// be filled, and only the files of that folder are refused room.
#include <sqlite3.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <string_view>

// SQLite's writes to the files of one folder fail as on a full disk for as long as this lives: the unix layer's
// write calls are replaced by ones that answer ENOSPC for a descriptor of a file in that folder.
class DiscoPieno {
 public:
  explicit DiscoPieno(const std::filesystem::path& cartella) {
    cartella_ = std::filesystem::weakly_canonical(cartella).string();
    vfs_ = sqlite3_vfs_find("unix");
    for (auto& [nome, originale, sostituta] : chiamate_) {
      originale = vfs_->xGetSystemCall(vfs_, nome);
      if (originale) (void)vfs_->xSetSystemCall(vfs_, nome, sostituta);
    }
  }
  ~DiscoPieno() {
    for (auto& [nome, originale, sostituta] : chiamate_) {
      if (originale) (void)vfs_->xSetSystemCall(vfs_, nome, originale);
    }
  }

 private:
  static bool nella_cartella(int fd) {
    char dove[4096];
    const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), dove, sizeof dove - 1);
    if (n <= 0) return false;
    return std::filesystem::path(std::string(dove, static_cast<std::size_t>(n))).parent_path().string() == cartella_;
  }
  static ssize_t scrivi(int fd, const void* b, size_t n) {
    if (nella_cartella(fd)) return errno = ENOSPC, -1;
    return reinterpret_cast<ssize_t (*)(int, const void*, size_t)>(originale("write"))(fd, b, n);
  }
  static ssize_t scrivi_in(int fd, const void* b, size_t n, off_t o) {
    if (nella_cartella(fd)) return errno = ENOSPC, -1;
    return reinterpret_cast<ssize_t (*)(int, const void*, size_t, off_t)>(originale("pwrite"))(fd, b, n, o);
  }
  static ssize_t scrivi_in64(int fd, const void* b, size_t n, off64_t o) {
    if (nella_cartella(fd)) return errno = ENOSPC, -1;
    return reinterpret_cast<ssize_t (*)(int, const void*, size_t, off64_t)>(originale("pwrite64"))(fd, b, n, o);
  }
  static sqlite3_syscall_ptr originale(std::string_view nome) {
    for (auto& ch : chiamate_) {
      if (nome == ch.nome) return ch.originale;
    }
    return nullptr;
  }
  struct Chiamata {
    const char* nome;
    sqlite3_syscall_ptr originale;
    sqlite3_syscall_ptr sostituta;
  };
  static inline std::string cartella_;
  static inline Chiamata chiamate_[] = {
      {"write", nullptr, reinterpret_cast<sqlite3_syscall_ptr>(&scrivi)},
      {"pwrite", nullptr, reinterpret_cast<sqlite3_syscall_ptr>(&scrivi_in)},
      {"pwrite64", nullptr, reinterpret_cast<sqlite3_syscall_ptr>(&scrivi_in64)},
  };
  sqlite3_vfs* vfs_ = nullptr;
};
