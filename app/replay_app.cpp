#include "app/replay_app.h"

#include <sys/stat.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "class_table/class_summary.h"
#include "hosts/headless/headless_host.h"
#include "io/byte_input.h"
#include "io/key_script.h"
#include "io/keys_file.h"
#include "io/output_file.h"
#include "io/png_writer.h"
#include "io/printable.h"
#include "io/refusal_texts.h"
#include "io/trace_writer.h"
#include "io/zip_archive.h"
#include "lesson/lesson.h"
#include "screen/runtime.h"

namespace app {

namespace {

constexpr const char* kUsage =
    "usage: gaikaku-replay [--trace] [--png FILE] [--text FILE] SCRIPT\n"
    "       gaikaku-replay --list-keys SCRIPT\n"
    "       gaikaku-replay --summary FILE...\n"
    "Runs the exterior-angle lesson without a window, typing the keys of SCRIPT:\n"
    "a key script, a PNG saved by gaikaku (it carries its keys), or - for\n"
    "standard input.\n"
    "  --trace       print every screen operation on standard output\n"
    "  --png FILE    write the final screen as a 640 x 400 PNG, with its keys\n"
    "  --text FILE   write the final text layer as 25 lines of UTF-8\n"
    "  --list-keys   print the keys of SCRIPT one a line, as the trace names them\n"
    "  --summary     run the lesson on the keys of each FILE (pictures or scripts)\n"
    "                and print one CSV row a file: sides, closed, angles, sum, turns;\n"
    "                a ZIP archive is a row for each file in it (ARCHIVE/PATH);\n"
    "                every argument after it is a FILE, whatever it starts with\n"
    "  --help, --version\n"
    "Script: keys separated by white space, # starts a comment;\n"
    "  enter up down left right esc space bs tab, \"text\" types its characters,\n"
    "  KEY*N repeats a key N times (up*50, \"9\"*3).\n"
    "Exit status: 0 the lesson ended, 3 the script ran out first, 2 bad arguments\n"
    "or script, 1 an output could not be written; with --summary 0 every file\n"
    "gave its row, 1 a file was refused (its row says why) or the table could\n"
    "not be written, 2 bad arguments.\n";

constexpr const char* kStandardInput = "-";

struct Options {
  bool trace = false;
  bool list_keys = false;
  bool summary = false;
  std::vector<std::string> files;  // of --summary
  std::optional<std::string> png;
  std::optional<std::string> text;
  std::string script;

