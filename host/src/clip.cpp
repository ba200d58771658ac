#include "khost/clip.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace khost {
namespace {

[[noreturn]] void SystemError(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

constexpr std::string_view kFrameTag = "FRAME";
constexpr std::string_view kPlainLine = "FRAME\n";
constexpr size_t kMaxLine = 64 * 1024;
constexpr const char* kMaxLineText = "64 KiB";
// Read beside a frame's samples to catch the next frame line: small, as what
// lands here is copied once more into the next frame.
constexpr size_t kTail = 4096;

// The length of the frame line at the start of `bytes`, newline included; 0
// while more bytes may still make it one. `last`: no more bytes follow.
// `truncated` throws the message of a stream that ends inside the line.
template <class Truncated>
size_t FrameLineLength(std::string_view bytes, bool last, int64_t frame, uint64_t at, Truncated truncated) {
  const auto notALine = [&] {
    throw std::runtime_error("frame " + std::to_string(frame) + ": expected a FRAME line at byte " +
                             std::to_string(at));
  };
  const size_t tag = std::min(bytes.size(), kFrameTag.size());
  if (bytes.substr(0, tag) != kFrameTag.substr(0, tag)) notALine();
  if (bytes.size() > kFrameTag.size() && bytes[5] != ' ' && bytes[5] != '\n') notALine();
  const size_t eol = bytes.find('\n');
  if (eol != std::string_view::npos) return eol + 1;
  if (bytes.size() >= kMaxLine)
    throw std::runtime_error("frame " + std::to_string(frame) + ": the FRAME line is longer than " + kMaxLineText);
  if (last) truncated();
  return 0;
}

// A frame of video is megabytes: a pipe of the default 64 KiB would make a
// reader and a writer take turns several dozen times per frame.
void WidenPipe(int fd) {
  constexpr int kWide = 1 << 20;
  if (fcntl(fd, F_GETPIPE_SZ) < kWide) fcntl(fd, F_SETPIPE_SZ, kWide);  // as wide as allowed: a hint
}

// Moves the first `n` bytes' worth of parts forward.
void Advance(std::vector<iovec>& parts, size_t& first, size_t n) {
  while (n > 0 && first < parts.size()) {
    const size_t step = std::min(n, parts[first].iov_len);
    parts[first].iov_base = static_cast<uint8_t*>(parts[first].iov_base) + step;
    parts[first].iov_len -= step;
    n -= step;
    if (parts[first].iov_len == 0) ++first;
  }
}

}  // namespace

Image* FrameCache::Find(int64_t number) {
  for (auto& e : entries_)
    if (e->number == number) {
      e->used = ++clock_;
      e->pinned = true;
      return &e->image;
    }
  return nullptr;
}

Image& FrameCache::Insert(int64_t number, const FrameLayout& layout) {
  Entry* slot = nullptr;
  if (entries_.size() >= keep_) {
    for (auto& e : entries_)
      if (!e->pinned && (slot == nullptr || e->used < slot->used)) slot = e.get();
  }
  if (slot == nullptr) {
    entries_.push_back(std::make_unique<Entry>());
    slot = entries_.back().get();
  }
  const FrameLayout& had = slot->image.Layout();
  if (slot->image.Empty() || had.width != layout.width || had.height != layout.height ||
      had.format != layout.format)
    slot->image = Image::FromLayout(layout);
  slot->number = number;
  slot->used = ++clock_;
  slot->pinned = true;
  // Keep room for twice what one Run holds, so that the next Run finds its neighbours.
  size_t pinned = 0;
  for (auto& e : entries_) pinned += e->pinned ? 1 : 0;
  keep_ = std::max(keep_, 2 * pinned);
  return slot->image;
}

void FrameCache::Unpin() {
  for (auto& e : entries_) e->pinned = false;
}

void AddPlaneRows(const Image& image, std::vector<iovec>& parts) {
  const size_t start = parts.size();
  for (int p = 0; p < image.PlaneCount(); ++p) {
    const PlaneShape& s = image.Shape(p);
    for (int32_t y = 0; y < s.rows; ++y) {
      auto* row = const_cast<uint8_t*>(image.Row(p, y));
      const size_t n = static_cast<size_t>(s.rowBytes);
      if (parts.size() > start && static_cast<uint8_t*>(parts.back().iov_base) + parts.back().iov_len == row)
        parts.back().iov_len += n;
      else
        parts.push_back({row, n});
    }
  }
}

FrameLayout HostLayout(int32_t format, int32_t width, int32_t height) {
  FrameLayout l{};
  l.width = width;
  l.height = height;
  l.format = format;
  int64_t* pitches[4] = {&l.pitch, &l.pitch2, &l.pitch3, &l.pitch4};
  const std::vector<PlaneShape> shapes = PlaneShapes(format, width, height);
  for (size_t p = 0; p < shapes.size() && p < 4; ++p) *pitches[p] = (shapes[p].rowBytes + 63) & ~int64_t{63};
  return l;
}

RawSpec ParseRawSpec(const std::string& text, const ColourChoice& choice) {
  const auto bad = [&text](const std::string& why) {
    throw std::invalid_argument("--raw " + text + ": " + why + " (expected WxH:FORMAT[:RATE], e.g. 1920x1080:bgra:25)");
  };
  RawSpec spec;
  const size_t x = text.find('x');
  const size_t colon = text.find(':');
  if (x != std::string::npos && colon == std::string::npos) bad("the pixel format is missing after the size");
  if (x == std::string::npos || x > colon) bad("no size");
  char* end = nullptr;
  const long w = std::strtol(text.c_str(), &end, 10);
  if (end != text.c_str() + x || w < 1 || w > kMaxFrameSide) bad("width must be 1 to 32768");
  const long h = std::strtol(text.c_str() + x + 1, &end, 10);
  if (end != text.c_str() + colon || h < 1 || h > kMaxFrameSide) bad("height must be 1 to 32768");
  spec.width = static_cast<int32_t>(w);
  spec.height = static_cast<int32_t>(h);
  const size_t rateAt = text.find(':', colon + 1);
  const std::string name = text.substr(colon + 1, rateAt == std::string::npos ? std::string::npos : rateAt - colon - 1);
  const std::optional<ClipFormat> format = RawFormat(name, choice);
  if (!format) bad("unknown pixel format '" + name + "'; known: " + RawFormatNames());
  spec.format = *format;
  if (rateAt != std::string::npos &&
      !ParseRate(std::string_view(text).substr(rateAt + 1), spec.rateNumerator, spec.rateDenominator))
    bad("bad rate '" + text.substr(rateAt + 1) + "'");
  return spec;
}

InputClip::InputClip() : CachedSource(4) {}

InputClip::~InputClip() {
  if (fd_ >= 0) close(fd_);
}

void InputClip::Attach(const std::string& path) {
  fd_ = path == "-" ? dup(0) : open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) SystemError(path == "-" ? std::string("cannot read the standard input") : "cannot open " + path);
  struct stat st{};
  if (fstat(fd_, &st) != 0) SystemError("cannot read the input");
  // Standard input redirected from a file counts as the file, when it is read from its start.
  file_ = S_ISREG(st.st_mode) && (path != "-" || lseek(fd_, 0, SEEK_CUR) == 0);
  size_ = file_ ? static_cast<uint64_t>(st.st_size) : 0;
  if (S_ISFIFO(st.st_mode)) WidenPipe(fd_);
  buffer_.resize(kMaxLine + kTail);
}

