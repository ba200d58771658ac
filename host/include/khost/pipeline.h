// The two ends of a streaming run, each on a thread of its own: a reader that
// fills frames ahead of the chain, and a writer that drains the chain's
// output straight from the frames' planes.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "khost/clip.h"
#include "khost/frames.h"

namespace khost {

// The frames of an input clip in order, read up to `depth` frames ahead of
// whoever asks. The reader starts with the first request for a frame; an
// error it meets comes out of Next() in its place in the stream. A file whose
// frames lie where its size puts them is read by several threads at once,
// each frame by its number.
class ReadAhead final : public FrameReader {
 public:
  explicit ReadAhead(InputClip& input, size_t depth = 4);
  ~ReadAhead() override;
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  const FrameLayout& Layout() const override { return input_.Layout(); }
  uint32_t RateNumerator() const override { return input_.RateNumerator(); }
  uint32_t RateDenominator() const override { return input_.RateDenominator(); }
  int64_t Count() const override { return count_; }
  FrameRef Next() override;
  const FramePool& Pool() const { return pool_; }

 private:
  static constexpr int kReaders = 2;  // for a file read by number
  void Loop(bool byNumber);
  void StartReaders(bool byNumber);
  void JoinReaders(std::unique_lock<std::mutex>& lock);

  InputClip& input_;
  const size_t depth_;
  const int64_t count_;
  FramePool pool_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<int64_t, FrameRef> ready_;  // read, not yet handed out
  int64_t next_ = 0;                   // the next frame to hand out
  int64_t claimed_ = 0;                // the next frame to read
  int64_t end_;                        // the first frame not read: the end, a failure's, or a resumption's
  bool resume_ = false;                // at end_ the frames go on, read in order
  bool started_ = false, stopping_ = false;
  std::exception_ptr error_;           // of frame end_
  int wake_[2] = {-1, -1};
  std::vector<std::thread> threads_;
};

// Writes frames as Y4M or raw video, in the order pushed, `depth` of them at
// most waiting; the header goes out before the first frame (or alone, from
// Finish). Destroyed without Finish, it still writes every frame pushed
// (unless a write failed) but no header alone.
class FrameWriter {
 public:
  enum class Lines {
    None,    // raw video
    Plain,   // "FRAME\n" before each frame
    AsRead,  // each frame's own Y4M line, as the input had it
  };
  FrameWriter(OutputFile& file, std::string header, Lines lines, size_t depth = 4);
  ~FrameWriter();
  FrameWriter(const FrameWriter&) = delete;
  FrameWriter& operator=(const FrameWriter&) = delete;

  // Waits while the queue is full; rethrows a failed write.
  void Push(FrameRef frame);
  // Writes what is queued, and the header if no frame came; rethrows a failed write.
  void Finish();

 private:
  void Loop();
  void Write(const Frame& frame);

  OutputFile& file_;
  std::string header_;
  const Lines lines_;
  const size_t depth_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<FrameRef> queue_;
  bool finishing_ = false;
  std::exception_ptr error_;
  std::vector<iovec> parts_;
  std::thread thread_;
};

}  // namespace khost