  bool WritesFiles() const { return png || text; }
};

// The one line a bad command line gets, and where the usage is.
int BadArguments(const std::string& what) {
  std::fprintf(stderr, "gaikaku-replay: %s (see gaikaku-replay --help)\n", what.c_str());
  return 2;
}

// Returns the options, or an exit status when the program must stop here.
std::optional<Options> ParseArguments(int argc, char** argv, int* status) {
  Options o;
  bool have_script = false, options_end = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Past --summary every argument is a file of the class, whatever a
    // pupil named it: "-3組.png", "--help" and "--" are names like any other.
    if (o.summary) {
      o.files.push_back(arg);
      continue;
    }
    const bool is_option = !options_end && arg.size() > 1 && arg[0] == '-';
    if (is_option && arg == "--help") {
      std::fputs(kUsage, stdout);
      *status = 0;
      return std::nullopt;
    }
    if (is_option && arg == "--version") {
      std::printf("gaikaku-replay %s\n", GAIKAKU_VERSION);
      *status = 0;
      return std::nullopt;
    }
    if (is_option && arg == "--") {
      options_end = true;
    } else if (is_option && arg == "--trace") {
      o.trace = true;
    } else if (is_option && arg == "--list-keys") {
      o.list_keys = true;
    } else if (is_option && arg == "--summary") {
      o.summary = true;
    } else if (is_option && (arg == "--png" || arg == "--text")) {
      if (i + 1 == argc) {
        *status = BadArguments(arg + " needs a file name");
        return std::nullopt;
      }
      // An empty name names no file: taken as none, it would leave out the
      // output without a word.
      const std::string name = argv[++i];
      if (name.empty()) {
        *status = BadArguments(arg + " needs a file name, not an empty one");
        return std::nullopt;
      }
      (arg == "--png" ? o.png : o.text) = name;
    } else if (is_option) {
      *status = BadArguments("unknown option '" + io::Printable(arg, io::kShownCharacters) + "'");
      return std::nullopt;
    } else if (have_script) {
      *status = BadArguments("unexpected argument '" + io::Printable(arg, io::kShownCharacters) + "': one script only");
      return std::nullopt;
    } else {
      o.script = arg;
      have_script = true;
    }
  }
  if (o.summary) {
    // Names taken for the script before --summary came are files too.
    if (have_script) o.files.insert(o.files.begin(), o.script);
    if (o.files.empty()) {
      *status = BadArguments("--summary needs at least one file");
      return std::nullopt;
    }
    if (o.list_keys || o.trace || o.WritesFiles()) {
      *status = BadArguments("--summary goes with no other option");
      return std::nullopt;
    }
    return o;
  }
  if (!have_script) {
    *status = BadArguments("no script given");
    return std::nullopt;
  }
  if (o.list_keys && (o.trace || o.WritesFiles())) {
    *status = BadArguments("--list-keys goes with no other option");
    return std::nullopt;
  }
  return o;
}

// A script ready to give its keys, and how messages name it.
struct Script {
  std::unique_ptr<io::KeyScript> keys;
  std::string name;
  io::KeysOrigin origin = io::KeysOrigin::kScript;
};

// Says why the script ended before its end.
void ReportScriptError(const Script& script, const io::ScriptError& error) {
  std::fprintf(stderr, "gaikaku-replay: %s\n", io::FaultOf(error, script.origin).Line(script.name).c_str());
}

// Opens the script: a saved picture, read and checked whole (a picture is
// small, and its keys are refused before anything runs), or a key script
// read as its keys are wanted. Nothing, after the message, when it cannot be
// read.
std::optional<Script> OpenScript(const std::string& path) {
  const bool standard_input = path == kStandardInput;
  Script script;
  script.name = standard_input ? "standard input" : io::Printable(path);
  io::KeysFile file =
      standard_input ? io::ReadKeys(std::make_unique<io::DescriptorInput>(STDIN_FILENO), io::ScriptReading::kAsNeeded)
                     : io::ReadKeysFile(path, io::ScriptReading::kAsNeeded);
  if (file.fault) {
    std::fprintf(stderr, "gaikaku-replay: %s\n", file.fault->Line(script.name).c_str());
    return std::nullopt;
  }
  script.keys = std::move(file.keys);
  script.origin = file.origin;
  return script;
}

// Gives the keys of a script until the trace can no longer be written: a run
// whose trace is lost stops at the next key it waits for.
class UntilTraceFails : public screen::KeySource {
 public:
  UntilTraceFails(screen::KeySource& keys, const io::TraceWriter& trace) : keys_(keys), trace_(trace) {}
  std::optional<screen::Key> Next() override {
    if (trace_.failed()) return std::nullopt;
    return keys_.Next();
  }

