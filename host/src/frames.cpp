/*
 * Recycles frames between requests, so that a layout asked for again can reuse an allocated image.
 * Take hands out a reference whose deleter puts the frame back on the idle list. Pool and deleters
 * share one State, guarded by its mutex, while ViewOf wraps an image outside the pool.
 */
#include "khost/frames.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace khost {
namespace {

bool SameRequest(const FrameLayout& a, const FrameLayout& b) {
  return a.width == b.width && a.height == b.height && a.format == b.format && a.pitch == b.pitch &&
         a.pitch2 == b.pitch2 && a.pitch3 == b.pitch3 && a.pitch4 == b.pitch4;
}

}  // namespace

struct FramePool::State {
  std::mutex mutex;
  std::vector<std::unique_ptr<Frame>> idle;
  size_t alive = 0, peak = 0;
};

FramePool::FramePool() : state_(std::make_shared<State>()) {}

FrameRef FramePool::Take(const FrameLayout& layout, Rows rows) {
  std::unique_ptr<Frame> frame;
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    // The frame let go last: what it held may still be in the cache.
    const auto it = std::find_if(state_->idle.rbegin(), state_->idle.rend(),
                                 [&](const std::unique_ptr<Frame>& f) { return SameRequest(f->asked_, layout); });
    if (it != state_->idle.rend()) {
      frame = std::move(*it);
      // A reverse iterator's base() is one element further on, hence the std::next: with three
      // idle frames and a match on the last, this erases index 2.
      state_->idle.erase(std::next(it).base());
    }
    state_->peak = std::max(state_->peak, ++state_->alive);
  }
  if (!frame) {
    try {
      frame = std::make_unique<Frame>();
      frame->own_ = rows == Rows::WrittenWhole ? Image::ForOverwrite(layout) : Image::FromLayout(layout);
      // Kept as requested, since SameRequest compares it with later requests.
      frame->asked_ = layout;
    } catch (...) {
      std::lock_guard<std::mutex> lock(state_->mutex);
      // The frame was counted before it was built, so a failed build takes it back. The peak keeps
      // it.
      --state_->alive;
      throw;
    }
  }
  frame->number = 0;
  frame->line.clear();
  // The state outlives the pool while a frame is out.
  std::shared_ptr<State> state = state_;
  return FrameRef(frame.release(), [state](Frame* f) {
    std::unique_ptr<Frame> back(f);
    std::lock_guard<std::mutex> lock(state->mutex);
    --state->alive;
    state->idle.push_back(std::move(back));
  });
}

size_t FramePool::PeakAlive() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->peak;
}

FrameRef ViewOf(const Image& image, int64_t number) {
  auto frame = std::make_shared<Frame>();
  // Borrowed: the image must outlive the frame.
  frame->view_ = const_cast<Image*>(&image);
  frame->number = number;
  return frame;
}

}  // namespace khost
