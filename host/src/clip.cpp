#include "khost/clip.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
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
constexpr size_t kMaxLine = 64 * 1024;

// Copies a pipe into an unlinked temporary file and returns its descriptor.
int Spool(int in) {
  const char* dir = std::getenv("TMPDIR");
  std::string name = std::string(dir && *dir ? dir : "/tmp") + "/kevra-input-XXXXXX";
  const int fd = mkstemp(name.data());
  if (fd < 0) SystemError("cannot make a temporary file for the input in " + name);
  unlink(name.c_str());
  std::vector<uint8_t> buffer(4u << 20);
  for (;;) {
    const ssize_t n = read(in, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) SystemError("cannot read the input");
    if (n == 0) break;
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = write(fd, buffer.data() + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) SystemError("cannot spool the input to a temporary file");
      done += w;
    }
  }
  return fd;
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

const Image& RunNaming(Instance& instance, int64_t frame, FrameSource& source) {
  try {
    return instance.Run(frame, source);
  } catch (const HostError& e) {
    throw FilterError(instance.Record()->name, e.what());
  } catch (const HostOutOfMemory& e) {
    throw FilterError(instance.Record()->name, e.what());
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
  if (x == std::string::npos || colon == std::string::npos || x > colon) bad("no size");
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
  if (map_ != nullptr) munmap(const_cast<uint8_t*>(map_), size_);
  if (fd_ >= 0) close(fd_);
}

void InputClip::Attach(const std::string& path) {
  if (path == "-") {
    struct stat st{};
    if (fstat(0, &st) == 0 && S_ISREG(st.st_mode) && lseek(0, 0, SEEK_CUR) == 0)
      fd_ = dup(0);
    else
      fd_ = Spool(0);
  } else {
    fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) SystemError("cannot open " + path);
    struct stat st{};
    if (fstat(fd_, &st) == 0 && !S_ISREG(st.st_mode)) {
      const int spooled = Spool(fd_);
      close(fd_);
      fd_ = spooled;
    }
  }
  struct stat st{};
  if (fstat(fd_, &st) != 0) SystemError("cannot read the input");
  size_ = static_cast<uint64_t>(st.st_size);
  if (size_ > 0) {
    void* m = mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd_, 0);
    if (m == MAP_FAILED) SystemError("cannot map the input");
    map_ = static_cast<const uint8_t*>(m);
  }
}

std::unique_ptr<InputClip> InputClip::OpenY4m(const std::string& path, bool bt709, std::optional<bool> range) {
  std::unique_ptr<InputClip> clip(new InputClip());
  clip->Attach(path);
  clip->y4m_ = true;
  const char* bytes = reinterpret_cast<const char*>(clip->map_);
  const std::string_view head(bytes ? bytes : "", std::min<uint64_t>(clip->size_, kMaxLine));
  const size_t eol = head.find('\n');
  if (head.substr(0, 9) != "YUV4MPEG2") throw std::runtime_error("not a Y4M stream (no YUV4MPEG2 signature)");
  if (eol == std::string_view::npos) throw std::runtime_error("not a Y4M stream (the header line has no end)");
  clip->header_ = ParseY4mHeader(head.substr(0, eol));
  clip->headerBytes_ = eol + 1;
  const Y4mHeader& h = clip->header_;
  const bool full = range ? *range : h.fullRange.value_or(false);
  const std::optional<ClipFormat> format = Y4mFormat(h.colour, ColourChoice{bt709, full});
  if (!format) throw std::runtime_error("unsupported Y4M colour space C" + h.colour);
  clip->format_ = *format;
  clip->fullRange_ = full;
  clip->bt709_ = bt709;
  clip->rateNumerator_ = h.rateNumerator;
  clip->rateDenominator_ = h.rateDenominator;
  clip->layout_ = HostLayout(format->code, h.width, h.height);
  clip->Index();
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
  clip->Index();
  return clip;
}

