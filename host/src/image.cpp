/*
 * Turns a pixel format code and a frame size into the row bytes and row count of each plane, then
 * gives each plane its own heap block with guard bytes around the rows. The layout is settled and
 * checked before the blocks are made, and each plane pointer is then set to row 0, wherever that
 * lies in memory. Copying, packing and filling go through that pointer and a signed pitch, so
 * top-down and bottom-up images share their loops. The guard check and the save and compare pair
 * walk the raw blocks in memory order instead.
 */
#include "khost/image.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <cstring>
#include <stdexcept>

#include <sys/mman.h>

namespace khost {
namespace {

// A kind left at None marks a code that cannot be laid out. The shifts say how far the second and
// third planes shrink: shiftX 1 halves their width, 2 quarters it.
struct HostFormat {
  enum Kind { None, Packed, Planar } kind = None;
  int bytesPerUnit = 1;  // packed: bytes per pixel (or per pixel pair for 4:2:2); planar: bytes per sample
  bool pairs = false;    // packed 4:2:2: one unit covers two pixels
  int shiftX = 0, shiftY = 0;
  int planes = 1;
  bool alpha = false;
};

HostFormat FormatOf(int32_t code) {
  HostFormat f;
  auto planar = [&](int sx, int sy, int bytes, bool alpha = false) {
    f.kind = HostFormat::Planar;
    f.shiftX = sx;
    f.shiftY = sy;
    f.bytesPerUnit = bytes;
    f.planes = 3;
    f.alpha = alpha;
  };
  auto packed = [&](int bytes, bool pairs) {
    f.kind = HostFormat::Packed;
    f.bytesPerUnit = bytes;
    f.pairs = pairs;
  };
  switch (code) {
    case 8: packed(4, false); break;
    case 57: packed(8, false); break;
    case 9: case 24: packed(1, false); break;
    case 61: packed(2, false); break;
    case 10: case 11: case 22: case 25: case 31: case 32: case 38: case 39: packed(4, true); break;
    case 78: packed(8, true); break;
    case 13: case 26: case 33: case 40: planar(0, 0, 1); break;
    case 14: case 27: case 34: case 41: planar(1, 0, 1); break;
    case 15: case 28: case 35: case 42: planar(1, 1, 1); break;
    case 16: case 29: case 36: case 43: planar(2, 0, 1); break;
    case 17: case 30: case 37: case 44: planar(2, 2, 1); break;
    case 58: planar(0, 0, 2); break;
    case 59: planar(1, 0, 2); break;
    case 60: planar(1, 1, 2); break;
    case 72: planar(0, 0, 1, true); break;
    case 73: planar(1, 0, 1, true); break;
    case 74: planar(1, 1, 1, true); break;
    case 75: planar(0, 0, 2, true); break;
    case 76: planar(1, 0, 2, true); break;
    case 77: planar(1, 1, 2, true); break;
    case 80: case 81: planar(0, 0, 1); break;
    case 82: planar(0, 0, 4); break;
    case 83: case 84: planar(0, 0, 1, true); break;
    case 85: planar(0, 0, 4, true); break;
    default:
      // Codes 45 to 56 share one shape, three planes with the last two halved both ways. A code
      // outside the table and this range keeps kind None.
      if (code >= 45 && code <= 56) planar(1, 1, 1);
      break;
  }
  return f;
}

// Divides by 2^shift rounding up, so an odd size keeps its last chroma sample: 5 with shift 1
// gives (5 + 1) >> 1 = 3.
int32_t RoundUp(int32_t v, int shift) { return (v + (1 << shift) - 1) >> shift; }
// Next multiple of 64 at or above v: 64 stays 64, 65 becomes 128.
int64_t Round64(int64_t v) { return (v + 63) & ~int64_t{63}; }

// Deleter for the plane blocks: memory from aligned_alloc has to go back through free, not delete.
void FreeBytes(uint8_t* p) { std::free(p); }

// Sets the bytes of a plane's block that lie outside its rows: the guards
// before and after, the padding after each row and the rounding of the last.
void GuardAroundRows(uint8_t* bytes, size_t size, size_t body, size_t bodySize, size_t pitch, size_t rowBytes,
                     size_t rows) {
  std::memset(bytes, Image::kGuardByte, body);
  std::memset(bytes + body + bodySize, Image::kGuardByte, size - body - bodySize);
  uint8_t* rowsStart = bytes + body;
  for (size_t y = 0; y < rows; ++y) {
    // The last row's gap runs to the end of the body, not to a next row. With pitch and rowBytes
    // 100, 3 rows and bodySize 328, rows 0 and 1 have no gap and row 2 gets bytes 300 to 327.
    const size_t end = y + 1 < rows ? (y + 1) * pitch : bodySize;
    const size_t rowEnd = y * pitch + rowBytes;
    if (end > rowEnd) std::memset(rowsStart + rowEnd, Image::kGuardByte, end - rowEnd);
  }
}

}  // namespace

bool HostKnowsFormat(int32_t format) { return FormatOf(format).kind != HostFormat::None; }

// An empty result is the refusal, for an unknown format or a side below 1; LayoutFor turns it into
// an exception.
std::vector<PlaneShape> PlaneShapes(int32_t format, int32_t width, int32_t height) {
  const HostFormat f = FormatOf(format);
  std::vector<PlaneShape> shapes;
  if (f.kind == HostFormat::None || width <= 0 || height <= 0) return shapes;
  if (f.kind == HostFormat::Packed) {
    // An odd width still needs a whole last pair: width 5 gives 3 units, 12 bytes at 4 bytes a
    // unit.
    const int32_t units = f.pairs ? (width + 1) / 2 : width;
    shapes.push_back({units * f.bytesPerUnit, height});
    return shapes;
  }
  shapes.push_back({width * f.bytesPerUnit, height});
  // A 5x3 frame with both shifts 1 and one byte a sample gets chroma planes of 3 bytes by 2 rows.
  const PlaneShape chroma{RoundUp(width, f.shiftX) * f.bytesPerUnit, RoundUp(height, f.shiftY)};
  shapes.push_back(chroma);
  shapes.push_back(chroma);
  // Alpha is never subsampled, so it takes the shape of the first plane.
  if (f.alpha) shapes.push_back(shapes[0]);
  return shapes;
}

// The pitches stay zero here, which leaves LayoutFor to choose them from the options.
Image::Image(int32_t width, int32_t height, int32_t format, LayoutOptions options) {
  FrameLayout l{};
  l.width = width;
  l.height = height;
  l.format = format;
  Allocate(l, options);
}

Image Image::FromLayout(const FrameLayout& layout, LayoutOptions options) {
  Image image;
  image.Allocate(layout, options);
  return image;
}

// The rows start out uninitialised, so the caller must write each of them before reading; only the
// bytes around them are set.
Image Image::ForOverwrite(const FrameLayout& layout) {
  Image image;
  image.Allocate(layout, {}, true);
  return image;
}

// The plane pointers aim into heap blocks that change owner without moving, so they stay valid in
// the destination.
Image::Image(Image&&) noexcept = default;
Image& Image::operator=(Image&&) noexcept = default;

// A zero pitch means "choose one"; a given pitch is kept with its sign, and the options do not
// touch it. Pitches of planes the format lacks are reset to zero.
FrameLayout Image::LayoutFor(const FrameLayout& requested, LayoutOptions options) {
  const std::vector<PlaneShape> shapes = PlaneShapes(requested.format, requested.width, requested.height);
  if (shapes.empty()) throw std::runtime_error("the host cannot lay out pixel format " + std::to_string(requested.format));
  FrameLayout layout = requested;
  int64_t* pitches[4] = {&layout.pitch, &layout.pitch2, &layout.pitch3, &layout.pitch4};
  for (size_t p = 0; p < shapes.size(); ++p) {
    int64_t& pitch = *pitches[p];
    if (pitch == 0) {
      // A row of 100 bytes with extraPitch 64 gets 128 + 64 = 192, or -192 when bottom-up.
      pitch = Round64(shapes[p].rowBytes) + options.extraPitch;
      if (options.bottomUp) pitch = -pitch;
    } else if (std::llabs(pitch) < shapes[p].rowBytes) {
      throw std::runtime_error("a plane pitch is smaller than its row");
    }
  }
  for (size_t p = shapes.size(); p < 4; ++p) *pitches[p] = 0;
  return layout;
}

void Image::Allocate(const FrameLayout& requested, const LayoutOptions& options, bool rowsWritten) {
  options_ = options;
  layout_ = LayoutFor(requested, options);
  shapes_ = PlaneShapes(requested.format, requested.width, requested.height);
  storage_.clear();
  storage_.resize(shapes_.size());
  planes_ = FramePlanes{};
  for (size_t p = 0; p < shapes_.size(); ++p) {
    const PlaneShape& s = shapes_[p];
    const int64_t pitch = Pitch(static_cast<int>(p));
    const size_t absPitch = static_cast<size_t>(std::llabs(pitch));
    // Rows may be written up to the rounded end of their last 32-byte block.
    const size_t lastRow = static_cast<size_t>(Round64(s.rowBytes));
    // The last row needs room up to its rounded end even if the pitch is tighter: 3 rows of 100
    // bytes at pitch 100 take 200 + max(128, 100) = 328 bytes.
    const size_t body = absPitch * static_cast<size_t>(s.rows - 1) + std::max(lastRow, absPitch);
    Storage& st = storage_[p];
    st.body = kGuardBytes;
    st.bodySize = body;
    // aligned_alloc wants a size that is a multiple of the alignment, so the tail guard may grow
    // by up to 63 bytes.
    st.size = Round64(static_cast<int64_t>(body + 2 * kGuardBytes));
    st.bytes = {static_cast<uint8_t*>(std::aligned_alloc(64, st.size)), &FreeBytes};
    if (!st.bytes) throw std::bad_alloc();
    if (rowsWritten) {
      // Fresh pages one at a time on first touch cost more than the copy that
      // fills them: the kernel maps them in one go (a hint it may refuse).
      constexpr uintptr_t kPage = 4096;
      // madvise takes a page-aligned start, and the range must not reach into neighbouring memory,
      // so both ends are pulled inward. A block that holds no whole page is skipped.
      const uintptr_t from = (reinterpret_cast<uintptr_t>(st.bytes.get()) + kPage - 1) & ~(kPage - 1);
      const uintptr_t to = (reinterpret_cast<uintptr_t>(st.bytes.get()) + st.size) & ~(kPage - 1);
      if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
      GuardAroundRows(st.bytes.get(), st.size, st.body, st.bodySize, absPitch, static_cast<size_t>(s.rowBytes),
                      static_cast<size_t>(s.rows));
    } else {
      std::memset(st.bytes.get(), kGuardByte, st.size);
    }
    uint8_t* base = st.bytes.get() + st.body;
    // With a negative pitch row 0 is the highest in memory: 3 rows at pitch -128 start at base +
    // 256, and row 2 lands on base.
    planes_.data[p] = pitch < 0 ? base + absPitch * static_cast<size_t>(s.rows - 1) : base;
  }
}

int64_t Image::Pitch(int plane) const {
  switch (plane) {
    case 0: return layout_.pitch;
    case 1: return layout_.pitch2;
    case 2: return layout_.pitch3;
    default: return layout_.pitch4;
  }
}

// Does no range check: plane must be below PlaneCount() and row within that plane's rows.
uint8_t* Image::Row(int plane, int32_t row) {
  return static_cast<uint8_t*>(planes_.data[plane]) + Pitch(plane) * row;
}

const uint8_t* Image::Row(int plane, int32_t row) const {
  return static_cast<const uint8_t*>(planes_.data[plane]) + Pitch(plane) * row;
}

// Looks only at the guards before and after each body. Padding between rows lies inside the body,
// where SaveRows and FirstChange cover it.
bool Image::GuardsIntact() const {
  for (const Storage& st : storage_) {
    const uint8_t* b = st.bytes.get();
    for (size_t i = 0; i < st.body; ++i)
      if (b[i] != kGuardByte) return false;
    for (size_t i = st.body + st.bodySize; i < st.size; ++i)
      if (b[i] != kGuardByte) return false;
  }
  return true;
}

// Keeps whole bodies, padding included, in plane order; FirstChange relies on this same order and
// these sizes.
void Image::SaveRows(std::vector<uint8_t>& into) const {
  size_t size = 0;
  for (const Storage& st : storage_) size += st.bodySize;
  into.resize(size);
  uint8_t* out = into.data();
  for (const Storage& st : storage_) {
    std::memcpy(out, st.bytes.get() + st.body, st.bodySize);
    out += st.bodySize;
  }
}

// Returns an empty string when nothing changed, otherwise the first differing plane and row.
std::string Image::FirstChange(const std::vector<uint8_t>& saved) const {
  const uint8_t* kept = saved.data();
  size_t left = saved.size();
  for (size_t p = 0; p < storage_.size(); ++p) {
    const Storage& st = storage_[p];
    if (left < st.bodySize) return "plane " + std::to_string(p) + " (not saved)";
    const uint8_t* now = st.bytes.get() + st.body;
    if (std::memcmp(now, kept, st.bodySize) != 0) {
      const size_t at = static_cast<size_t>(std::mismatch(now, now + st.bodySize, kept).first - now);
      // The block runs from the plane's lowest row in memory.
      const int64_t pitch = Pitch(static_cast<int>(p));
      const int32_t rows = shapes_[p].rows;
      // The body can extend beyond rows times pitch, hence the clamp. At pitch 100 with 3 rows,
      // byte 310 divides to 3 but belongs to row 2, at offset 110, past its end.
      const int32_t low = static_cast<int32_t>(std::min<size_t>(at / static_cast<size_t>(std::llabs(pitch)),
                                                                static_cast<size_t>(rows - 1)));
      const int32_t row = pitch < 0 ? rows - 1 - low : low;
      const bool inRow = at - static_cast<size_t>(low) * static_cast<size_t>(std::llabs(pitch)) <
                         static_cast<size_t>(shapes_[p].rowBytes);
      return "plane " + std::to_string(p) + " row " + std::to_string(row) + (inRow ? "" : ", past its end");
    }
    kept += st.bodySize;
    left -= st.bodySize;
  }
  return "";
}

// Writes pixel bytes only, so the guard bytes in the padding survive.
void Image::Fill(uint8_t value) {
  for (int p = 0; p < PlaneCount(); ++p)
    for (int32_t y = 0; y < shapes_[p].rows; ++y) std::memset(Row(p, y), value, static_cast<size_t>(shapes_[p].rowBytes));
}

size_t Image::PackedSize() const {
  size_t n = 0;
  for (const PlaneShape& s : shapes_) n += static_cast<size_t>(s.rowBytes) * static_cast<size_t>(s.rows);
  return n;
}

// Writes the rows top to bottom, plane after plane, without gaps; out must have room for
// PackedSize() bytes. Unpack reads the same order back.
void Image::Pack(uint8_t* out) const {
  for (int p = 0; p < PlaneCount(); ++p) {
    const PlaneShape& s = shapes_[p];
    for (int32_t y = 0; y < s.rows; ++y, out += s.rowBytes) std::memcpy(out, Row(p, y), static_cast<size_t>(s.rowBytes));
  }
}

void Image::Unpack(const uint8_t* in) {
  for (int p = 0; p < PlaneCount(); ++p) {
    const PlaneShape& s = shapes_[p];
    for (int32_t y = 0; y < s.rows; ++y, in += s.rowBytes) std::memcpy(Row(p, y), in, static_cast<size_t>(s.rowBytes));
  }
}

// Copies the area both images share, taking the smaller row count and row length of each plane.
// Formats are not compared.
void Image::CopyFrom(const Image& other) {
  for (int p = 0; p < PlaneCount() && p < other.PlaneCount(); ++p) {
    const int32_t rows = std::min(shapes_[p].rows, other.shapes_[p].rows);
    const size_t bytes = static_cast<size_t>(std::min(shapes_[p].rowBytes, other.shapes_[p].rowBytes));
    if (rows <= 0) continue;
    const int64_t pitch = Pitch(p);
    // No pitch is shorter than its row, so a pitch equal to the shared length means that neither
    // image has padding here.
    if (pitch == other.Pitch(p) && static_cast<size_t>(std::llabs(pitch)) == bytes) {
      // Rows without gaps: the plane is one block, from its lowest row in memory.
      const int32_t low = pitch < 0 ? rows - 1 : 0;
      std::memcpy(Row(p, low), other.Row(p, low), bytes * static_cast<size_t>(rows));
      continue;
    }
    for (int32_t y = 0; y < rows; ++y) std::memcpy(Row(p, y), other.Row(p, y), bytes);
  }
}

Image Image::Clone() const {
  FrameLayout l = layout_;
  // The layout already carries its pitches, so extraPitch and bottomUp are not applied a second
  // time.
  Image copy = FromLayout(l, options_);
  copy.CopyFrom(*this);
  return copy;
}

}  // namespace khost
