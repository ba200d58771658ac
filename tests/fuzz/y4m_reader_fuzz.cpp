// Feeds arbitrary bytes to the Y4M reader, as a file or through a pipe (the
// first byte chooses). A header that parses writes back to one that parses
// the same; a stream that opens gives whole frames in order, as many as a
// file counts, each the same by number as in order; anything else is a
// message (a file only for a frame line it meets), never a crash.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "khost/clip.h"
#include "khost/y4m.h"

namespace {

void CheckHeaderRoundTrip(std::string_view bytes) {
  const size_t eol = bytes.find('\n');
  khost::Y4mHeader h;
  try {
    h = khost::ParseY4mHeader(bytes.substr(0, eol));
  } catch (const std::runtime_error&) {
    return;
  }
  const std::string line =
      khost::WriteY4mHeader(h, h.width, h.height, h.rateNumerator, h.rateDenominator, h.colour, h.fullRange);
  if (line.empty() || line.back() != '\n') std::abort();
  const khost::Y4mHeader again = khost::ParseY4mHeader(std::string_view(line).substr(0, line.size() - 1));
  if (again.width != h.width || again.height != h.height || again.rateNumerator != h.rateNumerator ||
      again.rateDenominator != h.rateDenominator || again.colour != h.colour || again.fullRange != h.fullRange ||
      again.interlacing != h.interlacing)
    std::abort();
}

std::vector<uint8_t> Packed(const khost::Image& image) {
  std::vector<uint8_t> bytes(image.PackedSize());
  image.Pack(bytes.data());
  return bytes;
}

// A descriptor that reads the bytes: a file in memory, or a pipe that holds them all.
int Source(std::string_view bytes, bool piped) {
  if (piped) {
    int fds[2];
    if (pipe(fds) != 0) std::abort();
    // The fuzzer's inputs are far smaller than a pipe's buffer.
    if (write(fds[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
    close(fds[1]);
    return fds[0];
  }
  const int fd = memfd_create("y4m", 0);
  if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
  return fd;
}

void ReadStream(std::string_view bytes, bool piped) {
  const int fd = Source(bytes, piped);
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  try {
    auto clip = khost::InputClip::OpenY4m(path, false, std::nullopt);
    if (clip->FrameBytes() == 0) std::abort();
    // A frame larger than any input here is never whole: not worth laying out.
    if (clip->FrameBytes() > (size_t{1} << 20)) {
      close(fd);
      return;
    }
    const int64_t counted = clip->Count();
    if (!piped && counted < 0) std::abort();
    khost::FramePool pool;
    std::vector<std::vector<uint8_t>> frames;
    try {
      for (;;) {
        khost::FrameRef frame = pool.Take(clip->Layout());
        if (!clip->Read(*frame)) break;
        if (frame->number != static_cast<int64_t>(frames.size()) || frame->line.rfind("FRAME", 0) != 0 ||
            frame->line.back() != '\n')
          std::abort();
        frames.push_back(Packed(frame->image()));
      }
    } catch (const std::runtime_error& e) {
      // A pipe may end inside a frame; a file whose size fits its frames has
      // its frame lines checked as they are read.
      if (!piped && std::string_view(e.what()).find("expected a FRAME line") == std::string_view::npos) std::abort();
      close(fd);
      return;
    }
    if (clip->Count() != static_cast<int64_t>(frames.size())) std::abort();
    if (!piped)
      for (int64_t n = clip->Count() - 1; n >= 0; --n)
        if (Packed(clip->Frame(n)) != frames[static_cast<size_t>(n)]) std::abort();
  } catch (const std::runtime_error&) {
    // Refused when it opened.
  }
  close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  CheckHeaderRoundTrip(bytes);
  ReadStream(bytes, (data[0] & 1) != 0);
  return 0;
}
