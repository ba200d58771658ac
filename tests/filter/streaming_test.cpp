// The streaming chain with small filters of the test's own and the module's:
// the order each filter runs its frames in, the window of source frames the
// host holds, in-place filters working on the frames themselves, Y4M
// frames read from a pipe as from a file, and a pipe cut inside a frame.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "khost/chain.h"
#include "khost/pipeline.h"
#include "module_fixture.h"

namespace {

using namespace khost;

constexpr int32_t kWidth = 16, kHeight = 8, kYuv420 = 15;

uint8_t Sample(int64_t frame, int plane, int32_t y, int32_t x) {
  return static_cast<uint8_t>(frame * 7 + plane * 50 + y * 3 + x);
}

void Paint(Image& image, int64_t frame) {
  for (int p = 0; p < image.PlaneCount(); ++p)
    for (int32_t y = 0; y < image.Shape(p).rows; ++y)
      for (int32_t x = 0; x < image.Shape(p).rowBytes; ++x) image.Row(p, y)[x] = Sample(frame, p, y, x);
}

std::string Packed(const Image& image) {
  std::string bytes(image.PackedSize(), '\0');
  image.Pack(reinterpret_cast<uint8_t*>(bytes.data()));
  return bytes;
}

// Painted frames of the host's own, so that an in-place filter may be handed them.
class Painted final : public FrameReader {
 public:
  explicit Painted(int64_t count) : count_(count), layout_(HostLayout(kYuv420, kWidth, kHeight)) {}
  const FrameLayout& Layout() const override { return layout_; }
  uint32_t RateNumerator() const override { return 30; }
  uint32_t RateDenominator() const override { return 1; }
  int64_t Count() const override { return count_; }
  FrameRef Next() override {
    if (next_ == count_) return nullptr;
    FrameRef frame = pool.Take(layout_);
    frame->number = next_;
    Paint(frame->image(), next_++);
    if (keep) kept.push_back(frame);
    return frame;
  }
  FramePool pool;
  bool keep = false;  // hold every frame handed out, as a reader that shows them elsewhere would
  std::vector<FrameRef> kept;

