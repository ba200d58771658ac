// Film clips and their 3:2 pulldown as ffmpeg's telecine makes it, for the
// inverse telecine filters' end-to-end tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "clip_helper.h"

namespace kevra_test {

struct TelecineClip {
  std::string pixFmt;
  int width, height;

  std::string Size() const { return std::to_string(width) + "x" + std::to_string(height); }
  size_t FrameBytes() const {
    const size_t pixels = size_t(width) * height;
    if (pixFmt == "yuv420p") return pixels * 3 / 2;
    return pixFmt == "bgra" ? pixels * 4 : pixels * 2;
  }
};

class TelecineClips : public ClipTest {
 protected:
  static constexpr int kFilmFrames = 48;                        // 12 groups of four
  static constexpr int kTelecinedFrames = kFilmFrames * 5 / 4;  // 60

  // Film frames that move across the whole picture, so that every frame differs from its neighbours.
  void MakeFilm(const std::string& name, const TelecineClip& c) {
    Run("ffmpeg -v error -nostdin -y -f lavfi -i 'testsrc2=size=" + c.Size() +
        ":rate=24000/1001,scroll=v=0.004:h=0.003' -frames:v " + std::to_string(kFilmFrames) + " -pix_fmt " +
        c.pixFmt + " -f rawvideo " + Path(name));
  }

  // ffmpeg's telecine with its default 2:3 pattern, then `trim` frames dropped from the start.
  void Telecine(const std::string& film, const std::string& out, const TelecineClip& c, const std::string& field,
                int trim = 0) {
    Run("ffmpeg -v error -nostdin -y -f rawvideo -pix_fmt " + c.pixFmt + " -s " + c.Size() + " -r 24000/1001 -i " +
        Path(film) + " -vf telecine=first_field=" + field + ",trim=start_frame=" + std::to_string(trim) +
        " -f rawvideo " + Path(out));
  }

  // kevra-run on a raw clip at the telecined rate, writing raw frames.
  void Kevra(const std::string& in, const std::string& out, const TelecineClip& c, const std::string& chain,
             const std::string& cpu = "native") {
    Run(std::string(KEVRA_RUNNER_PATH) + " -q --cpu " + cpu + " --raw " + c.Size() + ":" + c.pixFmt +
        ":30000/1001 -i " + Path(in) + " --raw-out -o " + Path(out) + chain);
  }

  // Stable telecine weaves the top field of one film frame with the bottom
  // field of the next, whatever the field order of the input: `run(in, out,
  // bottomFirst)` on both telecines of a film gives the top-field-first one back.
  template <typename RunChain>
  void ExpectTopFieldFirstTelecineBack(const TelecineClip& c, RunChain run);
};

// Frames [first, last) of `got` against frames [first + offset, ...) of `want`.
inline void ExpectFrames(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want, size_t frameBytes,
                         int first, int last, int offset) {
  ASSERT_GE(got.size(), frameBytes * last);
  ASSERT_GE(want.size(), frameBytes * (last + offset));
  for (int n = first; n < last; ++n)
    EXPECT_EQ(0, std::memcmp(got.data() + frameBytes * n, want.data() + frameBytes * (n + offset), frameBytes))
        << "output frame " << n << " against frame " << n + offset;
}

template <typename RunChain>
void TelecineClips::ExpectTopFieldFirstTelecineBack(const TelecineClip& c, RunChain run) {
  const size_t fb = c.FrameBytes();
  MakeFilm("film", c);
  Telecine("film", "tff", c, "top");
  Telecine("film", "bff", c, "bottom");
  run("tff", "from_tff", false);
  run("bff", "from_bff", true);
  const auto tff = Read("tff");
  ASSERT_EQ(fb * kTelecinedFrames, tff.size());
  ExpectFrames(Read("from_tff"), tff, fb, 0, kTelecinedFrames - 5, 0);
  ExpectFrames(Read("from_bff"), tff, fb, 0, kTelecinedFrames - 5, 0);
  EXPECT_NE(Read("bff"), tff);
}

// The film frame of output 0 of an inverse telecine, by frames trimmed from
// the telecined clip's start: a trimmed group's first frames lose the film
// frame whose other field lies before the clip.
inline constexpr int kFirstFilmFrame[] = {0, 1, 2, 3, 3};

}  // namespace kevra_test
