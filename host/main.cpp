// The program behind scripts/size-tanks.
#include <iostream>
#include <vector>

#include "host/size_tanks.h"

// Passes the archive and any settings after it to size_tanks, whose result becomes the exit
// status.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "Usage: size_tanks ARCHIVE [name=value ...]\n";
    return 1;
  }
  const std::vector<std::string_view> settings(argv + 2, argv + argc);
  return tarnwick::host::size_tanks(argv[1], settings, std::cout, std::cerr);
}