size_t InputClip::ReadSome(const iovec* parts, int count) {
  for (;;) {
    if (interrupt_ >= 0 && !file_) {
      pollfd fds[2] = {{fd_, POLLIN, 0}, {interrupt_, POLLIN, 0}};
      if (poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        SystemError("cannot read the input");
      }
      if (fds[1].revents != 0) throw ReadInterrupted{};
    }
    const ssize_t n = readv(fd_, parts, count);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) SystemError("cannot read the input");
    return static_cast<size_t>(n);
  }
}

std::string_view InputClip::Buffered() const {
  return {reinterpret_cast<const char*>(buffer_.data()) + begin_, end_ - begin_};
}

size_t InputClip::Fill(size_t wanted) {
  wanted = std::min(wanted, buffer_.size());
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    consumed_ += begin_;
    begin_ = 0;
  }
  while (end_ < wanted && !ended_) {
    // In steps, so that little of a frame's samples ends up here rather than in the frame.
    const size_t step = std::min(buffer_.size() - end_, std::max(wanted - end_, kTail));
    iovec part{buffer_.data() + end_, step};
    const size_t n = ReadSome(&part, 1);
    if (n == 0) ended_ = true;
    end_ += n;
  }
  return end_;
}

void InputClip::Truncated(int64_t frame, uint64_t have) const {
  throw std::runtime_error("truncated frame " + std::to_string(frame) + ": the input ends " + std::to_string(have) +
                           " bytes into its " + std::to_string(frameBytes_) + " bytes");
}

