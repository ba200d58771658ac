// ColorSpaceConvert through kevra-run on clips ffmpeg makes: BT.709 to BT.601
// on smooth colour within one code of ffmpeg's colorspace filter for every
// layout, the same bytes at every CPU level on an odd-sized clip, and the
// output's range in its header.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "clip_helper.h"

namespace {

using kevra_test::ClipDir;
using kevra_test::ReadFile;
using kevra_test::RunRunner;

// The widest difference of two equally long byte strings.
int Widest(const std::string& a, const std::string& b) {
  int widest = 0;
  for (size_t i = 0; i < a.size(); ++i)
    widest = std::max(widest, std::abs(int(uint8_t(a[i])) - int(uint8_t(b[i]))));
  return widest;
}

void Shell(const ClipDir& dir, const std::string& command) {
  const kevra_test::Result r = dir.Shell(command);
  ASSERT_EQ(0, r.exitCode) << command << "\n" << r.err;
}

// ffmpeg's colorspace converts planar frames only: the packed ones are
// compared in their planar form, which the repacking does not change.
// The second luma sample of a pair takes the mean of its own and the next
// chroma here, the pair's own chroma there, so one code holds only where
// neighbouring chroma differ by a few codes. The gradients source draws its
// colours and their positions at random unless seeded, and about one clip in
// a hundred has a chroma edge steep enough for two; this seed gives gentle
// ones in every frame.
TEST(ColorSpaceConvertRunner, WithinOneOfFfmpegOnSmoothColour) {
  KEVRA_REQUIRE_FFMPEG();
  ClipDir dir;
  const std::string peer = "colorspace=all=bt601-6-625:iall=bt709:fast=1";
  const struct {
    const char* pixFmt;   // what kevra-run converts
    const char* planar;   // what ffmpeg converts
  } layouts[] = {{"yuv420p", "yuv420p"}, {"yuv422p", "yuv422p"}, {"yuv444p", "yuv444p"},
                 {"yuyv422", "yuv422p"}, {"uyvy422", "yuv422p"}};
  for (const auto& l : layouts) {
    SCOPED_TRACE(l.pixFmt);
    dir.MakeClip("in.raw", l.pixFmt, 352, 288, 3, "rawvideo", "gradients=seed=1");
    const std::string raw = std::string(" -f rawvideo -pix_fmt ") + l.pixFmt + " -s 352x288 -r 25 -i ";
    Shell(dir, "ffmpeg -v error -nostdin -y" + raw + "in.raw -pix_fmt " + l.planar + " -f rawvideo in_planar.raw");
    Shell(dir, "ffmpeg -v error -nostdin -y -f rawvideo -pix_fmt " + std::string(l.planar) +
                   " -s 352x288 -r 25 -i in_planar.raw -vf " + peer + " -pix_fmt " + l.planar + " -f rawvideo ff.raw");
    const kevra_test::Result k = RunRunner(dir, std::string("-q --raw 352x288:") + l.pixFmt +
                                                    " -i in.raw --raw-out -o kv.raw -f ColorSpaceConvert -c "
                                                    "'Config(0, 1, 0, 0, 1)'");
    ASSERT_EQ(0, k.exitCode) << k.err;
    Shell(dir, "ffmpeg -v error -nostdin -y" + raw + "kv.raw -pix_fmt " + l.planar + " -f rawvideo kv_planar.raw");
    const std::string ours = ReadFile(dir / "kv_planar.raw"), theirs = ReadFile(dir / "ff.raw");
    ASSERT_EQ(theirs.size(), ours.size());
    EXPECT_LE(Widest(ours, theirs), 1);
    EXPECT_NE(ReadFile(dir / "in_planar.raw"), ours);  // the conversion changed the frames
  }
}

TEST(ColorSpaceConvertRunner, EveryLevelGivesTheSameBytesAndTheHeaderTheRange) {
  KEVRA_REQUIRE_FFMPEG();
  ClipDir dir;
  dir.MakeClip("in.y4m", "yuv420p", 353, 289, 3);
  for (const char* config : {"Config(0, 1, 0, 1, 1)", "Config(4, 2, 1, 0, 1)"}) {
    std::string first;
    for (const char* cpu : {"plain", "sse2", "avx", "avx2", "native"}) {
      const kevra_test::Result r = RunRunner(dir, std::string("-q --cpu ") + cpu +
                                                      " -i in.y4m -o out.y4m -f ColorSpaceConvert -c '" + config + "'");
      ASSERT_EQ(0, r.exitCode) << r.err;
      const std::string out = ReadFile(dir / "out.y4m");
      if (first.empty()) first = out;
      EXPECT_EQ(first, out) << config << " at " << cpu;
    }
    const bool full = std::string(config) == "Config(0, 1, 0, 1, 1)";
    const std::string header = first.substr(0, first.find('\n'));
    EXPECT_NE(std::string::npos, header.find(full ? "XCOLORRANGE=FULL" : "XCOLORRANGE=LIMITED")) << header;
  }
}

}  // namespace

namespace {

// The last luma row of an odd-height 4:2:0 frame is an even row and leans on
// the chroma row above, as it does in the frame one row taller that shares
// its chroma rows: the shorter frame's output is the taller one's, cut.
TEST(ColorSpaceConvertRunner, TheLastRowOfAnOddHeightBlendsWithTheChromaRowAbove) {
  KEVRA_REQUIRE_FFMPEG();
  ClipDir dir;
  constexpr int kWidth = 32, kHeight = 9, kChroma = (kWidth / 2) * ((kHeight + 1) / 2);
  dir.MakeClip("odd.yuv", "yuv420p", kWidth, kHeight, 1, "rawvideo");
  const std::string odd = ReadFile(dir / "odd.yuv");
  ASSERT_EQ(size_t(kWidth * kHeight + 2 * kChroma), odd.size());
  // One more luma row, the chroma planes as they are.
  const std::string luma = odd.substr(0, kWidth * kHeight);
  kevra_test::WriteFile(dir / "even.yuv", luma + luma.substr(0, kWidth) + odd.substr(kWidth * kHeight));
  const auto convert = [&](const std::string& in, int height) {
    const std::string out = in + ".out";
    const auto r = RunRunner(dir, "-q --raw " + std::to_string(kWidth) + "x" + std::to_string(height) +
                                      ":yuv420p -i " + in + " --raw-out -o " + out +
                                      " -f ColorSpaceConvert -c 'Config(0, 1, 0, 0, 0)'");
    EXPECT_EQ(0, r.exitCode) << r.err;
    return ReadFile(dir / out);
  };
  const std::string shorter = convert("odd.yuv", kHeight), taller = convert("even.yuv", kHeight + 1);
  ASSERT_EQ(odd.size(), shorter.size());
  ASSERT_EQ(odd.size() + kWidth, taller.size());
  EXPECT_EQ(taller.substr(0, kWidth * kHeight), shorter.substr(0, kWidth * kHeight));
  EXPECT_EQ(taller.substr(kWidth * (kHeight + 1)), shorter.substr(kWidth * kHeight));
}

}  // namespace
