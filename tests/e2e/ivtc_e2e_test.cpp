// IVTC through kevra-run on clips that ffmpeg telecines with its default
// pattern: at its defaults (invert polarity for bottom field first) and
// followed by RemoveFrames it gives the film frames back byte for byte, in
// each family, at each CPU level, with and without the pool; its stable
// telecine output gives back the top-field-first telecine; and a filter after
// it that asks for frames out of order still gets IVTC's in-order frames.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "telecine_clips.h"

namespace {

using kevra_test::ExpectFrames;
using Clip = kevra_test::TelecineClip;
using IvtcClips = kevra_test::TelecineClips;

// IVTC's script call: output mode, invert polarity, the pool and, when given,
// manual mode's range file; the rest its defaults.
std::string IvtcConfig(int mode, int invert, int mt, const std::string& ranges = "") {
  return "Config(" + std::to_string(mode) + ", 15, 2, 4, 25, " + std::to_string(invert) +
         ", 0, 1, 1, 0, 0, 0, 0, 0, " + (ranges.empty() ? "0" : "1") + ", " + std::to_string(mt) + ", \"" + ranges +
         "\")";
}

// IVTC and RemoveFrames: the fourth kept frame of each group comes twice, so
// either of the group's last two positions is the one to drop.
std::string Inverse(int invert, int mt, int offset = 3) {
  return " -f IVTC -c '" + IvtcConfig(1, invert, mt) + "' -f RemoveFrames -c 'Config(" + std::to_string(offset) +
         ", 1, 5)'";
}

TEST_F(IvtcClips, InverseTelecineAndRemoveFramesGiveTheFilmBack) {
  const struct {
    Clip clip;
    const char* field;
    int trim;
    const char* cpu;
    int mt, offset;
  } cases[] = {
      {{"yuv420p", 320, 240}, "top", 0, "plain", 0, 3},
      {{"yuv420p", 320, 240}, "bottom", 0, "avx2", 1, 4},
      {{"yuyv422", 320, 240}, "top", 0, "isse", 1, 3},
      {{"yuyv422", 320, 240}, "bottom", 0, "sse2", 0, 3},
      {{"uyvy422", 320, 240}, "top", 0, "sse41", 0, 4},
      {{"uyvy422", 320, 240}, "bottom", 0, "native", 1, 3},
      {{"bgra", 320, 240}, "top", 0, "avx", 1, 3},
      {{"bgra", 320, 240}, "bottom", 0, "plain", 1, 3},
      // Large 4:2:0 frames are measured on their 720x480 copies.
      {{"yuv420p", 1280, 720}, "top", 0, "native", 1, 3},
      {{"yuv420p", 1280, 720}, "bottom", 0, "sse2", 0, 3},
      // Trimmed clips start the pattern elsewhere in the first group. Three
      // trimmed, each group's fourth output is its last frame woven with the
      // next group's first, two frames ahead: seen where position 4 is dropped.
      {{"yuv420p", 320, 240}, "top", 1, "native", 1, 3},
      {{"yuv420p", 320, 240}, "top", 2, "avx", 0, 3},
      {{"yuyv422", 320, 240}, "top", 3, "native", 1, 3},
      {{"yuv420p", 320, 240}, "bottom", 3, "native", 1, 4},
      {{"bgra", 320, 240}, "bottom", 4, "sse2", 1, 3},
  };
  for (const auto& c : cases) {
    const std::string film = "film_" + c.clip.pixFmt + c.clip.Size();
    const std::string tc = film + "_" + c.field + std::to_string(c.trim), out = tc + "_out";
    SCOPED_TRACE(tc + " cpu " + c.cpu + " mt " + std::to_string(c.mt));
    if (!std::filesystem::exists(Path(film))) MakeFilm(film, c.clip);
    Telecine(film, tc, c.clip, c.field, c.trim);
    Kevra(tc, out, c.clip, Inverse(std::string(c.field) == "bottom", c.mt, c.offset), c.cpu);
    const size_t fb = c.clip.FrameBytes();
    const auto want = Read(film), got = Read(out);
    const int frames = kTelecinedFrames - c.trim, groups = frames / 5;
    ASSERT_EQ(fb * (frames - (frames + 5 - c.offset - 1) / 5), got.size()) << "four frames out of every five";
    // Everything but the last group, whose look-ahead runs past the clip's
    // end; a trimmed clip from its second group on.
    if (c.trim == 0)
      ExpectFrames(got, want, fb, 0, kFilmFrames - 4, 0);
    else
      ExpectFrames(got, want, fb, 4, 4 * (groups - 1), kevra_test::kFirstFilmFrame[c.trim]);
  }
}

// Stable telecine weaves the top field of one film frame with the bottom field
// of the next, whatever the field order of the input.
TEST_F(IvtcClips, StableTelecineGivesTheTopFieldFirstTelecineBack) {
  const Clip c{"yuv420p", 320, 240};
  ExpectTopFieldFirstTelecineBack(c, [&](const std::string& in, const std::string& out, bool bottomFirst) {
    Kevra(in, out, c, " -f IVTC -c '" + IvtcConfig(2, bottomFirst, 1) + "'");
  });
}

// Manual mode with a range over the middle of the clip: its frames follow the
// range file, the others the automatic plan, and the progressive and stable
// telecine outputs are those of the automatic plan alone.
TEST_F(IvtcClips, ManualModeOverPartOfTheClip) {
  const Clip c{"yuv420p", 320, 240};
  const size_t fb = c.FrameBytes();
  MakeFilm("film", c);
  Telecine("film", "tc", c, "top");
  const std::string ranges = Path("ranges.txt");
  std::ofstream(ranges) << "12 33 2\n";
  Kevra("tc", "progressive", c,
        " -f IVTC -c '" + IvtcConfig(1, 0, 1, ranges) + "' -f RemoveFrames -c 'Config(3, 1, 5)'");
  Kevra("tc", "stable", c, " -f IVTC -c '" + IvtcConfig(2, 0, 1, ranges) + "'");
  ExpectFrames(Read("progressive"), Read("film"), fb, 0, kFilmFrames - 4, 0);
  ExpectFrames(Read("stable"), Read("tc"), fb, 0, kTelecinedFrames - 5, 0);
}

// Output filtering in the standard mode on luma only, at the plain level:
// every output frame is a film frame as it is (a kept frame) or, rebuilt by
// weaving, with its luma blended (each host row averaged, rounding down, with
// the row above it; the first row repeats the second) and its chroma as it is.
TEST_F(IvtcClips, OutputFilteringBlendsTheRebuiltFrames) {
  const Clip c{"yuv420p", 320, 240};
  const size_t fb = c.FrameBytes(), luma = size_t(c.width) * c.height;
  MakeFilm("film", c);
  Telecine("film", "tc", c, "top");
  Kevra("tc", "out", c,
        " -f IVTC -c 'Config(1, 15, 3, 4, 25, 0, 0, 2, 1, 0, 0, 0, 0, 0, 0, 1, \"\")' -f RemoveFrames -c "
        "'Config(3, 1, 5)'",
        "plain");
  const auto film = Read("film"), got = Read("out");
  ASSERT_EQ(fb * kFilmFrames, got.size());
  int blended = 0;
  for (int n = 0; n < kFilmFrames - 4; ++n) {
    const uint8_t* want = film.data() + fb * n;
    const uint8_t* out = got.data() + fb * n;
    if (std::memcmp(want, out, fb) == 0) continue;
    std::vector<uint8_t> blend(want, want + fb);
    for (int y = 1; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x)
        blend[size_t(y) * c.width + x] = (want[size_t(y) * c.width + x] + want[size_t(y - 1) * c.width + x]) >> 1;
    std::memcpy(blend.data(), blend.data() + c.width, c.width);
    EXPECT_EQ(0, std::memcmp(blend.data(), out, fb)) << "output frame " << n << " is neither film frame " << n
                                                       << " nor its blend";
    EXPECT_EQ(0, std::memcmp(want + luma, out + luma, fb - luma)) << "chroma of output frame " << n;
    ++blended;
  }
  // At least one rebuilt film frame in each group of four.
  EXPECT_GE(blended, (kFilmFrames - 4) / 4);
}

// On a clip interlaced from 60 fields a second, with deinterlacing enabled,
// the YUYV and UYVY layouts of the same frames give the same pictures: the
// plan comes from the same analysis copies, and each layout's operations
// blend and test its own luma and chroma bytes. (Deinterlacing did happen:
// the output is not the input.)
TEST_F(IvtcClips, DeinterlacingGivesTheSamePicturesInBothPackedLayouts) {
  const std::string size = "320x240";
  for (const char* config : {"Config(1, 15, 0, 4, 25, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1, \"\")",
                             "Config(1, 15, 3, 4, 25, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 1, \"\")"}) {
    SCOPED_TRACE(config);
    // Planar 4:2:2 first: each packed layout is then the same samples repacked.
    Run("ffmpeg -v error -nostdin -y -f lavfi -i 'testsrc2=size=" + size +
        ":rate=60000/1001' -vf tinterlace=mode=interleave_top -frames:v 30 -pix_fmt yuv422p -f rawvideo " +
        Path("src"));
    std::vector<uint8_t> pictures[2];
    for (int k = 0; k < 2; ++k) {
      const Clip c{k == 0 ? "yuyv422" : "uyvy422", 320, 240};
      Run("ffmpeg -v error -nostdin -y -f rawvideo -pix_fmt yuv422p -s " + size + " -i " + Path("src") +
          " -pix_fmt " + c.pixFmt + " -f rawvideo " + Path("in"));
      Kevra("in", "out", c, std::string(" -f IVTC -c '") + config + "'");
      EXPECT_FALSE(Read("in") == Read("out")) << c.pixFmt;
      Run("ffmpeg -v error -nostdin -y -f rawvideo -pix_fmt " + c.pixFmt + " -s " + size + " -i " + Path("out") +
          " -pix_fmt yuv422p -f rawvideo " + Path("planar"));
      pictures[k] = Read("planar");
    }
    ASSERT_FALSE(pictures[0].empty());
    EXPECT_TRUE(pictures[0] == pictures[1]);
  }
}

// FieldShift asks for each frame and then the one before it: the host still
// runs IVTC's frames in ascending order, so the chain gives what IVTC's
// output alone, shifted afterwards, gives.
TEST_F(IvtcClips, AFilterAskingOutOfOrderAfterIvtcGetsTheInOrderFrames) {
  const Clip c{"yuyv422", 320, 240};
  MakeFilm("film", c);
  Telecine("film", "tc", c, "top");
  const std::string ivtc = " -f IVTC -c '" + IvtcConfig(1, 0, 1) + "'", shift = " -f FieldShift";
  Kevra("tc", "chained", c, ivtc + shift);
  Kevra("tc", "ivtc", c, ivtc);
  Kevra("ivtc", "apart", c, shift);
  const auto chained = Read("chained");
  ASSERT_EQ(c.FrameBytes() * kTelecinedFrames, chained.size());
  EXPECT_TRUE(chained == Read("apart"));
}

}  // namespace

