// The frame-rate filters from the command line on clips that ffmpeg makes: a
// 24000/1001 clip raised to 30000/1001 by ffmpeg's fps filter repeats one
// frame in five; RemoveFrames takes it back to the original bit for bit, and
// Correct Frame Rate Blur changes exactly the repeated frames.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "khost/clip.h"

namespace {

namespace fs = std::filesystem;
using Frames = std::vector<std::vector<uint8_t>>;

constexpr int kWidth = 64, kHeight = 48, kFrames = 40;

// True only for exit status 0. The command's output is discarded, so a failure shows up as nothing
// more than false.
bool Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

class FrameRateClips : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Returning early leaves ready_ false, and SetUp turns that into a skip.
    if (!Shell("ffmpeg -version")) return;
    // mkdtemp replaces the X characters in place, so this must be a writable array; afterwards it
    // holds the directory's real name.
    char pattern[] = "/tmp/kevra-framerate-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return;
    dir_ = new fs::path(pattern);
    // Every frame differs from every other.
    const std::string source =
        "color=black:size=" + std::to_string(kWidth) + "x" + std::to_string(kHeight) +
        ":rate=24000/1001,format=yuv420p,geq=lum='mod(X*3+Y*5+N*17,256)':cb='mod(X+N*3,256)':cr='mod(Y+N*5,256)'";
    // The top left luma sample is N*17 mod 256, which differs for all 40 frames because 17 is odd.
    // Without that, Repeats could take two film frames for a duplicate. The && makes the video
    // only from a film that was written.
    ready_ = Shell("ffmpeg -v error -y -f lavfi -i \"" + source + "\" -frames:v " + std::to_string(kFrames) +
                 " -f yuv4mpegpipe " + Path("film.y4m")) &&
             Shell("ffmpeg -v error -y -i " + Path("film.y4m") + " -vf fps=30000/1001 -f yuv4mpegpipe " +
                 Path("video.y4m"));
  }
  static void TearDownTestSuite() {
    // dir_ is still null when set-up gave up before making the directory.
    if (dir_ != nullptr) fs::remove_all(*dir_);
    delete dir_;
    dir_ = nullptr;
  }
  void SetUp() override {
    if (!ready_) GTEST_SKIP() << "ffmpeg could not make the clips";
  }

  static std::string Path(const std::string& name) { return (*dir_ / name).string(); }
  // The option text and KEVRA_MODULE_PATH are joined at compile time, so the macro has to be a
  // string literal.
  static std::string Runner() { return std::string(KEVRA_RUNNER_PATH) + " -q --module " KEVRA_MODULE_PATH; }

  static Frames ReadY4m(const std::string& name, uint32_t* num = nullptr, uint32_t* den = nullptr) {
    auto clip = khost::InputClip::OpenY4m(Path(name), false, std::nullopt);
    if (num) *num = clip->RateNumerator();
    if (den) *den = clip->RateDenominator();
    Frames frames;
    for (int64_t n = 0; n < clip->Count(); ++n) {
      const khost::Image& image = clip->Frame(n);
      std::vector<uint8_t> bytes(image.PackedSize());
      // The frame is packed into a vector of its own before Unpin, so the returned frames do not
      // depend on the clip, which closes with this function.
      image.Pack(bytes.data());
      frames.push_back(std::move(bytes));
      clip->Unpin();
    }
    return frames;
  }
  static Frames ReadRaw(const std::string& name, size_t frameBytes) {
    std::ifstream in(Path(name), std::ios::binary);
    const std::vector<uint8_t> all{std::istreambuf_iterator<char>(in), {}};
    Frames frames;
    // A tail shorter than a frame is dropped and an unreadable file gives no frames, so callers
    // check the count.
    for (size_t at = 0; at + frameBytes <= all.size(); at += frameBytes)
      frames.emplace_back(all.begin() + static_cast<std::ptrdiff_t>(at),
                          all.begin() + static_cast<std::ptrdiff_t>(at + frameBytes));
    return frames;
  }
  // Positions whose frame repeats the one before it.
  static std::vector<bool> Repeats(const Frames& frames) {
    // Entry 0 stays false since nothing comes before it: frames A, A, B give false, true, false.
    std::vector<bool> r(frames.size(), false);
    for (size_t k = 1; k < frames.size(); ++k) r[k] = frames[k] == frames[k - 1];
    return r;
  }

  static inline fs::path* dir_ = nullptr;
  static inline bool ready_ = false;
};

