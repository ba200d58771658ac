// kevra-run end to end, on clips ffmpeg makes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "clip_helper.h"
#include "khost/host.h"

namespace {

using kevra_test::ClipDir;
using kevra_test::Quote;
using kevra_test::ReadFile;
using kevra_test::RunRunner;
using ::testing::HasSubstr;

// The empty chain copies every Y4M form the runner reads byte for byte, from a
// file and through pipes. (ffmpeg writes odd-width chroma rows of 16-bit
// streams half a sample short, so those are made even.)
TEST(Runner, EmptyChainCopiesY4mByteForByte) {
  KEVRA_REQUIRE_FFMPEG();
  ClipDir dir;
  // The height below is 35 and most widths are 67, so the subsampled formats have chroma planes
  // whose sizes must be rounded up: 4:2:0 at 67x35 has chroma of 34x18. gray16le keeps the odd
  // width because it has no chroma rows.
  const std::pair<const char*, int> clips[] = {{"yuv420p", 67}, {"yuv422p", 67},     {"yuv444p", 67},
                                               {"yuv411p", 67}, {"gray", 67},        {"yuv420p10le", 66},
                                               {"yuv444p16le", 66}, {"gray16le", 67}};
  for (const auto& [pixFmt, width] : clips) {
    SCOPED_TRACE(pixFmt);
    dir.MakeClip("in.y4m", pixFmt, width, 35, 4);
    const auto file = RunRunner(dir, "-q -i in.y4m -o out.y4m");
    ASSERT_EQ(0, file.exitCode) << file.err;
    EXPECT_EQ(ReadFile(dir / "in.y4m"), ReadFile(dir / "out.y4m"));
    // The closing cat makes the runner's standard output a pipe; a plain redirect would hand it a
    // regular file. Input and output are then both streams that cannot be seeked or sized in
    // advance.
    const auto pipe = dir.Shell("cat in.y4m | " + Quote(KEVRA_RUNNER_PATH) + " -q -i - -o - | cat > piped.y4m");
    ASSERT_EQ(0, pipe.exitCode) << pipe.err;
    EXPECT_EQ(dir.Md5("in.y4m"), dir.Md5("piped.y4m"));
    // Both runs are joined into one check, so a single character on standard error from either
    // fails it.
    EXPECT_EQ("", file.err + pipe.err);  // -q
  }
}

// Without a terminal the runner still reports its progress, but on standard error. The test looks
// for the final count and the rate, not for their exact layout.
TEST(Runner, ProgressLineOnStandardError) {
  KEVRA_REQUIRE_FFMPEG();
  ClipDir dir;
  dir.MakeClip("in.y4m", "yuv420p", 32, 32, 3);
  const auto r = RunRunner(dir, "-i in.y4m -o out.y4m");
  ASSERT_EQ(0, r.exitCode);
  EXPECT_THAT(r.err, HasSubstr("frame 3/3"));
  EXPECT_THAT(r.err, HasSubstr("fps"));
  // Standard output has to stay empty even when the video goes to a file, since with -o - it
  // carries the video itself and a stray line would corrupt the stream.
  EXPECT_EQ("", r.out);
}

// On a terminal the progress line gives the time taken and the time left, and
// the closing line clears what the progress line had past its own end.
TEST(Runner, ProgressOnATerminalShowsElapsedAndLeft) {
  KEVRA_REQUIRE_FFMPEG();
  ClipDir dir;
  if (dir.Shell("script --version").exitCode != 0) GTEST_SKIP() << "no script(1) to give the runner a terminal";
  dir.MakeClip("in.y4m", "yuv420p", 32, 32, 3);
  // script runs the command on a pseudo-terminal, -e passes on the command's exit status and
  // /dev/null takes the typescript. The inner Quote protects the runner's path in the shell that
  // script starts, the outer one makes the whole command a single argument. The terminal merges
  // standard error into standard output, so the checks below read r.out.
  const auto r = dir.Shell("script -qec " + Quote(Quote(KEVRA_RUNNER_PATH) + " -i in.y4m -o out.y4m") + " /dev/null");
  ASSERT_EQ(0, r.exitCode) << r.err;
  EXPECT_THAT(r.out, HasSubstr("\rframe 1/3  fps "));
  // Three frames of 32x32 are expected to finish within the first second, so both times read 0:00.
  // The carriage return after the blank shows that the next text is drawn over this line.
  EXPECT_THAT(r.out, ::testing::ContainsRegex("elapsed 0:00  left 0:00 \r"));
  // The escape sequence erases from the cursor to the end of the line. It must come right after
  // the carriage return, before the shorter closing line is printed, or the tail of the longer
  // progress line would stay visible.
  EXPECT_THAT(r.out, HasSubstr("\r\x1b[Kframe 3/3  fps "));
}

// The filters' settings texts are in an 8-bit character set: a UTF-8 locale
// gets them re-encoded, another as they are.
TEST(Runner, SettingsTextsInTheLocalesCharacterSet) {
  ClipDir dir;
  // The degree sign is the single byte B0 in the 8-bit text and the two bytes C2 B0 in UTF-8. The
  // blank after it in the literal also ends the hex escape, which would otherwise take in
  // following hex digits.
  const std::pair<const char*, const char*> cases[] = {{"C.UTF-8", "Hue : +0\xC2\xB0 Bright"},
                                                       {"C", "Hue : +0\xB0 Bright"}};
  for (const auto& [locale, text] : cases) {
    SCOPED_TRACE(locale);
    // Two filters are described in one run: the first has a settings text that depends on the
    // locale, the second a path typed by the user that must not. LC_ALL is set for this command
    // only and overrides the other locale variables.
    const auto r = dir.Shell(std::string("LC_ALL=") + locale + " " + Quote(KEVRA_RUNNER_PATH) +
                             " --describe -f Sat/Hue/Bright/Contr -f Deinterlace -c 'Config(1, 1, 1, \"r\xC3\xA9.txt\")'");
    ASSERT_EQ(0, r.exitCode) << r.err;
    EXPECT_THAT(r.out, HasSubstr(text));
    // Re-encoding the path as if it were 8-bit text would turn C3 A9 into C3 83 C2 A9, and the
    // printed call would name another file.
    EXPECT_THAT(r.out, HasSubstr("\"r\xC3\xA9.txt\")"));  // a UTF-8 path stays
  }
}

// --help ends with an example that runs as written, the exit codes and where
// the README is.
TEST(Runner, HelpEndsWithAnExampleTheExitCodesAndTheReadme) {
  KEVRA_REQUIRE_FFMPEG();
  ClipDir dir;
  const auto help = RunRunner(dir, "--help");
  ASSERT_EQ(0, help.exitCode);
  const size_t example = help.out.find("Example");
  // The offsets below are computed from this position, so the test has to stop here if the heading
  // is absent.
  ASSERT_NE(std::string::npos, example) << help.out;
  // The example starts on the line after the one that holds the heading and runs up to the next
  // blank line, so the help text must keep a blank line after it and none inside it.
  const size_t first = help.out.find('\n', example) + 1;
  const std::string pipeline = help.out.substr(first, help.out.find("\n\n", first) - first);
  const size_t codes = help.out.find("Exit status:\n");
  EXPECT_GT(codes, first);
  // The leading line break in the first three texts ties each code to the start of a line, so a
  // digit elsewhere in the help cannot match.
  for (const char* line : {"\n  0 ", "\n  1 ", "\n  128 + N ", "130 SIGINT"})
    EXPECT_THAT(help.out.substr(codes), HasSubstr(line));
  EXPECT_THAT(help.out.substr(codes), HasSubstr("share/doc/kevra/README.md"));

  // The example is run unchanged, so the file names are fixed by the help text: it reads in.mp4
  // and has to leave out.mp4.
  dir.MakeClip("in.y4m", "yuv420p", 64, 48, 4);
  ASSERT_EQ(0, dir.Shell("ffmpeg -v error -nostdin -i in.y4m in.mp4").exitCode);
  const std::string path = std::filesystem::path(KEVRA_RUNNER_PATH).parent_path().string();
  // The runner's directory goes first on the PATH so that the bare command name in the example
  // finds this build. With pipefail a failure in any stage of the pipeline counts, not just one in
  // the last, and /dev/null keeps the commands from waiting on the test's own input.
  const auto run = dir.Shell("PATH=" + Quote(path) + ":\"$PATH\" bash -e -o pipefail -c " + Quote(pipeline) +
                             " </dev/null");
  ASSERT_EQ(0, run.exitCode) << pipeline << run.err;
  EXPECT_TRUE(std::filesystem::exists(dir / "out.mp4"));
}

// Packed BGRA has no Y4M form, so both ends are raw video and the size and rate come from --raw
// alone. A 33x17 frame is 33 * 17 * 4 = 2244 bytes with no row padding; any padding added or
// dropped would shift the bytes that follow. The rate is given as a fraction to cover that
// spelling as well.
TEST(Runner, RawBgraPipeRoundTrip) {
  KEVRA_REQUIRE_FFMPEG();
  ClipDir dir;
  dir.MakeClip("in.bgra", "bgra", 33, 17, 3, "rawvideo");
  const auto r = RunRunner(dir, "-q --raw 33x17:bgra:30000/1001 -i - -o - < in.bgra > out.bgra");
  ASSERT_EQ(0, r.exitCode) << r.err;
  EXPECT_EQ(ReadFile(dir / "in.bgra"), ReadFile(dir / "out.bgra"));
}

// Raw 4:2:0 in comes out as Y4M that ffmpeg reads back to the same samples, and
// --raw-out strips a Y4M stream to ffmpeg's raw form.
TEST(Runner, RawAndY4mConvertBothWays) {
  KEVRA_REQUIRE_FFMPEG();
  ClipDir dir;
  dir.MakeClip("in.y4m", "yuv420p", 35, 21, 3);
  // ffmpeg makes the reference, so the runner's raw layout is held against an independent one. At
  // 35x21 a frame is 735 luma bytes and two chroma planes of 18x11, 735 + 2 * 198 = 1131 bytes.
  ASSERT_EQ(0, dir.Shell("ffmpeg -v error -nostdin -i in.y4m -f rawvideo ref.yuv").exitCode);

  const auto toRaw = RunRunner(dir, "-q --raw-out -i in.y4m -o out.yuv");
  ASSERT_EQ(0, toRaw.exitCode) << toRaw.err;
  EXPECT_EQ(ReadFile(dir / "ref.yuv"), ReadFile(dir / "out.yuv"));

  const auto toY4m = RunRunner(dir, "-q --raw 35x21:yuv420p:25 -i ref.yuv -o back.y4m");
  ASSERT_EQ(0, toY4m.exitCode) << toY4m.err;
  // rfind with position 0 can match only at the start of the text, which makes this a prefix test.
  // The tags after the rate are left open.
  EXPECT_EQ(0u, ReadFile(dir / "back.y4m").rfind("YUV4MPEG2 W35 H21 F25:1 ", 0));
  // The new Y4M file is decoded and compared by its samples and not byte for byte with in.y4m,
  // because its header may carry other tags than ffmpeg's.
  ASSERT_EQ(0, dir.Shell("ffmpeg -v error -nostdin -i back.y4m -f rawvideo back.yuv").exitCode);
  EXPECT_EQ(ReadFile(dir / "ref.yuv"), ReadFile(dir / "back.yuv"));
}

// A full-range raw input, by its pix_fmt name or by --range, gets the Y4M range tag.
TEST(Runner, FullRangeRawGetsTheRangeTag) {
  KEVRA_REQUIRE_FFMPEG();
  ClipDir dir;
  dir.MakeClip("in.yuv", "yuv420p", 16, 16, 2, "rawvideo");
  // Full range can be asked for by the pixel format's name or by the option. The last two rows
  // guard the other direction: neither an explicit limited range nor a matrix alone may produce
  // the full-range tag.
  const std::pair<const char*, bool> cases[] = {{"--raw 16x16:yuvj420p", true},
                                                {"--raw 16x16:yuv420p --range full", true},
                                                {"--raw 16x16:yuv420p --range limited", false},
                                                {"--raw 16x16:yuv420p --matrix 709", false}};
  for (const auto& [arguments, full] : cases) {
    SCOPED_TRACE(arguments);
    const auto r = RunRunner(dir, std::string("-q -i in.yuv -o out.y4m ") + arguments);
    ASSERT_EQ(0, r.exitCode) << r.err;
    const std::string out = ReadFile(dir / "out.y4m");
    const std::string header = out.substr(0, out.find('\n'));
    EXPECT_EQ(full, header.find(" XCOLORRANGE=FULL") != std::string::npos) << header;
    // What follows the header line is the raw samples plus the six bytes of "FRAME\n" before each
    // of the two frames: 2 * 384 + 2 * 6 = 780. This shows that the tag changes the header only
    // and that no sample is added or lost.
    EXPECT_EQ(ReadFile(dir / "in.yuv").size() + 2 * 6, out.size() - header.size() - 1);
  }
}

// Each row: index, display name, signature and, for the filters with a
// script method that are built, the arguments by name, one per letter.
TEST(Runner, ListShowsTheSixteenInRegistrationOrder) {
  ClipDir dir;
  const auto r = RunRunner(dir, "--list");
  ASSERT_EQ(0, r.exitCode) << r.err;
  // The module is loaded here as well, so the list is compared with the registration records
  // themselves and not with a copied table.
  auto module = khost::Module::Load(KEVRA_MODULE_PATH);
  // These are full display names, version included, and they are looked up by the record's name.
  // When a filter's version changes its entry must change too, or the filter is taken for one
  // without named arguments and its row fails. The names have to be spelled exactly as the module
  // spells them.
  const std::set<std::string> named = {"Deinterlace v6.1.3",  "FieldShift v3.2.2", "RemoveFrames v1.3.2",
                                       "Cross-Conversion Correction v1.4.2", "IVTC v6.6.3", "IVTC Manual v3.2.2",
                                       "WideSreen v2.4.2",    "ChromaShift v2.2.1", "AddBorder v1.4.3",
                                       "AutoYUY2 v4.1.3",     "ColorSpaceConvert v2.6.3", "RGBConvert v3.2.3",
                                       "Sat/Hue/Bright/Contr v4.5.3", "Median v3.5.3"};
  std::istringstream lines(r.out);
  std::string line;
  size_t index = 0;
  for (; std::getline(lines, line); ++index) {
    // Guards the indexing below: a list with more rows than the module has filters stops here
    // instead of reading past the end.
    ASSERT_LT(index, module->Registrations().size());
    const FilterDefinitionRecord* record = module->Registrations()[index].record;
    const ScriptObjectRecord* script = record->script;
    // A filter without a script object or without methods is listed with a dash. For the others
    // the signature of the first method is the one shown.
    const std::string signature = script && script->methods ? script->methods[0].signature : "-";
    std::istringstream fields(line);
    size_t shown = 99;
    fields >> shown;
    EXPECT_EQ(index, shown);
    // The blanks on both sides make the whole name match, so a name that is merely part of a
    // longer one does not pass.
    const std::string name = std::string("  ") + record->name + " ";
    ASSERT_THAT(line, HasSubstr(name));
    std::istringstream rest(line.substr(line.find(name) + name.size()));
    std::string shownSignature, call;
    rest >> shownSignature;
    // The call contains blanks, so it is read to the end of the line. With nothing after the
    // signature it stays empty, which is what the filters outside the set must show.
    std::getline(rest >> std::ws, call);
    EXPECT_EQ(signature, shownSignature) << line;
    if (!named.count(record->name)) {
      EXPECT_EQ("", call) << line;
      continue;
    }
    // This also ensures that the call is not empty before its last character is read.
    ASSERT_EQ(0u, call.rfind("Config(", 0)) << line;
    EXPECT_EQ(')', call.back()) << line;
    const size_t commas = static_cast<size_t>(std::count(call.begin(), call.end(), ','));
    // The signature has one character more than there are arguments, and the call has one comma
    // fewer. RemoveFrames takes three arguments: two commas, four characters, so 4 - 1 equals 2 +
    // 1. The count works only while no argument name contains a comma.
    EXPECT_EQ(signature.size() - 1, commas + 1) << line;
  }
  // The loop ends with the listing, so only this check notices missing rows at the end.
  EXPECT_EQ(16u, index);
}

// One failing command line. The arguments are put after -q as shell text, so they carry their own
// quoting, and the message needs to be only a part of what appears on standard error. With
// pipeFrom left null the runner is started without a pipe.
struct ErrorCase {
  const char* name;
  std::string arguments;
  std::string message;
  const char* pipeFrom = nullptr;  // a file fed through a pipe
};

// Each bad input ends with a message and a non-zero exit, and leaves no output
// file behind, nor a temporary one.
TEST(Runner, BadInputFailsClearlyAndWritesNothing) {
  KEVRA_REQUIRE_FFMPEG();
  ClipDir dir;
  dir.MakeClip("in.y4m", "yuv420p", 32, 16, 3);
  const std::string clip = ReadFile(dir / "in.y4m");
  // A frame of 32x16 4:2:0 is 768 bytes, so losing 100 cuts into the samples of the last of three
  // frames. Frames are counted from 0, hence "truncated frame 2" in the table.
  kevra_test::WriteFile(dir / "cut.y4m", clip.substr(0, clip.size() - 100));
  // Removing the 768 sample bytes and 3 more leaves the last frame with only "FRA" of its "FRAME"
  // line, so the input ends inside the tag and not inside the samples.
  kevra_test::WriteFile(dir / "cut-in-tag.y4m", clip.substr(0, clip.size() - 32 * 16 * 3 / 2 - 3));
  kevra_test::WriteFile(dir / "text.y4m", "hello, world\n");
  kevra_test::WriteFile(dir / "empty.y4m", "");
  kevra_test::WriteFile(dir / "bad-size.y4m", "YUV4MPEG2 W0 H16 F25:1\n");
  kevra_test::WriteFile(dir / "bad-colour.y4m", "YUV4MPEG2 W16 H16 F25:1 C420weird\n");
  // One whole 16x2 frame of 16 * 4 * 2 = 128 bytes and 5 bytes of the next, the figures that the
  // message for this file must give.
  kevra_test::WriteFile(dir / "odd.bgra", std::string(16 * 4 * 2 + 5, '\0'));
  kevra_test::WriteFile(dir / "one.bgra", std::string(16 * 16 * 4, '\0'));
  kevra_test::WriteFile(dir / "r.txt", "0 10 1\n\n");

  // Messages that end in a line break also pin the end of the runner's line, so nothing may follow
  // on it. The two that begin with "!" and a line break demand that the filter's own message comes
  // first and the runner's advice on the next line. A new row should write to out.y4m or out.bgra,
  // the names checked after each run.
  const ErrorCase cases[] = {
      {"not Y4M", "-i text.y4m -o out.y4m",
       "text.y4m is not a Y4M stream (no YUV4MPEG2 signature); kevra-run reads only Y4M and raw video: let ffmpeg "
       "decode it, ffmpeg -i text.y4m -f yuv4mpegpipe - | kevra-run -i - ..."},
      {"not Y4M through a pipe", "-i - -o out.y4m", "the standard input is not a Y4M stream", "text.y4m"},
      {"empty", "-i empty.y4m -o out.y4m", "empty.y4m is empty"},
      {"empty raw pipe", "--raw 16x16:bgra -i - -o out.bgra", "the standard input is empty", "empty.y4m"},
      {"Y4M given as raw", "--raw 32x16:yuv420p -i in.y4m -o out.y4m",
       "in.y4m is a Y4M stream (it begins with YUV4MPEG2), which --raw would read as raw video: leave out --raw"},
      {"Y4M piped as raw", "--raw 8x8:yuv420p -i - -o out.y4m", "the standard input is a Y4M stream", "in.y4m"},
      {"raw size without a format", "--raw 720x404 -i in.y4m -o out.y4m",
       "--raw 720x404: the pixel format is missing after the size"},
      {"unknown filter in other case", "-i in.y4m -o out.y4m -f deinterlace",
       "unknown filter 'deinterlace': did you mean 'Deinterlace'?"},
      {"unknown filter, a slip", "-i in.y4m -o out.y4m -f AutoYUV2", "did you mean 'AutoYUY2'?"},
      {"unknown filter, the start of a name", "-i in.y4m -o out.y4m -f Sat/Hue",
       "did you mean 'Sat/Hue/Bright/Contr'?"},
      {"describe without a filter", "--describe", "--describe prints the settings of the filters given with -f, and "
                                                  "none is given"},
      {"refused in the middle, RGB or packed 4:2:2", "-i in.y4m -o out.y4m -f Median -f InterlaceMotion",
       "InterlaceMotion v2.4.1 does not take yuv420p; it takes bgra, uyvy422, yuyv422 (AutoYUY2 before it turns 4:2:0 "
       "into yuyv422 (output format 0) or uyvy422 (1); or RGBConvert before it turns yuv420p into bgra)\n"},
      {"refused in the middle, YCbCr", "-i in.y4m -o out.y4m -f RGBConvert -f 'Cross-Conversion Correction'",
       "yuvj411p (RGBConvert before it turns bgra into planar YCbCr); in Y4M:"},
      {"refused in the middle, planar 4:2:2", "-i in.y4m -o out.y4m -f AutoYUY2 -c 'Config(0, 0, 4, 1)' -f RGBConvert",
       "yuv420p12le (AutoYUY2 with output format 2 gives yuv422p in place of yuyv422); in Y4M:"},
      {"bad size", "-i bad-size.y4m -o out.y4m", "bad Y4M header: width '0'"},
      {"unknown colour space", "-i bad-colour.y4m -o out.y4m", "unsupported Y4M colour space C420weird"},
      {"truncated frame", "-i cut.y4m -o out.y4m", "truncated frame 2"},
      {"truncated in FRAME tag", "-i cut-in-tag.y4m -o out.y4m", "truncated frame 2"},
      {"truncated raw frame", "--raw 16x2:bgra -i odd.bgra -o out.bgra", "truncated frame 1: the input ends 5 bytes into its 128 bytes"},
      {"truncated pipe", "-i - -o out.y4m", "truncated frame 2", "cut.y4m"},
      {"missing input", "-i none.y4m -o out.y4m", "cannot open none.y4m"},
      {"unknown filter", "-i in.y4m -o out.y4m -f Nothing", "unknown filter 'Nothing'"},
      {"text for an integer", "-i in.y4m -o out.y4m -f RemoveFrames -c 'Config(1, \"2\", 3)'",
       "RemoveFrames v1.3.2: argument 2 (removed) of Config must be an integer"},
      {"integer for a text", "-i in.y4m -o out.y4m -f 'IVTC Manual' -c 'Config(1, 2, 3)'",
       "argument 3 (range file) of Config must be a text"},
      {"too few arguments", "-i in.y4m -o out.y4m -f RemoveFrames -c 'Config(1, 2)'",
       "Config takes 3 arguments (offset: integer, removed: integer, period: integer), 2 given"},
      {"other method", "-i in.y4m -o out.y4m -f RemoveFrames -c 'Setup(1, 2, 3)'", "unknown method 'Setup'"},
      {"no script method", "-i in.y4m -o out.y4m -f InterlaceMotion -c 'Config()'",
       "InterlaceMotion v2.4.1 has no script method"},
      {"each -c configures the -f before it",
       "-i in.y4m -o out.y4m -f RemoveFrames -c 'Config(1, 2, 7)' -f 'Cross-Conversion Correction' -c 'Config(1, 2)'",
       "Cross-Conversion Correction v1.4.2: Config takes 1 argument (phase: integer), 2 given"},
      {"two -c for one -f", "-i in.y4m -o out.y4m -f RemoveFrames -c 'Config(1, 2, 7)' -c 'Config(1, 2, 7)'",
       "one -c per -f (RemoveFrames has two)"},
      {"-c before -f", "-i in.y4m -o out.y4m -c 'Config(1)' -f RemoveFrames", "a -c must follow the -f"},
      {"unknown cpu", "-i in.y4m -o out.y4m --cpu fast", "unknown CPU level 'fast'"},
      {"bad raw spec", "--raw 16x:bgra -i in.y4m -o out.y4m", "--raw 16x:bgra: height must be 1 to 32768"},
      {"unknown raw format", "--raw 16x16:rgb555 -i in.y4m -o out.y4m", "unknown pixel format 'rgb555'"},
      {"bad matrix", "--matrix 2020 -i in.y4m -o out.y4m", "--matrix"},
      {"host version too old", "--host-version 11 -i in.y4m -o out.y4m -f RemoveFrames",
       "RemoveFrames v1.3.2 takes no pixel format at host interface version 11: the filters need --host-version 12 "
       "or later"},
      // Below the version a filter needs it refuses to start, and the runner names the version.
      {"host version below what RemoveFrames needs", "--host-version 13 -i in.y4m -o out.y4m -f RemoveFrames",
       "!\nkevra-run: RemoveFrames v1.3.2 needs --host-version 14 or later\n"},
      {"host version below what Deinterlace's mode 5 needs",
       "--host-version 12 -i in.y4m -o out.y4m -f Deinterlace -c 'Config(0, 0, 1, \"\")' -f Deinterlace -c 'Config(5, 0, 1, \"\")'",
       "!\nkevra-run: Deinterlace v6.1.3 needs --host-version 14 or later\n"},
      {"refused format, raw only", "-i in.y4m -o out.y4m -f InterlaceMotion",
       "InterlaceMotion v2.4.1 does not take yuv420p; it takes bgra, uyvy422, yuyv422, which no Y4M colour space "
       "carries (give raw video with --raw)"},
      {"refused format, Y4M too", "--raw 16x16:bgra -i one.bgra -o out.y4m -f 'Cross-Conversion Correction'",
       "Cross-Conversion Correction v1.4.2 does not take bgra; it takes gray, uyvy422, yuyv422, yuv444p, yuv422p, "
       "yuv420p, yuv411p, yuv410p, yuvj444p, yuvj422p, yuvj420p, yuvj411p; in Y4M: C420jpeg, C420mpeg2, C420paldv, "
       "C420, C422, C444, C411, Cmono"},
      {"an output frame the runner could not read back", "-i in.y4m -o out.y4m -f AddBorder -c 'Config(0, 32753, 0, 0, 0, 0, 0)'",
       "kevra-run: AddBorder v1.4.3: its output frame would be 32x32770, larger than the host takes (at most 32768 "
       "pixels on a side)\n"},
      {"a border below 0", "-i in.y4m -o out.y4m -f AddBorder -c 'Config(0, -2, 0, 0, 0, 0, 0)'",
       "kevra-run: AddBorder v1.4.3: The bottom border (-2) is below 0!\n"},
      {"option parser", "-i in.y4m -o out.y4m --host-version 2147483648", "kevra-run: Could not convert"},
      {"option parser, unknown option", "-i in.y4m -o out.y4m --fast", "kevra-run: The following argument"},
      {"path longer than the filter keeps",
       "-i in.y4m -o out.y4m -f FieldShift -c 'Config(1, 1, \"" + std::string(1100, 'x') + "\")'",
       "FieldShift v3.2.2: argument 3 (range_file) of Config is a text of 1100 characters; the filter keeps only the "
       "first 1023"},
      {"quote in a path", "-i in.y4m -o out.y4m -f Deinterlace -c 'Config(1, 1, 1, \"my \\\"clip\\\".txt\")'",
       "Deinterlace v6.1.3: argument 4 (range_file) of Config holds a double quote"},
      {"range-file line error names the file", "-i in.y4m -o out.y4m -f FieldShift -c 'Config(1, 1, \"r.txt\")'",
       "FieldShift v3.2.2: Error in file on line 2. (range file r.txt)"},
      {"message raised by a filter", "-i in.y4m -o out.y4m -f RemoveFrames -c 'Config(0, 5, 5)'",
       "kevra-run: RemoveFrames v1.3.2: Incorrect parameters!\n"},
      {"output is input", "-i in.y4m -o ./in.y4m", "is the input file"},
      {"no output", "-i in.y4m", "-i IN and -o OUT are required"},
  };
  // All rows share one directory and its input files, so a run that altered or left a file would
  // disturb later rows as well as the count at the end.
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The runner is the last command of the pipeline, so the exit code is its own and not that of
    // cat.
    const auto r = c.pipeFrom ? dir.Shell(std::string("cat ") + c.pipeFrom + " | " + Quote(KEVRA_RUNNER_PATH) +
                                          " -q " + c.arguments)
                              : RunRunner(dir, "-q " + c.arguments);
    // The code must be exactly 1: a run ended by a signal would give 128 or more and must not pass
    // as an orderly refusal.
    EXPECT_EQ(1, r.exitCode);
    EXPECT_THAT(r.err, HasSubstr(c.message));
    EXPECT_FALSE(std::filesystem::exists(dir / "out.y4m"));
    EXPECT_FALSE(std::filesystem::exists(dir / "out.bgra"));
  }
  // One row names the input as its output through another spelling, ./in.y4m. The clip must
  // survive that, and every other row too.
  EXPECT_EQ(clip, ReadFile(dir / "in.y4m"));
  // The ten are in.y4m and the nine files written above; a row that needs another input file has
  // to raise this number.
  EXPECT_EQ(10u, dir.Files().size()) << "a temporary output stayed behind";

