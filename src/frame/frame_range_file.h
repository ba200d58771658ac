// The user's text file of frame ranges: offset lines ("+n" / "-n") and data
// lines "first last value", read whole in a filter's Start into a table that
// Run looks frames up in. One reader serves every filter that reads such a
// file; a dialect gives each its messages, its value range and its line length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct FrameRangeEntry {
  uint32_t first;  // offset applied
  uint32_t last;   // offset applied, inclusive
  uint8_t value;
};

// Lives inside the filter object, so a copy of the filter carries its table.
struct FrameRangeTable {
  static constexpr int kCapacity = 2048;
  uint32_t first[kCapacity];
  uint32_t last[kCapacity];
  uint8_t value[kCapacity];
  uint16_t count = 0;

  FrameRangeEntry Entry(int i) const { return {first[i], last[i], value[i]}; }
  // Index of the first entry in file order that contains the frame, or -1.
  int Find(int64_t frame) const;
};

// Messages with "%ld" receive the line counter (or, for the overlap, the two
// entries' positions among the data lines); the two prefixes are followed by
// the file name.
struct FrameRangeMessages {
  const char* noFile;        // the settings name no file
  const char* openPrefix;    // the file cannot be opened
  const char* nothingToRead; // a data line with no number, or too few before any full one
  const char* badValue;      // a value outside the dialect's range
  const char* badPosition;   // first > last once the offset is applied
  const char* noLinePrefix;  // no data line at all
  const char* overlap;       // two entries overlap
  const char* tooMany;       // more data lines than the table holds
};

struct FrameRangeDialect {
  FrameRangeMessages messages;
  uint32_t minValue;
  uint32_t maxValue;
  // Line buffer size: a longer line is read as several lines, each piece a line.
  size_t lineBuffer;
};

// Messages shared by Deinterlace and FieldShift; their dialects differ in the
// value range only.
extern const FrameRangeMessages kFrameRangeMessages;
inline constexpr size_t kFrameRangeLineBuffer = 1024;
extern const FrameRangeDialect kDeinterlaceRangeDialect;  // values 0 to 4
extern const FrameRangeDialect kFieldShiftRangeDialect;   // values 1 to 4

struct FrameRangeStatus {
  std::string error;  // empty on success
  bool Ok() const { return error.empty(); }
};

// Reads the file named by path (at most capacity characters are looked at)
// into the table. The file is always closed before a failure is returned.
FrameRangeStatus ReadFrameRangeFile(const char* path, size_t capacity, const FrameRangeDialect& dialect,
                                    FrameRangeTable& table);

// The same parse over text in memory; name stands for the file name in messages.
FrameRangeStatus ParseFrameRangeText(std::string_view text, std::string_view name, const FrameRangeDialect& dialect,
                                     FrameRangeTable& table);
