/*
 * Checks the parser that turns text lines of first frame, last frame and value into a
 * FrameRangeTable, and the lookup of a frame in that table. Most cases go through Check, which
 * parses one text in a given dialect and compares either the error message or the resulting
 * entries. The dialect supplies the message texts, the accepted values and the line buffer size,
 * so one text can pass in one dialect and fail in another. A fixture with temporary files covers
 * reading from disk, including names that can't be opened.
 */
#include "frame/frame_range_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// An expected entry, with frame numbers as they stand after the offset has been applied.
struct E {
  uint32_t first, last;
  uint8_t value;
};

struct Case {
  const char* name;
  std::string text;
  std::vector<E> entries;  // when error is empty
  std::string error;
};

std::unique_ptr<FrameRangeTable> Table() { return std::make_unique<FrameRangeTable>(); }

void Check(const Case& c, const FrameRangeDialect& dialect) {
  auto t = Table();
  const FrameRangeStatus s = ParseFrameRangeText(c.text, "ranges.txt", dialect, *t);
  EXPECT_EQ(c.error, s.error) << c.name;
  // For a refused text just the message counts; what the table holds by then is not checked.
  if (!c.error.empty()) return;
  // The assertion leaves Check before any entry is indexed, while the caller's loop still goes on
  // to the next case.
  ASSERT_EQ(c.entries.size(), t->count) << c.name;
  for (size_t i = 0; i < c.entries.size(); ++i) {
    const FrameRangeEntry e = t->Entry(static_cast<int>(i));
    EXPECT_EQ(c.entries[i].first, e.first) << c.name << " entry " << i;
    EXPECT_EQ(c.entries[i].last, e.last) << c.name << " entry " << i;
    EXPECT_EQ(c.entries[i].value, e.value) << c.name << " entry " << i;
  }
}

TEST(FrameRangeFile, GrammarAndMessages) {
  const Case cases[] = {
      {"one line", "0 100 1\n", {{0, 100, 1}}, ""},
      {"offsets replace", "+10\n0 5 2\n-3\n20 30 1\n", {{10, 15, 2}, {17, 27, 1}}, ""},
      {"overlap through an offset", "0 10 1\n+5\n5 8 2\n", {}, "Overlap around lines 1 and 2."},
      {"empty line mid-file", "0 10 1\n\n20 30 1\n", {}, "Error in file on line 2."},
      {"empty last line", "0 10 1\n20 30 1\n\n", {}, "Error in file on line 3."},
      {"blank line counts offset lines", "+1\n0 10 1\n  \t \n", {}, "Error in file on line 3."},
      {"comment line repeats the entry", "0 10 1\nabc\n", {}, "Overlap around lines 1 and 2."},
      {"comment line after an offset", "0 10 1\n+20\nnote\n", {{0, 10, 1}, {20, 30, 1}}, ""},
      {"start after end", "10 5 1\n", {}, "Error on frame position on line 1."},
      {"offset wraps the start", "-7\n5 10 1\n", {}, "Error on frame position on line 2."},
      {"leading blank: a data line", " -5 10 1\n", {}, "Error on frame position on line 1."},
      {"value 0 accepted", "0 10 0\n", {{0, 10, 0}}, ""},
      {"value 5 refused", "0 10 5\n", {}, "Incorrect mode number on line 1."},
      {"adjacent overlap", "0 10 1\n5 20 2\n", {}, "Overlap around lines 1 and 2."},
      {"enclosing accepted", "10 20 1\n0 30 2\n", {{10, 20, 1}, {0, 30, 2}}, ""},
      {"offset lines only", "+5\n-2\n", {}, "No line in file : ranges.txt"},
      {"empty file", "", {}, "No line in file : ranges.txt"},
      {"overlap positions count data lines", "+0\n0 5 1\n+100\n0 5 1\n+101\n0 5 1\n", {},
       "Overlap around lines 2 and 3."},
      {"unreadable offset is ignored", "+x\n0 5 1\n", {{0, 5, 1}}, ""},
      {"text after the value", "0 5 1 trailing words\n", {{0, 5, 1}}, ""},
      {"CRLF", "+10\r\n0 5 2\r\n20 30 1\r\n", {{10, 15, 2}, {30, 40, 1}}, ""},
      {"CRLF blank line", "0 5 2\r\n\r\n", {}, "Error in file on line 2."},
      {"no newline at the end", "0 5 2\n7 9 3", {{0, 5, 2}, {7, 9, 3}}, ""},
      {"missing numbers carry over", "0 5 2\n+10\n3\n", {{0, 5, 2}, {13, 15, 2}}, ""},
      // Faults of a literal port, refused rather than read from nowhere or wrapped.
      {"first line without numbers", "abc\n0 5 1\n", {}, "Error in file on line 1."},
      {"first line with two numbers", "5 10\n", {}, "Error in file on line 1."},
      {"frame beyond 32 bits", "0 4294967296 1\n", {}, "Error in file on line 1."},
      {"largest frame", "4294967295 4294967295 1\n", {{4294967295u, 4294967295u, 1}}, ""},
      {"huge frame", "99999999999999999999999999 1 1\n", {}, "Error in file on line 1."},
      {"offset beyond 32 bits", "+2147483648\n0 1 1\n", {}, "Error in file on line 1."},
      {"most negative offset", "-2147483648\n2147483648 2147483649 1\n", {{0, 1, 1}}, ""},
      {"value that a 16-bit read wraps", "0 5 65537\n", {}, "Incorrect mode number on line 1."},
      {"value beyond 32 bits", "0 5 99999999999\n", {}, "Incorrect mode number on line 1."},
      {"negative value", "0 5 -1\n", {}, "Incorrect mode number on line 1."},
  };
  for (const Case& c : cases) Check(c, kDeinterlaceRangeDialect);
}

