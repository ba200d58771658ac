// FieldShift and Cross-Conversion Correction through kevra-run on clips ffmpeg makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "clip_helper.h"

namespace {


class FieldFilters : public kevra_test::ClipTest {
 protected:
  // Raw frames from an ffmpeg filter graph on a lavfi source.
  void Make(const std::string& name, const std::string& source, int frames, const std::string& pixFmt) {
    Run("ffmpeg -v error -y -f lavfi -i " + source + " -frames:v " + std::to_string(frames) + " -pix_fmt " + pixFmt +
        " -f rawvideo " + Path(name));
  }

  void Filter(const std::string& in, const std::string& out, const std::string& size, const std::string& pixFmt,
              const std::string& graph) {
    Run("ffmpeg -v error -y -f rawvideo -pix_fmt " + pixFmt + " -s " + size + " -r 25 -i " + Path(in) + " -vf " +
        graph + " -f rawvideo -pix_fmt " + pixFmt + " " + Path(out));
  }

  void Kevra(const std::string& in, const std::string& out, const std::string& raw, const std::string& filter,
             const std::string& config, const std::string& cpu = "native") {
    Run(std::string(KEVRA_RUNNER_PATH) + " -q --cpu " + cpu + " --raw " + raw + " -i " + Path(in) + " --raw-out -o " +
        Path(out) + " -f '" + filter + "' -c '" + config + "'");
  }
};

// Planes of one raw frame as (offset, row bytes, rows).
struct PlaneSpan {
  size_t offset;
  int rowBytes, rows;
};

struct RawFormat {
  const char* pixFmt;
  std::vector<PlaneSpan> (*planes)(int w, int h);
};

std::vector<PlaneSpan> Yuv420(int w, int h) {
  const size_t y = size_t(w) * h, c = size_t(w / 2) * (h / 2);
  return {{0, w, h}, {y, w / 2, h / 2}, {y + c, w / 2, h / 2}};
}
std::vector<PlaneSpan> Grey(int w, int h) { return {{0, w, h}}; }
std::vector<PlaneSpan> Packed2(int w, int h) { return {{0, 2 * w, h}}; }
std::vector<PlaneSpan> Packed4(int w, int h) { return {{0, 4 * w, h}}; }

size_t FrameBytes(const std::vector<PlaneSpan>& planes) {
  size_t n = 0;
  for (const PlaneSpan& p : planes) n += size_t(p.rowBytes) * p.rows;
  return n;
}

const uint8_t* RowOf(const std::vector<uint8_t>& clip, size_t frameBytes, int frame, const PlaneSpan& p, int y) {
  return clip.data() + frameBytes * frame + p.offset + size_t(p.rowBytes) * y;
}

// ffmpeg's phase=t holds the bottom field back one frame: frame n weaves the
// top field of frame n with the bottom field of frame n-1. "Top - Top" pairs
// the previous frame's top field with the current one's bottom field, which
// gives back the progressive frame n-1 at output n.
TEST_F(FieldFilters, FieldShiftRestoresAClipWhoseBottomFieldLagsOneFrame) {
  constexpr int w = 128, h = 96, frames = 10;
  const RawFormat formats[] = {{"yuv420p", &Yuv420}, {"gray", &Grey}, {"yuyv422", &Packed2}, {"bgra", &Packed4}};
  for (const RawFormat& f : formats) {
    SCOPED_TRACE(f.pixFmt);
    const std::string p = std::string("p_") + f.pixFmt, s = std::string("s_") + f.pixFmt,
                      o = std::string("o_") + f.pixFmt;
    Make(p, "testsrc2=size=128x96:rate=25", frames, f.pixFmt);
    Filter(p, s, "128x96", f.pixFmt, "phase=t");
    Kevra(s, o, std::string("128x96:") + f.pixFmt + ":25", "FieldShift", "Config(1, 0, \"\")");
    const auto progressive = Read(p), shifted = Read(s), out = Read(o);
    const auto planes = f.planes(w, h);
    const size_t fb = FrameBytes(planes);
    ASSERT_EQ(fb * frames, progressive.size());
    ASSERT_EQ(fb * frames, shifted.size());
    ASSERT_EQ(fb * frames, out.size());
    for (int n = 1; n < frames; ++n) {
      for (const PlaneSpan& pl : planes) {
        for (int y = 0; y < pl.rows; ++y) {
          // What the shifted clip is: the fields of frames n and n-1 woven.
          ASSERT_EQ(0, std::memcmp(RowOf(shifted, fb, n, pl, y), RowOf(progressive, fb, y % 2 ? n - 1 : n, pl, y),
                                   pl.rowBytes))
              << "shifted frame " << n << " row " << y;
          ASSERT_EQ(0, std::memcmp(RowOf(out, fb, n, pl, y), RowOf(progressive, fb, n - 1, pl, y), pl.rowBytes))
              << "output frame " << n << " plane at " << pl.offset << " row " << y;
        }
      }
    }
    // The moving picture makes consecutive frames differ, so the check above is not trivial.
    EXPECT_NE(0, std::memcmp(RowOf(progressive, fb, 1, planes[0], 40), RowOf(progressive, fb, 2, planes[0], 40),
                             planes[0].rowBytes));
  }
}

// In file mode only the frames of a range are woven; the rest come through as they are.
TEST_F(FieldFilters, FieldShiftFromARangeFile) {
  constexpr int w = 64, h = 48, frames = 8;
  Make("p", "testsrc2=size=64x48:rate=25", frames, "yuv420p");
  Filter("p", "s", "64x48", "yuv420p", "phase=t");
  std::ofstream(Path("ranges.txt")) << "+2\n1 3 1\n";  // frames 3 to 5
  Kevra("s", "o", "64x48:yuv420p:25", "FieldShift", "Config(2, 1, \"" + Path("ranges.txt") + "\")");
  const auto progressive = Read("p"), shifted = Read("s"), out = Read("o");
  const size_t fb = size_t(w) * h * 3 / 2;
  ASSERT_EQ(fb * frames, out.size());
  for (int n = 0; n < frames; ++n) {
    const bool ranged = n >= 3 && n <= 5;
    const uint8_t* want = ranged ? progressive.data() + fb * (n - 1) : shifted.data() + fb * n;
    EXPECT_EQ(0, std::memcmp(out.data() + fb * n, want, fb)) << "frame " << n;
  }
}

// Cross-Conversion Correction on a 1080-row clip: chroma and the rows outside
// the groups and at each group's start are the source's; plain and SSE2 stay
// within their gap; a flat clip comes through unchanged.
TEST_F(FieldFilters, CrossConversionCorrectionOn1080p) {
  constexpr int w = 1920, h = 1080, frames = 2, phase = 3;
  Make("p", "testsrc2=size=1920x1080:rate=25", frames, "yuv420p");
  const std::string raw = "1920x1080:yuv420p:25", config = "Config(" + std::to_string(phase) + ")";
  Kevra("p", "plain", raw, "Cross-Conversion Correction", config, "plain");
  Kevra("p", "sse2", raw, "Cross-Conversion Correction", config, "sse2");
  const auto src = Read("p"), plain = Read("plain"), sse2 = Read("sse2");
  const auto planes = Yuv420(w, h);
  const size_t fb = FrameBytes(planes);
  ASSERT_EQ(fb * frames, plain.size());
  ASSERT_EQ(fb * frames, sse2.size());
  const int first = 6 - phase, end = first + 6 * 179;
  int changed = 0, widest = 0;
  for (int n = 0; n < frames; ++n) {
    for (int y = 0; y < h; ++y) {
      const bool kept = y < first || y >= end || (y - first) % 6 == 0;
      const uint8_t* s = RowOf(src, fb, n, planes[0], y);
      const uint8_t* a = RowOf(plain, fb, n, planes[0], y);
      const uint8_t* b = RowOf(sse2, fb, n, planes[0], y);
      if (kept) {
        ASSERT_EQ(0, std::memcmp(s, a, w)) << "row " << y;
        ASSERT_EQ(0, std::memcmp(s, b, w)) << "row " << y;
      }
      for (int x = 0; x < w; ++x) {
        widest = std::max(widest, std::abs(a[x] - b[x]));
        changed += a[x] != s[x];
      }
    }
    for (size_t p = 1; p < planes.size(); ++p) {
      const size_t bytes = size_t(planes[p].rowBytes) * planes[p].rows;
      EXPECT_EQ(0, std::memcmp(RowOf(src, fb, n, planes[p], 0), RowOf(plain, fb, n, planes[p], 0), bytes));
      EXPECT_EQ(0, std::memcmp(RowOf(src, fb, n, planes[p], 0), RowOf(sse2, fb, n, planes[p], 0), bytes));
    }
  }
  EXPECT_GT(changed, 0);
  EXPECT_LE(widest, 4);

  Make("flat", "color=c=0x6080a0:size=1920x1080:rate=25", 1, "yuv420p");
  for (const char* cpu : {"plain", "sse2"}) {
    Kevra("flat", std::string("flat_") + cpu, raw, "Cross-Conversion Correction", config, cpu);
    EXPECT_EQ(Read("flat"), Read(std::string("flat_") + cpu)) << cpu;
  }
}

}  // namespace
