#include "picture/text_layer.h"

#include <gtest/gtest.h>

#include <string>

namespace picture {
namespace {

using Kind = TextLayer::CellKind;

TEST(TextLayer, FullWidthCharactersTakeTwoCells) {
  TextLayer t;
  EXPECT_EQ(t.Write(10, 2, Cp932Literal("Ａb回"), Color(5)), 15);
  EXPECT_EQ(t.At(10, 2).kind, Kind::kLead);
  EXPECT_EQ(t.At(11, 2).kind, Kind::kTrail);
  EXPECT_EQ(t.At(12, 2).byte, 'b');
  EXPECT_EQ(t.At(13, 2).kind, Kind::kLead);
  EXPECT_EQ(t.At(13, 2).color, Color(5));
  EXPECT_EQ(t.RowUtf8(2), "          Ａb回");
}

TEST(TextLayer, HalfOverwrittenCharacterShowsBlank) {
  struct Case {
    int column;
    const char* over;
    const char* want;
  };
  // "ＡＢ" stands at columns 0..3. 'A' is also a valid trail byte, so a
  // layer of bare bytes would show a wrong character here.
  const Case cases[] = {
      {1, "A", " AＢ"},   // trail of Ａ overwritten: its lead goes blank
      {0, "A", "A Ｂ"},   // lead of Ａ overwritten: its trail goes blank
      {1, "Ｃ", " Ｃ"},   // straddles both characters: two broken halves, shown blank
      {0, "Ｃ", "ＣＢ"},  // exactly over one character
  };
  for (const Case& c : cases) {
    TextLayer t;
    t.Write(0, 0, Cp932Literal("ＡＢ"), Color(7));
    t.Write(c.column, 0, Cp932Literal(c.over), Color(7));
    EXPECT_EQ(t.RowUtf8(0), c.want) << c.column << " " << c.over;
  }
  TextLayer t;
  t.Write(0, 0, Cp932Literal("ＡＢ"), Color(7));
  t.Write(1, 0, Cp932Literal("A"), Color(7));
  Bitmap b(32, 16);
  t.DrawOver(b);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 8; ++x) EXPECT_EQ(b.GetPixel({x, y}).index(), 0) << "broken lead cell shows pixels";
  }
}

TEST(TextLayer, OutputPastColumn79IsCutAndRowsOutsideAreIgnored) {
  TextLayer t;
  t.Write(76, 3, Cp932Literal("abcdef"), Color(7));
  EXPECT_EQ(t.RowUtf8(3).size(), 80u);
  EXPECT_EQ(t.RowUtf8(3).substr(76), "abcd");
  EXPECT_EQ(t.RowUtf8(4), "");  // nothing wrapped

  // A row of 80 half-width katakana, three bytes each in UTF-8, is the
  // longest a row's text gets.
  t.Write(0, 6, Cp932String(std::string(80, '\xB1')), Color(7));
  std::string katakana;
  for (int i = 0; i < 80; ++i) katakana += "\xEF\xBD\xB1";  // U+FF71
  EXPECT_EQ(t.RowUtf8(6), katakana);

  // A full-width character that would straddle the edge is not written.
  t.Write(78, 5, Cp932Literal("xＡ"), Color(7));
  EXPECT_EQ(t.At(78, 5).byte, 'x');
  EXPECT_EQ(t.At(79, 5).byte, ' ');
  EXPECT_EQ(t.At(79, 5).kind, Kind::kSingle);

  for (int row : {-1, 25, 1000, -100000}) {
    TextLayer u;
    u.Write(0, row, Cp932Literal("hidden"), Color(7));
    for (int r = 0; r < kTextRows; ++r) EXPECT_EQ(u.RowUtf8(r), "") << row;
  }
  // From left of column 0 the visible tail is written; a character cut at
  // column 0 leaves its half blank.
  TextLayer u;
  u.Write(-3, 0, Cp932Literal("abＡcd"), Color(7));
  EXPECT_EQ(u.RowUtf8(0), " cd");
}

TEST(TextLayer, LoneLeadByteNeverPairsWithItsNeighbour) {
  TextLayer t;
  Cp932String lone;
  lone.PushByte(0x82);
  lone.PushByte(' ');
  lone.PushByte('A');
  t.Write(0, 0, lone, Color(7));
  EXPECT_EQ(t.At(0, 0).kind, Kind::kBroken);
  EXPECT_EQ(t.RowUtf8(0), "  A");
}

TEST(TextLayer, RewritingTheSameBytesRepairsTheirCharacters) {
  // The bytes of "Ａ" laid down by two writes (a lone lead byte, then a
  // byte of its own) show blank and '`'; writing "Ａ" there again must make
  // them one character, although no byte changes.
  TextLayer t;
  Cp932String lead, trail;
  lead.PushByte(0x82);
  trail.PushByte(0x60);
  t.Write(0, 0, lead, Color(7));
  t.Write(1, 0, trail, Color(7));
  EXPECT_EQ(t.RowUtf8(0), " `");
  t.Write(0, 0, Cp932Literal("Ａ"), Color(7));
  EXPECT_EQ(t.RowUtf8(0), "Ａ");
  // And the same text in another colour is a change too.
  t.Write(0, 0, Cp932Literal("Ａ"), Color(5));
  EXPECT_EQ(t.At(0, 0).color, Color(5));
}