 private:
  int64_t count_, next_ = 0;
  FrameLayout layout_;
};

// Test filters, steered by one record: which frames output n asks for
// (n + offset for each offset), and what Run does.
struct Steering {
  std::vector<int64_t> offsets{0};
  int64_t strayAt = -1, strayTo = 0;  // output strayAt also asks for source frame strayTo
  bool separate = true;
  int64_t count = -1;                 // set: the filter says how many frames it makes
  std::vector<int64_t> ran;           // output numbers in the order Run made them
  std::vector<const void*> planes;    // the luma plane each Run wrote
};
Steering g;

int32_t Init(HostActivation*, const HostFunctions*) { return 0; }
void Deinit(HostActivation*, const HostFunctions*) {}
int32_t StartEnd(HostActivation*, const HostFunctions*) { return 0; }
uint32_t Negotiate(HostActivation* a, const HostFunctions*) {
  if (a->src->layout->format != kYuv420) return NegotiationFlags::Refuse;
  if (g.count >= 0) a->dst->frameCount = g.count;
  return g.separate ? NegotiationFlags::SeparateOutput : 0;
}
bool Request(HostActivation*, const HostFunctions*, int64_t n, FrameRequester* requester) {
  for (const int64_t d : g.offsets) requester->RequestFrame(0, n + d, 0);
  if (n == g.strayAt) requester->RequestFrame(0, g.strayTo, 0);
  return true;
}

// Row y of plane p comes from source (y + p) mod count, so that every source shows.
int32_t RunGather(HostActivation* a, const HostFunctions*) {
  g.ran.push_back(a->dst->frameNumber);
  const FrameLayout& d = *a->dst->layout;
  const int64_t pitches[3] = {d.pitch, d.pitch2, d.pitch3};
  for (int p = 0; p < 3; ++p)
    for (int32_t y = 0; y < (p == 0 ? d.height : d.height / 2); ++y) {
      const HostFrame& s = *a->sources[(y + p) % a->sourceCount];
      const int64_t sp[3] = {s.layout->pitch, s.layout->pitch2, s.layout->pitch3};
      std::memcpy(static_cast<uint8_t*>(a->dst->planes->data[p]) + y * pitches[p],
                  static_cast<const uint8_t*>(s.planes->data[p]) + y * sp[p],
                  static_cast<size_t>(p ? d.width / 2 : d.width));
    }
  return 0;
}

// In place: adds 1 to every luma sample; row 0 takes the luma row 0 of the
// second source, when there is one, as that frame is.
int32_t RunMark(HostActivation* a, const HostFunctions*) {
  g.ran.push_back(a->dst->frameNumber);
  g.planes.push_back(a->dst->planes->data[0]);
  const FrameLayout& d = *a->dst->layout;
  auto* luma = static_cast<uint8_t*>(a->dst->planes->data[0]);
  for (int32_t y = 0; y < d.height; ++y)
    for (int32_t x = 0; x < d.width; ++x) ++luma[y * d.pitch + x];
  if (a->sourceCount > 1) std::memcpy(luma, a->sources[1]->planes->data[0], static_cast<size_t>(d.width));
  return 0;
}

FilterDefinitionRecord Record(const char* name, RunEntry run) {
  FilterDefinitionRecord r{};
  r.name = name;
  r.instanceSize = 16;
  r.init = &Init;
  r.deinit = &Deinit;
  r.run = run;
  r.negotiate = &Negotiate;
  r.start = &StartEnd;
  r.end = &StartEnd;
  r.requestSourceFrames = &Request;
  return r;
}

class Streaming : public ::testing::Test {
 protected:
  void SetUp() override { g = Steering{}; }
  std::unique_ptr<Module> module = kevra_test::LoadModule();
  FilterDefinitionRecord gather = Record("Gather v1.0", &RunGather), mark = Record("Mark v1.0", &RunMark);

