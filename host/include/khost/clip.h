// Clips on disk and in a chain: Y4M and raw video files read frame by frame
// with random access, the frames of an upstream filter made on demand, and
// output files that never stay behind half-written.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "khost/formats.h"
#include "khost/host.h"
#include "khost/y4m.h"

namespace khost {

// Frames kept by number. Frames handed out since the last Unpin() stay valid:
// a filter's Run holds every frame it asked for at once.
class FrameCache {
 public:
  explicit FrameCache(size_t keep) : keep_(keep) {}
  Image* Find(int64_t number);
  // A slot for a new frame, reusing an evicted frame's storage when its layout fits.
  Image& Insert(int64_t number, const FrameLayout& layout);
  void Unpin();

 private:
  struct Entry {
    int64_t number = 0;
    uint64_t used = 0;
    bool pinned = false;
    Image image;
  };
  size_t keep_;
  uint64_t clock_ = 0;
  std::vector<std::unique_ptr<Entry>> entries_;  // stable addresses: a Run holds pointers
};

// A frame source that keeps what it hands out until its consumer starts a new Run.
// Unpin(source) does that for any source (one without a cache holds its frames anyway).
class CachedSource : public FrameSource {
 public:
  void Unpin() { cache_.Unpin(); }

 protected:
  explicit CachedSource(size_t keep) : cache_(keep) {}
  FrameCache cache_;
};

inline void Unpin(FrameSource& source) {
  if (auto* cached = dynamic_cast<CachedSource*>(&source)) cached->Unpin();
}

struct RawSpec {
  int32_t width = 0;
  int32_t height = 0;
  ClipFormat format;
  uint32_t rateNumerator = 25;
  uint32_t rateDenominator = 1;
};
// "WxH:FORMAT[:RATE]" with an ffmpeg pix_fmt name; throws std::invalid_argument.
RawSpec ParseRawSpec(const std::string& text, const ColourChoice& choice);

// An input clip. "-" reads standard input, spooled to a temporary file first so
// that frames ahead and behind can be read.
class InputClip final : public CachedSource {
 public:
  // The choice's matrix and range pick the code; `range` when set overrides the
  // stream's XCOLORRANGE tag.
  static std::unique_ptr<InputClip> OpenY4m(const std::string& path, bool bt709, std::optional<bool> range);
  static std::unique_ptr<InputClip> OpenRaw(const std::string& path, const RawSpec& spec);
  ~InputClip() override;

  bool IsY4m() const { return y4m_; }
  const Y4mHeader& Header() const { return header_; }
  const ClipFormat& Format() const { return format_; }
  bool FullRange() const { return fullRange_; }
  bool Bt709() const { return bt709_; }
  int32_t Width() const { return layout_.width; }
  int32_t Height() const { return layout_.height; }
  size_t FrameBytes() const { return frameBytes_; }
  // Bytes of the stream up to the end of its last frame: the whole valid file.
  uint64_t StreamBytes() const { return streamBytes_; }
  // Frames whose end lies at or before a byte offset of the stream.
  int64_t FramesWithin(uint64_t bytes) const;
  // The stream's bytes as they are (StreamBytes() of them), for a pass-through.
  const uint8_t* Bytes() const { return map_; }

  int64_t Count() const override { return static_cast<int64_t>(offsets_.size()); }
  uint32_t RateNumerator() const override { return rateNumerator_; }
  uint32_t RateDenominator() const override { return rateDenominator_; }
  const FrameLayout& Layout() const override { return layout_; }
  const Image& Frame(int64_t number) override;

 private:
  InputClip();
  void Attach(const std::string& path);
  void Index();

  int fd_ = -1;
  const uint8_t* map_ = nullptr;
  uint64_t size_ = 0;
  bool y4m_ = false;
  Y4mHeader header_;
  uint64_t headerBytes_ = 0;
  ClipFormat format_;
  bool fullRange_ = false, bt709_ = false;
  FrameLayout layout_{};
  size_t frameBytes_ = 0;
  uint64_t streamBytes_ = 0;
  uint32_t rateNumerator_ = 25, rateDenominator_ = 1;
  std::vector<uint64_t> offsets_;  // of each frame's samples
};

// A message a filter raised, with the filter's name.
struct FilterError : std::runtime_error {
  FilterError(std::string filterName, const std::string& text)
      : std::runtime_error(filterName + ": " + text), filter(std::move(filterName)), message(text) {}
  std::string filter, message;
};

// Runs one output frame; a message the filter raises comes out as a FilterError.
const Image& RunNaming(Instance& instance, int64_t frame, FrameSource& source);

// The output frames of an upstream instance, run on demand, with a small cache.
// With a colour-info provider, a cached frame carries the record its filter left.
class ChainSource final : public CachedSource {
 public:
  ChainSource(Instance& upstream, FrameSource& input, ColorInfoProvider* colour = nullptr);
  int64_t Count() const override { return count_; }
  uint32_t RateNumerator() const override { return rateNumerator_; }
  uint32_t RateDenominator() const override { return rateDenominator_; }
  const FrameLayout& Layout() const override { return layout_; }
  const Image& Frame(int64_t number) override;

 private:
  Instance& upstream_;
  FrameSource& input_;
  ColorInfoProvider* colour_;
  FrameLayout layout_{};
  int64_t count_;
  uint32_t rateNumerator_, rateDenominator_;
};

// The layout the host gives a frame of this format and size.
FrameLayout HostLayout(int32_t format, int32_t width, int32_t height);

// A file being written: "-" is standard output. A regular file is written
// under a temporary name beside it and takes its name only on Commit, so a
// failed run leaves no partial file and keeps what was there before.
class OutputFile {
 public:
  explicit OutputFile(const std::string& path);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void Write(const void* data, size_t size);
  void Write(const void* first, size_t firstSize, const void* second, size_t secondSize);
  void Commit();

 private:
  std::string path_, temporary_;
  int fd_ = -1;
  bool ownsFd_ = false;
  bool committed_ = false;
};

}  // namespace khost
