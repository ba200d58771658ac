// Y4M headers, the format codes files map to, and the frame cache the runner reads through.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "khost/clip.h"
#include "khost/formats.h"
#include "khost/y4m.h"

namespace {

using namespace khost;

TEST(Y4mHeader, ReadsSizeRateColourAndRange) {
  const Y4mHeader h = ParseY4mHeader("YUV4MPEG2 W720 H576 F30000:1001 It A16:15 C420mpeg2 XYSCSS=420MPEG2 XCOLORRANGE=FULL");
  EXPECT_EQ(720, h.width);
  EXPECT_EQ(576, h.height);
  EXPECT_EQ(30000u, h.rateNumerator);
  EXPECT_EQ(1001u, h.rateDenominator);
  EXPECT_EQ("420mpeg2", h.colour);
  EXPECT_EQ(std::optional<bool>(true), h.fullRange);
  EXPECT_EQ(8u, h.tokens.size());
  EXPECT_FALSE(ParseY4mHeader("YUV4MPEG2 W2 H2").fullRange.has_value());
}

TEST(Y4mHeader, RejectsWhatIsNoHeader) {
  const std::pair<const char*, const char*> cases[] = {
      {"YUV4MPEG W2 H2", "not a Y4M stream"},
      {"YUV4MPEG2X W2 H2", "not a Y4M stream"},
      {"YUV4MPEG2 H2 F25:1", "bad Y4M header: no frame size (W and H tags)"},
      {"YUV4MPEG2 W0 H2", "bad Y4M header: width '0' (1 to 32768)"},
      {"YUV4MPEG2 W32769 H2", "bad Y4M header: width '32769' (1 to 32768)"},
      {"YUV4MPEG2 W2 H-2", "bad Y4M header: height '-2' (1 to 32768)"},
      {"YUV4MPEG2 W2 H2 F25", "bad Y4M header: frame rate '25'"},
      {"YUV4MPEG2 W2 H2 F25:0", "bad Y4M header: frame rate '25:0'"},
  };
  for (const auto& [line, message] : cases) {
    SCOPED_TRACE(line);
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
  EXPECT_EQ("YUV4MPEG2 W720 H576 F25:1 It A16:15 C422 XYSCSS=420JPEG XCOLORRANGE=FULL\n",
            WriteY4mHeader(h, 720, 576, 25, 1, "422", true));
  const Y4mHeader ranged = ParseY4mHeader("YUV4MPEG2 W8 H8 XCOLORRANGE=FULL F25:1");
  EXPECT_EQ("YUV4MPEG2 W8 H8 XCOLORRANGE=LIMITED F25:1\n", WriteY4mHeader(ranged, 8, 8, 25, 1, "", false));
  EXPECT_EQ("YUV4MPEG2 W8 H8 XCOLORRANGE=FULL F25:1\n", WriteY4mHeader(ranged, 8, 8, 25, 1, "", std::nullopt));
  EXPECT_EQ("YUV4MPEG2 W8 H4 F30:1 Ip A0:0 Cmono\n", WriteY4mHeader(Y4mHeader{}, 8, 4, 30, 1, "mono", std::nullopt));
}

struct Mapping {
  const char* name;
  bool bt709, full;
  int32_t code;
  int depth;
};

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
  for (const char* bad : {"2x2", "x2:bgra", "2x0:bgra", "2x2:bgra:0", "2x2:rgb24", "99999x2:bgra", "2x2:bgra:1/x"})
    EXPECT_THROW(ParseRawSpec(bad, {}), std::invalid_argument) << bad;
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
