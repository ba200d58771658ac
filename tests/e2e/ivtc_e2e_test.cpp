// IVTC through kevra-run: the runner serves its look-ahead (frames before the
// clip and past its end among them) and, until the plan is built, every frame
// comes out as it went in, in each family, in place and separate, at each level.
#include <gtest/gtest.h>

#include <string>

#include "clip_helper.h"

namespace {

using IvtcE2e = kevra_test::ClipTest;

TEST_F(IvtcE2e, FramesPassThroughTheRunner) {
  for (const char* pixFmt : {"yuv420p", "yuyv422", "uyvy422", "bgra"}) {
    dir_.MakeClip("in", pixFmt, 176, 120, 13, "rawvideo");
    // In place with the defaults; a separate output with deinterlacing enabled.
    for (const char* config : {"Config(1, 15, 2, 4, 25, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 1, \"\")",
                               "Config(1, 15, 2, 4, 25, 0, 3, 1, 0, 0, 0, 0, 0, 0, 0, 0, \"\")"}) {
      for (const char* cpu : {"plain", "native"}) {
        SCOPED_TRACE(std::string(pixFmt) + " " + config + " " + cpu);
        Run(std::string(KEVRA_RUNNER_PATH) + " -q --cpu " + cpu + " --raw 176x120:" + pixFmt + ":25 -i " +
            Path("in") + " --raw-out -o " + Path("out") + " -f IVTC -c '" + config + "'");
        EXPECT_TRUE(Read("in") == Read("out"));
      }
    }
  }
}

}  // namespace
