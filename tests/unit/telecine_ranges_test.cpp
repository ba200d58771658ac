// The range files of IVTC Manual and of IVTC's manual mode: telecine codes 0 to
// 9, each filter's own wordings, and the phase a stored code stands for.
#include "filters/ivtc/telecine_ranges.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using ivtc::kIvtcManualModeRangeDialect;
using ivtc::kManualRangeDialect;

std::string Parse(const std::string& text, const FrameRangeDialect& dialect, FrameRangeTable& table) {
  return ParseFrameRangeText(text, "codes.txt", dialect, table).error;
}

TEST(TelecineRanges, EachFilterWordsItsOwnMessages) {
  const struct {
    const char* name;
    std::string text;
    const char* manual;  // IVTC Manual
    const char* ivtc;    // IVTC's manual mode
  } cases[] = {
      {"code 10", "0 99 10\n", "Wrong ITVC seq. in file on line 1.", "Wrong ITVC seq. in manual file on line 1."},
      {"a code a 16-bit read wraps to 1", "+3\n0 99 65537\n", "Wrong ITVC seq. in file on line 2.",
       "Wrong ITVC seq. in manual file on line 2."},
      {"start after end", "0 9 1\n20 10 3\n", "Error on frame position in file on line 2.",
       "Error on frame position in manual file on line 2."},
      // The code is checked before the frame positions, nothing to read before either.
      {"bad code and bad positions", "20 10 12\n", "Wrong ITVC seq. in file on line 1.",
       "Wrong ITVC seq. in manual file on line 1."},
      {"empty line", "0 9 2\n\n", "Error in file on line 2.", "Error in manual file on line 2."},
      {"offset lines only", "+5\n", "No line in file : codes.txt", "No line in file : codes.txt"},
      {"overlap", "0 9 2\n5 20 7\n", "Overlap around lines 1 and 2.", "Overlap around lines 1 and 2."},
  };
  auto table = std::make_unique<FrameRangeTable>();
  for (const auto& c : cases) {
    EXPECT_EQ(c.manual, Parse(c.text, kManualRangeDialect, *table)) << c.name;
    EXPECT_EQ(c.ivtc, Parse(c.text, kIvtcManualModeRangeDialect, *table)) << c.name;
  }
  EXPECT_EQ("No file selected!", ReadFrameRangeFile("", 1024, kManualRangeDialect, *table).error);
  EXPECT_EQ("No file selected for manual mode!",
            ReadFrameRangeFile("", 1024, kIvtcManualModeRangeDialect, *table).error);
  EXPECT_EQ("Unable to open file : /nonexistent/r.txt",
            ReadFrameRangeFile("/nonexistent/r.txt", 1024, kManualRangeDialect, *table).error);
  EXPECT_EQ("Manual mode, unable to open file : /nonexistent/r.txt",
            ReadFrameRangeFile("/nonexistent/r.txt", 1024, kIvtcManualModeRangeDialect, *table).error);
}

TEST(TelecineRanges, CodesAreAPhaseAndAnInverseMark) {
  auto table = std::make_unique<FrameRangeTable>();
  std::string text;
  for (int code = 0; code <= 9; ++code)
    text += std::to_string(code * 10) + " " + std::to_string(code * 10 + 9) + " " + std::to_string(code) + "\n";
  ASSERT_EQ("", Parse(text, kManualRangeDialect, *table));
  ASSERT_EQ(10, table->count);
  for (int code = 0; code <= 9; ++code) {
    const ivtc::TelecinePhase p = ivtc::PhaseOfCode(table->value[code]);
    EXPECT_EQ(code < 5 ? code : code - 5, p.phase) << code;
    EXPECT_EQ(code >= 5, p.inverse) << code;
  }
  // "100 200 7" is phase 2 with the inverse mark.
  ASSERT_EQ("", Parse("100 200 7\n", kIvtcManualModeRangeDialect, *table));
  EXPECT_EQ(2, ivtc::PhaseOfCode(table->value[0]).phase);
  EXPECT_TRUE(ivtc::PhaseOfCode(table->value[0]).inverse);
}

// IVTC Manual reads a line and its end into 1200 characters, IVTC's manual mode
// into 1024; a longer line is read as two, the second here an empty one.
TEST(TelecineRanges, LineLengths) {
  auto table = std::make_unique<FrameRangeTable>();
  const std::string fits = "0 5 2" + std::string(1193, ' ') + "\n";
  const std::string tooLong = "0 5 2" + std::string(1194, ' ') + "\n";
  EXPECT_EQ("", Parse(fits + "6 9 2\n", kManualRangeDialect, *table));
  EXPECT_EQ(2, table->count);
  EXPECT_EQ("Error in file on line 2.", Parse(tooLong, kManualRangeDialect, *table));
  EXPECT_EQ("Error in manual file on line 2.", Parse(fits, kIvtcManualModeRangeDialect, *table));
}

}  // namespace
