// kevra-run as a stream: memory that stays flat with the clip's length, an
// endless pipe that gets filtered as it comes, a pipe cut inside a frame, a
// file that shrinks while it is read, and filters that ask for billions of
// frames.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "clip_helper.h"

namespace {

using kevra_test::ClipDir;
using kevra_test::Quote;
using kevra_test::ReadFile;
using ::testing::HasSubstr;

const std::string kRunner = Quote(KEVRA_RUNNER_PATH);

// The runner run by the shell, with ASan's quarantine of freed blocks turned
// off: it grows with the number of frees, not with what the program holds.
std::string Runner() { return "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=0\" " + kRunner; }

// The peak memory the runner reports on its closing line, in MiB.
double PeakMib(const std::string& err) {
  const size_t at = err.rfind(" peak ");
  return at == std::string::npos ? -1 : std::stod(err.substr(at + 6));
}

// 57 MB of frames through a pipe and three filters take no more memory than 3 MB do.
TEST(Streaming, PeakMemoryDoesNotGrowWithTheClip) {
  KEVRA_REQUIRE_FFMPEG();
  ClipDir dir;
  dir.MakeClip("short.y4m", "yuv420p", 160, 120, 100);
  dir.MakeClip("long.y4m", "yuv420p", 160, 120, 2000);
  const std::string chain = " -i - -o - -f Deinterlace -c 'Config(2, 0, 0, \"\")' -f RemoveFrames -c 'Config(2, 1, 5)'"
                            " -f FieldShift -c 'Config(1, 0, \"\")' >/dev/null";
  double least[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    for (int run = 0; run < 3; ++run) {
      const auto r = dir.Shell(std::string("cat ") + (i ? "long" : "short") + ".y4m | " + Runner() + chain);
      ASSERT_EQ(0, r.exitCode) << r.err;
      const double peak = PeakMib(r.err);
      ASSERT_GT(peak, 0) << r.err;
      if (least[i] == 0 || peak < least[i]) least[i] = peak;
    }
  }
  EXPECT_LT(least[1], least[0] + 8) << "100 frames: " << least[0] << " MiB, 2000 frames: " << least[1] << " MiB";
}

// An endless pipe is filtered as it comes: frames are out before the run is stopped.
TEST(Streaming, AnEndlessPipeWritesFramesUntilItIsStopped) {
  ClipDir dir;
  const auto r = dir.Shell("cat /dev/zero | timeout 2 " + kRunner +
                           " -q --raw 64x48:yuv420p -i - -o - -f Deinterlace -f RemoveFrames > out.yuv; echo $?");
  EXPECT_EQ("124\n", r.out) << r.err;
  EXPECT_GT(std::filesystem::file_size(dir / "out.yuv"), 100u * 64 * 48 * 3 / 2);
}

// A pipe cut inside frame 5: the output pipe gets the five whole frames
// through the empty chain, an in-place filter and one that asks for the frame
// before; through one that asks for the frame after, the frames whose requests
// the cut spares. Then the run fails.
TEST(Streaming, AnOutputPipeGetsEveryFrameBeforeACut) {
  KEVRA_REQUIRE_FFMPEG();
  ClipDir dir;
  dir.MakeClip("in.y4m", "yuv420p", 64, 48, 8);
  const std::string in = ReadFile(dir / "in.y4m");
  const size_t header = in.find('\n') + 1, per = 6 + 64 * 48 * 3 / 2;
  const struct {
    const char* chain;
    size_t frames;
  } chains[] = {{"", 5}, {" -f 'Sat/Hue/Bright/Contr' -c 'Config(30, 45, 10, 20, 0, 0, 1, 1, 1, 0)'", 5},
                {" -f FieldShift -c 'Config(1, 0, \"\")'", 5}, {" -f RemoveFrames -c 'Config(1, 1, 2)'", 2}};
  for (const auto& c : chains) {
    SCOPED_TRACE(c.chain);
    const auto whole = dir.Shell(kRunner + " -q -i in.y4m -o whole.y4m" + c.chain);
    ASSERT_EQ(0, whole.exitCode) << whole.err;
    const std::string expected = ReadFile(dir / "whole.y4m").substr(0, header + c.frames * per);
    for (int run = 0; run < 3; ++run) {
      const auto r = dir.Shell("head -c " + std::to_string(header + 5 * per + 1000) + " in.y4m | " + kRunner +
                               " -q -i - -o - " + c.chain + " > out.y4m");
      EXPECT_EQ(1, r.exitCode);
      EXPECT_EQ("kevra-run: truncated frame 5: the input ends 994 bytes into its 4608 bytes\n", r.err);
      EXPECT_TRUE(expected == ReadFile(dir / "out.y4m")) << ReadFile(dir / "out.y4m").size() << " bytes";
    }
  }
}

// The file is cut to a third while the runner waits on a full output pipe:
// the frames it then reads end early, as in a truncated input.
TEST(Streaming, AFileThatShrinksWhileItIsReadIsATruncatedInput) {
  KEVRA_REQUIRE_FFMPEG();
  ClipDir dir;
  dir.MakeClip("in.y4m", "yuv420p", 64, 48, 3000);
  const auto r = dir.Shell("( " + kRunner + " -q -i in.y4m -o - -f Deinterlace; echo \"exit $?\" >&2 ) | " +
                           "{ head -c 100000 >/dev/null; truncate -s 4500000 in.y4m; cat >/dev/null; }");
  const std::string in = ReadFile(dir / "in.y4m");
  const size_t per = 6 + 4608, cut = 4500000 - (in.find('\n') + 1);
  EXPECT_EQ("kevra-run: truncated frame " + std::to_string(cut / per) + ": the input ends " +
                std::to_string(cut % per - 6) + " bytes into its 4608 bytes\nexit 1\n",
            r.err);
}

// RemoveFrames(1, 2147483646, 2147483647) keeps frame 0 and asks for every
// frame of the clip within 2^31 of it: the 4999 after it, more than the host
// hands a filter, and none of the billions past the clip.
TEST(Streaming, HugeRemoveFramesPeriodsRunInBoundedMemory) {
  KEVRA_REQUIRE_FFMPEG();
  ClipDir dir;
  dir.MakeClip("in.y4m", "yuv420p", 16, 16, 5000);
  const auto r = dir.Shell(Runner() + " -i in.y4m -o out.y4m -f RemoveFrames -c 'Config(1, 2147483646, 2147483647)'");
  ASSERT_EQ(0, r.exitCode) << r.err;
  EXPECT_GT(PeakMib(r.err), 0) << r.err;
  EXPECT_LT(PeakMib(r.err), 200) << r.err;
  EXPECT_THAT(r.err, HasSubstr("kevra-run: RemoveFrames v1.3.2 asks for more than 4096 source frames for its frame 0; "
                               "the host hands a filter the first 4096 of them\n"));
  const std::string in = ReadFile(dir / "in.y4m"), out = ReadFile(dir / "out.y4m");
  const size_t frame = 6 + 16 * 16 * 3 / 2;
  EXPECT_THAT(out, ::testing::StartsWith("YUV4MPEG2 W16 H16 F25:2147483647 "));
  EXPECT_TRUE(in.substr(in.find('\n') + 1, frame) == out.substr(out.find('\n') + 1)) << "not frame 0 alone";
}

}  // namespace
