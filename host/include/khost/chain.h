// A chain of filter instances: the destination of each is the source of the next.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "khost/clip.h"
#include "khost/host.h"

namespace khost {

class Chain {
 public:
  // With no instances the chain hands the input through.
  Chain(std::vector<Instance*> filters, FrameSource& input, ColorInfoProvider* colour = nullptr);

  // Negotiates each filter in order. A refusal throws std::runtime_error naming
  // the filter and the format and listing every code the host knows that the
  // filter accepts; a message the filter raises comes out as a FilterError.
  void Negotiate();
  // Starts each filter; when one fails, those started are ended again.
  void Start();
  void End();
  // Ends what was started after a failure, keeping quiet about further ones.
  void Abandon() noexcept;
  // One output frame of the last filter.
  const Image& Frame(int64_t number);

  // The output, after Negotiate.
  const FrameLayout& Layout() const { return layout_; }
  int64_t Count() const { return count_; }
  uint32_t RateNumerator() const { return rateNumerator_; }
  uint32_t RateDenominator() const { return rateDenominator_; }

 private:
  std::vector<Instance*> filters_;
  FrameSource& input_;
  ColorInfoProvider* colour_;
  std::vector<std::unique_ptr<ChainSource>> links_;
  FrameSource* last_;  // the last filter's source
  size_t started_ = 0;
  FrameLayout layout_{};
  int64_t count_ = 0;
  uint32_t rateNumerator_ = 0, rateDenominator_ = 0;
};

// The codes the host knows that a filter accepts from a source of this size
// and timing, as FormatName texts separated by commas.
std::string AcceptedFormats(Instance& instance, const FrameSource& source);

}  // namespace khost
