// Writes the program icon: make_icon <output.ico>
#include <cstdio>

#include "resources/icon_art.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_icon <output.ico>\n");
    return 2;
  }
  const auto bytes = icon_art::BuildIconFile();
  std::FILE* f = std::fopen(argv[1], "wb");
  if (!f) {
    std::perror(argv[1]);
    return 1;
  }
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose comes first so that the file is closed even after a short write; it can also report
  // buffered data that failed to reach the disk.
  return (std::fclose(f) == 0 && ok) ? 0 : 1;
}
