// Prints the key script that types what a fuzz input decodes to, so that a
// failing input can be replayed with gaikaku-replay and read by a person.

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz/byte_keys.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: gaikaku-fuzz-to-script INPUT\n", stderr);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "gaikaku-fuzz-to-script: cannot read %s\n", argv[1]);
    return 2;
  }
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string script = fuzz::KeyScriptFromBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  std::fputs(script.c_str(), stdout);
  return 0;
}