TEST_F(FrameRateClips, RemoveFramesGivesBackTheFilmFrames) {
  const Frames film = ReadY4m("film.y4m");
  const Frames video = ReadY4m("video.y4m");
  ASSERT_EQ(kFrames, static_cast<int>(film.size()));
  const std::vector<bool> repeats = Repeats(video);
  // One repeat per period of five, at the same place in each.
  int offset = -1;
  // Finds the repeat within the first five frames. Without one, offset stays -1 and the next
  // assertion ends the test.
  for (int k = 0; k < 5; ++k)
    if (repeats[static_cast<size_t>(k)]) offset = k;
  ASSERT_GE(offset, 0);
  // With offset 3 the repeats must be exactly frames 3, 8, 13 and so on. Otherwise a single
  // RemoveFrames position could not undo the conversion.
  for (size_t k = 0; k < video.size(); ++k) ASSERT_EQ(static_cast<int>(k % 5) == offset, repeats[k]) << k;

  const std::string config = "Config(" + std::to_string(offset) + ", 1, 5)";
  ASSERT_TRUE(Shell(Runner() + " -f RemoveFrames -c '" + config + "' -i " + Path("video.y4m") + " -o " +
                  Path("back.y4m")));
  uint32_t num = 0, den = 0;
  const Frames back = ReadY4m("back.y4m", &num, &den);
  // Dropping one frame in five scales the rate by 4/5, and 30000/1001 becomes 24000/1001. The
  // fraction is expected in this exact form.
  EXPECT_EQ(24000u, num);
  EXPECT_EQ(1001u, den);
  ASSERT_EQ(film.size(), back.size());
  for (size_t k = 0; k < film.size(); ++k) EXPECT_TRUE(film[k] == back[k]) << "frame " << k;
}

TEST_F(FrameRateClips, FrameRateBlurChangesExactlyTheRepeatedFrames) {
  struct Format {
    const char* pixFmt;
    int bytesPerPixel;
    bool xrgb;
  };
  for (const Format f : {Format{"yuyv422", 2, false}, Format{"bgra", 4, true}}) {
    const std::string raw = std::string(f.pixFmt) + ".raw";
    ASSERT_TRUE(Shell("ffmpeg -v error -y -i " + Path("video.y4m") + " -pix_fmt " + f.pixFmt + " -f rawvideo " +
                    Path(raw)));
    // 64 * 48 pixels make 6144 bytes in yuyv422 and 12288 in bgra.
    const size_t frameBytes = static_cast<size_t>(kWidth * kHeight * f.bytesPerPixel);
    const Frames video = ReadRaw(raw, frameBytes);
    // Repeats are looked up again after the pixel conversion, in the very frames the filter
    // receives.
    const std::vector<bool> repeats = Repeats(video);
    for (const bool sse2 : {false, true}) {
      SCOPED_TRACE(std::string(f.pixFmt) + (sse2 ? " sse2" : " plain"));
      const std::string out = std::string(f.pixFmt) + (sse2 ? ".sse2" : ".plain");
      ASSERT_TRUE(Shell(Runner() + " --cpu " + (sse2 ? "sse2" : "plain") + " -f 'Correct Frame Rate Blur' --raw " +
                      std::to_string(kWidth) + "x" + std::to_string(kHeight) + ":" + f.pixFmt +
                      ":30000/1001 -i " + Path(raw) + " -o " + Path(out)));
      const Frames blurred = ReadRaw(out, frameBytes);
      ASSERT_EQ(video.size(), blurred.size());
      int changed = 0;
      for (size_t k = 0; k < video.size(); ++k) {
        if (!repeats[k]) {
          EXPECT_TRUE(video[k] == blurred[k]) << "frame " << k << " is no repeat";
          continue;
        }
        // The last frame has no successor and is paired with itself; averaging equal bytes leaves
        // them as they are.
        const std::vector<uint8_t>& next = video[std::min(k + 1, video.size() - 1)];
        std::vector<uint8_t> want(frameBytes);
        for (size_t i = 0; i < frameBytes; ++i) {
          const unsigned a = video[k][i], b = next[i];
          // SSE2 rounds up and plain rounds down: 10 and 13 give 12 and 11. In plain bgra the
          // fourth byte is taken from the next frame instead of averaged. The unsigned operands
          // keep the sum from wrapping at 256.
          want[i] = static_cast<uint8_t>(sse2 ? (a + b + 1) >> 1 : (f.xrgb && i % 4 == 3) ? b : (a + b) >> 1);
        }
        EXPECT_TRUE(want == blurred[k]) << "frame " << k;
        changed += blurred[k] != video[k];
      }
      // Four film frames become five, so 40 film frames bring 10 repeats. The count also proves
      // that the blur altered each of them.
      EXPECT_EQ(kFrames / 4, changed);
    }
  }
}