namespace {

// The film frames of `got` that are a film frame of `film`, as they are.
int FilmFramesIn(const std::vector<uint8_t>& got, const std::vector<uint8_t>& film, size_t frameBytes) {
  int found = 0;
  for (size_t g = 0; g + frameBytes <= got.size(); g += frameBytes)
    for (size_t f = 0; f + frameBytes <= film.size(); f += frameBytes)
      if (std::memcmp(got.data() + g, film.data() + f, frameBytes) == 0) {
        ++found;
        break;
      }
  return found;
}

}  // namespace

// In manual mode the range codes 5 to 9 and invert polarity each swap the
// fields of a woven frame, so the two together undo each other: a clip
// telecined bottom field first comes back with code 7, or with code 2 and
// invert polarity, and with code 7 and invert polarity its rebuilt frames
// are woven the wrong way round.
TEST_F(IvtcClips, InvertPolarityAndTheBottomFirstCodesUndoEachOther) {
  const Clip c{"yuv420p", 320, 240};
  const size_t fb = c.FrameBytes();
  MakeFilm("film", c);
  Telecine("film", "tc", c, "bottom");
  for (const char* code : {"2", "7"}) std::ofstream(Path(std::string("code") + code)) << "0 999999 " << code << "\n";
  const auto run = [&](const std::string& out, int invert, const char* code) {
    Kevra("tc", out, c, " -f IVTC -c '" + IvtcConfig(1, invert, 1, Path(std::string("code") + code)) + "'");
  };
  run("seven", 0, "7");
  run("two_inverted", 1, "2");
  run("seven_inverted", 1, "7");
  const auto film = Read("film"), seven = Read("seven");
  EXPECT_EQ(kTelecinedFrames, FilmFramesIn(seven, film, fb));
  EXPECT_EQ(seven, Read("two_inverted"));
  // One woven frame in each group of five.
  EXPECT_EQ(kFilmFrames, FilmFramesIn(Read("seven_inverted"), film, fb));
}