std::unique_ptr<InputClip> InputClip::OpenY4m(const std::string& path, bool bt709, std::optional<bool> range) {
  std::unique_ptr<InputClip> clip(new InputClip());
  clip->Attach(path);
  clip->y4m_ = true;
  constexpr std::string_view kSignature = "YUV4MPEG2";
  clip->Fill(kSignature.size());
  if (clip->Buffered().empty()) throw InputMismatch(InputMismatch::Kind::Empty, "the input is empty");
  if (clip->Buffered().substr(0, kSignature.size()) != kSignature)
    throw InputMismatch(InputMismatch::Kind::NotY4m, "not a Y4M stream (no YUV4MPEG2 signature)");
  size_t eol;
  while ((eol = clip->Buffered().find('\n')) == std::string_view::npos) {
    const size_t have = clip->Buffered().size();
    if (have >= kMaxLine)
      throw std::runtime_error("not a Y4M stream (the header line is longer than " + std::string(kMaxLineText) + ")");
    if (clip->Fill(have + 1) == have) throw std::runtime_error("not a Y4M stream (the header line has no end)");
  }
  clip->headerLine_ = std::string(clip->Buffered().substr(0, eol + 1));
  clip->header_ = ParseY4mHeader(std::string_view(clip->headerLine_).substr(0, eol));
  clip->begin_ += eol + 1;
  clip->headerBytes_ = eol + 1;
  const Y4mHeader& h = clip->header_;
  const bool full = range ? *range : h.fullRange.value_or(false);
  // Interlaced 4:2:0 goes in the host's interlaced codes, so that a filter's choice of code tells the output's.
  const std::optional<ClipFormat> format = Y4mFormat(h.colour, ColourChoice{bt709, full, InterlacedTag(h.interlacing)});
  if (!format) throw std::runtime_error("unsupported Y4M colour space C" + Printable(h.colour));
  clip->format_ = *format;
  clip->fullRange_ = full;
  clip->bt709_ = bt709;
  clip->rateNumerator_ = h.rateNumerator;
  clip->rateDenominator_ = h.rateDenominator;
  clip->layout_ = HostLayout(format->code, h.width, h.height);
  clip->CountFrames();
  return clip;
}

std::unique_ptr<InputClip> InputClip::OpenRaw(const std::string& path, const RawSpec& spec) {
  std::unique_ptr<InputClip> clip(new InputClip());
  clip->Attach(path);
  clip->format_ = spec.format;
  clip->fullRange_ = IsFullRangeCode(spec.format.code);
  clip->bt709_ = IsBt709Code(spec.format.code);
  clip->rateNumerator_ = spec.rateNumerator;
  clip->rateDenominator_ = spec.rateDenominator;
  clip->layout_ = HostLayout(spec.format.code, spec.width, spec.height);
  // The bytes looked at stay buffered: the first frame is read from them.
  constexpr std::string_view kY4m = "YUV4MPEG2 ";
  clip->Fill(kY4m.size());
  if (clip->Buffered().empty()) throw InputMismatch(InputMismatch::Kind::Empty, "the input is empty");
  if (clip->Buffered().substr(0, kY4m.size()) == kY4m)
    throw InputMismatch(InputMismatch::Kind::Y4mAsRaw, "a Y4M stream read as raw video");
  clip->CountFrames();
  return clip;
}

void InputClip::CountFrames() {
  frameBytes_ = 0;
  for (const PlaneShape& s : PlaneShapes(layout_.format, layout_.width, layout_.height))
    frameBytes_ += static_cast<size_t>(s.rowBytes) * static_cast<size_t>(s.rows);
  if (!file_) return;  // a pipe's end tells
  if (!y4m_) {
    count_ = static_cast<int64_t>(size_ / frameBytes_);
    if (size_ % frameBytes_ != 0) Truncated(count_, size_ % frameBytes_);
    return;
  }
  // Where every frame line is "FRAME\n" the size tells the count; the first
  // and last lines are checked here, every line as it is read.
  const auto plainAt = [this](uint64_t at) {
    char line[kPlainLine.size()];
    return pread(fd_, line, sizeof line, static_cast<off_t>(at)) == static_cast<ssize_t>(sizeof line) &&
           std::string_view(line, sizeof line) == kPlainLine;
  };
  const uint64_t per = frameBytes_ + kPlainLine.size(), rest = size_ - std::min(size_, headerBytes_);
  if (rest % per == 0 && (rest == 0 || (plainAt(headerBytes_) && plainAt(headerBytes_ + rest - per)))) {
    count_ = static_cast<int64_t>(rest / per);
    return;
  }
  ScanFrameLines();
}

