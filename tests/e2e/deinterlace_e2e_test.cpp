// Deinterlace through kevra-run on interlaced clips that ffmpeg weaves from
// two fields of a moving test pattern.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "clip_helper.h"
#include "deinterlace_model.h"
#include "khost/formats.h"
#include "khost/image.h"

namespace {

// Runs Deinterlace in modes 1 to 4 over combed raw clips and compares each output plane with what
// deint_model computes from the same source plane. Raw video carries no header, so the clip maker,
// the runner's command line and the plane splitter all rely on these constants agreeing. For each
// pixel format the source is made once, then filtered for each mode and CPU level, pooled and
// single-threaded.
constexpr int32_t kWidth = 720, kHeight = 480, kFrames = 3;

class DeinterlaceE2e : public kevra_test::ClipTest {
 protected:
  // A combed clip: each frame woven from two fields 1/50 s apart.
  void MakeInterlaced(const std::string& name, const std::string& pixFmt) {
    // The source runs at 50 frames a second and interleave_top joins two into one, so three woven
    // frames consume six.
    Run("ffmpeg -v error -y -f lavfi -i testsrc2=size=" + std::to_string(kWidth) + "x" +
        std::to_string(kHeight) + ":rate=50 -vf tinterlace=interleave_top -frames:v " + std::to_string(kFrames) +
        " -pix_fmt " + pixFmt + " -f rawvideo " + Path(name));
  }
  void Kevra(const std::string& in, const std::string& out, const std::string& pixFmt, const std::string& config,
             const std::string& cpu) {
    // The single quotes let the double quotes inside the config reach the runner through the
    // shell.
    Run(std::string(KEVRA_RUNNER_PATH) + " -q --cpu " + cpu + " --raw " + std::to_string(kWidth) + "x" +
        std::to_string(kHeight) + ":" + pixFmt + " -i " + Path(in) + " --raw-out -o " + Path(out) +
        " -f Deinterlace -c '" + config + "'");
  }

};

// The planes of one frame of tightly packed raw video.
std::vector<deint_model::Plane> Planes(const std::vector<uint8_t>& raw, int32_t code, int frame) {
  // The model needs the sample size: these host codes get two bytes per sample, the others one.
  const bool sixteen = (code >= 57 && code <= 61) || code == 78;
  std::vector<deint_model::Plane> planes;
  size_t frameBytes = 0;
  for (const auto& s : khost::PlaneShapes(code, kWidth, kHeight)) frameBytes += static_cast<size_t>(s.rowBytes) * s.rows;
  // Frames lie back to back. A yuv420p frame takes 345600 luma and 2 * 86400 chroma bytes, 518400
  // together, so frame 2 starts at byte 1036800.
  size_t at = frameBytes * static_cast<size_t>(frame);
  for (const auto& s : khost::PlaneShapes(code, kWidth, kHeight)) {
    const size_t n = static_cast<size_t>(s.rowBytes) * s.rows;
    deint_model::Plane p{s.rowBytes, s.rows, sixteen ? 2 : 1, code == 8 || code == 57, {}};
    // The bytes are copied, so raw must reach to the end of the requested frame.
    p.bytes.assign(raw.begin() + static_cast<ptrdiff_t>(at), raw.begin() + static_cast<ptrdiff_t>(at + n));
    planes.push_back(std::move(p));
    at += n;
  }
  return planes;
}

TEST_F(DeinterlaceE2e, InterpolationKeepsTheKeptFieldAndRebuildsTheOther) {
  for (const char* pixFmt : {"yuv420p", "yuv410p", "yuyv422", "bgra", "gray", "yuv420p16le"}) {
    const int32_t code = khost::RawFormat(pixFmt, {})->code;
    const std::string in = std::string(pixFmt) + ".raw";
    MakeInterlaced(in, pixFmt);
    const std::vector<uint8_t> source = Read(in);
    for (int mode = 1; mode <= 4; ++mode) {
      for (const char* cpu : {"plain", "native"}) {
        const std::string out = std::string(pixFmt) + "_" + std::to_string(mode) + cpu + ".raw";
        Kevra(in, out, pixFmt, "Config(" + std::to_string(mode) + ", 0, 1, \"\")", cpu);
        const std::vector<uint8_t> result = Read(out);
        // Equal sizes are needed before Planes cuts the result at offsets that fit the source.
        ASSERT_EQ(source.size(), result.size()) << pixFmt;
        // One thread or many: the same bytes.
        Kevra(in, "single.raw", pixFmt, "Config(" + std::to_string(mode) + ", 0, 0, \"\")", cpu);
        // Only the third config argument differs between the two runs; single.raw is overwritten
        // each time.
        EXPECT_TRUE(Read("single.raw") == result) << pixFmt << " mode " << mode << " " << cpu;

        // The model is told which arithmetic to reproduce, as the plain and SIMD levels are each
        // held to their own expected bytes.
        const bool simd = std::string(cpu) != "plain";
        for (int f = 0; f < kFrames; ++f) {
          const auto src = Planes(source, code, f), got = Planes(result, code, f);
          for (size_t p = 0; p < src.size(); ++p) {
            const deint_model::Plane want = deint_model::Apply(src[p], mode, simd);
            EXPECT_TRUE(want.bytes == got[p].bytes) << pixFmt << " mode " << mode << " " << cpu << " frame " << f
                                                    << " plane " << p;
            // Modes 1 and 2 get the model comparison alone. Mode 3 must keep rows 1, 3, 5 and so
            // on, mode 4 rows 0, 2, 4 and so on; this check goes straight to the source and does
            // not depend on the model.
            if (mode < 3) continue;
            // The kept field, byte for byte.
            for (int32_t r = mode == 3 ? 1 : 0; r < src[p].rows; r += 2) {
              const size_t at = static_cast<size_t>(r) * src[p].rowBytes;
              ASSERT_EQ(0, std::memcmp(&src[p].bytes[at], &got[p].bytes[at], static_cast<size_t>(src[p].rowBytes)))
                  << pixFmt << " mode " << mode << " plane " << p << " row " << r;
            }
          }
        }
      }
    }
  }
}

}  // namespace
