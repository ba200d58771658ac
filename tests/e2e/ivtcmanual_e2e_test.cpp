// IVTC Manual through kevra-run on clips that ffmpeg telecines: with the phase
// code that matches the clip, IVTC Manual and RemoveFrames give the film frames
// back byte for byte, and the stable-telecine output gives back the
// top-field-first telecined clip.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "telecine_clips.h"

namespace {

using kevra_test::ExpectFrames;
using kevra_test::TelecineClip;

constexpr int kWidth = 320, kHeight = 240;

class IVTCManualClips : public kevra_test::TelecineClips {
 protected:
  static TelecineClip ClipOf(const std::string& pixFmt) { return {pixFmt, kWidth, kHeight}; }
  void MakeFilm(const std::string& name, const std::string& pixFmt) { TelecineClips::MakeFilm(name, ClipOf(pixFmt)); }
  void Telecine(const std::string& film, const std::string& out, const std::string& pixFmt, const std::string& field,
                int trim = 0) {
    TelecineClips::Telecine(film, out, ClipOf(pixFmt), field, trim);
  }

  // IVTC Manual with a one-line range file, then RemoveFrames (offset 3, 1 of 5) when `remove` is set.
  void Kevra(const std::string& in, const std::string& out, const std::string& pixFmt, int code, int invert, int mode,
             bool remove) {
    const std::string ranges = Path(out + ".txt");
    std::ofstream(ranges) << "0 99999 " << code << "\n";
    std::string chain = " -f 'IVTC Manual' -c 'Config(" + std::to_string(invert) + "," + std::to_string(mode) +
                        ", \"" + ranges + "\")'";
    if (remove) chain += " -f RemoveFrames -c 'Config(3, 1, 5)'";
    TelecineClips::Kevra(in, out, ClipOf(pixFmt), chain);
  }
};

size_t FrameBytes(const std::string& pixFmt) { return TelecineClip{pixFmt, kWidth, kHeight}.FrameBytes(); }

TEST_F(IVTCManualClips, ProgressiveOutputAndRemoveFramesGiveTheFilmBack) {
  const struct {
    const char* pixFmt;
    const char* field;
    int code, invert;
  } cases[] = {{"yuv420p", "top", 2, 0},    {"yuv420p", "bottom", 7, 0}, {"yuv420p", "bottom", 2, 1},
               {"yuyv422", "top", 2, 0},    {"yuyv422", "bottom", 7, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pixFmt) + " " + c.field + " first, code " + std::to_string(c.code) + " invert " +
                 std::to_string(c.invert));
    const std::string film = std::string("film_") + c.pixFmt, tc = film + "_" + c.field, out = tc + "_out";
    MakeFilm(film, c.pixFmt);
    Telecine(film, tc, c.pixFmt, c.field);
    Kevra(tc, out, c.pixFmt, c.code, c.invert, 1, true);
    const size_t fb = FrameBytes(c.pixFmt);
    const auto want = Read(film), telecined = Read(tc), got = Read(out);
    ASSERT_EQ(fb * kTelecinedFrames, telecined.size());
    ASSERT_EQ(fb * kFilmFrames, got.size()) << "four frames out of every five";
    // Everything but the last group, whose look-ahead runs past the clip's end.
    ExpectFrames(got, want, fb, 0, kFilmFrames - 4, 0);
    // The film moves: a frame repeated or taken from the wrong place would show.
    for (int n = 1; n < kFilmFrames; ++n)
      ASSERT_NE(0, std::memcmp(want.data() + fb * (n - 1), want.data() + fb * n, fb)) << n;
  }
}

// Stable telecine weaves the top field of one film frame with the bottom field
// of the next, whatever the field order of the input.
TEST_F(IVTCManualClips, StableTelecineGivesTheTopFieldFirstTelecineBack) {
  ExpectTopFieldFirstTelecineBack(ClipOf("yuv420p"), [&](const std::string& in, const std::string& out,
                                                         bool bottomFirst) {
    Kevra(in, out, "yuv420p", bottomFirst ? 7 : 2, 0, 2, false);
  });
}

// With 1 to 4 frames trimmed from the start of the telecined clip, the phase
// code that matches the new pattern (code 2 less the trimmed frames, modulo 5)
// gives the film back from the second group on.
TEST_F(IVTCManualClips, EveryPhase) {
  const size_t fb = FrameBytes("yuv420p");
  MakeFilm("film", "yuv420p");
  const auto want = Read("film");
  for (int trim = 1; trim <= 4; ++trim) {
    SCOPED_TRACE("trimmed " + std::to_string(trim));
    const std::string tc = "tc" + std::to_string(trim), out = tc + "_out";
    Telecine("film", tc, "yuv420p", "top", trim);
    const int code = (2 - trim + 5) % 5;
    Kevra(tc, out, "yuv420p", code, 0, 1, true);
    const auto got = Read(out);
    const int groups = (kTelecinedFrames - trim) / 5;
    ExpectFrames(got, want, fb, 4, 4 * (groups - 1), kevra_test::kFirstFilmFrame[trim]);
  }
}

}  // namespace
