#include "khost/pipeline.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <system_error>

namespace khost {

ReadAhead::ReadAhead(InputClip& input, size_t depth)
    : input_(input), depth_(depth < 1 ? 1 : depth), count_(input.Count()),
      end_(std::numeric_limits<int64_t>::max()) {
  if (pipe2(wake_, O_CLOEXEC) != 0)
    throw std::runtime_error(std::string("cannot make the reader's wake-up pipe: ") + std::strerror(errno));
  input_.InterruptWith(wake_[0]);
}

ReadAhead::~ReadAhead() {
  if (!threads_.empty()) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    // Wakes a reader that waits on a pipe for input nobody needs any more.
    const char byte = 0;
    [[maybe_unused]] const ssize_t n = write(wake_[1], &byte, 1);
    for (std::thread& t : threads_) t.join();
  }
  input_.InterruptWith(-1);
  close(wake_[0]);
  close(wake_[1]);
}

void ReadAhead::StartReaders(bool byNumber) {
  if (byNumber) end_ = std::min(end_, count_);
  threads_.emplace_back(&ReadAhead::Loop, this, byNumber);
  // One reader reads every frame: a second that cannot be had only costs speed.
  try {
    for (int i = 1; byNumber && i < kReaders; ++i) threads_.emplace_back(&ReadAhead::Loop, this, byNumber);
  } catch (const std::system_error&) {
  }
}

void ReadAhead::JoinReaders(std::unique_lock<std::mutex>& lock) {
  lock.unlock();
  changed_.notify_all();
  for (std::thread& t : threads_) t.join();
  threads_.clear();
  lock.lock();
}

void ReadAhead::Loop(bool byNumber) {
  for (;;) {
    int64_t k = 0;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // Frames read but not handed out, and those being read, at most the depth.
      changed_.wait(lock, [&] {
        return stopping_ || claimed_ >= end_ || claimed_ - next_ < static_cast<int64_t>(depth_);
      });
      if (stopping_ || claimed_ >= end_) return;
      k = claimed_++;
    }
    // Ends the frames at k, with the failure or the resumption met there, unless an earlier frame did.
    const auto endAt = [&](std::exception_ptr error, bool resume) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (k < end_) {
          end_ = k;
          error_ = std::move(error);
          resume_ = resume;
        }
      }
      changed_.notify_all();
    };
    try {
      FrameRef frame = pool_.Take(input_.Layout(), FramePool::Rows::WrittenWhole);
      const bool more = byNumber ? input_.ReadAt(k, *frame) : input_.Read(*frame);
      if (!more) {
        endAt(nullptr, byNumber);
        return;
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        ready_.emplace(k, std::move(frame));
      }
      changed_.notify_all();
    } catch (const InputClip::ReadInterrupted&) {
      return;  // stopped while waiting for input
    } catch (const std::bad_alloc&) {
      endAt(std::make_exception_ptr(std::runtime_error("out of memory for input frame " + std::to_string(k) + " (" +
                                                       std::to_string(input_.FrameBytes()) + " bytes a frame)")),
            false);
      return;
    } catch (...) {
      endAt(std::current_exception(), false);
      return;
    }
  }
}

FrameRef ReadAhead::Next() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!started_) {
    StartReaders(input_.ReadsByNumber());
    started_ = true;
  }
  for (;;) {
    changed_.wait(lock, [this] { return ready_.count(next_) != 0 || next_ >= end_; });
    const auto it = ready_.find(next_);
    if (it != ready_.end()) {
      FrameRef frame = std::move(it->second);
      ready_.erase(it);
      ++next_;
      lock.unlock();
      changed_.notify_all();
      return frame;
    }
    if (error_) std::rethrow_exception(error_);
    if (!resume_) return nullptr;
    // A frame line with parameters: the file is read in order from it, which counts its frames anew.
    JoinReaders(lock);
    ready_.clear();  // read after it, where the line put no frame
    input_.ResumeAt(next_);
    resume_ = false;
    end_ = std::numeric_limits<int64_t>::max();
    claimed_ = next_;
    try {
      StartReaders(false);
    } catch (...) {
      end_ = next_;  // no reader to wait for: the failure stays in this frame's place
      error_ = std::current_exception();
      throw;
    }
  }
}

FrameWriter::FrameWriter(OutputFile& file, std::string header, Lines lines, size_t depth)
    : file_(file), header_(std::move(header)), lines_(lines), depth_(depth < 1 ? 1 : depth) {}

// Left while a failure unwinds (the input cut mid-frame, a filter's message):
// the frames pushed were made from whole input, and a pipe reading the output
// is owed them. Only a failed write, which empties the queue, stops it short.
FrameWriter::~FrameWriter() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    finishing_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

// parts_ points into header_, so header_ is cleared only after the file write. Being empty from
// then on, it precedes the first frame alone.
void FrameWriter::Write(const Frame& frame) {
  static constexpr char kPlain[] = "FRAME\n";
  parts_.clear();
  if (!header_.empty()) {
    parts_.push_back({header_.data(), header_.size()});
  }
  if (lines_ == Lines::Plain || (lines_ == Lines::AsRead && frame.line.empty()))
    parts_.push_back({const_cast<char*>(kPlain), sizeof kPlain - 1});
  else if (lines_ == Lines::AsRead)
    parts_.push_back({const_cast<char*>(frame.line.data()), frame.line.size()});
  AddPlaneRows(frame.image(), parts_);
  file_.Write(parts_.data(), parts_.size());
  header_.clear();
}

void FrameWriter::Loop() {
  try {
    for (;;) {
      FrameRef frame;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return finishing_ || !queue_.empty(); });
        if (queue_.empty()) return;
        frame = std::move(queue_.front());
        queue_.pop_front();
      }
      changed_.notify_all();
      Write(*frame);
    }
  } catch (...) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      error_ = std::current_exception();
      queue_.clear();
    }
    changed_.notify_all();
  }
}

void FrameWriter::Push(FrameRef frame) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!thread_.joinable() && !error_) thread_ = std::thread(&FrameWriter::Loop, this);
  changed_.wait(lock, [this] { return error_ || queue_.size() < depth_; });
  if (error_) std::rethrow_exception(error_);
  queue_.push_back(std::move(frame));
  lock.unlock();
  changed_.notify_all();
}

void FrameWriter::Finish() {
  if (thread_.joinable()) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      finishing_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  // The join ended the writing thread, so no lock is needed. A header still present means no frame
  // was written, and it goes out alone.
  if (error_) std::rethrow_exception(error_);
  if (!header_.empty()) file_.Write(header_.data(), header_.size());
  header_.clear();
}

}  // namespace khost