 private:
  screen::KeySource& keys_;
  const io::TraceWriter& trace_;
};

// --list-keys: the keys one a line, as the trace names them.
int ListKeys(Script& script) {
  io::TraceWriter out(STDOUT_FILENO);
  while (const std::optional<screen::Key> key = script.keys->Next()) {
    out.Line(screen::KeyName(key->text()));
    if (out.failed()) break;
  }
  out.Flush();
  if (const std::optional<io::ScriptError>& error = script.keys->error()) {
    ReportScriptError(script, *error);
    return 2;
  }
  if (out.failed()) {
    std::fprintf(stderr, "gaikaku-replay: cannot write the keys: %s\n", out.error().c_str());
    return 1;
  }
  return 0;
}

bool WriteOutput(const std::string& path, std::string_view bytes) {
  std::string why;
  if (io::WriteOutputFile(path, bytes, &why)) return true;
  std::fprintf(stderr, "gaikaku-replay: cannot write %s: %s\n", io::Printable(path).c_str(), why.c_str());
  return false;
}

// The final screen as a PNG carrying the keys that drew it.
bool WritePicture(const std::string& path, const screen::Runtime& runtime) {
  picture::Bitmap picture(picture::kScreenWidth, picture::kScreenHeight);
  runtime.Compose(picture);
  std::string left_out, why;
  const std::optional<std::string> png = io::EncodePngWithKeys(picture, runtime.typed(), &left_out, &why);
  if (png && !left_out.empty()) {
    std::fprintf(stderr, "gaikaku-replay: note: %s is written without its keys: %s\n", io::Printable(path).c_str(),
                 left_out.c_str());
  }
  if (!png) {
    std::fprintf(stderr, "gaikaku-replay: cannot write %s: %s\n", io::Printable(path).c_str(), why.c_str());
    return false;
  }
  return WriteOutput(path, *png);
}

bool WriteText(const std::string& path, const picture::TextLayer& text) {
  std::string rows;
  for (int row = 0; row < picture::kTextRows; ++row) {
    rows += text.RowUtf8(row);
    rows += '\n';
  }
  return WriteOutput(path, rows);
}

// The row of a file's keys as they were read: its figure, or why it has none.
class_table::SummaryRow RowOfKeys(std::string name, const io::KeysFile& found) {
  class_table::SummaryRow row;
  row.file = std::move(name);
  row.refusal = found.fault ? found.fault->JapaneseLine() : class_table::RefusalOfKeys(found.keys->KeyCount());
  if (row.refusal.empty()) row.figure = class_table::FigureOfKeys(*found.keys);
  return row;
}

// The row of a file of no bytes, what a failed upload or copy leaves: it
// reads as a file that cannot be read, in the page as here.
class_table::SummaryRow RowOfEmptyFile(std::string name) {
  class_table::SummaryRow row;
  row.file = std::move(name);
  row.refusal = io::kRefusalUnreadable;
  return row;
}

// Whether path names a regular file of no bytes.
bool IsEmptyFile(const std::string& path) {
  struct stat named {};
  return stat(path.c_str(), &named) == 0 && S_ISREG(named.st_mode) && named.st_size == 0;
}

// The row of one file of the class table: its figure, or why it has none.
class_table::SummaryRow RowOfFile(const std::string& file) {
  if (file != kStandardInput && IsEmptyFile(file)) return RowOfEmptyFile(file);
  // Each file is read and checked whole before the lesson runs on it, so
  // that a file is either a row of figures or a row of its refusal.
  const io::KeysFile found = file == kStandardInput ? io::ReadKeys(std::make_unique<io::DescriptorInput>(STDIN_FILENO),
                                                                   io::ScriptReading::kWhole)
                                                    : io::ReadKeysFile(file, io::ScriptReading::kWhole);
  return RowOfKeys(file, found);
}

// The row of one entry of an archive, named by the archive's name and the
// entry's path in it ("class.zip/3組/山田/gaikaku.png"), so that the name says
// where to find the file whether the archive is unpacked or not.
class_table::SummaryRow RowOfEntry(const std::string& archive_name, const io::ArchiveEntry& entry) {
  std::string name = archive_name + "/" + entry.name;
  if (entry.fault != io::ArchiveFault::kNone) {
    class_table::SummaryRow row;
    row.file = std::move(name);
    row.refusal = io::JapaneseLineOf(entry.fault);
    return row;
  }
  if (entry.bytes.empty()) return RowOfEmptyFile(std::move(name));
  return RowOfKeys(std::move(name), io::KeysOfBytes(entry.bytes));
}

// Writes a piece of the table to standard output, straight, so that what is
// written is out even if the program is stopped later.
bool WriteTablePiece(std::string_view piece) {
  if (io::WriteAll(STDOUT_FILENO, piece)) return true;
  std::fprintf(stderr, "gaikaku-replay: cannot write the table: %s\n", std::strerror(errno));
  return false;
}

// The size from which the allocator gives a block memory of its own, which
// goes back to the system when the block is freed: glibc's first threshold.
constexpr int kOwnMemoryBlockBytes = 128 * 1024;

// Holds the memory of the class table to what one file needs. glibc raises
// its threshold to the size of every such block freed, so that after the
// first file the large buffers of the next (a picture read whole, its keys,
// its angles) would come from the shared heap, which keeps their pages and
// grows with the run: a thousand files would take well over what one takes.
// A fixed threshold gives each file's large buffers back when it is done.
void GiveLargeBlocksBack() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, kOwnMemoryBlockBytes);
#endif
}

