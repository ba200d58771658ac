#include "frame/frame_range_file.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

const FrameRangeMessages kFrameRangeMessages{
    "No file selected!",
    "Unable to open file : ",
    "Error in file on line %ld.",
    "Incorrect mode number on line %ld.",
    "Error on frame position on line %ld.",
    "No line in file : ",
    "Overlap around lines %ld and %ld.",
    "Too many lines in file on line %ld.",
};
const FrameRangeDialect kDeinterlaceRangeDialect{kFrameRangeMessages, 0, 4, kFrameRangeLineBuffer};
const FrameRangeDialect kFieldShiftRangeDialect{kFrameRangeMessages, 1, 4, kFrameRangeLineBuffer};

int FrameRangeTable::Find(int64_t frame) const {
  for (int i = 0; i < count; ++i) {
    if (static_cast<int64_t>(first[i]) <= frame && frame <= static_cast<int64_t>(last[i])) return i;
  }
  return -1;
}

namespace {

// Bytes of the file one at a time, with the line ends of a text-mode read
// ("\r\n" reads as "\n"), so that CRLF files split long lines at the same place.
class TextReader {
 public:
  virtual ~TextReader() = default;

  // One line as a bounded fgets gives it: at most size - 1 bytes, the '\n'
  // kept when it fits. False at the end of the input with nothing read.
  bool ReadLine(std::vector<char>& buffer, size_t& length) {
    length = 0;
    while (length + 1 < buffer.size()) {
      int c = Next();
      if (c == EOF) break;
      buffer[length++] = static_cast<char>(c);
      if (c == '\n') break;
    }
    buffer[length] = 0;
    return length > 0;
  }

 protected:
  virtual int Get() = 0;

 private:
  int Next() {
    int c = pending_ != kNone ? pending_ : Get();
    pending_ = kNone;
    if (c == '\r') {
      const int d = Get();
      if (d == '\n') return '\n';
      pending_ = d;
    }
    return c;
  }
  static constexpr int kNone = -2;
  int pending_ = kNone;
};

class FileReader final : public TextReader {
 public:
  explicit FileReader(std::FILE* file) : file_(file) {}

 protected:
  int Get() override { return std::fgetc(file_); }

 private:
  std::FILE* file_;
};

class MemoryReader final : public TextReader {
 public:
  explicit MemoryReader(std::string_view text) : text_(text) {}

 protected:
  int Get() override { return at_ < text_.size() ? static_cast<unsigned char>(text_[at_++]) : EOF; }

