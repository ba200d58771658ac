// Sat/Hue/Bright/Contr through kevra-run on RGB32: full range changes black
// and white under contrast only.
#include <gtest/gtest.h>

#include <string>

#include "clip_helper.h"

namespace {

using kevra_test::ClipDir;
using kevra_test::Quote;
using kevra_test::ReadFile;
using kevra_test::RunRunner;

// Black and white with full range scales about 0 as colour does: it is colour
// with saturation -100. Without full range it scales about 16, so contrast
// makes it darker; colour is the same either way.
TEST(SatHueRunner, FullRangeOnRgb32ChangesBlackAndWhiteUnderContrastOnly) {
  KEVRA_REQUIRE_FFMPEG();
  ClipDir dir;
  dir.MakeClip("in.bgra", "bgra", 64, 48, 1, "rawvideo");
  // saturation, contrast, black and white, full range
  const auto run = [&](int saturation, int contrast, int blackWhite, int full) {
    const std::string config = "Config(" + std::to_string(saturation) + ", 0, 0, " + std::to_string(contrast) + ", " +
                               std::to_string(blackWhite) + ", " + std::to_string(full) + ", 1, 1, 1, 0)";
    const auto r =
        RunRunner(dir, "-q --raw 64x48:bgra -i in.bgra -o out.bgra -f Sat/Hue/Bright/Contr -c " + Quote(config));
    EXPECT_EQ(0, r.exitCode) << r.err;
    return ReadFile(dir / "out.bgra");
  };
  const std::string grey = run(-100, 50, 0, 0);
  EXPECT_EQ(grey, run(0, 50, 1, 1));
  const std::string limited = run(0, 50, 1, 0);
  ASSERT_EQ(grey.size(), limited.size());
  int darker = 0;
  for (size_t i = 0; i < grey.size(); ++i)
    if (i % 4 != 3 && uint8_t(grey[i]) > 8 && uint8_t(grey[i]) < 255) darker += uint8_t(grey[i]) - uint8_t(limited[i]) == 8;
  EXPECT_GT(darker, int(grey.size() / 8));
  EXPECT_EQ(run(30, 50, 0, 0), run(30, 50, 0, 1));
}

}  // namespace
