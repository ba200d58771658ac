// The runner's output: the file it writes (symlinks, modes, long names,
// directories and files it may not write), what a killed run leaves, and the
// tags a Y4M output carries through the filters.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "clip_helper.h"

namespace {

using kevra_test::ClipDir;
using kevra_test::Quote;
using kevra_test::ReadFile;
using kevra_test::RunRunner;
using kevra_test::WriteFile;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

std::string HeaderOf(const fs::path& file) {
  const std::string bytes = ReadFile(file);
  return bytes.substr(0, bytes.find('\n'));
}

fs::perms Mode(const fs::path& file) { return fs::status(file).permissions(); }

// A symlink is written through and stays a link, and a loop of links is
// refused as `>` refuses it; a file keeps its mode; a name at the length limit
// is written; an earlier longer file is cut to the new content.
TEST(RunnerOutput, TheTargetKeepsWhatItWas) {
  KEVRA_REQUIRE_FFMPEG();
  ClipDir dir;
  dir.MakeClip("in.y4m", "yuv420p", 32, 16, 3);
  const std::string clip = ReadFile(dir / "in.y4m");

  WriteFile(dir / "target.y4m", "earlier");
  fs::create_symlink("target.y4m", dir / "link.y4m");
  ASSERT_EQ(0, RunRunner(dir, "-q -i in.y4m -o link.y4m").exitCode);
  EXPECT_TRUE(fs::is_symlink(dir / "link.y4m"));
  EXPECT_EQ(clip, ReadFile(dir / "target.y4m"));

  fs::create_symlink("absent.y4m", dir / "dangling.y4m");
  ASSERT_EQ(0, RunRunner(dir, "-q -i in.y4m -o dangling.y4m").exitCode);
  EXPECT_TRUE(fs::is_symlink(dir / "dangling.y4m"));
  EXPECT_EQ(clip, ReadFile(dir / "absent.y4m"));

  fs::create_symlink("self.y4m", dir / "self.y4m");
  fs::create_symlink("there.y4m", dir / "back.y4m");
  fs::create_symlink("back.y4m", dir / "there.y4m");
  for (const char* loop : {"self.y4m", "back.y4m"}) {
    const auto r = RunRunner(dir, std::string("-q -i in.y4m -o ") + loop);
    EXPECT_EQ(1, r.exitCode);
    EXPECT_EQ(std::string("kevra-run: cannot write ") + loop + ": Too many levels of symbolic links\n", r.err);
    EXPECT_TRUE(fs::is_symlink(dir / loop)) << loop;
  }

  for (const fs::perms mode : {fs::perms(0600), fs::perms(0640), fs::perms(0755)}) {
    WriteFile(dir / "kept.y4m", "earlier");
    fs::permissions(dir / "kept.y4m", mode);
    ASSERT_EQ(0, RunRunner(dir, "-q -i in.y4m -o kept.y4m").exitCode);
    EXPECT_EQ(mode, Mode(dir / "kept.y4m"));
    EXPECT_EQ(clip, ReadFile(dir / "kept.y4m"));
  }

  const std::string longName = std::string(255 - 4, 'n') + ".y4m";
  for (int round = 0; round < 2; ++round) {  // new, then replaced
    const auto r = RunRunner(dir, "-q -i in.y4m -o " + longName);
    ASSERT_EQ(0, r.exitCode) << r.err;
    EXPECT_EQ(clip, ReadFile(dir / longName));
  }
  const std::vector<std::string> files = dir.Files();
  EXPECT_EQ(10u, files.size()) << "a temporary file stayed behind";
}

// As a user other than the owner: a file that user may not write is refused
// and stays; a writable file in a directory that user may not write is written
// in place, cut to its new length; a failed run there leaves the file as it was
// when the input is checked before anything is written.
TEST(RunnerOutput, FilesAndDirectoriesOfOthers) {
  KEVRA_REQUIRE_FFMPEG();
  if (geteuid() != 0 || std::system("command -v setpriv >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "needs root and setpriv to run as another user";
  ClipDir dir;
  dir.MakeClip("in.y4m", "yuv420p", 32, 16, 3);
  const std::string clip = ReadFile(dir / "in.y4m");
  WriteFile(dir / "cut.y4m", clip.substr(0, clip.size() - 10));
  const std::string as = "setpriv --reuid=nobody --regid=nogroup --clear-groups " + Quote(KEVRA_RUNNER_PATH) + " ";
  fs::permissions(dir.Path(), fs::perms(0777));

  WriteFile(dir / "theirs.y4m", "read-only");
  fs::permissions(dir / "theirs.y4m", fs::perms(0444));
  const auto refused = dir.Shell(as + "-q -i in.y4m -o theirs.y4m");
  EXPECT_EQ(1, refused.exitCode);
  EXPECT_THAT(refused.err, HasSubstr("cannot write theirs.y4m: Permission denied"));
  EXPECT_EQ("read-only", ReadFile(dir / "theirs.y4m"));

  WriteFile(dir / "shared.y4m", "owned by root, written by anyone");
  fs::permissions(dir / "shared.y4m", fs::perms(0666));
  const auto shared = dir.Shell(as + "-q -i in.y4m -o shared.y4m");
  ASSERT_EQ(0, shared.exitCode) << shared.err;
  EXPECT_EQ(clip, ReadFile(dir / "shared.y4m"));
  struct stat st{};
  ASSERT_EQ(0, stat((dir / "shared.y4m").c_str(), &st));
  EXPECT_EQ(0u, st.st_uid) << "the file was replaced, not written";

  fs::create_directory(dir / "locked");
  WriteFile(dir / "locked" / "out.y4m", std::string(clip.size() + 1000, 'z'));
  fs::permissions(dir / "locked" / "out.y4m", fs::perms(0666));
  fs::permissions(dir / "locked", fs::perms(0555));
  const auto failed = dir.Shell(as + "-q -i cut.y4m -o locked/out.y4m");
  EXPECT_EQ(1, failed.exitCode);
  EXPECT_EQ(std::string(clip.size() + 1000, 'z'), ReadFile(dir / "locked" / "out.y4m"));
  const auto inPlace = dir.Shell(as + "-i in.y4m -o locked/out.y4m");
  ASSERT_EQ(0, inPlace.exitCode) << inPlace.err;
  EXPECT_THAT(inPlace.err, HasSubstr("writing locked/out.y4m in place"));
  EXPECT_EQ(clip, ReadFile(dir / "locked" / "out.y4m"));
  EXPECT_EQ(1, dir.Shell(as + "-q -i in.y4m -o locked/new.y4m").exitCode);
  fs::permissions(dir / "locked", fs::perms(0755));
  EXPECT_EQ(1u, std::distance(fs::directory_iterator(dir / "locked"), fs::directory_iterator()));
}

// The runner says which raw video it writes once the chain has started, not
// before a filter refuses to start.
TEST(RunnerOutput, TheRawVideoNoticeFollowsAStartedChain) {
  KEVRA_REQUIRE_FFMPEG();
  ClipDir dir;
  dir.MakeClip("in.y4m", "yuv420p", 32, 16, 3);
  WriteFile(dir / "bad.txt", "0 10 1\n\n");
  WriteFile(dir / "good.txt", "0 10 1\n");
  const std::string run = "-i in.y4m -o out.yuv --raw-out -f FieldShift -c 'Config(1, 1, \"";
  const auto refused = RunRunner(dir, run + "bad.txt\")'");
  EXPECT_EQ(1, refused.exitCode);
  EXPECT_EQ("kevra-run: FieldShift v3.2.2: Error in file on line 2. (range file bad.txt)\n", refused.err);
  const auto started = RunRunner(dir, run + "good.txt\")'");
  ASSERT_EQ(0, started.exitCode) << started.err;
  EXPECT_THAT(started.err, ::testing::StartsWith("kevra-run: writing raw video 32x16 yuv420p at 25/1\n"));
}

// A target so near the limit of a path that no temporary name fits beside it
// is created and written itself: a run that fails on the way removes it.
TEST(RunnerOutput, ATargetWithNoRoomForATemporaryNameGoesWhenTheRunFails) {
  KEVRA_REQUIRE_FFMPEG();
  ClipDir dir;
  dir.MakeClip("in.y4m", "yuv420p", 32, 16, 3);
  const std::string clip = ReadFile(dir / "in.y4m");
  // Relative to the directory: 16 names of 250 characters, then a file name
  // that brings the path to 4090 characters, 5 short of the limit of 4095.
  std::string deep;
  for (int k = 0; k < 16; ++k) deep += std::string(250, char('a' + k)) + "/";
  const std::string target = deep + std::string(4090 - deep.size() - 4, 'f') + ".y4m";
  ASSERT_EQ(4090u, target.size());
  ASSERT_EQ(0, dir.Shell("mkdir -p " + deep).exitCode);
  const auto entries = [&] { return dir.Shell("ls -A " + deep + " | wc -l").out; };

  const auto failed = dir.Shell("head -c " + std::to_string(clip.size() - 10) + " in.y4m | " +
                                Quote(KEVRA_RUNNER_PATH) + " -q -i - -o " + target);
  EXPECT_EQ(1, failed.exitCode) << failed.err;
  EXPECT_EQ("0\n", entries()) << "the failed run left a file";

  const auto made = dir.Shell(Quote(KEVRA_RUNNER_PATH) + " -q -i in.y4m -o " + target);
  ASSERT_EQ(0, made.exitCode) << made.err;
  EXPECT_EQ("1\n", entries());
  EXPECT_EQ(clip, dir.Shell("cat " + target).out);
}

// A run killed while it writes leaves nothing beside its target, keeps what
// the target held, and ends with the status of the signal.
TEST(RunnerOutput, AKilledRunLeavesNothingBehind) {
  KEVRA_REQUIRE_FFMPEG();
  ClipDir dir;
  dir.MakeClip("in.y4m", "yuv420p", 64, 48, 3);
  WriteFile(dir / "out.y4m", "earlier");
  const std::pair<const char*, int> signals[] = {{"INT", 130}, {"TERM", 143}, {"HUP", 129}};
  for (const auto& [name, status] : signals) {
    SCOPED_TRACE(name);
    // The input stalls after its first frames, so the run is killed with its output half written.
    const auto r = dir.Shell(std::string("(cat in.y4m; sleep 1.5) | timeout --preserve-status -s ") + name + " 0.5 " +
                             Quote(KEVRA_RUNNER_PATH) + " -q -i - -o out.y4m -f Deinterlace; echo status $?");
    EXPECT_THAT(r.out, HasSubstr("status " + std::to_string(status)));
    EXPECT_EQ("earlier", ReadFile(dir / "out.y4m"));
    EXPECT_EQ(2u, dir.Files().size()) << "a temporary file stayed behind";
  }
}

// The tags of a Y4M output: interlacing by the codes the chain ends in (a
// deinterlacer's output is progressive, a field filter's keeps the field
// order), chroma siting as the input had it, range as the chain leaves it.
TEST(RunnerOutput, TagsThroughTheFilters) {
  KEVRA_REQUIRE_FFMPEG();
  ClipDir dir;
  const std::string frame(64 * 48 * 3 / 2, '\x50');
  // IVTC's output mode 2 and 1, its other settings the defaults.
  const std::string telecine = "Config(2, 15, 2, 4, 25, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 1, \"\")";
  const std::string progressive = "Config(1, 15, 2, 4, 25, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 1, \"\")";
  const struct {
    const char* name;
    std::string tags;
    std::string chain;
    std::string expected;
  } cases[] = {
      {"deinterlaced", "It C420jpeg", "-f Deinterlace -c 'Config(2, 0, 1, \"\")'", "Ip C420jpeg"},
      {"deinterlaced in place", "Ib C420mpeg2", "-f Deinterlace -c 'Config(1, 0, 0, \"\")'", "Ip C420mpeg2"},
      {"field filter", "It C420jpeg", "-f FieldShift", "It C420jpeg"},
      {"dropped frames", "Ib C420paldv", "-f RemoveFrames -c 'Config(0, 1, 2)'", "Ib C420paldv"},
      {"then deinterlaced", "It C420paldv", "-f FieldShift -f Deinterlace", "Ip C420paldv"},
      {"progressive stays", "Ip C420mpeg2", "-f Deinterlace", "Ip C420mpeg2"},
      {"no tag stays none", "C420mpeg2", "-f Deinterlace", "C420mpeg2"},
      {"4:2:2 keeps its tag", "It C422", "-f Deinterlace", "It C422"},
      {"range limited", "It XCOLORRANGE=LIMITED", "-f FieldShift", "It XCOLORRANGE=LIMITED"},
      {"range full", "Ib XCOLORRANGE=FULL", "-f Deinterlace", "Ip XCOLORRANGE=FULL"},
      // Stable telecine is top field first, whatever the input said; inverse telecine is progressive.
      {"stable telecine of Ip", "Ip C420jpeg", "-f IVTC -c '" + telecine + "'", "It C420jpeg"},
      {"stable telecine of Ib", "Ib C420mpeg2", "-f IVTC -c '" + telecine + "'", "It C420mpeg2"},
      {"then a field filter", "Ib", "-f IVTC -c '" + telecine + "' -f FieldShift", "It"},
      {"then deinterlaced", "Ib", "-f IVTC -c '" + telecine + "' -f Deinterlace", "Ip"},
      {"manual stable telecine", "C420paldv", "-f 'IVTC Manual' -c 'Config(0, 2, \"ranges.txt\")'", "C420paldv It"},
      {"inverse telecine", "Ib", "-f IVTC -c '" + progressive + "'", "Ip"},
      // A new sampling: the XYSCSS tag follows C.
      {"up-sampled", "Ip C420jpeg XYSCSS=420JPEG", "-f AutoYUY2", "Ip C422 XYSCSS=422"},
      // A range conversion replaces the input's tag with the range it made.
      {"full made limited", "Ip XCOLORRANGE=FULL", "-f ColorSpaceConvert -c 'Config(1, 1, 1, 0, 1)'",
       "Ip XCOLORRANGE=LIMITED"},
      {"limited made full", "Ip XCOLORRANGE=LIMITED", "-f ColorSpaceConvert -c 'Config(1, 1, 0, 1, 1)'",
       "Ip XCOLORRANGE=FULL"},
  };
  WriteFile(dir / "ranges.txt", "0 99999 2\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const bool wide = c.tags.find("C422") != std::string::npos;
    std::string clip = "YUV4MPEG2 W64 H48 F25:1 " + c.tags + "\n";
    for (int n = 0; n < 4; ++n) clip += "FRAME\n" + (wide ? frame + frame.substr(0, 64 * 48 / 2) : frame);
    WriteFile(dir / "in.y4m", clip);
    const auto r = RunRunner(dir, "-q -i in.y4m -o out.y4m " + c.chain);
    ASSERT_EQ(0, r.exitCode) << r.err;
    // The tags after the size and rate.
    const std::string header = HeaderOf(dir / "out.y4m");
    EXPECT_EQ(c.expected, header.substr(header.find(' ', header.find(" F") + 1) + 1, c.expected.size())) << header;
  }
  // Raw video in, Y4M out: the stable telecine's order is named.
  WriteFile(dir / "in.yuv", frame + frame);
  ASSERT_EQ(0, RunRunner(dir, "-q --raw 64x48:yuv420p -i in.yuv -o out.y4m -f IVTC -c '" + telecine + "'").exitCode);
  EXPECT_THAT(HeaderOf(dir / "out.y4m"), HasSubstr(" It "));
  // What a reader makes of a deinterlaced clip, and of a FieldShift one.
  dir.MakeClip("made.y4m", "yuv420p", 64, 48, 4);
  ASSERT_EQ(0, dir.Shell("ffmpeg -v error -nostdin -i made.y4m -vf tinterlace=interleave_top -f yuv4mpegpipe it.y4m")
                   .exitCode);
  ASSERT_THAT(HeaderOf(dir / "it.y4m"), HasSubstr(" It "));
  const std::pair<const char*, const char*> probes[] = {{"-f Deinterlace", "progressive"}, {"-f FieldShift", "tt"}};
  for (const auto& [chain, order] : probes) {
    SCOPED_TRACE(chain);
    ASSERT_EQ(0, RunRunner(dir, std::string("-q -i it.y4m -o probed.y4m ") + chain).exitCode);
    const auto probe = dir.Shell("ffprobe -v error -show_entries stream=field_order -of csv=p=0 probed.y4m");
    EXPECT_EQ(std::string(order) + "\n", probe.out);
  }
}

}  // namespace

// An output named for Y4M gets Y4M and one named for a container gets nothing:
// each is refused before a byte is written, with the way to what the name
// promises; a raw name takes raw video.
TEST(RunnerOutput, TheNameSaysWhatTheFileHolds) {
  KEVRA_REQUIRE_FFMPEG();
  ClipDir dir;
  dir.MakeClip("in.y4m", "yuv420p", 32, 16, 3);
  const std::string packed = " -f AutoYUY2 -c 'Config(0, 0, 4, 1)'";
  const std::pair<std::string, std::string> refused[] = {
      {"-o o.y4m" + packed,
       "o.y4m: the chain gives yuyv422, which no Y4M colour space carries, so the output would be raw video without "
       "a Y4M header; for Y4M give AutoYUY2 output format 2 (planar 4:2:2); for raw video name the file otherwise "
       "(o.yuyv422); or pipe into ffmpeg: -o - | ffmpeg -f rawvideo -pix_fmt yuyv422 -s 32x16 -r 25/1 -i - out.mp4"},
      {"-o sub/../o.Y4M -f RGBConvert", "for Y4M end the chain with RGBConvert (planar YCbCr)"},
      {"-o o.y4m --raw-out", "o.y4m: --raw-out writes raw yuv420p without a Y4M header"},
      {"-o o.mp4", "o.mp4: kevra-run writes only Y4M, no mp4 container; write to standard output and let ffmpeg "
                   "encode it: -o - | ffmpeg -i - o.mp4"},
      {"-o o.MKV" + packed, "-o - | ffmpeg -f rawvideo -pix_fmt yuyv422 -s 32x16 -r 25/1 -i - o.MKV"},
      {"-o o.avi", "no avi container"},
      {"-o o.mov", "no mov container"},
  };
  fs::create_directory(dir / "sub");
  for (const auto& [arguments, message] : refused) {
    SCOPED_TRACE(arguments);
    const auto r = RunRunner(dir, "-i in.y4m " + arguments);
    EXPECT_EQ(1, r.exitCode);
    EXPECT_THAT(r.err, HasSubstr(message));
    EXPECT_EQ(2u, dir.Files().size()) << "a file was written";  // in.y4m and sub
  }
  const auto raw = RunRunner(dir, "-q -i in.y4m -o o.yuyv" + packed);
  ASSERT_EQ(0, raw.exitCode) << raw.err;
  EXPECT_EQ(3u * 32 * 16 * 2, ReadFile(dir / "o.yuyv").size());
}