// Rows 2, 6, 10 ... change from frame to frame, rows 1, 3, 5 ... too; the rows
// the match samples (0, 4, 8 ...) never do. Every frame matches the first, so
// every output keeps the first frame's even rows and its own odd rows.
TEST_F(FrameRateClips, InterlaceMotionKeepsTheReferenceEvenRows) {
  // Rows 0, 4, 8 and so on are a constant 128. The others hold 16 + (N*9 + Y) mod 200, so row 1 is
  // 17 in frame 0 and 26 in frame 1.
  const std::string source = "color=black:size=" + std::to_string(kWidth) + "x" + std::to_string(kHeight) +
                             ":rate=60,format=yuv422p,geq=lum='if(eq(mod(Y,4),0),128,16+mod(N*9+Y,200))':cb=128:cr=128";
  ASSERT_TRUE(Shell("ffmpeg -v error -y -f lavfi -i \"" + source + "\" -frames:v 12 -pix_fmt yuyv422 -f rawvideo " +
                    Path("motion.raw")));
  const size_t rowBytes = 2 * kWidth, frameBytes = rowBytes * kHeight;
  ASSERT_TRUE(Shell(Runner() + " -f InterlaceMotion --raw " + std::to_string(kWidth) + "x" + std::to_string(kHeight) +
                    ":yuyv422:60 -i " + Path("motion.raw") + " -o " + Path("motion.out")));
  const Frames in = ReadRaw("motion.raw", frameBytes), out = ReadRaw("motion.out", frameBytes);
  ASSERT_EQ(12u, in.size());
  ASSERT_EQ(in.size(), out.size());
  // If the frames were all alike, the row check below would pass whatever the filter did.
  EXPECT_FALSE(in[1] == in[0]);
  for (size_t k = 0; k < in.size(); ++k)
    for (size_t y = 0; y < static_cast<size_t>(kHeight); ++y) {
      // In frame 5, row 3 must be its own, but row 2 must come from frame 0: luma 18, where the
      // input's frame 5 has 63.
      const auto& from = y % 2 == 0 ? in[0] : in[k];
      ASSERT_TRUE(std::equal(from.begin() + static_cast<std::ptrdiff_t>(y * rowBytes),
                             from.begin() + static_cast<std::ptrdiff_t>((y + 1) * rowBytes),
                             out[k].begin() + static_cast<std::ptrdiff_t>(y * rowBytes)))
          << "frame " << k << " row " << y;
    }
}

}  // namespace
