// AddBorder, ChromaShift and WideSreen through kevra-run on clips ffmpeg
// makes, side by side with ffmpeg's pad and chromashift where they do the
// same thing.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "clip_helper.h"

namespace {

using kevra_test::Quote;
using kevra_test::ReadFile;
using kevra_test::Result;
using kevra_test::RunRunner;

class Spatial : public kevra_test::ClipTest {
 protected:
  // Raw frames of ffmpeg's test picture.
  std::string Clip(const std::string& pixFmt, int frames = 3) {
    const std::string name = "in_" + pixFmt + ".raw";
    dir_.MakeClip(name, pixFmt, kWidth, kHeight, frames, "rawvideo");
    return name;
  }
  std::string Ffmpeg(const std::string& in, const std::string& pixFmt, const std::string& graph) {
    const std::string out = "ffmpeg_" + pixFmt + ".raw";
    const Result r = dir_.Shell("ffmpeg -v error -nostdin -y -f rawvideo -pix_fmt " + pixFmt + " -s " + Size() +
                                " -i " + in + " -vf " + Quote(graph) + " -f rawvideo " + out);
    EXPECT_EQ(0, r.exitCode) << r.err;
    return ReadFile(dir_ / out);
  }
  std::string Kevra(const std::string& in, const std::string& pixFmt, const std::string& filter,
                    const std::string& config) {
    const std::string out = "kevra_" + pixFmt + ".raw";
    const Result r = RunRunner(dir_, "-q --raw " + Size() + ":" + pixFmt + " -i " + in + " --raw-out -o " + out +
                                         " -f " + filter + " -c " + Quote(config));
    EXPECT_EQ(0, r.exitCode) << r.err;
    return ReadFile(dir_ / out);
  }
  static std::string Size() { return std::to_string(kWidth) + "x" + std::to_string(kHeight); }

  static constexpr int kWidth = 64, kHeight = 48;
};

// Black borders on 4:2:0 are ffmpeg's black padding, byte for byte.
TEST_F(Spatial, AddBorderIsPadOn420) {
  const std::string in = Clip("yuv420p");
  const std::string ours = Kevra(in, "yuv420p", "AddBorder", "Config(16, 8, 32, 24, 0, 0, 0)");
  const std::string theirs = Ffmpeg(in, "yuv420p", "pad=120:72:32:16:black");
  ASSERT_EQ(size_t(120 * 72 * 3 / 2 * 3), ours.size());
  EXPECT_TRUE(ours == theirs);
}

// A coloured border on RGB32: the colour bytes are pad's; the fourth byte is
// 0 in the border and the source's inside.
TEST_F(Spatial, AddBorderColourOnRgb32) {
  const std::string in = Clip("bgra");
  const std::string ours = Kevra(in, "bgra", "AddBorder", "Config(2, 4, 6, 8, 16, 32, 48)");
  const std::string theirs = Ffmpeg(in, "bgra", "pad=78:54:6:2:color=0x102030");
  ASSERT_EQ(size_t(78 * 54 * 4 * 3), ours.size());
  ASSERT_EQ(ours.size(), theirs.size());
  for (size_t i = 0; i < ours.size(); ++i) {
    if (i % 4 == 3) continue;
    ASSERT_EQ(theirs[i], ours[i]) << "byte " << i;
  }
  EXPECT_EQ(0, ours[3]);
}

// Inside the picture ChromaShift moves the chroma as chromashift does (at the
// edges ffmpeg smears where ChromaShift brings in no colour).
TEST_F(Spatial, ChromaShiftIsChromashiftInside) {
  const struct {
    const char* pixFmt;
    const char* config;
    const char* graph;
    int chromaWidth, chromaHeight, margin;
  } cases[] = {
      {"yuv444p", "Config(1, 1, 7, 1, 0, 3, 1, 0, 2, 0, 1, 0)", "chromashift=cbh=-7:crh=3:cbv=2", kWidth, kHeight, 8},
      {"yuv420p", "Config(1, 1, 6, 1, 0, 2, 0, 1, 0, 1, 1, 4)", "chromashift=cbh=-3:crh=1:crv=-2", kWidth / 2,
       kHeight / 2, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pixFmt);
    const std::string in = Clip(c.pixFmt, 2);
    const std::string ours = Kevra(in, c.pixFmt, "ChromaShift", c.config);
    const std::string theirs = Ffmpeg(in, c.pixFmt, c.graph);
    const size_t luma = size_t(kWidth) * kHeight, chroma = size_t(c.chromaWidth) * c.chromaHeight;
    ASSERT_EQ(2 * (luma + 2 * chroma), ours.size());
    ASSERT_EQ(ours.size(), theirs.size());
    for (int f = 0; f < 2; ++f) {
      const size_t frame = f * (luma + 2 * chroma);
      EXPECT_EQ(ours.substr(frame, luma), theirs.substr(frame, luma)) << "luma of frame " << f;
      for (int p = 0; p < 2; ++p)
        for (int y = c.margin; y < c.chromaHeight - c.margin; ++y)
          for (int x = c.margin; x < c.chromaWidth - c.margin; ++x) {
            const size_t at = frame + luma + p * chroma + size_t(y) * c.chromaWidth + x;
            ASSERT_EQ(theirs[at], ours[at]) << "frame " << f << " plane " << p + 1 << " x " << x << " y " << y;
          }
    }
  }
}

// The top band black, the bottom band keeping the pixels whose three colour
// bytes are all 32 or more, the rows between as they came.
TEST_F(Spatial, WideScreenBands) {
  const std::string in = Clip("bgra", 2);
  const std::string src = ReadFile(dir_ / in);
  const std::string ours = Kevra(in, "bgra", "WideSreen", "Config(10, 12)");
  ASSERT_EQ(src.size(), ours.size());
  const size_t row = 4 * kWidth;
  for (size_t i = 0; i < src.size(); i += 4) {
    const int y = static_cast<int>(i / row) % kHeight;
    const auto* s = reinterpret_cast<const uint8_t*>(src.data() + i);
    std::string want = src.substr(i, 4);
    if (y < 10 || (y >= kHeight - 12 && (s[0] < 32 || s[1] < 32 || s[2] < 32))) want.assign(4, '\0');
    ASSERT_EQ(want, ours.substr(i, 4)) << "byte " << i << " row " << y;
  }
}

// The Y4M the runner writes after AddBorder gives the enlarged size.
TEST_F(Spatial, AddBorderSizeReachesTheY4mHeader) {
  dir_.MakeClip("in.y4m", "yuv420p", kWidth, kHeight, 2);
  const Result r = RunRunner(dir_, "-q -i in.y4m -o out.y4m -f AddBorder -c 'Config(1, 1, 3, 5, 255, 0, 0)'");
  ASSERT_EQ(0, r.exitCode) << r.err;
  const std::string out = ReadFile(dir_ / "out.y4m");
  EXPECT_EQ(0u, out.find("YUV4MPEG2 W74 H52 ")) << out.substr(0, 60);
}

}  // namespace

