#pragma once
// Commands given a FIFO must answer at once. Should one wait instead (as reads once did), the test must report it
// rather than hang: the call runs on its own thread, and when it has not answered after a generous while the test
// becomes the writer that opens and closes each FIFO, again and again, until the call ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

template <class F>
auto senza_attese(F&& chiamata, const std::vector<std::string>& fifo) {
  auto esito = std::async(std::launch::async, std::forward<F>(chiamata));
  if (esito.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    ADD_FAILURE() << "the command is waiting on a FIFO";
    while (esito.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
      for (const std::string& f : fifo) {
        const int w = ::open(f.c_str(), O_WRONLY | O_NONBLOCK);
        if (w >= 0) ::close(w);
      }
    }
  }
  return esito.get();
}

// A file of `dimensione` bytes that takes no room on disk: the size it claims is all a reader can know before
// reading it.
inline void file_sparso(const std::string& percorso, uint64_t dimensione) {
  const int fd = ::open(percorso.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(dimensione)), 0);
  ::close(fd);
}
