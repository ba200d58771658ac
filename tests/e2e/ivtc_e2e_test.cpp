// IVTC through kevra-run: the runner serves its look-ahead (frames before the
// clip and past its end among them) and, until the plan is built, every frame
// comes out as it went in, in each family, in place and separate, at each level.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "clip_helper.h"

namespace {

class IvtcE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!kevra_test::HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  static void Run(const std::string& command) {
    ASSERT_EQ(0, std::system((command + " 2>&1").c_str())) << command;
  }
  std::vector<uint8_t> Read(const std::string& name) const {
    std::ifstream f(Path(name), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
  }
  kevra_test::ClipDir dir_;
};

TEST_F(IvtcE2e, FramesPassThroughTheRunner) {
  for (const char* pixFmt : {"yuv420p", "yuyv422", "uyvy422", "bgra"}) {
    Run("ffmpeg -v error -y -f lavfi -i testsrc2=size=176x120:rate=30 -frames:v 13 -pix_fmt " + std::string(pixFmt) +
        " -f rawvideo " + Path("in"));
    // In place with the defaults; a separate output with deinterlacing enabled.
    for (const char* config : {"Config(1, 15, 2, 4, 25, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 1, \"\")",
                               "Config(1, 15, 2, 4, 25, 0, 3, 1, 0, 0, 0, 0, 0, 0, 0, 0, \"\")"}) {
      for (const char* cpu : {"plain", "native"}) {
        SCOPED_TRACE(std::string(pixFmt) + " " + config + " " + cpu);
        Run(std::string(KEVRA_RUNNER_PATH) + " -q --cpu " + cpu + " --raw 176x120:" + pixFmt + ":30 -i " +
            Path("in") + " --raw-out -o " + Path("out") + " -f IVTC -c '" + config + "'");
        EXPECT_TRUE(Read("in") == Read("out"));
      }
    }
  }
}

}  // namespace