TEST(TextLayer, TextWrittenAgainShowsAgainWhateverHappenedToItsRow) {
  // The lesson prints its prompt after every key, and the layer knows at
  // once that the same text written where it was just written changes
  // nothing. Whatever wrote on the row in between must undo that knowledge.
  const Cp932String prompt = Cp932Literal("↑で延長 ↓で短縮");
  struct Case {
    const char* what;
    void (*between)(TextLayer&);
  };
  const Case cases[] = {
      {"nothing", [](TextLayer&) {}},
      {"a byte over it", [](TextLayer& t) { t.Write(14, 3, Cp932Literal("x"), Color(7)); }},
      {"a half of a pair over it", [](TextLayer& t) { t.Write(11, 3, Cp932Literal("x"), Color(7)); }},
      {"the same bytes in another colour", [](TextLayer& t) { t.Write(10, 3, Cp932Literal("↑"), Color(2)); }},
      {"a pair straddling its start", [](TextLayer& t) { t.Write(9, 3, Cp932Literal("Ａ"), Color(7)); }},
      {"spaces over all of it", [](TextLayer& t) { t.Write(0, 3, Cp932String(std::string(80, ' ')), Color(7)); }},
      // Texts that do not lie whole on the row are written only in part.
      {"a text from off the left edge", [](TextLayer& t) { t.Write(-1, 3, Cp932Literal("0123456789ab"), Color(7)); }},
      {"a text cut at the right edge",
       [](TextLayer& t) { t.Write(12, 3, Cp932String(std::string(70, '-')), Color(7)); }},
      {"a clear", [](TextLayer& t) { t.Clear(); }},
      {"another row written", [](TextLayer& t) { t.Write(10, 4, Cp932Literal("y"), Color(7)); }},
  };
  TextLayer once;
  once.Write(10, 3, prompt, Color(6));
  for (const Case& c : cases) {
    TextLayer t;
    EXPECT_EQ(t.Write(10, 3, prompt, Color(6)), 10 + int(prompt.size()));
    c.between(t);
    EXPECT_EQ(t.Write(10, 3, prompt, Color(6)), 10 + int(prompt.size())) << c.what;
    // The prompt's cells are those of the prompt written once; whatever the
    // writes in between left beside it may stay.
    for (int column = 10; column < 10 + int(prompt.size()); ++column) {
      EXPECT_EQ(t.At(column, 3).byte, once.At(column, 3).byte) << c.what << ", column " << column;
      EXPECT_EQ(t.At(column, 3).color, Color(6)) << c.what << ", column " << column;
      EXPECT_EQ(t.At(column, 3).kind, once.At(column, 3).kind) << c.what << ", column " << column;
    }
  }
}

TEST(TextLayer, OnlyTextThatChangesCellsCountsAsChanged) {
  const Cp932String prompt = Cp932Literal("↑で延長");
  TextLayer t;
  t.Write(10, 3, prompt, Color(6));
  EXPECT_FALSE(t.TakeChangedPixels().empty());
  t.Write(10, 3, prompt, Color(6));
  EXPECT_TRUE(t.TakeChangedPixels().empty()) << "the same text again changed pixels";
  t.Write(12, 3, Cp932Literal("x"), Color(6));
  t.TakeChangedPixels();
  t.Write(10, 3, prompt, Color(6));
  EXPECT_FALSE(t.TakeChangedPixels().empty()) << "the text repaired over a byte changed no pixels";
}

TEST(TextLayer, DrawingInsideAClipGivesThatPartOfTheWholePicture) {
  // The window is sent only the changed rectangle of each frame, composed
  // on its own; it must match the same rectangle of a whole composition.
  TextLayer t;
  t.Write(0, 0, Cp932Literal("Ａb回x"), Color(7));
  t.Write(3, 1, Cp932Literal("外角の和"), Color(14));
  Bitmap whole(kScreenWidth, kScreenHeight);
  whole.Fill(Color(1));
  t.DrawOver(whole);
  const Rect clips[] = {{0, 0, 640, 400}, {5, 3, 20, 10}, {9, 0, 1, 32}, {30, 17, 41, 9}, {630, 390, 10, 10}};
  for (const Rect clip : clips) {
    Bitmap part(kScreenWidth, kScreenHeight);
    part.Fill(Color(1));
    t.DrawOver(part, clip);
    for (int y = 0; y < 40; ++y) {
      for (int x = 0; x < 100; ++x) {
        const bool inside = x >= clip.x && x < clip.right() && y >= clip.y && y < clip.bottom();
        ASSERT_EQ(part.GetPixel({x, y}), inside ? whole.GetPixel({x, y}) : Color(1))
            << "clip " << clip.x << "," << clip.y << " " << clip.w << "x" << clip.h << " at " << x << "," << y;
      }
    }
  }
}

TEST(TextLayer, ClearLeavesSpaces) {
  TextLayer t;
  t.Write(0, 24, Cp932Literal("終了"), Color(6));
  t.Clear();
  EXPECT_EQ(t.RowUtf8(24), "");
  EXPECT_EQ(t.At(0, 24).byte, ' ');
}

}  // namespace
}  // namespace picture