TEST(FrameRangeFile, DialectsChooseTheirValuesAndMessages) {
  Check({"FieldShift refuses 0", "0 10 0\n", {}, "Incorrect mode number on line 1."}, kFieldShiftRangeDialect);
  Check({"FieldShift takes 4", "0 10 4\n", {{0, 10, 4}}, ""}, kFieldShiftRangeDialect);

  // A reader of telecine codes with messages of its own and a longer line buffer.
  FrameRangeDialect codes{{"none", "cannot open : ", "bad line %ld", "bad code %ld", "bad range %ld", "empty : ",
                           "overlap %ld/%ld", "full %ld"},
                          0,
                          9,
                          1200};
  // The numbers closing the dialect are its lowest and highest value and its line buffer size, so
  // 9 is the last code accepted and 10 is refused.
  Check({"code 9", "0 4 9\n", {{0, 4, 9}}, ""}, codes);
  Check({"code 10", "0 4 10\n", {}, "bad code 1"}, codes);
  Check({"its own overlap", "0 4 1\n2 3 1\n", {}, "overlap 1/2"}, codes);
  Check({"its own empty line", "\n", {}, "bad line 1"}, codes);
  // 1100 blanks and a data line fit one line of 1200, but not of 1024.
  const std::string longLine = std::string(1100, ' ') + "0 4 1\n";
  Check({"long line, wide buffer", longLine, {{0, 4, 1}}, ""}, codes);
  Check({"long line, standard buffer", longLine, {}, "Error in file on line 1."}, kDeinterlaceRangeDialect);
}

TEST(FrameRangeFile, LongLinesAreReadInPieces) {
  // 1023 characters fill the buffer; the '\n' after them is a line of its own.
  const std::string exact = "0 5 1" + std::string(1018, ' ') + "\n";
  Check({"1023 characters", exact, {}, "Error in file on line 2."}, kDeinterlaceRangeDialect);
  // With CRLF the split falls in the same place as with LF.
  const std::string crlf = "0 5 1" + std::string(1017, ' ') + "\r\n6 7 1\n";
  Check({"1022 characters and CRLF", crlf, {{0, 5, 1}, {6, 7, 1}}, ""}, kDeinterlaceRangeDialect);
}

