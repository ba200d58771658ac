#include "khost/chain.h"

#include <optional>
#include <stdexcept>

#include "khost/formats.h"

namespace khost {

std::string AcceptedFormats(Instance& instance, const FrameSource& source) {
  std::string list;
  for (int32_t code = 0; code < 128; ++code) {
    if (!HostKnowsFormat(code)) continue;
    try {
      const FrameLayout l = HostLayout(code, source.Layout().width, source.Layout().height);
      if (instance.Negotiate(l, source.RateNumerator(), source.RateDenominator(), source.Count()) ==
          NegotiationFlags::Refuse)
        continue;
    } catch (const std::exception&) {
      continue;
    }
    if (!list.empty()) list += ", ";
    list += FormatName(code);
  }
  return list;
}

Chain::Chain(std::vector<Instance*> filters, FrameSource& input, ColorInfoProvider* colour)
    : filters_(std::move(filters)), input_(input), colour_(colour), last_(&input) {
  layout_ = input.Layout();
  count_ = input.Count();
  rateNumerator_ = input.RateNumerator();
  rateDenominator_ = input.RateDenominator();
}

void Chain::Negotiate() {
  links_.clear();
  FrameSource* source = &input_;
  for (size_t k = 0; k < filters_.size(); ++k) {
    Instance& f = *filters_[k];
    uint32_t flags;
    try {
      flags = f.Negotiate(source->Layout(), source->RateNumerator(), source->RateDenominator(), source->Count());
    } catch (const HostError& e) {
      throw FilterError(f.Record()->name, e.what());
    }
    if (flags == NegotiationFlags::Refuse) {
      const std::string accepted = AcceptedFormats(f, *source);
      throw std::runtime_error(std::string(f.Record()->name) + " does not accept pixel format " +
                               FormatName(source->Layout().format) + "; it accepts: " +
                               (accepted.empty() ? "none of the formats this host knows" : accepted));
    }
    if (k + 1 < filters_.size()) {
      links_.push_back(std::make_unique<ChainSource>(f, *source, colour_));
      source = links_.back().get();
    }
  }
  last_ = source;
  if (!filters_.empty()) {
    const Instance& f = *filters_.back();
    layout_ = f.DestinationLayout();
    count_ = f.Destination().frameCount;
    rateNumerator_ = f.Destination().rateNumerator;
    rateDenominator_ = f.Destination().rateDenominator;
  }
}

void Chain::Start() {
  try {
    for (; started_ < filters_.size(); ++started_) {
      try {
        filters_[started_]->Start();
      } catch (const HostError& e) {
        throw FilterError(filters_[started_]->Record()->name, e.what());
      } catch (const HostOutOfMemory& e) {
        throw FilterError(filters_[started_]->Record()->name, e.what());
      }
    }
  } catch (...) {
    Abandon();
    throw;
  }
}

void Chain::Abandon() noexcept {
  try {
    End();
  } catch (...) {
    // The failure that made us stop is the one to report.
  }
}

void Chain::End() {
  const size_t started = started_;
  started_ = 0;
  std::optional<FilterError> failure;
  for (size_t k = 0; k < started; ++k) {
    try {
      filters_[k]->End();
    } catch (const HostError& e) {
      if (!failure) failure.emplace(filters_[k]->Record()->name, e.what());
    }
  }
  if (failure) throw *failure;
}

const Image& Chain::Frame(int64_t number) {
  Unpin(*last_);
  if (filters_.empty()) return input_.Frame(number);
  return RunNaming(*filters_.back(), number, *last_);
}

}  // namespace khost
