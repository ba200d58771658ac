// AutoYUY2 through kevra-run on clips that ffmpeg makes: progressive mode is
// ffmpeg's bilinear up-sampling of the chroma to 4:2:2 byte for byte, the other
// modes follow the rules, pooled and single-threaded runs give the same bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "autoyuy2_frames.h"
#include "clip_helper.h"
#include "khost/clip.h"

namespace {

using kevra_test::ClipDir;
using kevra_test::ReadFile;

// Each case writes its clips into a ClipDir under short names, and the later commands and Read
// find them there by the same names. MakeInterlaced has to come first. Then Ffmpeg builds
// reference bytes or Kevra runs the filter, and the raw outputs are compared whole. Mode 0 is held
// against ffmpeg, modes 1 to 3 against ay2_model, which works from the source frames.
class AutoYUY2E2e : public ::testing::Test {
 protected:
  void SetUp() override { KEVRA_REQUIRE_FFMPEG(); }

  // An interlaced clip: each frame woven from two fields of a moving pattern 1/50 s apart.
  void MakeInterlaced(const std::string& name, const std::string& pixFmt, int w, int h) {
    // interleave_top takes two source frames for each woven one, so 3 output frames use up 6. The
    // source width is rounded up to even and scaled back: a width of 721 starts as 722. -strict -1
    // lets the Y4M writer accept the 10-bit format.
    const kevra_test::Result r = dir_.Shell(
        "ffmpeg -v error -nostdin -y -f lavfi -i testsrc2=size=" + std::to_string(w + w % 2) + "x" +
        std::to_string(h) + ":rate=50 -vf tinterlace=interleave_top,scale=" + std::to_string(w) + ":" +
        std::to_string(h) + " -frames:v 3 -pix_fmt " + pixFmt + " -strict -1 -f yuv4mpegpipe " + name);
    ASSERT_EQ(0, r.exitCode) << r.err;
  }
  void Kevra(const std::string& in, const std::string& out, const std::string& config,
             const std::string& cpu = "native", const std::string& more = "") {
    // The config travels in single quotes, so it must not contain one itself.
    const kevra_test::Result r = kevra_test::RunRunner(
        dir_, "-q --cpu " + cpu + " " + more + " -i " + in + " -o " + out + " -f AutoYUY2 -c '" + config + "'");
    ASSERT_EQ(0, r.exitCode) << config << ": " << r.err;
  }
  void Ffmpeg(const std::string& args) {
    const kevra_test::Result r = dir_.Shell("ffmpeg -v error -nostdin -y " + args);
    ASSERT_EQ(0, r.exitCode) << args << ": " << r.err;
  }
  std::string Read(const std::string& name) const { return ReadFile(dir_ / name); }

  ClipDir dir_;
};

TEST_F(AutoYUY2E2e, ProgressiveIsFfmpegsBilinearUpsampling) {
  const struct {
    const char* pixFmt;  // of the clip
    const char* out;     // ffmpeg's 4:2:2 form of it
    int w, h;
    bool packed;  // YUY2 and UYVY outputs too
  } clips[] = {{"yuv420p", "yuv422p", 720, 576, true},
               {"yuv420p", "yuv422p", 721, 480, false},
               {"yuv420p10le", "yuv422p10le", 720, 480, false}};
  for (const auto& c : clips) {
    const std::string what = std::string(c.pixFmt) + " " + std::to_string(c.w) + "x" + std::to_string(c.h);
    MakeInterlaced("in.y4m", c.pixFmt, c.w, c.h);
    // accurate_rnd and bitexact keep swscale off its approximate paths; a byte-for-byte reference
    // needs that.
    const std::string scale = " -vf scale=flags=bilinear+accurate_rnd+bitexact -f rawvideo -pix_fmt ";
    Ffmpeg("-i in.y4m" + scale + c.out + " ref.raw");
    // For an 8-bit clip this and the next command only reorder 4:2:2 samples, so the chroma was
    // interpolated once, in ref.raw.
    Ffmpeg("-f rawvideo -pix_fmt " + std::string(c.out) + " -s " + std::to_string(c.w) + "x" + std::to_string(c.h) +
           " -i ref.raw -f rawvideo -pix_fmt yuyv422 ref0.raw");
    Ffmpeg("-f rawvideo -pix_fmt " + std::string(c.out) + " -s " + std::to_string(c.w) + "x" + std::to_string(c.h) +
           " -i ref.raw -f rawvideo -pix_fmt uyvy422 ref1.raw");
    for (const char* cpu : {"plain", "native"}) {
      // Output 0 is compared with ref0.raw (yuyv422), 1 with ref1.raw (uyvy422) and 2 with the
      // planar ref.raw. A clip that is not packed starts at 2 and so runs once.
      for (int output = c.packed ? 0 : 2; output < 3; ++output) {
        Kevra("in.y4m", "out.raw", "Config(" + std::to_string(output) + ", 0, 4, 1)", cpu, "--raw-out");
        const std::string ref = output == 2 ? "ref.raw" : "ref" + std::to_string(output) + ".raw";
        EXPECT_TRUE(Read(ref) == Read("out.raw")) << what << " output " << output << " " << cpu;
      }
    }
    // Y4M out: the 4:2:2 tag of the input's bits.
    Kevra("in.y4m", "out.y4m", "Config(2, 0, 4, 1)");
    // The Y4M stream header is the text up to the first newline.
    const std::string header = Read("out.y4m").substr(0, Read("out.y4m").find('\n'));
    // Only the 10-bit clip is 720x480, so the size picks the expected tag.
    EXPECT_NE(std::string::npos, header.find(c.w == 720 && c.h == 480 ? " C422p10" : " C422")) << header;
  }
}

TEST_F(AutoYUY2E2e, OtherModesFollowTheRulesAndThreadsChangeNothing) {
  MakeInterlaced("in.y4m", "yuv420p", 720, 576);
  std::unique_ptr<khost::InputClip> clip = khost::InputClip::OpenY4m((dir_ / "in.y4m").string(), false, {});
  for (const char* cpu : {"plain", "native"}) {
    for (int output = 0; output < 3; ++output) {
      for (int mode = 1; mode < 4; ++mode) {
        // The string stays open for the last argument: output 1 in mode 2 becomes "Config(1, 2, 6,
        // 1)" for the pooled run and "Config(1, 2, 6, 0)" for the single-threaded one.
        const std::string config = "Config(" + std::to_string(output) + ", " + std::to_string(mode) + ", 6, ";
        Kevra("in.y4m", "pooled.raw", config + "1)", cpu, "--raw-out");
        Kevra("in.y4m", "single.raw", config + "0)", cpu, "--raw-out");
        const std::string pooled = Read("pooled.raw");
        EXPECT_TRUE(pooled == Read("single.raw")) << config << " " << cpu;
        const int32_t code = output == 0 ? 11 : output == 1 ? 10 : 14;
        khost::Image out(720, 576, code);
        // This must hold before the loop below, which unpacks at offsets computed from the clip's
        // frame count.
        ASSERT_EQ(out.PackedSize() * static_cast<size_t>(clip->Count()), pooled.size());
        for (int64_t f = 0; f < clip->Count(); ++f) {
          out.Unpack(reinterpret_cast<const uint8_t*>(pooled.data()) + out.PackedSize() * static_cast<size_t>(f));
          // The 6 repeats the third number of the config, so the two have to change together.
          EXPECT_EQ("", ay2_model::FrameMismatch(clip->Frame(f), out, mode, 6, 8)) << config << " " << cpu
                                                                                  << " frame " << f;
        }
      }
    }
  }
}

}  // namespace
