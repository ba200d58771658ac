#include "khost/pipeline.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace khost {

ReadAhead::ReadAhead(InputClip& input, size_t depth)
    : input_(input), depth_(depth < 1 ? 1 : depth), count_(input.Count()) {
  if (pipe2(wake_, O_CLOEXEC) != 0)
    throw std::runtime_error(std::string("cannot make the reader's wake-up pipe: ") + std::strerror(errno));
  input_.InterruptWith(wake_[0]);
}

ReadAhead::~ReadAhead() {
  if (thread_.joinable()) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    // Wakes a reader that waits on a pipe for input nobody needs any more.
    const char byte = 0;
    [[maybe_unused]] const ssize_t n = write(wake_[1], &byte, 1);
    thread_.join();
  }
  input_.InterruptWith(-1);
  close(wake_[0]);
  close(wake_[1]);
}

void ReadAhead::Loop() {
  int64_t next = 0;
  const auto fail = [this](std::exception_ptr error) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      error_ = std::move(error);
    }
    changed_.notify_all();
  };
  try {
    for (;; ++next) {
      {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return stopping_ || queue_.size() < depth_; });
        if (stopping_) return;
      }
      FrameRef frame = pool_.Take(input_.Layout(), FramePool::Rows::WrittenWhole);
      const bool more = input_.Read(*frame);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (more)
          queue_.push_back(std::move(frame));
        else
          ended_ = true;
      }
      changed_.notify_all();
      if (!more) return;
    }
  } catch (const InputClip::ReadInterrupted&) {
    // Stopped while waiting for input.
  } catch (const std::bad_alloc&) {
    fail(std::make_exception_ptr(std::runtime_error("out of memory for input frame " + std::to_string(next) + " (" +
                                                    std::to_string(input_.FrameBytes()) + " bytes a frame)")));
  } catch (...) {
    fail(std::current_exception());
  }
}

FrameRef ReadAhead::Next() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!thread_.joinable() && !ended_ && !error_) thread_ = std::thread(&ReadAhead::Loop, this);
  changed_.wait(lock, [this] { return !queue_.empty() || ended_ || error_; });
  if (!queue_.empty()) {
    FrameRef frame = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    changed_.notify_all();
    return frame;
  }
  if (error_) std::rethrow_exception(error_);
  return nullptr;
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
  if (error_) std::rethrow_exception(error_);
  if (!header_.empty()) file_.Write(header_.data(), header_.size());
  header_.clear();
}

}  // namespace khost
