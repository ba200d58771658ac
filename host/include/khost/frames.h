// Frames as a streaming chain passes them on: shared by every window and
// writer that holds them, laid out once and reused from a pool, and read in
// order from a stream whose length may be unknown until its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "khost/image.h"

namespace khost {

// One frame of a stream. A frame of the host's own may be handed to an in-place
// filter once nothing else holds it; a view of someone else's image never is.
class Frame {
 public:
  Frame() = default;
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;

  Image& image() { return view_ != nullptr ? *view_ : own_; }
  const Image& image() const { return view_ != nullptr ? *view_ : own_; }
  bool Writable() const { return view_ == nullptr; }

  int64_t number = 0;
  std::string line;  // the Y4M frame line it was read with, newline included; empty otherwise

 private:
  friend class FramePool;
  friend std::shared_ptr<Frame> ViewOf(const Image& image, int64_t number);
  Image own_;
  Image* view_ = nullptr;
  FrameLayout asked_{};  // the layout the pool laid it out after
};
using FrameRef = std::shared_ptr<Frame>;

// A frame that shows an image it does not own (and must not change).
FrameRef ViewOf(const Image& image, int64_t number);

// Frame storage that comes back when the last holder lets go, for the next
// frame of the same layout. Safe to share between threads.
class FramePool {
 public:
  FramePool();
  // A frame laid out after `layout` (a pitch of 0 is the host's to choose).
  // A frame back from an earlier holder keeps what it held; a new one holds
  // the guard pattern, or, for a caller that writes every row whole before
  // anything reads it, the pattern only around the rows.
  enum class Rows { Guarded, WrittenWhole };
  FrameRef Take(const FrameLayout& layout, Rows rows = Rows::Guarded);
  // The most frames alive at once.
  size_t PeakAlive() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// The frames of a stream in order. The count is -1 while it is unknown, as for
// a pipe before its end.
class FrameReader {
 public:
  virtual ~FrameReader() = default;
  virtual const FrameLayout& Layout() const = 0;
  virtual uint32_t RateNumerator() const = 0;
  virtual uint32_t RateDenominator() const = 0;
  virtual int64_t Count() const = 0;
  // The next frame, or null after the last.
  virtual FrameRef Next() = 0;
};

}  // namespace khost
