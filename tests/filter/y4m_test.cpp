// Y4M headers, the format codes files map to, and the frame cache the runner reads through.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>

#include "khost/clip.h"
#include "khost/formats.h"
#include "khost/pipeline.h"
#include "khost/y4m.h"

namespace {

using namespace khost;

struct Mapping {
  const char* name;
  bool bt709, full;
  int32_t code;
  int depth;
};

TEST(Y4mHeader, ReadsSizeRateColourAndRange) {
  const Y4mHeader h = ParseY4mHeader("YUV4MPEG2 W720 H576 F30000:1001 It A16:15 C420mpeg2 XYSCSS=420MPEG2 XCOLORRANGE=FULL");
  EXPECT_EQ(720, h.width);
  EXPECT_EQ(576, h.height);
  EXPECT_EQ(30000u, h.rateNumerator);
  EXPECT_EQ(1001u, h.rateDenominator);
  EXPECT_EQ("420mpeg2", h.colour);
  EXPECT_EQ(std::optional<bool>(true), h.fullRange);
  EXPECT_EQ(8u, h.tokens.size());
  EXPECT_EQ('t', h.interlacing);
  EXPECT_FALSE(ParseY4mHeader("YUV4MPEG2 W2 H2").fullRange.has_value());
  EXPECT_EQ(0, ParseY4mHeader("YUV4MPEG2 W2 H2").interlacing);
  EXPECT_EQ(std::optional<bool>(false), ParseY4mHeader("YUV4MPEG2 W2 H2 XCOLORRANGE=LIMITED").fullRange);
  EXPECT_EQ(32768, ParseY4mHeader("YUV4MPEG2 W32768 H32768").width);
  EXPECT_EQ(32768, ParseY4mHeader("YUV4MPEG2 W32768 H32768").height);
}

TEST(Y4mHeader, RejectsWhatIsNoHeader) {
  const std::pair<std::string, const char*> cases[] = {
      {"YUV4MPEG W2 H2", "not a Y4M stream"},
      {"YUV4MPEG2X W2 H2", "not a Y4M stream"},
      {"YUV4MPEG2 H2 F25:1", "bad Y4M header: no frame size (W and H tags)"},
      {"YUV4MPEG2 W0 H2", "bad Y4M header: width '0' (1 to 32768)"},
      {"YUV4MPEG2 W32769 H2", "bad Y4M header: width '32769' (1 to 32768)"},
      {"YUV4MPEG2 W2 H-2", "bad Y4M header: height '-2' (1 to 32768)"},
      {"YUV4MPEG2 W2 H0", "bad Y4M header: height '0' (1 to 32768)"},
      {"YUV4MPEG2 W2 H32769", "bad Y4M header: height '32769' (1 to 32768)"},
      {"YUV4MPEG2 W2 H2 F25", "bad Y4M header: frame rate '25'"},
      {"YUV4MPEG2 W2 H2 F25:0", "bad Y4M header: frame rate '25:0'"},
      // Bytes that would garble the message are shown escaped.
      {"YUV4MPEG2 W2 H2\r", "bad Y4M header: height '2\\r' (1 to 32768)"},
      {std::string("YUV4MPEG2 W6\0 H2", 17), "bad Y4M header: width '6\\0' (1 to 32768)"},
      {"YUV4MPEG2 W2 H2 F25:1\x1b", "bad Y4M header: frame rate '25:1\\x1b'"},
  };
  for (const auto& [line, message] : cases) {
    SCOPED_TRACE(message);
    try {
      ParseY4mHeader(line);
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(0u, std::string(e.what()).rfind(message, 0)) << e.what();
    }
  }
}

TEST(Y4mHeader, WritingKeepsTheOtherTagsInPlace) {
  const Y4mHeader h = ParseY4mHeader("YUV4MPEG2 W720 H576 F25:1 It A16:15 C420jpeg XYSCSS=420JPEG");
  EXPECT_EQ("YUV4MPEG2 W704 H576 F25:2 It A16:15 C420jpeg XYSCSS=420JPEG\n",
            WriteY4mHeader(h, 704, 576, 25, 2, "420jpeg", std::nullopt));
  // A new sampling: the XYSCSS tag beside C says it too.
  EXPECT_EQ("YUV4MPEG2 W720 H576 F25:1 It A16:15 C422 XYSCSS=422 XCOLORRANGE=FULL\n",
            WriteY4mHeader(h, 720, 576, 25, 1, "422", true));
  EXPECT_EQ("YUV4MPEG2 W720 H576 F25:1 It A16:15 C444p10 XYSCSS=444P10\n",
            WriteY4mHeader(h, 720, 576, 25, 1, "444p10", std::nullopt));
  EXPECT_EQ("YUV4MPEG2 W720 H576 F25:1 It A16:15 Cmono\n", WriteY4mHeader(h, 720, 576, 25, 1, "mono", std::nullopt));
  const Y4mHeader ranged = ParseY4mHeader("YUV4MPEG2 W8 H8 XCOLORRANGE=FULL F25:1");
  EXPECT_EQ("YUV4MPEG2 W8 H8 XCOLORRANGE=LIMITED F25:1\n", WriteY4mHeader(ranged, 8, 8, 25, 1, "", false));
  EXPECT_EQ("YUV4MPEG2 W8 H8 XCOLORRANGE=FULL F25:1\n", WriteY4mHeader(ranged, 8, 8, 25, 1, "", std::nullopt));
  EXPECT_EQ("YUV4MPEG2 W8 H4 F30:1 Ip A0:0 Cmono\n", WriteY4mHeader(Y4mHeader{}, 8, 4, 30, 1, "mono", std::nullopt));
  // A letter for the I tag replaces it where it stands, or comes after the rate.
  EXPECT_EQ("YUV4MPEG2 W720 H576 F25:1 Ip A16:15 C420jpeg XYSCSS=420JPEG\n",
            WriteY4mHeader(h, 720, 576, 25, 1, "420jpeg", std::nullopt, 'p'));
  EXPECT_EQ("YUV4MPEG2 W8 H8 XCOLORRANGE=FULL F25:1 Ib\n", WriteY4mHeader(ranged, 8, 8, 25, 1, "", std::nullopt, 'b'));
}

// Interlaced 4:2:0 goes into the host's interlaced codes of its matrix and
// range, and back to progressive 4:2:0 with the same names.
TEST(Formats, InterlacedFourTwoZeroCodes) {
  const Mapping cases[] = {
      {"420jpeg", false, false, 45, 8}, {"420mpeg2", false, true, 46, 8}, {"420paldv", true, false, 47, 8},
      {"", true, true, 48, 8},          {"422", false, false, 14, 8},     {"420p10", false, false, 60, 10},
  };
  for (const Mapping& m : cases) {
    SCOPED_TRACE(m.name);
    const auto f = Y4mFormat(m.name, {m.bt709, m.full, true});
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(m.code, f->code);
    EXPECT_EQ(m.depth, f->depth);
  }
  EXPECT_EQ("420jpeg", Y4mColour({45, 8}).value_or("-"));
  EXPECT_EQ("yuv420p", RawFormatName({47, 8}).value_or("-"));
  EXPECT_EQ("yuvj420p", RawFormatName({56, 8}).value_or("-"));
  const std::pair<int32_t, int32_t> progressive[] = {{45, 15}, {50, 35}, {55, 28}, {48, 42}, {15, 15}, {14, 14}};
  for (const auto& [code, expected] : progressive) {
    EXPECT_EQ(expected, ProgressiveCode(code)) << code;
    EXPECT_EQ(code >= 45, IsInterlacedCode(code)) << code;
  }
  EXPECT_EQ(std::optional<int32_t>(49), InterlacedCode(15, 52));
  EXPECT_EQ(std::optional<int32_t>(56), InterlacedCode(42, 53));
  EXPECT_EQ(std::nullopt, InterlacedCode(14, 45));
  EXPECT_EQ(std::nullopt, InterlacedCode(15, 15));
}

// The names a refusal lists: --raw names under the run's colour choice, and Y4M tags.
TEST(Formats, NamesOfCodes) {
  const FormatNames packed = NamesOf({8, 10, 11}, {});
  EXPECT_EQ((std::vector<std::string>{"bgra", "uyvy422", "yuyv422"}), packed.raw);
  EXPECT_TRUE(packed.y4m.empty());
  const FormatNames planar = NamesOf({15, 61, 60}, {});
  EXPECT_EQ((std::vector<std::string>{"gray16le", "gray10le", "gray12le", "yuv420p", "yuv420p16le", "yuv420p10le",
                                      "yuv420p12le"}),
            planar.raw);
  EXPECT_EQ((std::vector<std::string>{"C420jpeg", "C420mpeg2", "C420paldv", "C420", "C420p16", "Cmono16", "C420p9",
                                      "C420p10", "C420p12", "C420p14", "Cmono9", "Cmono10", "Cmono12"}),
            planar.y4m);
  // 709 limited 4:2:0 is not 601's code; the full-range name is full under any choice.
  EXPECT_EQ((std::vector<std::string>{"yuvj420p"}), NamesOf({42}, {true, false}).raw);
}

TEST(Formats, Y4mTagsMapToPlanarCodes) {
  const Mapping cases[] = {
      {"", false, false, 15, 8},        {"420jpeg", false, false, 15, 8}, {"420mpeg2", true, false, 28, 8},
      {"420paldv", false, true, 35, 8}, {"420", true, true, 42, 8},       {"422", false, false, 14, 8},
      {"422", true, true, 41, 8},       {"444", false, false, 13, 8},     {"444", true, false, 26, 8},
      {"411", false, false, 16, 8},     {"411", true, true, 43, 8},       {"mono", true, false, 9, 8},
      {"mono", false, true, 24, 8},     {"420p16", true, true, 60, 16},   {"422p10", false, false, 59, 10},
      {"444p12", false, false, 58, 12}, {"mono16", false, false, 61, 16}, {"mono10", false, true, 61, 10},
  };
  for (const Mapping& m : cases) {
    SCOPED_TRACE(m.name);
    const auto f = Y4mFormat(m.name, {m.bt709, m.full});
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(m.code, f->code);
    EXPECT_EQ(m.depth, f->depth);
    // Each code maps back to a tag of its layout and depth.
    const auto back = Y4mFormat(*Y4mColour(*f), {m.bt709, m.full});
    EXPECT_EQ(f->code, back->code);
    EXPECT_EQ(f->depth, back->depth);
  }
  EXPECT_FALSE(Y4mFormat("420weird", {}).has_value());
  EXPECT_FALSE(Y4mColour({8, 8}).has_value());   // RGB32 has no Y4M form
  EXPECT_FALSE(Y4mColour({11, 8}).has_value());  // nor YUYV
}

TEST(Formats, RawNamesMapToCodes) {
  const Mapping cases[] = {
      {"bgra", true, true, 8, 8},          {"yuyv422", false, false, 11, 8},   {"yuyv422", true, true, 39, 8},
      {"uyvy422", false, false, 10, 8},    {"uyvy422", true, false, 22, 8},    {"bgra64le", false, false, 57, 16},
      {"gray", false, false, 9, 8},        {"gray16le", false, false, 61, 16}, {"yuv420p", false, false, 15, 8},
      {"yuvj420p", false, false, 35, 8},   {"yuv410p", true, false, 30, 8},    {"yuv422p10le", false, false, 59, 10},
      {"yuva420p", false, false, 74, 8},   {"yuva444p16le", false, false, 75, 16},
      {"bgra64", false, false, 57, 16},    {"yuv420p16", false, false, 60, 16},  // byte order left to ffmpeg
  };
  for (const Mapping& m : cases) {
    SCOPED_TRACE(m.name);
    const auto f = RawFormat(m.name, {m.bt709, m.full});
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(m.code, f->code);
    EXPECT_EQ(m.depth, f->depth);
    EXPECT_EQ(f->code, RawFormat(*RawFormatName(*f), {m.bt709, m.full})->code);
  }
  EXPECT_FALSE(RawFormat("rgb24", {}).has_value());
}

TEST(Formats, RawSpecReadsSizeFormatAndRate) {
  const RawSpec s = ParseRawSpec("1920x1080:yuyv422:30000/1001", {true, false});
  EXPECT_EQ(1920, s.width);
  EXPECT_EQ(1080, s.height);
  EXPECT_EQ(25, s.format.code);
  EXPECT_EQ(30000u, s.rateNumerator);
  EXPECT_EQ(1001u, s.rateDenominator);
  EXPECT_EQ(25u, ParseRawSpec("2x2:bgra", {}).rateNumerator);
  for (const char* bad : {"2x2", "x2:bgra", "2x0:bgra", "2x2:bgra:0", "2x2:bgra:0/1", "2x2:bgra:25/0", "2x2:bgra:25:0",
                          "2x2:rgb24", "99999x2:bgra", "2x2:bgra:1/x"})
    EXPECT_THROW(ParseRawSpec(bad, {}), std::invalid_argument) << bad;
}

// Reads a whole Y4M stream from a file, or through a pipe, frame by frame or
// through the threads that read ahead: the frame count, or the message of the
// failure.
std::string ReadAll(const std::string& bytes, bool piped, const char* name, bool ahead = false) {
  int fds[2];
  std::string path = std::string("/tmp/kevra-y4m-") + std::to_string(getpid()) + "-" + name;
  std::thread feeder;
  if (piped) {
    if (pipe(fds) != 0) return "no pipe";
    feeder = std::thread([&] {
      for (size_t at = 0; at < bytes.size();) {
        const ssize_t n = write(fds[1], bytes.data() + at, bytes.size() - at);
        if (n <= 0) break;
        at += static_cast<size_t>(n);
      }
      close(fds[1]);
    });
    path = "/proc/self/fd/" + std::to_string(fds[0]);
  } else {
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  std::string result;
  try {
    auto clip = InputClip::OpenY4m(path, false, std::nullopt);
    FramePool pool;
    int64_t frames = 0;
    if (ahead) {
      ReadAhead reader(*clip);
      while (FrameRef frame = reader.Next()) ++frames;
    }
    while (!ahead) {
      FrameRef frame = pool.Take(clip->Layout());
      if (!clip->Read(*frame)) break;
      ++frames;
    }
    result = std::to_string(frames) + " frames";
  } catch (const std::runtime_error& e) {
    result = e.what();
  }
  if (piped) {
    close(fds[0]);  // a feeder still writing sees the pipe closed
    feeder.join();
  } else {
    std::remove(path.c_str());
  }
  return result;
}

// Sizes at the ends of their range, frame lines with and without parameters,
// and what is no frame line, alike from a file and through a pipe.
TEST(Y4mReader, SizesAndFrameLines) {
  const std::string frame(12, 'x');  // W2 H2 C444
  const std::string head = "YUV4MPEG2 W2 H2 F25:1 C444\n";
  std::signal(SIGPIPE, SIG_IGN);
  const struct {
    const char* name;
    std::string bytes;
    std::string result;
  } cases[] = {
      {"widest", "YUV4MPEG2 W32768 H1 Cmono\nFRAME\n" + std::string(32768, 'y'), "1 frames"},
      {"plain lines", head + "FRAME\n" + frame + "FRAME\n" + frame, "2 frames"},
      {"a parameter", head + "FRAME Ib XA=1\n" + frame + "FRAME\n" + frame, "2 frames"},
      // The size fits three plain frames and the last plain line's place holds
      // the end of the long line: the count must come from the lines.
      {"size fits plain lines", head + "FRAME\n" + frame + "FRAME XA=123456789FRAME\n" + frame, "2 frames"},
      {"height 0", "YUV4MPEG2 W2 H0 C444\n", "bad Y4M header: height '0' (1 to 32768)"},
      {"FRAMEx", head + "FRAMEx\n" + frame, "frame 0: expected a FRAME line at byte 27"},
      {"FRAMEx later", head + "FRAME\n" + frame + "FRAMEx\n" + frame, "frame 1: expected a FRAME line at byte 45"},
      {"other line", head + "FRAME\n" + frame + "PICTURE\n" + frame, "frame 1: expected a FRAME line at byte 45"},
      {"cut in a frame", head + "FRAME\n" + frame + "FRAME\n" + frame.substr(5),
       "truncated frame 1: the input ends 7 bytes into its 12 bytes"},
      {"cut in a line", head + "FRAME\n" + frame + "FRA", "truncated frame 1: the input ends 0 bytes into its 12 bytes"},
      {"colour space", "YUV4MPEG2 W2 H2 C444\r\n", "unsupported Y4M colour space C444\\r"},
      // Lines of 64 KiB at most, newline included.
      {"longest frame line", head + "FRAME X" + std::string(65536 - 8, 'a') + "\n" + frame, "1 frames"},
      {"frame line too long", head + "FRAME X" + std::string(70000, 'a') + "\n" + frame,
       "frame 0: the FRAME line is longer than 64 KiB"},
      {"header too long", "YUV4MPEG2 W2 H2 C444 X" + std::string(70000, 'a') + "\nFRAME\n" + frame,
       "not a Y4M stream (the header line is longer than 64 KiB)"},
      {"header without end", "YUV4MPEG2 W2 H2 C444", "not a Y4M stream (the header line has no end)"},
  };
  for (const auto& c : cases) {
    for (const bool piped : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (piped ? ", piped" : ", file"));
      EXPECT_EQ(c.result, ReadAll(c.bytes, piped, c.name));
    }
    SCOPED_TRACE(std::string(c.name) + ", file read ahead");
    EXPECT_EQ(c.result, ReadAll(c.bytes, false, c.name, true));
  }
}

// The format code a header picks: its range tag, its interlacing (interlaced
// 4:2:0 has codes of its own), and the choice of the caller over the tag.
TEST(Y4mReader, RangeAndInterlacingPickTheCode) {
  const struct {
    const char* tags;
    std::optional<bool> range;
    int32_t code;
  } cases[] = {
      {"", std::nullopt, 15},
      {" XCOLORRANGE=LIMITED", std::nullopt, 15},
      {" XCOLORRANGE=FULL", std::nullopt, 35},
      {" XCOLORRANGE=FULL", false, 15},
      {" XCOLORRANGE=LIMITED", true, 35},
      {" Ip", std::nullopt, 15},
      {" It", std::nullopt, 45},
      {" Ib XCOLORRANGE=FULL", std::nullopt, 46},
      {" Im C420mpeg2", std::nullopt, 45},
      {" I?", std::nullopt, 15},
      {" It C422", std::nullopt, 14},
  };
  const std::string path = "/tmp/kevra-y4m-range-" + std::to_string(getpid());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tags);
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fprintf(f, "YUV4MPEG2 W4 H4 F25:1%s\n", c.tags);
    std::fclose(f);
    const auto clip = InputClip::OpenY4m(path, false, c.range);
    EXPECT_EQ(c.code, clip->Format().code);
    EXPECT_EQ(c.code == 35 || c.code == 46, clip->FullRange());
  }
  std::remove(path.c_str());
}

// Frames handed out since the last Unpin stay where they are however many a
// Run asks for; after Unpin the oldest storage is reused.
TEST(FrameCache, KeepsEveryFrameOfOneRun) {
  FrameCache cache(2);
  const FrameLayout layout = HostLayout(15, 16, 8);
  std::vector<Image*> held;
  for (int64_t n = 0; n < 6; ++n) {
    Image& image = cache.Insert(n, layout);
    image.Fill(static_cast<uint8_t>(n));
    held.push_back(&image);
  }
  for (int64_t n = 0; n < 6; ++n) {
    ASSERT_EQ(held[static_cast<size_t>(n)], cache.Find(n));
    EXPECT_EQ(n, held[static_cast<size_t>(n)]->Row(0, 0)[0]);
  }
  // Room grows to twice what one Run held; then the least recently used goes.
  cache.Unpin();
  cache.Find(0);
  for (int64_t n = 10; n < 16; ++n) {
    cache.Unpin();
    cache.Insert(n, layout);
  }
  cache.Unpin();
  Image& reused = cache.Insert(16, layout);
  EXPECT_EQ(held[1], &reused);
  EXPECT_EQ(nullptr, cache.Find(1));
  EXPECT_NE(nullptr, cache.Find(0));
}

}  // namespace
