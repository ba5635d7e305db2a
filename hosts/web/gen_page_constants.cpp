// Writes the page's copy of the program's constants (page_constants.js) at
// build time from the C++ that defines them: the screen and its cells, the
// row of the angle prompt, the packing of a queued input, the key codes, the
// beep and the texts the class view's worker reads. The page's scripts read
// them from there, so that the two sides cannot come to disagree; the packer
// refuses a script that reads a constant not written here.
//
//   gen_page_constants OUT.js

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "hosts/web/summary_texts.h"
#include "hosts/web/web_host.h"
#include "io/png_chunks.h"
#include "io/zip_archive.h"
#include "lesson/layout.h"
#include "picture/geometry.h"
#include "picture/text_layer.h"
#include "screen/beep_tone.h"
#include "screen/keys.h"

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

// Named values, each already written as JavaScript.
using Fields = std::vector<std::pair<std::string, std::string>>;

// A whole number as JavaScript reads it.
std::string Int(int value) { return std::to_string(value); }

// A frozen object of the fields, on one line.
std::string Frozen(const Fields& fields) {
  std::string js = "Object.freeze({";
  const char* separator = " ";
  for (const auto& [name, value] : fields) {
    js.append(separator).append(name).append(": ").append(value);
    separator = ", ";
  }
  return js + " })";
}

// How a queued input is packed: its kinds.
Fields InputKinds() {
  return {{"key", Int(int(web::InputKind::kKey))},         {"text", Int(int(web::InputKind::kText))},
          {"picture", Int(int(web::InputKind::kPicture))}, {"open", Int(int(web::InputKind::kOpen))},
          {"restart", Int(int(web::InputKind::kRestart))}, {"playback", Int(int(web::InputKind::kPlayback))}};
}

// What the teacher asks of a playback, the value of a playback input.
Fields PlaybackControls() {
  return {{"pause", Int(int(web::PlaybackControl::kPause))},
          {"step", Int(int(web::PlaybackControl::kStep))},
          {"faster", Int(int(web::PlaybackControl::kFaster))},
          {"toEnd", Int(int(web::PlaybackControl::kToEnd))},
          {"stop", Int(int(web::PlaybackControl::kStop))}};
}

// The one-byte keys of the lesson, by their words in key scripts.
Fields KeyCodes() {
  Fields fields;
  for (const screen::KeyWord& word : screen::kKeyWords) fields.emplace_back(word.word, Int(int(word.code)));
  return fields;
}

// The tone every host plays.
Fields BeepTone() {
  return {{"hz", Number(screen::kBeepHz)},
          {"seconds", Number(screen::kBeepSeconds)},
          {"edgeSeconds", Number(screen::kBeepEdgeSeconds)},
          {"amplitude", Number(screen::kBeepAmplitude)}};
}

// The texts of a run that the class view's worker reads, by their names.
Fields SummaryTexts() {
  Fields fields;
  for (const web::SummaryTextKindName& text : web::kSummaryTextKindNames) {
    fields.emplace_back(text.name, Int(int(text.kind)));
  }
  return fields;
}

// How the page reads a ZIP archive of hand-ins as the replay reads one: the
// bounds, and the numbers of the faults, which the class view's worker turns
// into the rows' reasons.
Fields Archive() {
  using Fault = io::ArchiveFault;
  const Fields faults = {
      {"unsafePath", Int(int(Fault::kUnsafePath))},        {"tooLarge", Int(int(Fault::kTooLarge))},
      {"encrypted", Int(int(Fault::kEncrypted))},          {"unsupportedMethod", Int(int(Fault::kUnsupportedMethod))},
      {"damagedEntry", Int(int(Fault::kDamagedEntry))},    {"tooManyEntries", Int(int(Fault::kTooManyEntries))},
      {"damagedArchive", Int(int(Fault::kDamagedArchive))}};
  return {{"mostEntries", Int(int(io::kMaxArchiveEntries))},
          {"mostBytes", Int(int(io::kMaxPictureFileBytes))},
          {"faults", Frozen(faults)}};
}

// The file: every constant, in one frozen object.
std::string Page() {
  const Fields constants = {
      {"screenWidth", Int(picture::kScreenWidth)},
      {"screenHeight", Int(picture::kScreenHeight)},
      {"cellWidth", Int(picture::kCellWidth)},
      {"cellHeight", Int(picture::kCellHeight)},
      {"textColumns", Int(picture::kTextColumns)},
      {"promptRow", Int(lesson::kPromptRow)},
      {"inputKindShift", Int(web::kInputKindShift)},
      {"inputKinds", Frozen(InputKinds())},
      {"playbackControls", Frozen(PlaybackControls())},
      {"keys", Frozen(KeyCodes())},
      {"beep", Frozen(BeepTone())},
      {"summaryTexts", Frozen(SummaryTexts())},
      {"archive", Frozen(Archive())},
  };
  std::string js =
      "// The program's constants as its C++ defines them; written at build time by\n"
      "// gen_page_constants, never by hand.\n"
      "'use strict';\n\n"
      "const GaikakuConstants = Object.freeze({\n";
  for (const auto& [name, value] : constants) js.append("  ").append(name).append(": ").append(value).append(",\n");
  return js + "});\n";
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