// The rows of an archive of hand-ins, one an entry in the archive's order,
// each written before the next entry is read, so that an archive of any
// size takes the memory of one of its files; or one row for an archive that
// cannot be read. Returns false when the table can no longer be written.
bool WriteArchiveRows(const std::string& file, const io::ZipArchive& archive, bool* refused) {
  if (archive.fault() != io::ArchiveFault::kNone) {
    class_table::SummaryRow row;
    row.file = file;
    row.refusal = io::JapaneseLineOf(archive.fault());
    *refused = true;
    return WriteTablePiece(class_table::SummaryCsvRow(row));
  }
  for (std::size_t index = 0; index < archive.size(); ++index) {
    const std::optional<io::ArchiveEntry> entry = archive.Entry(index);
    if (!entry) continue;  // a folder
    const class_table::SummaryRow row = RowOfEntry(file, *entry);
    *refused = *refused || !row.refusal.empty();
    if (!WriteTablePiece(class_table::SummaryCsvRow(row))) return false;
  }
  return true;
}

// --summary: the lesson run on the keys of every file, and the table of
// their figures on standard output. The header comes first and then each
// row as soon as its file is done, so that a class of any size needs the
// memory of one file, and the rows made are kept whatever stops the run. A
// ZIP archive (a learning site's "download all") is a row for each of its
// files.
int Summary(const std::vector<std::string>& files) {
  GiveLargeBlocksBack();
  if (!WriteTablePiece(class_table::SummaryHeader())) return 1;
  bool refused = false;
  for (const std::string& file : files) {
    if (file != kStandardInput) {
      if (const std::unique_ptr<io::ZipArchive> archive = io::ZipArchive::OpenIfZip(file)) {
        if (!WriteArchiveRows(file, *archive, &refused)) return 1;
        continue;
      }
    }
    const class_table::SummaryRow row = RowOfFile(file);
    refused = refused || !row.refusal.empty();
    // A table that cannot be written loses every later row too: the files
    // are not read for nothing.
    if (!WriteTablePiece(class_table::SummaryCsvRow(row))) return 1;
  }
  return refused ? 1 : 0;
}

}  // namespace

int ReplayMain(int argc, char** argv) {
  // Past a file size limit a write fails and says so, rather than killing
  // the program halfway through a file.
  std::signal(SIGXFSZ, SIG_IGN);

  int status = 0;
  const std::optional<Options> options = ParseArguments(argc, argv, &status);
  if (!options) return status;
  if (options->summary) return Summary(options->files);
  std::optional<Script> script = OpenScript(options->script);
  if (!script) return 2;
  if (options->list_keys) return ListKeys(*script);

  io::TraceWriter tracer(STDOUT_FILENO);
  UntilTraceFails keys(*script->keys, tracer);
  headless::HeadlessHost host(keys);
  screen::Runtime runtime(host);
  if (options->trace) runtime.SetTracer(&tracer);
  lesson::Lesson lesson(runtime);
  runtime.Run([&] { lesson.RunLesson(); });
  tracer.Flush();

  // The lesson has run up to the bad token; the trace shows how far, and no
  // other output is written, since it would not show what the script says.
  if (const std::optional<io::ScriptError>& error = script->keys->error()) {
    ReportScriptError(*script, *error);
    return 2;
  }
  if (tracer.failed()) {
    std::fprintf(stderr, "gaikaku-replay: cannot write the trace: %s\n", tracer.error().c_str());
    return 1;
  }
  status = host.stopped() ? 3 : 0;
  if (options->png && !WritePicture(*options->png, runtime)) status = 1;
  if (options->text && !WriteText(*options->text, runtime.text())) status = 1;
  return status;
}

}  // namespace app