void InputClip::Index() {
  frameBytes_ = 0;
  for (const PlaneShape& s : PlaneShapes(layout_.format, layout_.width, layout_.height))
    frameBytes_ += static_cast<size_t>(s.rowBytes) * static_cast<size_t>(s.rows);
  const auto truncated = [this](uint64_t have) {
    throw std::runtime_error("truncated frame " + std::to_string(offsets_.size()) + ": the input ends " +
                             std::to_string(have) + " bytes into its " + std::to_string(frameBytes_) + " bytes");
  };
  if (!y4m_) {
    const uint64_t count = size_ / frameBytes_;
    for (uint64_t i = 0; i < count; ++i) offsets_.push_back(i * frameBytes_);
    if (size_ % frameBytes_ != 0) truncated(size_ % frameBytes_);
    streamBytes_ = count * frameBytes_;
    return;
  }
  const char* bytes = reinterpret_cast<const char*>(map_);
  uint64_t at = headerBytes_;
  while (at < size_) {
    const std::string_view rest(bytes + at, std::min<uint64_t>(size_ - at, kMaxLine));
    const std::string frame = std::to_string(offsets_.size());
    if (rest.substr(0, kFrameTag.size()) != kFrameTag) {
      if (kFrameTag.substr(0, rest.size()) == rest) truncated(0);
      throw std::runtime_error("frame " + frame + ": expected a FRAME line at byte " + std::to_string(at));
    }
    const size_t eol = rest.find('\n');
    if (eol == std::string_view::npos) {
      if (rest.size() < kMaxLine) truncated(0);
      throw std::runtime_error("frame " + frame + ": the FRAME line has no end");
    }
    if (eol > kFrameTag.size() && rest[kFrameTag.size()] != ' ')
      throw std::runtime_error("frame " + frame + ": expected a FRAME line at byte " + std::to_string(at));
    const uint64_t samples = at + eol + 1;
    if (size_ - samples < frameBytes_) truncated(size_ - samples);
    offsets_.push_back(samples);
    at = samples + frameBytes_;
  }
  streamBytes_ = size_;
}

int64_t InputClip::FramesWithin(uint64_t bytes) const {
  if (offsets_.empty()) return 0;
  // Frame k ends at offsets_[k] + frameBytes_.
  const auto end = std::upper_bound(offsets_.begin(), offsets_.end(), bytes,
                                    [this](uint64_t b, uint64_t offset) { return b < offset + frameBytes_; });
  return end - offsets_.begin();
}

const Image& InputClip::Frame(int64_t number) {
  if (Image* cached = cache_.Find(number)) return *cached;
  Image& image = cache_.Insert(number, layout_);
  image.Unpack(map_ + offsets_[static_cast<size_t>(number)]);
  return image;
}

ChainSource::ChainSource(Instance& upstream, FrameSource& input, ColorInfoProvider* colour)
    : CachedSource(8), upstream_(upstream), input_(input), colour_(colour) {
  layout_ = Image::FromLayout(upstream.DestinationLayout()).Layout();
  count_ = upstream.Destination().frameCount;
  rateNumerator_ = upstream.Destination().rateNumerator;
  rateDenominator_ = upstream.Destination().rateDenominator;
}

const Image& ChainSource::Frame(int64_t number) {
  if (Image* cached = cache_.Find(number)) return *cached;
  khost::Unpin(input_);
  const Image& made = RunNaming(upstream_, number, input_);
  Image& image = cache_.Insert(number, made.Layout());
  image.CopyFrom(made);
  if (colour_ != nullptr) *colour_->Lookup(&image.Planes()) = *colour_->Lookup(&made.Planes());
  return image;
}

OutputFile::OutputFile(const std::string& path) : path_(path) {
  if (path == "-") {
    fd_ = 1;
    return;
  }
  struct stat st{};
  if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    fd_ = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd_ < 0) SystemError("cannot open " + path);
    ownsFd_ = true;
    return;
  }
  temporary_ = path + ".kevra-XXXXXX";
  fd_ = mkstemp(temporary_.data());
  if (fd_ < 0) {
    temporary_.clear();
    SystemError("cannot create " + path);
  }
  ownsFd_ = true;
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd_, 0666 & ~mask);
}

OutputFile::~OutputFile() {
  if (ownsFd_ && fd_ >= 0) close(fd_);
  if (!committed_ && !temporary_.empty()) unlink(temporary_.c_str());
}

void OutputFile::Write(const void* data, size_t size) { Write(data, size, nullptr, 0); }

void OutputFile::Write(const void* first, size_t firstSize, const void* second, size_t secondSize) {
  iovec parts[2] = {{const_cast<void*>(first), firstSize}, {const_cast<void*>(second), secondSize}};
  int index = 0;
  while (index < 2) {
    if (parts[index].iov_len == 0) {
      ++index;
      continue;
    }
    const ssize_t n = writev(fd_, parts + index, 2 - index);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) SystemError("cannot write " + (path_ == "-" ? std::string("the output") : path_));
    size_t done = static_cast<size_t>(n);
    while (index < 2 && done >= parts[index].iov_len) done -= parts[index++].iov_len;
    if (index < 2) {
      parts[index].iov_base = static_cast<uint8_t*>(parts[index].iov_base) + done;
      parts[index].iov_len -= done;
    }
  }
}

void OutputFile::Commit() {
  if (ownsFd_) {
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) SystemError("cannot write " + path_);
  }
  if (!temporary_.empty() && rename(temporary_.c_str(), path_.c_str()) != 0) SystemError("cannot write " + path_);
  committed_ = true;
}

}  // namespace khost
