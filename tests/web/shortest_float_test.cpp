// The float text of the browser build (ShortestFloatText, used where the
// standard library has no float std::to_chars) against std::to_chars: every
// number the lesson prints must come out with the same digits in both. The
// test runs natively and as WebAssembly under node, where the float text is
// used; there std::to_chars's digits come from the native build's table
// (its folder is the argument after GoogleTest's own).

#include <gtest/gtest.h>

#include <charconv>
#include <cstdio>
#include <fstream>
#include <ios>
#include <string>
#include <vector>

#include "screen/number_text.h"
#include "tests/web/float_cases.h"

namespace {

#if !defined(__cpp_lib_to_chars)
// Where the native digits are, from the command line.
std::string table_folder;
#endif

// std::to_chars's text of each value, in order.
std::vector<std::string> ReferenceTexts([[maybe_unused]] const web_tests::FloatCaseGroup& group,
                                        [[maybe_unused]] const std::vector<float>& values) {
  std::vector<std::string> texts;
#if defined(__cpp_lib_to_chars)
  for (const float value : values) {
    char text[64];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    texts.push_back(ec == std::errc() ? std::string(text, end) : "error");
  }
#else
  std::ifstream in(table_folder + "/" + std::string(group.name) + ".txt");
  if (!in) ADD_FAILURE() << "no reference texts in the folder \"" << table_folder << "\"";
  for (std::string line; std::getline(in, line);) texts.push_back(line);
#endif
  return texts;
}

TEST(ShortestFloatText, MatchesToChars) {
  for (const web_tests::FloatCaseGroup& group : web_tests::kFloatCaseGroups) {
    SCOPED_TRACE(std::string(group.name));
    const std::vector<float> values = group.values();
    const std::vector<std::string> expected = ReferenceTexts(group, values);
    ASSERT_EQ(expected.size(), values.size()) << "reference texts of another set of values";
    int differing = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
      const std::string actual = screen::ShortestFloatText(values[i]);
      if (actual == expected[i]) continue;
      if (++differing <= 10) {
        ADD_FAILURE() << "value " << std::hexfloat << values[i] << ": to_chars " << expected[i] << ", float text "
                      << actual;
      }
    }
    EXPECT_EQ(differing, 0) << "of " << values.size();
  }
}

}  // namespace

#if !defined(__cpp_lib_to_chars)
int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s [GoogleTest's options] TABLE-FOLDER\n", argv[0]);
    return 2;
  }
  table_folder = argv[1];
  return RUN_ALL_TESTS();
}
#endif
