// Feeds arbitrary text to the range-file reader. The first byte picks the
// dialect; whatever the text, an accepted table keeps the reader's promises.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "frame/frame_range_file.h"

// Runs each input through one parse, then holds the resulting table to its capacity, its dialect's
// value range and its lookup order, aborting on a broken promise so the fuzzer records the input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const FrameRangeDialect kWide{kFrameRangeMessages, 0, 9, 1200};
  static const FrameRangeDialect kTiny{kFrameRangeMessages, 0, 4, 8};
  const FrameRangeDialect* dialects[] = {&kDeinterlaceRangeDialect, &kFieldShiftRangeDialect, &kWide, &kTiny};
  if (size == 0) return 0;
  const FrameRangeDialect& dialect = *dialects[data[0] % 4];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  static auto table = std::make_unique<FrameRangeTable>();
  const FrameRangeStatus s = ParseFrameRangeText(text, "fuzz.txt", dialect, *table);
  // Checked before the status, so a refused text too must leave the count within capacity.
  if (table->count > FrameRangeTable::kCapacity) std::abort();
  if (!s.Ok()) return 0;
  if (table->count == 0) std::abort();
  for (int i = 0; i < table->count; ++i) {
    const FrameRangeEntry e = table->Entry(i);
    if (e.first > e.last || e.value < dialect.minValue || e.value > dialect.maxValue) std::abort();
    // The lookup may answer with an earlier entry that also covers the frame, but not with a later
    // one.
    if (table->Find(e.first) > i || table->Find(e.last) > i) std::abort();
  }
  return 0;
}