 private:
  std::string_view text_;
  size_t at_ = 0;
};

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

enum class Scan { End, NoMatch, Ok, TooLarge };

// One decimal number as "%lu" / "%ld" read it (leading white space, an
// optional sign, at least one digit), but refusing magnitudes above the limit
// instead of wrapping at the width of a long.
Scan ScanNumber(const char*& p, uint64_t limit, bool& negative, uint64_t& magnitude) {
  while (*p && IsSpace(*p)) ++p;
  if (*p == 0) return Scan::End;
  negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (*p < '0' || *p > '9') return Scan::NoMatch;
  magnitude = 0;
  bool tooLarge = false;
  for (; *p >= '0' && *p <= '9'; ++p) {
    if (!tooLarge) {
      magnitude = magnitude * 10 + static_cast<uint64_t>(*p - '0');
      tooLarge = magnitude > limit;
    }
  }
  return tooLarge ? Scan::TooLarge : Scan::Ok;
}

// An unsigned 32-bit field: a minus sign wraps as an unsigned read does.
Scan ScanUnsigned(const char*& p, uint32_t& out) {
  bool negative = false;
  uint64_t magnitude = 0;
  const Scan s = ScanNumber(p, UINT32_MAX, negative, magnitude);
  if (s == Scan::Ok) out = static_cast<uint32_t>(negative ? 0 - magnitude : magnitude);
  return s;
}

std::string Format(const char* format, long a, long b = 0) {
  char text[256];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

class Parser {
 public:
  Parser(std::string_view name, const FrameRangeDialect& dialect, FrameRangeTable& table)
      : name_(name), dialect_(dialect), m_(dialect.messages), table_(table) {}

  FrameRangeStatus Run(TextReader& reader) {
    std::vector<char> buffer(dialect_.lineBuffer < 2 ? 2 : dialect_.lineBuffer);
    size_t length = 0;
    while (reader.ReadLine(buffer, length)) {
      ++line_;
      // A NUL ends the line as it ends a scanned string.
      if (std::string error = Line(buffer.data()); !error.empty()) return {std::move(error)};
    }
    if (table_.count == 0) return {std::string(m_.noLinePrefix) + std::string(name_)};
    return {Overlap()};
  }

 private:
  std::string LineError(const char* format) const { return Format(format, line_); }

  std::string Line(const char* p) {
    if (*p == '+' || *p == '-') {
      bool negative = false;
      uint64_t magnitude = 0;
      const uint64_t limit = static_cast<uint64_t>(INT32_MAX) + (*p == '-' ? 1 : 0);
      const Scan s = ScanNumber(p, limit, negative, magnitude);
      if (s == Scan::TooLarge) return LineError(m_.nothingToRead);
      if (s == Scan::Ok) offset_ = static_cast<int32_t>(negative ? -static_cast<int64_t>(magnitude)
                                                               : static_cast<int64_t>(magnitude));
      return {};
    }

    // Numbers the line does not hold keep the previous data line's values.
    int read = 0;
    Scan s = ScanUnsigned(p, first_);
    if (s == Scan::End) return LineError(m_.nothingToRead);
    if (s == Scan::TooLarge) return LineError(m_.nothingToRead);
    if (s == Scan::Ok) {
      ++read;
      s = ScanUnsigned(p, last_);
      if (s == Scan::TooLarge) return LineError(m_.nothingToRead);
      if (s == Scan::Ok) {
        ++read;
        uint32_t value = 0;
        s = ScanUnsigned(p, value);
        if (s == Scan::Ok) {
          ++read;
          value_ = value;
        } else if (s == Scan::TooLarge) {
          read = 3;
          value_ = UINT32_MAX;  // out of every range: refused below
        }
      }
    }
    // Before any complete data line there is nothing to carry over.
    if (read < 3 && !haveNumbers_) return LineError(m_.nothingToRead);
    haveNumbers_ = true;

    if (value_ < dialect_.minValue || value_ > dialect_.maxValue) return LineError(m_.badValue);
    const uint32_t first = first_ + static_cast<uint32_t>(offset_);
    const uint32_t last = last_ + static_cast<uint32_t>(offset_);
    if (first > last) return LineError(m_.badPosition);
    if (table_.count >= FrameRangeTable::kCapacity) return LineError(m_.tooMany);
    table_.first[table_.count] = first;
    table_.last[table_.count] = last;
    table_.value[table_.count] = static_cast<uint8_t>(value_);
    ++table_.count;
    return {};
  }

  // Only the two ends of the later entry are tested: an entry that encloses
  // an earlier one is accepted, and file order decides the lookup.
  std::string Overlap() const {
    const int n = table_.count;
    for (int i = 0; i < n; ++i) {
      for (int j = i + 1; j < n; ++j) {
        const auto inside = [&](uint32_t x) { return table_.first[i] <= x && x <= table_.last[i]; };
        if (inside(table_.first[j]) || inside(table_.last[j])) return Format(m_.overlap, i + 1, j + 1);
      }
    }
    return {};
  }

  std::string_view name_;
  const FrameRangeDialect& dialect_;
  const FrameRangeMessages& m_;
  FrameRangeTable& table_;
  int32_t offset_ = 0;
  uint16_t line_ = 0;  // wraps as a 16-bit counter does
  uint32_t first_ = 0, last_ = 0, value_ = 0;
  bool haveNumbers_ = false;
};

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

FrameRangeStatus ParseFrameRangeText(std::string_view text, std::string_view name, const FrameRangeDialect& dialect,
                                     FrameRangeTable& table) {
  table.count = 0;
  MemoryReader reader(text);
  return Parser(name, dialect, table).Run(reader);
}

FrameRangeStatus ReadFrameRangeFile(const char* path, size_t capacity, const FrameRangeDialect& dialect,
                                    FrameRangeTable& table) {
  table.count = 0;
  const std::string name = path != nullptr ? std::string(path, strnlen(path, capacity)) : std::string();
  if (name.empty()) return {dialect.messages.noFile};
  const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(name.c_str(), "rb"));
  if (!file) return {dialect.messages.openPrefix + name};
  FileReader reader(file.get());
  return Parser(name, dialect, table).Run(reader);
}