// With deinterlacing on, frames that need no rebuilding are deinterlaced
// where the analysis finds them visibly combed: sharp detail in clean,
// untelecined frames is enough. With it off they pass as they are.
TEST_F(IvtcClips, DeinterlacingAlsoChangesCleanFramesThatLookCombed) {
  const Clip c{"yuv420p", 720, 480};
  const size_t fb = c.FrameBytes();
  MakeFilm("clean", c);
  const std::string off = "Config(1, 15, 2, 4, 25, 0, 0, 2, 1, 0, 0, 0, 0, 0, 0, 1, \"\")";
  const std::string on = "Config(1, 15, 2, 4, 25, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 1, \"\")";
  Kevra("clean", "off", c, " -f IVTC -c '" + off + "'");
  Kevra("clean", "on", c, " -f IVTC -c '" + on + "'");
  const auto clean = Read("clean");
  const int kept = FilmFramesIn(Read("off"), clean, fb), changed = kFilmFrames - FilmFramesIn(Read("on"), clean, fb);
  EXPECT_EQ(kFilmFrames, kept);
  EXPECT_GT(changed, kFilmFrames / 2);
}

// Output mode and deinterlace mode keep their low byte, and each has one value
// of its own: output mode 1 is progressive and any other stable telecine;
// deinterlace mode 2 is standard and any other smart.
TEST_F(IvtcClips, OutputAndDeinterlaceModesOutsideOneAndTwo) {
  const Clip c{"yuv420p", 320, 240};
  MakeFilm("film", c);
  Telecine("film", "tc", c, "top");
  const auto run = [&](int outputMode, int deinterlaceMode) {
    const std::string out = "out_" + std::to_string(outputMode) + "_" + std::to_string(deinterlaceMode);
    Kevra("tc", out, c,
          " -f IVTC -c 'Config(" + std::to_string(outputMode) + ", 15, 2, 4, 25, 0, 0, " +
              std::to_string(deinterlaceMode) + ", 0, 0, 0, 0, 0, 0, 0, 1, \"\")'");
    return Read(out);
  };
  const auto progressive = run(1, 1), telecine = run(2, 1), standard = run(1, 2);
  EXPECT_NE(progressive, telecine);
  EXPECT_NE(progressive, standard);
  const struct {
    int outputMode, deinterlaceMode;
    const std::vector<uint8_t>& same;
  } cases[] = {{257, 1, progressive}, {0, 1, telecine}, {3, 1, telecine}, {1, 0, progressive},
               {1, 3, progressive}, {1, 258, standard}};
  for (const auto& k : cases) {
    SCOPED_TRACE(std::to_string(k.outputMode) + ", " + std::to_string(k.deinterlaceMode));
    EXPECT_TRUE(run(k.outputMode, k.deinterlaceMode) == k.same);
  }
}