  // A failed run keeps what was at the output path before, and a pipe gets
  // only whole frames (here none: the input is checked first).
  kevra_test::WriteFile(dir / "out.y4m", "earlier");
  EXPECT_NE(0, RunRunner(dir, "-q -i cut.y4m -o out.y4m").exitCode);
  EXPECT_EQ("earlier", ReadFile(dir / "out.y4m"));
  // The shell creates piped.y4m before the runner starts, so the file exists either way and its
  // content is what counts. cut.y4m holds two whole frames, and still neither they nor a header
  // may come out.
  EXPECT_NE(0, RunRunner(dir, "-q -i cut.y4m -o - > piped.y4m").exitCode);
  EXPECT_EQ("", ReadFile(dir / "piped.y4m"));
}

// Describing needs neither -i nor -o, so no clip is made. InterlaceMotion has no script method but
// must still get its settings block.
TEST(Runner, DescribePrintsSettingsAndScriptCall) {
  ClipDir dir;
  const auto r = RunRunner(dir, "--describe -f 'Cross-Conversion Correction' -f InterlaceMotion");
  ASSERT_EQ(0, r.exitCode) << r.err;
  EXPECT_THAT(r.out, HasSubstr("Cross-Conversion Correction v1.4.2\n  settings:"));
  EXPECT_THAT(r.out, HasSubstr("InterlaceMotion v2.4.1\n  settings:"));
  EXPECT_THAT(r.out, HasSubstr("  script: "));
}

