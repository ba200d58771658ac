// A chain of filter instances: the destination of each is the source of the
// next. Frames stream through it in order: every filter runs its output
// frames in ascending order, and keeps of its source frames only those that
// its coming frames ask for.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "khost/clip.h"
#include "khost/frames.h"
#include "khost/host.h"

namespace khost {

// A filter that takes none of the codes the host offered it for its source.
struct FormatRefused : std::runtime_error {
  FormatRefused(std::string filterName, int32_t offered, std::vector<int32_t> takes);
  std::string filter;
  int32_t format;            // the code offered first
  std::vector<int32_t> accepted;  // the codes the host knows that the filter takes at this size
};

class Chain {
 public:
  // With no instances the chain hands the input through. A FrameSource gives
  // its frames in order; it must keep each one valid while the chain runs
  // (a CachedSource's frames are copied as they come).
  Chain(std::vector<Instance*> filters, FrameSource& input, ColorInfoProvider* colour = nullptr);
  Chain(std::vector<Instance*> filters, FrameReader& input, ColorInfoProvider* colour = nullptr);
  ~Chain();

  // Negotiates each filter in order. Frames that are interlaced 4:2:0 are
  // offered under the interlaced code, and to a filter that refuses it under
  // the progressive code of the same matrix and range. A refusal throws
  // FormatRefused; a message the filter raises comes out as a FilterError.
  void Negotiate();
  // Starts each filter; when one fails, those started are ended again.
  void Start();
  void End();
  // Ends what was started after a failure, keeping quiet about further ones.
  void Abandon() noexcept;
  // The next output frame of the last filter, or null after the last. A
  // filter's message, or a request for a frame outside what the host holds,
  // comes out as a FilterError.
  FrameRef Next();
  // One output frame, valid until the next call: frames come in ascending
  // order, and those passed over are made and dropped.
  const Image& Frame(int64_t number);

  // Told once per filter when it asks for more source frames for one frame
  // than the host hands a filter (FrameRequests::kMaxFrames).
  std::function<void(const std::string&)> notice;

  // The output, after Negotiate. The count is -1 where the input's is unknown.
  const FrameLayout& Layout() const { return layout_; }
  int64_t Count() const { return count_; }
  uint32_t RateNumerator() const { return rateNumerator_; }
  uint32_t RateDenominator() const { return rateDenominator_; }
  // Whether the output frames are interlaced, as the codes tell: the input's
  // code says at first; a filter handed an interlaced code says by its
  // destination code where that could have been interlaced (progressive
  // 4:2:0), and one handed the progressive stand-in passes on what it was given.
  bool Interlaced() const { return interlaced_; }
  // Whether the output frames are interlaced top field first whatever order
  // the input's fields had: a filter that builds its interlaced frames so (a
  // stable telecine) says, and they stay so while they stay interlaced.
  bool TopFieldFirst() const { return topFieldFirst_; }
  // The frames the chain's own pool holds at most at once (destinations and copies).
  size_t PeakFrames() const { return pool_.PeakAlive(); }

 private:
  class Entry;
  class Link;

  std::vector<Instance*> filters_;
  std::unique_ptr<FrameReader> adapter_;  // for a FrameSource input
  std::unique_ptr<Entry> entry_;
  FramePool pool_;
  ColorInfoProvider* colour_;
  std::vector<std::unique_ptr<Link>> links_;
  FrameReader* last_;
  FrameRef current_;
  size_t started_ = 0;
  FrameLayout layout_{};
  int64_t count_ = 0;
  uint32_t rateNumerator_ = 0, rateDenominator_ = 0;
  bool interlaced_ = false;
  bool topFieldFirst_ = false;
};

// The codes the host knows that a filter accepts from a source of this size and timing.
std::vector<int32_t> AcceptedCodes(Instance& instance, const FrameReader& source);

}  // namespace khost
