// Writes std::to_chars's text of every float of the test's groups, one a
// line, a file a group (DIR/NAME.txt): the reference that the float test
// compiled to WebAssembly reads, since its standard library has none.
//
//   gaikaku-float-table DIR

#include <charconv>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "tests/web/float_cases.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: gaikaku-float-table DIR\n";
    return 2;
  }
  std::error_code error;
  std::filesystem::create_directories(argv[1], error);
  for (const web_tests::FloatCaseGroup& group : web_tests::kFloatCaseGroups) {
    const std::string path = std::string(argv[1]) + "/" + std::string(group.name) + ".txt";
    std::ofstream out(path, std::ios::binary);
    for (const float value : group.values()) {
      char text[64];
      const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
      out << (ec == std::errc() ? std::string(text, end) : "error") << '\n';
    }
    out.close();
    if (!out) {
      std::cerr << "gaikaku-float-table: cannot write " << path << "\n";
      return 1;
    }
  }
  return 0;
}
