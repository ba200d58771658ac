// kevra-run as a stream: memory that stays flat with the clip's length, an
// endless pipe that gets filtered as it comes, a file that shrinks while it is
// read, and filters that ask for billions of frames.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "clip_helper.h"

namespace {

using kevra_test::ClipDir;
using kevra_test::Quote;
using kevra_test::ReadFile;
using ::testing::HasSubstr;

const std::string kRunner = Quote(KEVRA_RUNNER_PATH);

// The exit code and the peak resident memory, in KiB, of the largest process
// a shell command ran. ASan's quarantine of freed blocks is turned off: it
// grows with the number of frees, not with what the program holds.
struct Peak {
  int exitCode = -1;
  long kib = 0;
};
Peak PeakOf(const ClipDir& dir, const std::string& command) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.Path().c_str()) != 0) _exit(127);
    const std::string line = "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=0\" " + command;
    execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  Peak peak;
  if (wait4(pid, &status, 0, &usage) != pid) return peak;
  peak.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  peak.kib = usage.ru_maxrss;
  return peak;
}

// 57 MB of frames through a pipe and three filters take no more memory than 3 MB do.
TEST(Streaming, PeakMemoryDoesNotGrowWithTheClip) {
  KEVRA_REQUIRE_FFMPEG();
  ClipDir dir;
  dir.MakeClip("short.y4m", "yuv420p", 160, 120, 100);
  dir.MakeClip("long.y4m", "yuv420p", 160, 120, 2000);
  const std::string chain = " -q -i - -o - -f Deinterlace -c 'Config(2, 0, 0, \"\")' -f RemoveFrames -c 'Config(2, 1, 5)'"
                            " -f FieldShift -c 'Config(1, 0, \"\")' >/dev/null";
  long least[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    for (int run = 0; run < 3; ++run) {
      const Peak p = PeakOf(dir, std::string("cat ") + (i ? "long" : "short") + ".y4m | " + kRunner + chain);
      ASSERT_EQ(0, p.exitCode);
      if (least[i] == 0 || p.kib < least[i]) least[i] = p.kib;
    }
  }
  EXPECT_LT(least[1], least[0] + 4096) << "100 frames: " << least[0] << " KiB, 2000 frames: " << least[1] << " KiB";
}

// An endless pipe is filtered as it comes: frames are out before the run is stopped.
TEST(Streaming, AnEndlessPipeWritesFramesUntilItIsStopped) {
  ClipDir dir;
  const auto r = dir.Shell("cat /dev/zero | timeout 2 " + kRunner +
                           " -q --raw 64x48:yuv420p -i - -o - -f Deinterlace -f RemoveFrames > out.yuv; echo $?");
  EXPECT_EQ("124\n", r.out) << r.err;
  EXPECT_GT(std::filesystem::file_size(dir / "out.yuv"), 100u * 64 * 48 * 3 / 2);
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
// frame within 2^31 of it: about 4.3 billion requests, of which the host keeps
// a bounded number, clamped to the five frames there are.
TEST(Streaming, HugeRemoveFramesPeriodsRunInBoundedMemory) {
  KEVRA_REQUIRE_FFMPEG();
  ClipDir dir;
  dir.MakeClip("in.y4m", "yuv420p", 64, 48, 5);
  const Peak p = PeakOf(dir, kRunner + " -i in.y4m -o out.y4m -f RemoveFrames -c 'Config(1, 2147483646, 2147483647)'"
                                       " 2>err.txt");
  ASSERT_EQ(0, p.exitCode) << ReadFile(dir / "err.txt");
  EXPECT_LT(p.kib, 200 * 1024);
  EXPECT_THAT(ReadFile(dir / "err.txt"),
              HasSubstr("RemoveFrames v1.3.2 asks for more than 4096 source frames for its frame 0; the host hands a "
                        "filter the first 4096 of them"));
  const std::string in = ReadFile(dir / "in.y4m"), out = ReadFile(dir / "out.y4m");
  const size_t frame = 6 + 64 * 48 * 3 / 2;
  EXPECT_THAT(out, ::testing::StartsWith("YUV4MPEG2 W64 H48 F25:2147483647 "));
  EXPECT_TRUE(in.substr(in.find('\n') + 1, frame) == out.substr(out.find('\n') + 1)) << "not frame 0 alone";
}

}  // namespace
