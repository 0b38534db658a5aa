// Runs a fuzz target over the files of its saved corpus, once each: the regression check that the ordinary build
// and test run (g++, no libFuzzer) keep.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dati, std::size_t n);

int main(int argc, char** argv) {
  std::size_t letti = 0;
  for (int i = 1; i < argc; ++i) {
    for (const auto& voce : std::filesystem::directory_iterator(argv[i])) {
      if (!voce.is_regular_file()) continue;
      std::ifstream in(voce.path(), std::ios::binary);
      std::string byte((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(byte.data()), byte.size());
      ++letti;
    }
  }
  std::printf("%zu input letti\n", letti);
  return letti > 0 ? 0 : 1;
}
