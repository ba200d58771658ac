// Median through kevra-run on clips ffmpeg makes: inside the borders it is
// ffmpeg's median filter at threshold 0 on a square window; on packed, planar
// and interlaced clips it is the definition, frame by frame.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "clip_helper.h"
#include "khost/image.h"
#include "median_frames.h"

namespace {

using median_model::FrameSettings;

class MedianClips : public kevra_test::ClipTest {
 protected:
  // Raw frames of ffmpeg's test picture with noise on it (odd sizes scaled
  // to: the test source makes even ones).
  void Make(const std::string& name, int w, int h, int frames, const std::string& pixFmt) {
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    Run("ffmpeg -v error -y -f lavfi -i testsrc2=size=" + size + ":rate=25 -vf scale=" + std::to_string(w) + ":" +
        std::to_string(h) + ",noise=alls=40:allf=t -frames:v " + std::to_string(frames) + " -pix_fmt " + pixFmt +
        " -f rawvideo " + Path(name));
  }
  void Kevra(const std::string& in, const std::string& out, const std::string& raw, const FrameSettings& s) {
    std::string config = "Config(";
    for (int a : s.ScriptArguments()) config += (config.back() == '(' ? "" : ", ") + std::to_string(a);
    Run(std::string(KEVRA_RUNNER_PATH) + " -q --raw " + raw + " -i " + Path(in) + " --raw-out -o " + Path(out) +
        " -f Median -c '" + config + ")'");
  }
};

FrameSettings Square(int radius) {
  FrameSettings s;
  for (int p = 0; p < 3; ++p) {
    s.radius[p] = radius;
    s.threshold[p] = 0;
  }
  return s;
}

TEST_F(MedianClips, SquareIsFfmpegsMedianInsideTheBorders) {
  constexpr int w = 352, h = 288, frames = 3;
  Make("in", w, h, frames, "yuv420p");
  const auto in = Read("in");
  const size_t luma = size_t(w) * h, chroma = luma / 4, fb = luma + 2 * chroma;
  for (int r : {1, 2, 5}) {
    SCOPED_TRACE("radius " + std::to_string(r));
    Kevra("in", "kevra", "352x288:yuv420p:25", Square(r));
    Run("ffmpeg -v error -y -f rawvideo -pix_fmt yuv420p -s 352x288 -r 25 -i " + Path("in") + " -vf median=radius=" +
        std::to_string(r) + " -f rawvideo " + Path("ffmpeg"));
    const auto kevra = Read("kevra"), ffmpeg = Read("ffmpeg");
    ASSERT_EQ(fb * frames, kevra.size());
    ASSERT_EQ(fb * frames, ffmpeg.size());
    int changed = 0;
    for (int n = 0; n < frames; ++n) {
      for (int p = 0; p < 3; ++p) {
        const int pw = p ? w / 2 : w, ph = p ? h / 2 : h;
        const size_t base = fb * n + (p == 0 ? 0 : luma + (p - 1) * chroma);
        for (int y = 0; y < ph; ++y) {
          for (int x = 0; x < pw; ++x) {
            const size_t i = base + size_t(y) * pw + x;
            const bool border = y < r || y >= ph - r || x < r || x >= pw - r;
            // Median copies its borders; ffmpeg filters them with a window it pads.
            ASSERT_EQ(border ? in[i] : ffmpeg[i], kevra[i])
                << "frame " << n << " plane " << p << " row " << y << " column " << x;
            changed += kevra[i] != in[i];
          }
        }
      }
    }
    EXPECT_GT(changed, frames * w * h / 4);
  }
}

// Packed frames of odd width, a planar clip and an interlaced one against the
// definition.
TEST_F(MedianClips, EachLayoutIsTheDefinition) {
  const struct {
    const char* pixFmt;
    int32_t code;
    int w, h;
    int window, radius;
    bool interlace;
  } cases[] = {
      {"bgra", 8, 99, 75, 1, 2, false},      {"yuyv422", 11, 99, 75, 2, 20, false},
      {"uyvy422", 10, 64, 48, 3, 3, false},  {"yuv422p", 14, 65, 49, 1, 1, false},
      {"yuv420p", 15, 96, 72, 3, 2, true},   {"gray", 9, 80, 60, 1, 7, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pixFmt);
    constexpr int frames = 2;
    Make("in", c.w, c.h, frames, c.pixFmt);
    FrameSettings s;
    s.window = c.window;
    s.interlace = c.interlace;
    for (int p = 0; p < 3; ++p) s.radius[p] = c.radius;
    s.threshold[0] = 4;
    const std::string raw = std::to_string(c.w) + "x" + std::to_string(c.h) + ":" + c.pixFmt + ":25";
    Kevra("in", "out", raw, s);
    const auto in = Read("in"), out = Read("out");
    khost::Image frame(c.w, c.h, c.code);
    const size_t fb = frame.PackedSize();
    ASSERT_EQ(fb * frames, in.size());
    ASSERT_EQ(fb * frames, out.size());
    for (int n = 0; n < frames; ++n) {
      frame.Unpack(in.data() + fb * n);
      const khost::Image want = median_model::Expected(frame, s);
      std::vector<uint8_t> packed(fb);
      want.Pack(packed.data());
      ASSERT_EQ(0, std::memcmp(packed.data(), out.data() + fb * n, fb)) << "frame " << n;
    }
  }
}

}  // namespace