namespace {

// Full-range 4:1:1 has no range the filters read from its format: AddBorder's
// black border and the black ChromaShift brings in from the edge are limited
// range unless --filtermod gives the range; full-range 4:2:0 knows its range.
TEST_F(Spatial, FullRange411FillsLimitedBlackWithoutFilterMod) {
  const struct {
    const char* pixFmt;
    const char* options;
    int black;
  } cases[] = {{"yuvj411p", "", 16}, {"yuvj411p", "--filtermod", 0}, {"yuvj420p", "", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pixFmt) + " " + c.options);
    const std::string in = Clip(c.pixFmt, 1);
    const auto run = [&](const std::string& filter, const std::string& config) {
      const Result r = RunRunner(dir_, std::string("-q ") + c.options + " --raw " + Size() + ":" + c.pixFmt + " -i " +
                                           in + " --raw-out -o out.raw -f " + filter + " -c " + Quote(config));
      EXPECT_EQ(0, r.exitCode) << r.err;
      return ReadFile(dir_ / "out.raw");
    };
    // Four rows of border above the picture.
    const std::string bordered = run("AddBorder", "Config(4, 0, 0, 0, 0, 0, 0)");
    ASSERT_GE(bordered.size(), size_t(4 * kWidth));
    EXPECT_EQ(std::string(4 * kWidth, char(c.black)), bordered.substr(0, 4 * kWidth));
    // Both planes 7 pixels left: the chroma by whole samples, the luma what is left (1 or 3 pixels) right.
    const std::string shifted = run("ChromaShift", "Config(1, 1, 7, 1, 1, 7, 0, 1, 0, 0, 1, 0)");
    ASSERT_GE(shifted.size(), size_t(kWidth));
    EXPECT_EQ(uint8_t(c.black), uint8_t(shifted[0]));
    EXPECT_EQ(uint8_t(c.black), uint8_t(shifted[kWidth]));
  }
}

}  // namespace
