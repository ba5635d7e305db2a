#pragma once

#include <cstddef>
#include <iterator>

namespace web {

// The texts of a run that the class view's worker reads through SummaryText
// (summary_exports.cpp), by their numbers. The page's constants carry the
// same numbers under the names below (gen_page_constants), so the worker
// never keeps a copy of its own.
enum class SummaryTextKind {
  kHeader = 0,   // the table's byte order mark and header line
  kRow = 1,      // the CSV line of the file, CRLF included
  kAngles = 2,   // the exterior angles, separated by spaces
  kSum = 3,      // their sum as the table writes it
  kTurns = 4,    // the turns as the table writes it
  kRefusal = 5,  // why the file has no figure, or nothing
};

// A text's name in the page's constants.
struct SummaryTextKindName {
  SummaryTextKind kind;
  const char* name;
};

// Every text, in the order of its number.
inline constexpr SummaryTextKindName kSummaryTextKindNames[] = {
    {SummaryTextKind::kHeader, "header"}, {SummaryTextKind::kRow, "row"},     {SummaryTextKind::kAngles, "angles"},
    {SummaryTextKind::kSum, "sum"},       {SummaryTextKind::kTurns, "turns"}, {SummaryTextKind::kRefusal, "refusal"},
};

// Whether the table names the texts in the order of their numbers, from the
// first to the last (kRefusal), each once: a name at the wrong number, or one
// left out before the last, fails to compile.
constexpr bool NamesEveryText() {
  for (std::size_t i = 0; i < std::size(kSummaryTextKindNames); ++i) {
    if (std::size_t(kSummaryTextKindNames[i].kind) != i) return false;
  }
  return std::size(kSummaryTextKindNames) == std::size_t(SummaryTextKind::kRefusal) + 1;
}
static_assert(NamesEveryText(), "kSummaryTextKindNames must name each SummaryTextKind at its number");

}  // namespace web
