// Frame buffers as the host lays them out: 64-byte aligned rows, guard bytes
// after every plane, optionally bottom-up.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/plugin_api.h"

namespace khost {

struct PlaneShape {
  int32_t rowBytes = 0;
  int32_t rows = 0;
};

// Planes of a pixel-format code at a size, as the host stores them (alpha last).
// An empty result means the host does not know the format.
std::vector<PlaneShape> PlaneShapes(int32_t format, int32_t width, int32_t height);
bool HostKnowsFormat(int32_t format);

struct LayoutOptions {
  bool bottomUp = false;
  int32_t extraPitch = 0;  // bytes added to every rounded pitch
};

class Image {
 public:
  static constexpr int kGuardBytes = 64;
  static constexpr uint8_t kGuardByte = 0xA5;

  Image() = default;
  Image(int32_t width, int32_t height, int32_t format, LayoutOptions options = {});
  // Lays out a frame after a negotiated layout: a pitch of 0 is chosen by the host.
  static Image FromLayout(const FrameLayout& layout, LayoutOptions options = {});
  // Lays out a frame whose rows the caller writes whole before anything reads
  // them (a frame read into, a copy): the guards and the padding beside the
  // rows hold the guard pattern, the rows themselves are left as they come.
  static Image ForOverwrite(const FrameLayout& layout);
  // The layout FromLayout gives, pitches chosen, without laying out a frame.
  static FrameLayout LayoutFor(const FrameLayout& layout, LayoutOptions options = {});

  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;
  Image(Image&&) noexcept;
  Image& operator=(Image&&) noexcept;

  bool Empty() const { return shapes_.empty(); }
  const FrameLayout& Layout() const { return layout_; }
  FrameLayout& Layout() { return layout_; }
  FramePlanes& Planes() { return planes_; }
  const FramePlanes& Planes() const { return planes_; }
  int PlaneCount() const { return static_cast<int>(shapes_.size()); }
  const PlaneShape& Shape(int plane) const { return shapes_[static_cast<size_t>(plane)]; }
  int64_t Pitch(int plane) const;
  uint8_t* Row(int plane, int32_t row);
  const uint8_t* Row(int plane, int32_t row) const;

  // Every byte outside the planes' padded rows still holds the guard pattern.
  bool GuardsIntact() const;
  // The bytes of every plane's padded rows, and where the image first differs
  // from such a copy ("plane 1 row 3"; empty where it does not).
  void SaveRows(std::vector<uint8_t>& into) const;
  std::string FirstChange(const std::vector<uint8_t>& saved) const;
  void Fill(uint8_t value);
  // Tightly packed planes one after another, as raw video stores them.
  size_t PackedSize() const;
  void Pack(uint8_t* out) const;
  void Unpack(const uint8_t* in);
  void CopyFrom(const Image& other);  // same format and size
  Image Clone() const;

 private:
  struct Storage {
    std::unique_ptr<uint8_t[], void (*)(uint8_t*)> bytes{nullptr, nullptr};
    size_t size = 0;     // whole allocation, guards included
    size_t body = 0;     // offset of the first byte of the plane's rows
    size_t bodySize = 0;
  };
  void Allocate(const FrameLayout& requested, const LayoutOptions& options, bool rowsWritten = false);

  FrameLayout layout_{};
  FramePlanes planes_{};
  std::vector<PlaneShape> shapes_;
  std::vector<Storage> storage_;
  LayoutOptions options_{};
};

}  // namespace khost