// The script call --describe prints configures the filter the same way
// again through -c: backslashes, blanks and long paths included.
TEST(Runner, DescribedCallsReadBack) {
  ClipDir dir;
  // Two levels of escaping meet here. Four backslashes in the source are two in the script text
  // and one in the path, so the third row stands for a path with two backslashes in a row. The
  // 1023 characters are the longest path accepted: the error table above has 1100 refused with
  // that limit in its message.
  const std::pair<const char*, std::string> cases[] = {
      {"Deinterlace", "Config(3, 1, 0, \"C:\\\\clips\\\\my ranges.txt\")"},
      {"Deinterlace", "Config(-1, 7, 0, \"" + std::string(1023, 'p') + "\")"},
      {"FieldShift", "Config(2, 1, \"a\\\\\\\\b\")"},
      {"RemoveFrames", "Config(0, 2, 7)"},
      {"Cross-Conversion Correction", "Config(9)"},
  };
  for (const auto& [filter, call] : cases) {
    // Cut to 60 characters so that the long path does not fill the trace.
    SCOPED_TRACE(call.substr(0, 60));
    // Describes the filter configured by the given call and returns the call that is printed,
    // without its label; the 10 is the length of "  script: ". The result is empty if no such line
    // was printed.
    const auto script = [&](const std::string& text) {
      const auto r = RunRunner(dir, std::string("--describe -f '") + filter + "' -c " + Quote(text));
      EXPECT_EQ(0, r.exitCode) << r.err;
      const size_t at = r.out.find("  script: ");
      return at == std::string::npos ? std::string() : r.out.substr(at + 10, r.out.find('\n', at) - at - 10);
    };
    const std::string first = script(call);
    // Without this check two runs that print no script line would compare equal.
    ASSERT_FALSE(first.empty());
    // The printed call is fed back and must come out unchanged. It is not compared with the call
    // from the table, so the runner is free to write the same settings in its own form.
    EXPECT_EQ(first, script(first));
  }
}

}  // namespace
