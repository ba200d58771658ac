// The two threads of a streaming run, the reader ahead of the chain and the
// writer behind it: every frame once and in order with their storage going
// round between the threads, a reader stopped while it waits on a pipe, and a
// failed write coming back to the thread that pushes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>

#include "khost/chain.h"
#include "khost/pipeline.h"

namespace {

using namespace khost;
namespace fs = std::filesystem;

// A Y4M stream of small frames whose every sample tells its frame, with a
// frame line that carries a parameter now and then.
std::string Y4m(int frames) {
  std::string bytes = "YUV4MPEG2 W24 H6 F25:1 C420jpeg\n";
  const size_t frameBytes = 24 * 6 * 3 / 2;
  for (int n = 0; n < frames; ++n) {
    bytes += n % 7 == 3 ? "FRAME Ib\n" : "FRAME\n";
    for (size_t i = 0; i < frameBytes; ++i) bytes += static_cast<char>(n * 13 + i);
  }
  return bytes;
}

class StreamPipeline : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("kevra-pipeline-" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  fs::path dir_;
};

// Reader and writer with room for one frame each: the stream comes out byte
// for byte, frame lines included, through the empty chain.
TEST_F(StreamPipeline, EveryFrameOnceAndInOrder) {
  const std::string bytes = Y4m(400);
  Write("in.y4m", bytes);
  auto clip = InputClip::OpenY4m(Path("in.y4m"), false, std::nullopt);
  ReadAhead reader(*clip, 1);
  Chain chain({}, reader);
  chain.Negotiate();
  OutputFile out(Path("out.y4m"));
  FrameWriter writer(out, clip->HeaderLine(), FrameWriter::Lines::AsRead, 1);
  int64_t frames = 0;
  while (FrameRef frame = chain.Next()) {
    EXPECT_EQ(frames++, frame->number);
    writer.Push(std::move(frame));
  }
  writer.Finish();
  out.Commit();
  EXPECT_EQ(400, frames);
  EXPECT_TRUE(bytes == Read("out.y4m"));
  EXPECT_LE(reader.Pool().PeakAlive(), 5u);
}

// A reader that waits on a pipe for more input is let go without it. (A
// watchdog ends the test should the reader wait on.)
TEST_F(StreamPipeline, AReaderWaitingOnAPipeStopsWhenLetGo) {
  const std::string fifo = Path("in.pipe");
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  const std::string bytes = Y4m(3);
  int writeEnd = -1;
  ssize_t written = -1;
  std::thread opener([&] {
    writeEnd = open(fifo.c_str(), O_WRONLY);
    written = write(writeEnd, bytes.data(), bytes.size());
  });
  auto clip = InputClip::OpenY4m(fifo, false, std::nullopt);
  opener.join();
  ASSERT_EQ(static_cast<ssize_t>(bytes.size()), written);
  std::mutex mutex;
  std::condition_variable stopped;
  bool done = false;
  std::thread watchdog([&] {
    std::unique_lock<std::mutex> lock(mutex);
    if (!stopped.wait_for(lock, std::chrono::seconds(60), [&] { return done; })) {
      std::fprintf(stderr, "the reader still waits on the pipe\n");
      std::_Exit(1);
    }
  });
  {
    ReadAhead reader(*clip);
    for (int n = 0; n < 3; ++n) ASSERT_NE(nullptr, reader.Next());
    // Give the reader time to wait for a fourth frame, which does not come.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  {
    std::lock_guard<std::mutex> lock(mutex);
    done = true;
  }
  stopped.notify_all();
  watchdog.join();
  close(writeEnd);
}

// A write that fails is thrown from the push after it, or from Finish.
TEST_F(StreamPipeline, AFailedWriteComesBackToThePusher) {
  Write("in.y4m", Y4m(50));
  auto clip = InputClip::OpenY4m(Path("in.y4m"), false, std::nullopt);
  ReadAhead reader(*clip);
  OutputFile full("/dev/full");
  FrameWriter writer(full, clip->HeaderLine(), FrameWriter::Lines::Plain);
  try {
    while (FrameRef frame = reader.Next()) writer.Push(std::move(frame));
    writer.Finish();
    ADD_FAILURE() << "every write went through";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ("cannot write /dev/full: No space left on device", e.what());
  }
}

}  // namespace