  static std::vector<std::string> Drain(Chain& chain) {
    std::vector<std::string> frames;
    while (FrameRef f = chain.Next()) frames.push_back(Packed(f->image()));
    return frames;
  }
  static std::string Of(int64_t frame) {
    Image image(kWidth, kHeight, kYuv420);
    Paint(image, frame);
    return Packed(image);
  }
};

// RemoveFrames asks for n, n - 1 and n + 1 of each frame n it keeps; keeping
// 1, 2, 3, 4 of every five it asks for 1 before 0. The filter before it still
// runs every frame once, in ascending order.
TEST_F(Streaming, EachFilterRunsItsFramesInAscendingOrder) {
  Painted input(23);
  Instance first(*module, &gather), drop(*module, module->Find("RemoveFrames"));
  drop.Script({0, 1, 5});
  Chain chain({&first, &drop}, input);
  chain.Negotiate();
  chain.Start();
  const std::vector<std::string> out = Drain(chain);
  chain.End();
  ASSERT_EQ(18u, out.size());
  std::vector<int64_t> ascending(23);
  for (int64_t k = 0; k < 23; ++k) ascending[static_cast<size_t>(k)] = k;
  EXPECT_EQ(ascending, g.ran);
  EXPECT_EQ(Of(3), out[2]);  // Gather with one request copies its frame
}

// A filter whose frame 9 reaches back to frame 2, long after its frames
// stopped asking for it, is refused: the host never hands it another frame.
TEST_F(Streaming, ARequestOutsideTheWindowEndsTheRunNamingTheFilter) {
  g.offsets = {0, -1, 1};
  g.strayAt = 9;
  g.strayTo = 2;
  Painted input(20);
  Instance reach(*module, &gather);
  Chain chain({&reach}, input);
  chain.Negotiate();
  chain.Start();
  for (int64_t n = 0; n < 9; ++n) ASSERT_NE(nullptr, chain.Next());
  try {
    chain.Next();
    ADD_FAILURE() << "frame 9 was made";
  } catch (const FilterError& e) {
    EXPECT_EQ("Gather v1.0", e.filter);
    EXPECT_EQ(
        "frame 9 asks for source frame 2, outside the window of frames the host holds (source frames 8 to 10): the "
        "host let it go when no coming frame of the filter asked for it",
        e.message);
  }
  chain.Abandon();
  // Within the window any order of requests is served.
  g = Steering{};
  g.offsets = {2, -2, 0, 1, -1};
  Painted again(7);
  Instance around(*module, &gather);
  Chain ok({&around}, again);
  ok.Negotiate();
  ok.Start();
  EXPECT_EQ(7u, Drain(ok).size());
  ok.End();
}

// Two in-place filters that ask for nothing but their own frame work on the
// input's frames themselves, link after link: no frame is copied. One that
// asks for its predecessor too works on a copy of a frame the next frame
// asks for again, and that frame reaches it as it was.
TEST_F(Streaming, InPlaceFiltersWorkOnTheFramesThemselves) {
  g.separate = false;
  {
    Painted input(6);
    Instance a(*module, &mark), b(*module, &mark);
    Chain chain({&a, &b}, input);
    chain.Negotiate();
    chain.Start();
    for (int64_t n = 0; n < 6; ++n) {
      FrameRef f = chain.Next();
      ASSERT_NE(nullptr, f);
      EXPECT_EQ(Sample(n, 0, 3, 5) + 2, f->image().Row(0, 3)[5]) << n;
      EXPECT_EQ(Sample(n, 1, 3, 5), f->image().Row(1, 3)[5]) << n;
      // Both filters wrote the frame the input made.
      EXPECT_EQ(g.planes[g.planes.size() - 2], g.planes.back()) << n;
    }
    EXPECT_EQ(nullptr, chain.Next());
    chain.End();
    EXPECT_EQ(0u, chain.PeakFrames());
    EXPECT_LE(input.pool.PeakAlive(), 3u);
  }
  g = Steering{};
  g.separate = false;
  g.offsets = {0, -1};
  Painted input(6);
  Instance a(*module, &mark);
  Chain chain({&a}, input);
  chain.Negotiate();
  chain.Start();
  for (int64_t n = 0; n < 6; ++n) {
    FrameRef f = chain.Next();
    ASSERT_NE(nullptr, f);
    EXPECT_EQ(Sample(n == 0 ? 0 : n - 1, 0, 0, 5), f->image().Row(0, 0)[5]) << n;
    EXPECT_EQ(Sample(n, 0, 1, 5) + 1, f->image().Row(0, 1)[5]) << n;
  }
  chain.End();
  EXPECT_GT(chain.PeakFrames(), 0u);
}

// Frames the reader still holds are its own to show: the filter works on copies.
TEST_F(Streaming, InPlaceFiltersLeaveFramesTheReaderKeeps) {
  g.separate = false;
  Painted input(4);
  input.keep = true;
  Instance a(*module, &mark);
  Chain chain({&a}, input);
  chain.Negotiate();
  chain.Start();
  for (int64_t n = 0; n < 4; ++n) {
    FrameRef f = chain.Next();
    ASSERT_NE(nullptr, f);
    EXPECT_EQ(Sample(n, 0, 3, 5) + 1, f->image().Row(0, 3)[5]) << n;
  }
  chain.End();
  ASSERT_EQ(4u, input.kept.size());
  for (int64_t n = 0; n < 4; ++n) EXPECT_EQ(Of(n), Packed(input.kept[n]->image())) << n;
}

// RemoveFrames(0, 100, 101) asks for 201 frames around each frame it keeps:
// each frame is held once however many frames ask for it, and let go once the
// frames after no longer ask for it.
TEST_F(Streaming, HugeRequestsAreClampedAndShared) {
  Painted input(300);
  Instance drop(*module, module->Find("RemoveFrames"));
  drop.Script({0, 100, 101});
  Chain chain({&drop}, input);
  std::vector<std::string> notices;
  chain.notice = [&](const std::string& text) { notices.push_back(text); };
  chain.Negotiate();
  chain.Start();
  const std::vector<std::string> out = Drain(chain);
  chain.End();
  ASSERT_EQ(2u, out.size());
  EXPECT_EQ(Of(100), out[0]);
  EXPECT_EQ(Of(201), out[1]);
  EXPECT_LE(input.pool.PeakAlive(), 202u);
  EXPECT_TRUE(notices.empty());
}

std::string Y4m(int64_t frames) {
  std::string bytes = "YUV4MPEG2 W16 H8 F30:1 Ip C420jpeg\n";
  Image image(kWidth, kHeight, kYuv420);
  for (int64_t n = 0; n < frames; ++n) {
    Paint(image, n);
    bytes += "FRAME\n" + Packed(image);
  }
  return bytes;
}

// Deinterlace, RemoveFrames and a filter that asks for frames on both sides,
// on a Y4M file and on the same stream through a pipe (whose length the host
// learns only at its end): the same frames, and as many frames held at once
// on 2000 frames as on 100.
TEST_F(Streaming, APipeGivesWhatTheFileGivesInFramesIndependentOfItsLength) {
  g.offsets = {0, -2, 1, 2, -1};
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("kevra-stream-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string file = (dir / "in.y4m").string(), fifo = (dir / "in.pipe").string();
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  std::signal(SIGPIPE, SIG_IGN);  // a reader that fails early leaves the feeder a closed pipe
  size_t held[2] = {};
  for (const int64_t frames : {100, 2000}) {
    SCOPED_TRACE(frames);
    const std::string bytes = Y4m(frames);
    {
      FILE* f = std::fopen(file.c_str(), "wb");
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
    std::vector<std::string> results[2];
    for (const bool piped : {false, true}) {
      std::thread feeder;
      if (piped)
        feeder = std::thread([&] {
          const int fd = open(fifo.c_str(), O_WRONLY);
          for (size_t at = 0; at < bytes.size();) {
            const ssize_t n = write(fd, bytes.data() + at, bytes.size() - at);
            if (n <= 0) break;
            at += static_cast<size_t>(n);
          }
          close(fd);
        });
      auto clip = InputClip::OpenY4m(piped ? fifo : file, false, std::nullopt);
      EXPECT_EQ(piped ? -1 : frames, clip->Count());
      ReadAhead reader(*clip);
      Instance deinterlace(*module, module->Find("Deinterlace")), drop(*module, module->Find("RemoveFrames")),
          around(*module, &gather);
      deinterlace.Script({1, 0, 0, std::string()});
      drop.Script({2, 1, 5});
      Chain chain({&deinterlace, &drop, &around}, reader);
      chain.Negotiate();
      EXPECT_EQ(piped ? -1 : frames / 5 * 4, chain.Count());
      chain.Start();
      results[piped] = Drain(chain);
      chain.End();
      if (piped) feeder.join();
      held[frames == 2000] = std::max(held[frames == 2000], reader.Pool().PeakAlive() + chain.PeakFrames());
    }
    EXPECT_EQ(static_cast<size_t>(frames / 5 * 4), results[1].size());
    EXPECT_TRUE(results[0] == results[1]);
  }
  EXPECT_LE(held[1], held[0] + 2);
  EXPECT_LT(held[1], 40u);
  std::filesystem::remove_all(dir);
}

// The stream through a pipe, the chain and the writer as the runner drives
// them, into a file: what the file got, and the message of the failure.
struct CutRun {
  std::string out, error;
};
CutRun RunThrough(const std::string& bytes, const std::vector<Instance*>& filters, const std::string& path) {
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("no pipe");
  const bool fed = write(fds[1], bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  close(fds[1]);
  std::unique_ptr<InputClip> clip;
  if (fed) clip = InputClip::OpenY4m("/dev/fd/" + std::to_string(fds[0]), false, std::nullopt);
  close(fds[0]);
  if (!fed) throw std::runtime_error("the stream does not fit the pipe");
  CutRun run;
  ReadAhead reader(*clip);
  Chain chain(filters, reader);
  chain.Negotiate();
  chain.Start();
  {
    OutputFile out(path);
    try {
      FrameWriter writer(out, clip->HeaderLine(), FrameWriter::Lines::Plain);
      while (FrameRef frame = chain.Next()) writer.Push(std::move(frame));
      writer.Finish();
    } catch (const std::runtime_error& e) {
      run.error = e.what();
    }
    out.Commit();
  }
  chain.Abandon();
  FILE* f = std::fopen(path.c_str(), "rb");
  for (int c; (c = std::fgetc(f)) != EOF;) run.out += static_cast<char>(c);
  std::fclose(f);
  return run;
}

// Cut in a frame line, in the samples, before the first frame or at a frame's
// end: every frame made from whole frames reaches the output, then the cut is
// reported. A frame that asks for a frame past the cut is the only one left
// out; an in-place filter does not lose the last whole frame to learning that
// it is the last, nor the cut when it makes fewer frames than the input has.
// Run over and over, as the writer thread races the failure.
TEST_F(Streaming, FramesBeforeACutAllReachTheOutput) {
  const std::string whole = Y4m(6);
  const size_t header = whole.find('\n') + 1, per = 6 + kWidth * kHeight * 3 / 2;
  const struct {
    size_t bytes;
    int64_t frames;  // whole frames before the cut
    const char* error;
  } cuts[] = {
      {header + 4 * per + 3, 4, "truncated frame 4: the input ends 0 bytes into its 192 bytes"},
      {header + 4 * per + 6 + 100, 4, "truncated frame 4: the input ends 100 bytes into its 192 bytes"},
      {header + 3, 0, "truncated frame 0: the input ends 0 bytes into its 192 bytes"},
      {header + 6 * per, 6, ""},
  };
  enum Kind { kNone, kNeighbours, kInPlace, kFourInPlace };
  const std::string path = (std::filesystem::temp_directory_path() / ("kevra-cut-" + std::to_string(getpid()))).string();
  const auto run = [&](Kind kind, const std::string& bytes) {
    g = Steering{};
    g.separate = kind < kInPlace;
    if (kind == kNeighbours) g.offsets = {0, -1, 1};
    if (kind == kFourInPlace) g.count = 4;
    Instance filter(*module, g.separate ? &gather : &mark);
    return RunThrough(bytes, kind == kNone ? std::vector<Instance*>{} : std::vector<Instance*>{&filter}, path);
  };
  std::string uncut[4];
  for (const Kind kind : {kNone, kNeighbours, kInPlace, kFourInPlace}) uncut[kind] = run(kind, whole).out;
  ASSERT_EQ(whole, uncut[kNone]);
  ASSERT_EQ(header + 4 * per, uncut[kFourInPlace].size());
  for (int n = 0; n < 200; ++n) {
    const auto& cut = cuts[n % 4];
    const Kind kind = static_cast<Kind>(n / 4 % 4);
    SCOPED_TRACE("cut at byte " + std::to_string(cut.bytes) + ", chain " + std::to_string(kind) + ", run " +
                 std::to_string(n));
    // Output frame k of the neighbours' filter asks for source frame k + 1.
    int64_t frames = kind == kNeighbours && cut.frames < 6 ? std::max<int64_t>(cut.frames - 1, 0) : cut.frames;
    if (kind == kFourInPlace) frames = std::min<int64_t>(frames, 4);
    const CutRun got = run(kind, whole.substr(0, cut.bytes));
    ASSERT_EQ(kind == kFourInPlace && cut.frames == 6 ? "" : cut.error, got.error);
    ASSERT_TRUE(uncut[kind].substr(0, frames == 0 ? 0 : header + static_cast<size_t>(frames) * per) == got.out)
        << got.out.size() << " bytes written";
  }
  std::remove(path.c_str());
}

}  // namespace
