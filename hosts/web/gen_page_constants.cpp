// Writes the page's copy of the program's constants (page_constants.js) at
// build time from the C++ that defines them: the screen and its cells, the
// packing of a queued input, the key codes and the beep. The page's script
// reads them from there, so that the two sides cannot come to disagree.
//
//   gen_page_constants OUT.js

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "hosts/web/web_host.h"
#include "screen/beep_tone.h"
#include "screen/geometry.h"
#include "screen/keys.h"
#include "screen/text_layer.h"

namespace {

// A double as JavaScript reads it back to the same value.
std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", value);
  // The shortest of the texts that read back exactly, for a file that reads
  // like the header it comes from.
  for (int digits = 1; digits <= 17; ++digits) {
    char shorter[32];
    std::snprintf(shorter, sizeof shorter, "%.*g", digits, value);
    if (std::stod(shorter) == value) return shorter;
  }
  return text;
}

std::string Page() {
  std::string js =
      "// The program's constants as its C++ defines them; written at build time by\n"
      "// gen_page_constants, never by hand.\n"
      "'use strict';\n\n"
      "const GaikakuConstants = Object.freeze({\n";
  js += "  screenWidth: " + std::to_string(screen::kScreenWidth) + ",\n";
  js += "  screenHeight: " + std::to_string(screen::kScreenHeight) + ",\n";
  js += "  cellWidth: " + std::to_string(screen::kCellWidth) + ",\n";
  js += "  cellHeight: " + std::to_string(screen::kCellHeight) + ",\n";
  js += "  textColumns: " + std::to_string(screen::kTextColumns) + ",\n";
  js += "  inputKindShift: " + std::to_string(web::kInputKindShift) + ",\n";
  js += "  inputKinds: Object.freeze({ key: " + std::to_string(int(web::InputKind::kKey)) +
        ", text: " + std::to_string(int(web::InputKind::kText)) +
        ", picture: " + std::to_string(int(web::InputKind::kPicture)) +
        ", open: " + std::to_string(int(web::InputKind::kOpen)) +
        ", restart: " + std::to_string(int(web::InputKind::kRestart)) + " }),\n";
  js += "  keys: Object.freeze({";
  const char* separator = " ";
  for (const screen::KeyWord& word : screen::kKeyWords) {
    js += separator + std::string(word.word) + ": " + std::to_string(int(word.code));
    separator = ", ";
  }
  js += " }),\n";
  js += "  beep: Object.freeze({ hz: " + Number(screen::kBeepHz) + ", seconds: " + Number(screen::kBeepSeconds) +
        ", edgeSeconds: " + Number(screen::kBeepEdgeSeconds) + ", amplitude: " + Number(screen::kBeepAmplitude) +
        " }),\n";
  js += "});\n";
  return js;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: gen_page_constants OUT.js\n";
    return 2;
  }
  std::ofstream out(argv[1], std::ios::binary);
  out << Page();
  out.close();
  if (!out) {
    std::cerr << "gen_page_constants: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
