#pragma once
// A file that grows while a command reads it, as a log or a download does. From the reader's first read on (inotify
// tells of it), a writer thread lengthens the file step by step until the test says the command has answered or
// `massimo_aggiunto` bytes were added: it stops by itself either way. The added bytes are a hole (zeros that take no
// room on disk). Nothing waits on the clock: the writer waits for the first read or for the end, whichever comes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <string>
#include <thread>

class FileCheCresce {
 public:
  FileCheCresce(const std::string& percorso, uint64_t passo, uint64_t massimo_aggiunto) {
    inotify_ = ::inotify_init1(IN_CLOEXEC);
    EXPECT_GE(inotify_, 0);
    EXPECT_GE(::inotify_add_watch(inotify_, percorso.c_str(), IN_ACCESS), 0);
    EXPECT_EQ(::pipe2(fine_, O_CLOEXEC), 0);
    fd_ = ::open(percorso.c_str(), O_WRONLY | O_CLOEXEC);
    EXPECT_GE(fd_, 0);
    struct stat st {};
    EXPECT_EQ(::fstat(fd_, &st), 0);
    const uint64_t iniziale = static_cast<uint64_t>(st.st_size);
    scrittore_ = std::thread([this, iniziale, passo, massimo_aggiunto] {
      pollfd attese[2] = {{inotify_, POLLIN, 0}, {fine_[0], POLLIN, 0}};
      while (::poll(attese, 2, -1) < 0 && errno == EINTR) {
      }
      if (!(attese[0].revents & POLLIN)) return;  // the command ended without reading
      uint64_t aggiunti = 0;
      while (!finito_.load() && aggiunti < massimo_aggiunto) {
        aggiunti += passo;
        if (::ftruncate(fd_, static_cast<off_t>(iniziale + aggiunti)) != 0) break;
      }
    });
  }
  FileCheCresce(const FileCheCresce&) = delete;
  FileCheCresce& operator=(const FileCheCresce&) = delete;
  ~FileCheCresce() {
    ferma();
    for (int fd : {inotify_, fine_[0], fine_[1], fd_})
      if (fd >= 0) ::close(fd);
  }

  // The command has answered: the writer stops.
  void ferma() {
    if (!scrittore_.joinable()) return;
    finito_.store(true);
    EXPECT_EQ(::write(fine_[1], "x", 1), 1);
    scrittore_.join();
  }

 private:
  int inotify_ = -1;
  int fine_[2] = {-1, -1};
  int fd_ = -1;
  std::atomic<bool> finito_{false};
  std::thread scrittore_;
};