// Every line found, with the message of the first that is wrong.
void InputClip::ScanFrameLines() {
  plainLines_ = false;
  offsets_.clear();
  std::string chunk;
  for (uint64_t at = headerBytes_; at < size_;) {
    const int64_t frame = static_cast<int64_t>(offsets_.size());
    size_t length = 0;
    for (size_t want = 256; length == 0; want *= 4) {
      chunk.resize(std::min<uint64_t>({want, size_ - at, kMaxLine}));
      const ssize_t n = pread(fd_, chunk.data(), chunk.size(), static_cast<off_t>(at));
      if (n < 0) SystemError("cannot read the input");
      chunk.resize(static_cast<size_t>(n));
      length = FrameLineLength(chunk, at + chunk.size() >= size_ || n == 0, frame, at, [&] { Truncated(frame, 0); });
    }
    const uint64_t samples = at + length;
    if (size_ - samples < frameBytes_) Truncated(frame, size_ - samples);
    offsets_.push_back(samples);
    at = samples + frameBytes_;
  }
  count_ = static_cast<int64_t>(offsets_.size());
}

bool InputClip::Read(khost::Frame& into) {
  if (count_ >= 0 && read_ >= count_) return false;
  const int64_t k = read_;
  const auto endsHere = [&](uint64_t have) {
    // A file ends early only when it shrank while it was read.
    if (have > 0 || count_ >= 0) Truncated(k, have);
  };
  into.number = k;
  into.line.clear();
  if (y4m_) {
    size_t length = 0;
    while (length == 0) {
      if (Buffered().empty() && Fill(1) == 0) {
        endsHere(0);
        count_ = k;
        return false;
      }
      length = FrameLineLength(Buffered(), ended_, k, consumed_ + begin_, [&] { Truncated(k, 0); });
      if (length == 0) Fill(Buffered().size() + 1);
    }
    into.line.assign(Buffered().substr(0, length));
    begin_ += length;
    // A file was counted from its size with only its first and last lines
    // seen; a line with parameters shifts every frame after it, so the
    // count then comes from the lines themselves.
    if (file_ && plainLines_ && into.line != kPlainLine) {
      ScanFrameLines();
      if (k >= count_) Truncated(k, 0);  // the file changed while it was read
    }
  } else if (Buffered().empty() && Fill(1) == 0) {
    endsHere(0);
    count_ = k;
    return false;
  }

  // The samples: what is buffered already, then straight into the planes, with
  // the start of what follows read into the buffer beside them.
  Image& image = into.image();
  rows_.clear();
  AddPlaneRows(image, rows_);
  size_t first = 0, got = 0;
  while (first < rows_.size() && begin_ < end_) {
    const size_t n = std::min(rows_[first].iov_len, end_ - begin_);
    std::memcpy(rows_[first].iov_base, buffer_.data() + begin_, n);
    begin_ += n;
    got += n;
    Advance(rows_, first, n);
  }
  if (begin_ == end_) {
    consumed_ += begin_;
    begin_ = end_ = 0;
  }
  while (first < rows_.size()) {
    const size_t parts = std::min<size_t>(rows_.size() - first, IOV_MAX - 1);
    const bool tail = first + parts == rows_.size();
    if (tail) rows_.push_back({buffer_.data(), kTail});
    const size_t n = ReadSome(rows_.data() + first, static_cast<int>(parts + (tail ? 1 : 0)));
    if (tail) rows_.pop_back();
    if (n == 0) {
      ended_ = true;
      Truncated(k, got);
    }
    size_t toRows = 0;
    for (size_t i = first; i < first + parts; ++i) toRows += rows_[i].iov_len;
    toRows = std::min(toRows, n);
    got += toRows;
    consumed_ += toRows;
    Advance(rows_, first, toRows);
    end_ += n - toRows;
  }
  ++read_;
  return true;
}

// Where frame `number`'s line starts in a Y4M file of plain lines, or its samples in raw video.
uint64_t InputClip::LineAt(int64_t number) const {
  const uint64_t n = static_cast<uint64_t>(number);
  return y4m_ ? headerBytes_ + n * (frameBytes_ + kPlainLine.size()) : n * frameBytes_;
}