TEST(FrameRangeFile, TableHoldsAtMost2048Entries) {
  std::string text;
  // Single even frames, 0, 2, 4 and so on up to 4094, so no two entries overlap.
  for (int i = 0; i < FrameRangeTable::kCapacity; ++i) text += std::to_string(2 * i) + " " + std::to_string(2 * i) + " 1\n";
  auto t = Table();
  EXPECT_TRUE(ParseFrameRangeText("+0\n" + text, "f", kDeinterlaceRangeDialect, *t).Ok());
  EXPECT_EQ(2048, t->count);
  EXPECT_EQ(4094u, t->Entry(2047).first);

  const FrameRangeStatus s = ParseFrameRangeText("+0\n" + text + "5000 5000 1\n", "f", kDeinterlaceRangeDialect, *t);
  EXPECT_EQ("Too many lines in file on line 2050.", s.error);
  EXPECT_EQ(2048, t->count);
}

TEST(FrameRangeFile, LineCounterWrapsAt16Bits) {
  std::string text;
  for (int i = 0; i < 65536; ++i) text += "+0\n";
  auto t = Table();
  EXPECT_EQ("Error in file on line 1.", ParseFrameRangeText(text + "\n", "f", kDeinterlaceRangeDialect, *t).error);
}

TEST(FrameRangeFile, LookupTakesTheFirstEntryInFileOrder) {
  auto t = Table();
  // The second range encloses the first: frame 10 lies in both and gets entry 0, while frame 9
  // lies in the second alone and gets entry 1.
  ASSERT_TRUE(ParseFrameRangeText("10 20 1\n0 30 2\n40 4294967295 3\n", "f", kDeinterlaceRangeDialect, *t).Ok());
  // Frames are 64 bits wide and must not be cut to 32 before comparing: 4294967296 would become 0
  // and match entry 1, and -1 would become 4294967295 and match entry 2.
  const struct {
    int64_t frame;
    int entry;
  } cases[] = {{-1, -1}, {0, 1}, {9, 1}, {10, 0}, {20, 0}, {21, 1}, {30, 1}, {31, -1},
               {40, 2}, {4294967295ll, 2}, {4294967296ll, -1}, {INT64_MIN, -1}};
  for (const auto& c : cases) EXPECT_EQ(c.entry, t->Find(c.frame)) << c.frame;
}

// Keeps the path of each file written and removes them in the destructor, which runs even when an
// assertion ends the test early.
class FrameRangeFileOnDisk : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const std::string& text) {
    // The process id keeps test runs going on at the same time from sharing a file.
    const std::string path = ::testing::TempDir() + std::to_string(::getpid()) + "_" + name;
    // Binary mode keeps CRLF as written, and the temporary stream closes at the end of the
    // statement, so the text is on disk before it is read.
    std::ofstream(path, std::ios::binary) << text;
    paths_.push_back(path);
    return path;
  }
  ~FrameRangeFileOnDisk() override {
    for (const auto& p : paths_) std::remove(p.c_str());
  }
  std::vector<std::string> paths_;
};

TEST_F(FrameRangeFileOnDisk, ReadsAFileAndNamesItInMessages) {
  auto t = Table();
  const std::string path = Write("kevra_ranges_ok.txt", "+10\r\n0 5 2\r\n20 30 1");
  ASSERT_TRUE(ReadFrameRangeFile(path.c_str(), 1024, kDeinterlaceRangeDialect, *t).Ok());
  ASSERT_EQ(2, t->count);
  EXPECT_EQ(10u, t->Entry(0).first);

  const std::string empty = Write("kevra_ranges_empty.txt", "-4\n");
  EXPECT_EQ("No line in file : " + empty, ReadFrameRangeFile(empty.c_str(), 1024, kDeinterlaceRangeDialect, *t).error);
  EXPECT_EQ("No file selected!", ReadFrameRangeFile("", 1024, kDeinterlaceRangeDialect, *t).error);
  EXPECT_EQ("No file selected!", ReadFrameRangeFile(nullptr, 1024, kDeinterlaceRangeDialect, *t).error);
}

TEST_F(FrameRangeFileOnDisk, OpenFailureCarriesTheWholeLongName) {
  auto t = Table();
  // A settings field of 1024 characters, full and unterminated within its size.
  std::vector<char> field(1024, 'x');
  field[0] = '/';
  // The field has no terminator, so the size argument is what ends the name, at 1023 characters. A
  // single path component that long can't be opened.
  const FrameRangeStatus s = ReadFrameRangeFile(field.data(), 1023, kDeinterlaceRangeDialect, *t);
  EXPECT_EQ("Unable to open file : " + std::string(field.data(), 1023), s.error);
}

}  // namespace
