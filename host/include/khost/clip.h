// Clips on disk and in pipes: Y4M and raw video read frame by frame, and
// output files that never stay behind half-written.
#pragma once

#include <sys/uio.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "khost/formats.h"
#include "khost/frames.h"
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

// What the first bytes of an input show it is not: the runner says how to
// read it.
struct InputMismatch : std::runtime_error {
  enum class Kind { Empty, NotY4m, Y4mAsRaw };
  InputMismatch(Kind k, const std::string& message) : std::runtime_error(message), kind(k) {}
  Kind kind;
};

// An input clip: a Y4M or raw video file, or a pipe ("-" is standard input).
// Frames are read in order with ordinary reads, straight into the host's
// frames; a file also gives any frame by number. A file's frames are counted
// when it is opened, so a truncated file fails before anything is written; a
// pipe's count is unknown (-1) until its end is read.
class InputClip final : public CachedSource {
 public:
  // The choice's matrix and range pick the code; `range` when set overrides the
  // stream's XCOLORRANGE tag.
  static std::unique_ptr<InputClip> OpenY4m(const std::string& path, bool bt709, std::optional<bool> range);
  static std::unique_ptr<InputClip> OpenRaw(const std::string& path, const RawSpec& spec);
  ~InputClip() override;

  bool IsY4m() const { return y4m_; }
  const Y4mHeader& Header() const { return header_; }
  // The Y4M header line as it came, newline included.
  const std::string& HeaderLine() const { return headerLine_; }
  const ClipFormat& Format() const { return format_; }
  bool FullRange() const { return fullRange_; }
  bool Bt709() const { return bt709_; }
  int32_t Width() const { return layout_.width; }
  int32_t Height() const { return layout_.height; }
  size_t FrameBytes() const { return frameBytes_; }

  // Reads the next frame in order into a frame laid out as Layout() (its
  // number and Y4M frame line too); false at the end. A stream that ends
  // inside a frame is a truncated input.
  bool Read(khost::Frame& into);
  // Whether the frames of a file lie where its size puts them (raw video, or
  // Y4M whose frame lines are all "FRAME\n" as far as seen), so that threads
  // may read them by number at once with ReadAt.
  bool ReadsByNumber() const { return file_ && (!y4m_ || plainLines_); }
  // Reads frame `number` (below Count()) of such a file into a frame laid out
  // as Layout(), as Read would give it; several threads may call it at once
  // for frames of their own. False where the frame's line is not "FRAME\n":
  // the frames from it on are read in order again, after ResumeAt.
  bool ReadAt(int64_t number, khost::Frame& into) const;
  // Makes Read go on from frame `number` of a file, whose line it reads anew.
  void ResumeAt(int64_t number);
  // While reading a pipe, a byte written to this descriptor makes Read throw
  // ReadInterrupted instead of waiting for more input.
  void InterruptWith(int fd) { interrupt_ = fd; }
  struct ReadInterrupted {};

  int64_t Count() const override { return count_; }
  uint32_t RateNumerator() const override { return rateNumerator_; }
  uint32_t RateDenominator() const override { return rateDenominator_; }
  const FrameLayout& Layout() const override { return layout_; }
  // Any frame of a file by number (not of a pipe, which is read in order).
  const Image& Frame(int64_t number) override;

 private:
  InputClip();
  void Attach(const std::string& path);
  void CountFrames();
  void ScanFrameLines();
  size_t Fill(size_t wanted);
  size_t ReadSome(const iovec* parts, int count);
  std::string_view Buffered() const;
  [[noreturn]] void Truncated(int64_t frame, uint64_t have) const;
  uint64_t LineAt(int64_t number) const;
  uint64_t SamplesAt(int64_t number) const;
  void ReadRowsAt(Image& image, uint64_t at, int64_t number, std::vector<iovec>& rows) const;

  int fd_ = -1;
  bool file_ = false;
  uint64_t size_ = 0;  // of a file
  int interrupt_ = -1;
  std::vector<uint8_t> buffer_;  // bytes read ahead of the next frame's samples
  size_t begin_ = 0, end_ = 0;
  uint64_t consumed_ = 0;        // bytes of the stream before buffer_[0]
  bool ended_ = false;           // the stream has no more bytes
  int64_t read_ = 0;             // frames read in order so far
  std::vector<iovec> rows_;

  bool y4m_ = false;
  Y4mHeader header_;
  std::string headerLine_;
  uint64_t headerBytes_ = 0;
  ClipFormat format_;
  bool fullRange_ = false, bt709_ = false;
  FrameLayout layout_{};
  size_t frameBytes_ = 0;
  int64_t count_ = -1;
  uint32_t rateNumerator_ = 25, rateDenominator_ = 1;
  bool plainLines_ = true;         // every frame line of the file is "FRAME\n"
  std::vector<uint64_t> offsets_;  // of each frame's samples, where they are not
};

// A message a filter raised, with the filter's name.
struct FilterError : std::runtime_error {
  FilterError(std::string filterName, const std::string& text)
      : std::runtime_error(filterName + ": " + text), filter(std::move(filterName)), message(text) {}
  std::string filter, message;
};

// The rows of an image's planes as parts for readv and writev, rows that
// follow each other in memory joined, added to `parts`.
void AddPlaneRows(const Image& image, std::vector<iovec>& parts);

// The layout the host gives a frame of this format and size.
FrameLayout HostLayout(int32_t format, int32_t width, int32_t height);

// A file being written: "-" is standard output. A regular file is written
// under a temporary name beside it and takes its name only on Commit, so a
// failed run leaves no partial file and keeps what was there before. A
// symlink is followed, and the file that replaces the target keeps its mode
// (and owner, where it may). Where no temporary file can be made beside the
// target (a directory we may not write, a name at the length limit, a target
// owned by someone else), the target itself is written, and cut to what was
// written only on Commit.
class OutputFile {
 public:
  explicit OutputFile(const std::string& path);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void Write(const void* data, size_t size);
  // Every byte of every part, in as few calls as the system takes.
  void Write(const iovec* parts, size_t count);
  void Commit();
  // Written into the existing target: a failed run leaves it partly overwritten.
  bool InPlace() const { return inPlace_ && existed_; }

  // Removes every file that an OutputFile made and has not committed yet: for
  // a signal handler (it only unlinks).
  static void RemoveUncommitted() noexcept;

 private:
  void OpenInPlace();

  std::string path_, target_, temporary_;
  int fd_ = -1;
  bool ownsFd_ = false;
  bool committed_ = false;
  bool inPlace_ = false, existed_ = false;
  uint64_t written_ = 0;
  int slot_ = -1;  // where the uncommitted file is registered for RemoveUncommitted
};

}  // namespace khost