uint64_t InputClip::SamplesAt(int64_t number) const {
  if (!y4m_) return LineAt(number);
  if (!plainLines_) return offsets_[static_cast<size_t>(number)];
  const uint64_t at = LineAt(number);
  char line[kPlainLine.size()];
  if (pread(fd_, line, sizeof line, static_cast<off_t>(at)) != static_cast<ssize_t>(sizeof line))
    Truncated(number, 0);
  if (std::string_view(line, sizeof line) != kPlainLine)
    throw std::runtime_error("frame " + std::to_string(number) + ": expected a FRAME line at byte " +
                             std::to_string(at));
  return at + kPlainLine.size();
}

void InputClip::ReadRowsAt(Image& image, uint64_t at, int64_t number, std::vector<iovec>& rows) const {
  rows.clear();
  AddPlaneRows(image, rows);
  uint64_t got = 0;
  for (size_t first = 0; first < rows.size();) {
    const int parts = static_cast<int>(std::min<size_t>(rows.size() - first, IOV_MAX));
    const ssize_t n = preadv(fd_, rows.data() + first, parts, static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) SystemError("cannot read the input");
    if (n == 0) Truncated(number, got);
    at += static_cast<uint64_t>(n);
    got += static_cast<uint64_t>(n);
    Advance(rows, first, static_cast<size_t>(n));
  }
}

const Image& InputClip::Frame(int64_t number) {
  if (!file_) throw std::logic_error("a pipe is read in order; only a file gives its frames by number");
  if (number < 0 || number >= count_) throw std::out_of_range("no frame " + std::to_string(number) + " in the clip");
  if (Image* cached = cache_.Find(number)) return *cached;
  Image& image = cache_.Insert(number, layout_);
  ReadRowsAt(image, SamplesAt(number), number, rows_);
  return image;
}

bool InputClip::ReadAt(int64_t number, khost::Frame& into) const {
  into.number = number;
  into.line.clear();
  uint64_t at = LineAt(number);
  if (y4m_) {
    char line[kPlainLine.size()];
    const ssize_t n = pread(fd_, line, sizeof line, static_cast<off_t>(at));
    if (n < 0) SystemError("cannot read the input");
    if (n != static_cast<ssize_t>(sizeof line) || std::string_view(line, sizeof line) != kPlainLine) return false;
    into.line = kPlainLine;
    at += kPlainLine.size();
  }
  std::vector<iovec> rows;
  ReadRowsAt(into.image(), at, number, rows);
  return true;
}

void InputClip::ResumeAt(int64_t number) {
  const uint64_t at = LineAt(number);
  if (lseek(fd_, static_cast<off_t>(at), SEEK_SET) < 0) SystemError("cannot read the input");
  consumed_ = at;
  begin_ = end_ = 0;
  ended_ = false;
  read_ = number;
}

namespace {

// The files that uncommitted outputs made, for a signal handler to remove:
// plain storage and atomic flags, since a handler may touch nothing else.
constexpr int kUncommittedSlots = 8;
struct UncommittedSlot {
  std::atomic<int> state{0};  // 0 free, 1 being filled, 2 holds a path
  char path[PATH_MAX + 1];
};
UncommittedSlot gUncommitted[kUncommittedSlots];

int RegisterUncommitted(const std::string& path) {
  if (path.size() > PATH_MAX) return -1;
  for (int i = 0; i < kUncommittedSlots; ++i) {
    int expected = 0;
    if (!gUncommitted[i].state.compare_exchange_strong(expected, 1)) continue;
    std::memcpy(gUncommitted[i].path, path.c_str(), path.size() + 1);
    gUncommitted[i].state.store(2);
    return i;
  }
  return -1;
}

void Unregister(int& slot) {
  if (slot >= 0) gUncommitted[slot].state.store(0);
  slot = -1;
}

// The file a path names once its symlinks are followed; a dangling link names
// the file it would create.
std::string FollowLinks(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st{};
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::string link(PATH_MAX, '\0');
    const ssize_t n = readlink(path.c_str(), link.data(), link.size());
    if (n < 0) return path;
    link.resize(static_cast<size_t>(n));
    if (link[0] != '/') {
      const size_t slash = path.rfind('/');
      if (slash != std::string::npos) link = path.substr(0, slash + 1) + link;
    }
    path = link;
  }
  return path;
}

}  // namespace

void OutputFile::RemoveUncommitted() noexcept {
  for (UncommittedSlot& s : gUncommitted)
    if (s.state.load() == 2) unlink(s.path);
}

OutputFile::OutputFile(const std::string& path) : path_(path) {
  if (path == "-") {
    fd_ = 1;
    struct stat st{};
    if (fstat(fd_, &st) == 0 && S_ISFIFO(st.st_mode)) WidenPipe(fd_);
    return;
  }
  target_ = FollowLinks(path);
  struct stat st{};
  existed_ = stat(target_.c_str(), &st) == 0;
  // A loop of links names no file: the rename would put one in place of the link.
  if (!existed_ && errno == ELOOP) SystemError("cannot write " + path);
  if (existed_ && !S_ISREG(st.st_mode)) {
    fd_ = open(target_.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd_ < 0) SystemError("cannot open " + path);
    ownsFd_ = true;
    return;
  }
  // A file that `>` could not write is not replaced either.
  if (existed_ && access(target_.c_str(), W_OK) != 0) SystemError("cannot write " + path);

  // Beside the target, its name cut where the suffix would pass the limit of a name.
  const size_t slash = target_.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : target_.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? target_ : target_.substr(slash + 1);
  constexpr std::string_view kSuffix = ".kevra-XXXXXX";
  if (base.size() + kSuffix.size() > NAME_MAX) base.resize(NAME_MAX - kSuffix.size());
  temporary_ = dir + base + std::string(kSuffix);
  fd_ = mkstemp(temporary_.data());
  if (fd_ < 0) {
    temporary_.clear();
    OpenInPlace();
    return;
  }
  ownsFd_ = true;
  slot_ = RegisterUncommitted(temporary_);
  if (!existed_) {
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd_, 0666 & ~mask);
    return;
  }
  fchmod(fd_, st.st_mode & 07777);
  // Replacing a file of someone else's would make it ours: write into it instead.
  if ((st.st_uid != geteuid() || st.st_gid != getegid()) && fchown(fd_, st.st_uid, st.st_gid) != 0) {
    close(fd_);
    fd_ = -1;
    ownsFd_ = false;
    unlink(temporary_.c_str());
    Unregister(slot_);
    temporary_.clear();
    OpenInPlace();
  }
}

void OutputFile::OpenInPlace() {
  inPlace_ = true;
  fd_ = open(target_.c_str(), O_WRONLY | O_CLOEXEC | (existed_ ? 0 : O_CREAT | O_EXCL), 0666);
  if (fd_ < 0) SystemError((existed_ ? "cannot write " : "cannot create ") + path_);
  ownsFd_ = true;
  // A file this run made goes again if the run fails.
  if (!existed_) slot_ = RegisterUncommitted(target_);
}

OutputFile::~OutputFile() {
  if (ownsFd_ && fd_ >= 0) close(fd_);
  if (!committed_) {
    if (!temporary_.empty()) unlink(temporary_.c_str());
    else if (inPlace_ && !existed_) unlink(target_.c_str());
  }
  Unregister(slot_);
}

void OutputFile::Write(const void* data, size_t size) {
  const iovec part{const_cast<void*>(data), size};
  Write(&part, 1);
}

void OutputFile::Write(const iovec* parts, size_t count) {
  std::vector<iovec> left(parts, parts + count);
  size_t first = 0;
  while (first < left.size() && left[first].iov_len == 0) ++first;
  while (first < left.size()) {
    const int n = static_cast<int>(std::min<size_t>(left.size() - first, IOV_MAX));
    const ssize_t done = writev(fd_, left.data() + first, n);
    if (done < 0 && errno == EINTR) continue;
    if (done < 0) SystemError("cannot write " + (path_ == "-" ? std::string("the output") : path_));
    written_ += static_cast<uint64_t>(done);
    Advance(left, first, static_cast<size_t>(done));
    while (first < left.size() && left[first].iov_len == 0) ++first;
  }
}

void OutputFile::Commit() {
  if (ownsFd_) {
    const int fd = fd_;
    fd_ = -1;
    // What the target held past the new content goes only now.
    if (inPlace_ && existed_ && ftruncate(fd, static_cast<off_t>(written_)) != 0) {
      const int error = errno;
      close(fd);
      errno = error;
      SystemError("cannot write " + path_);
    }
    if (close(fd) != 0) SystemError("cannot write " + path_);
  }
  if (!temporary_.empty() && rename(temporary_.c_str(), target_.c_str()) != 0) SystemError("cannot write " + path_);
  committed_ = true;
  Unregister(slot_);
}

}  // namespace khost
