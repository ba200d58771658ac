#include "khost/chain.h"

#include <algorithm>
#include <deque>
#include <exception>
#include <map>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "khost/formats.h"

namespace khost {
namespace {

// How many coming frames of a filter the host asks about to learn whether a
// source frame is needed again. A frame that none of them asks for is let go.
constexpr size_t kMaxPlans = 1024;

// Calls into a filter, or makes its frame `frame`; a message it raises, or
// memory that runs out, comes out as a FilterError naming it (and the frame).
template <class Call>
void Naming(const Instance& instance, Call call, int64_t frame = -1) {
  const auto outOfMemory = [&] {
    return FilterError(instance.Record()->name,
                       frame < 0 ? std::string("out of memory") : "out of memory for its frame " + std::to_string(frame));
  };
  try {
    call();
  } catch (const HostError& e) {
    throw FilterError(instance.Record()->name, e.what());
  } catch (const HostOutOfMemory&) {
    throw outOfMemory();
  } catch (const std::bad_alloc&) {
    throw outOfMemory();
  }
}

// A FrameSource's frames in order: shown where they are, or copied out of a
// cache that would reuse them.
class SourceFrames final : public FrameReader {
 public:
  explicit SourceFrames(FrameSource& source) : source_(source), cached_(dynamic_cast<CachedSource*>(&source)) {}
  const FrameLayout& Layout() const override { return source_.Layout(); }
  uint32_t RateNumerator() const override { return source_.RateNumerator(); }
  uint32_t RateDenominator() const override { return source_.RateDenominator(); }
  int64_t Count() const override { return source_.Count(); }
  FrameRef Next() override {
    if (next_ >= source_.Count()) return nullptr;
    const int64_t k = next_++;
    const Image& image = source_.Frame(k);
    if (cached_ == nullptr) return ViewOf(image, k);
    FrameRef copy = pool_.Take(image.Layout(), FramePool::Rows::WrittenWhole);
    copy->image().CopyFrom(image);
    copy->number = k;
    cached_->Unpin();
    return copy;
  }

 private:
  FrameSource& source_;
  CachedSource* cached_;
  FramePool pool_;
  int64_t next_ = 0;
};

// The inverse telecines' stable telecine weaves the top field of one film
// frame with the bottom field of the next, whatever the source's field order.
bool BuildsTopFieldFirst(const Instance& filter) {
  const std::string_view name = filter.Record()->name;
  const std::string_view shortName = name.substr(0, name.rfind(" v"));
  return shortName == "IVTC" || shortName == "IVTC Manual";
}

// Lays out the destination a filter negotiated, once it is one the host could
// read back: no wider or taller than the frames it reads, nor larger than it
// lays out. Memory that runs out names the filter and the frame.
void LayOut(Instance& filter) {
  const FrameLayout& d = filter.DestinationLayout();
  const std::string name = filter.Record()->name, size = std::to_string(d.width) + "x" + std::to_string(d.height);
  if (d.width > kMaxFrameSide || d.height > kMaxFrameSide)
    throw FilterError(name, "its output frame would be " + size + ", larger than the host takes (at most " +
                                std::to_string(kMaxFrameSide) + " pixels on a side)");
  uint64_t bytes = 0;
  for (const PlaneShape& s : PlaneShapes(d.format, d.width, d.height))
    bytes += static_cast<uint64_t>(s.rowBytes) * static_cast<uint64_t>(s.rows);
  const std::string frame = size + " " + RawFormatName({d.format, CodeDepth(d.format)}).value_or(FormatName(d.format)) +
                            ", " + std::to_string(bytes) + " bytes";
  if (bytes > kMaxFrameBytes)
    throw FilterError(name, "its output frame would be " + frame + ": more than the " +
                                std::to_string(kMaxFrameBytes >> 30) + " GiB a frame may hold");
  try {
    filter.LayOutDestination();
  } catch (const std::bad_alloc&) {
    throw FilterError(name, "out of memory for its output frame of " + frame);
  }
}

}  // namespace

// The input as the first filter sees it: a frame of the host's own starts
// with the input's colour information, whatever frame its storage held before.
class Chain::Entry final : public FrameReader {
 public:
  Entry(FrameReader& input, ColorInfoProvider* colour) : input_(input), colour_(colour) {}
  const FrameLayout& Layout() const override { return input_.Layout(); }
  uint32_t RateNumerator() const override { return input_.RateNumerator(); }
  uint32_t RateDenominator() const override { return input_.RateDenominator(); }
  int64_t Count() const override { return input_.Count(); }
  FrameRef Next() override {
    FrameRef frame = input_.Next();
    if (frame && colour_ != nullptr && frame->Writable())
      *colour_->Lookup(&frame->image().Planes()) = colour_->defaults;
    return frame;
  }

 private:
  FrameReader& input_;
  ColorInfoProvider* colour_;
};

// One filter of the chain and the window of its source frames. Its output
// frames are made in ascending order, each once. The source frames it holds
// are those that its coming frames ask for: it asks the filter about them
// ahead (the requests of each output frame are asked once, and kept), on the
// rule that later frames ask for frames no earlier than the earliest that an
// earlier frame asks for. A request outside the window fails, naming the
// filter; it never gets another frame.
class Chain::Link final : public FrameReader {
 public:
  Link(Instance& filter, FrameReader& upstream, FramePool& pool, ColorInfoProvider* colour,
       const std::function<void(const std::string&)>& notice)
      : filter_(filter), up_(upstream), pool_(pool), colour_(colour), notice_(notice), upCount_(upstream.Count()) {
    const HostFrame& d = filter.Destination();
    layout_ = Image::LayoutFor(filter.DestinationLayout());
    rateNumerator_ = d.rateNumerator;
    rateDenominator_ = d.rateDenominator;
    count_ = d.frameCount;
    if (filter.SeparateOutput()) destination_ = Image::LayoutFor(filter.NegotiatedDestination(), filter.FrameOptions());
  }

  const FrameLayout& Layout() const override { return layout_; }
  uint32_t RateNumerator() const override { return rateNumerator_; }
  uint32_t RateDenominator() const override { return rateDenominator_; }
  int64_t Count() const override { return count_; }
  FrameRef Next() override;

 private:
  struct Plan {
    int64_t output = 0;
    FrameRequests requests;
    std::vector<int64_t> wanted;  // the frames asked for, sorted, each once, none below 0
  };

  std::string Name() const { return filter_.Record()->name; }
  // A request as the source has it: none before the first frame, none past the last once the end is known.
  int64_t Clamp(int64_t frame) const {
    frame = std::max<int64_t>(frame, 0);
    return upCount_ > 0 ? std::min(frame, upCount_ - 1) : frame;
  }
  // An output frame of a stream of unknown length exists while the frame it shows (its first request) does.
  bool Beyond(const Plan& plan) const {
    return count_ < 0 && upCount_ >= 0 && std::max<int64_t>(plan.requests.frames.front(), 0) >= upCount_;
  }
  bool Asks(const Plan& plan, int64_t frame) const {
    if (Beyond(plan)) return false;
    if (upCount_ >= 0 && frame == upCount_ - 1 && plan.wanted.back() >= frame) return true;
    return std::binary_search(plan.wanted.begin(), plan.wanted.end(), frame);
  }
  Plan& PlanOf(int64_t output);
  void AddPlan();
  bool Wanted(int64_t frame, int64_t from);
  void Pull();
  const FrameRef& Held(int64_t frame, int64_t output) const;
  FrameRef Destination();

  Instance& filter_;
  FrameReader& up_;
  FramePool& pool_;
  ColorInfoProvider* colour_;
  const std::function<void(const std::string&)>& notice_;
  bool noticed_ = false;
  FrameLayout layout_{}, destination_{};
  uint32_t rateNumerator_ = 0, rateDenominator_ = 0;
  int64_t count_ = -1;  // of the output: negotiated, or found at the end
  std::deque<Plan> plans_;                // of outputs next_, next_ + 1, ...
  std::map<int64_t, FrameRef> window_;  // the source frames held
  FrameRef lastPulled_;  // held too: the last frame, once the end is known, is where later requests land
  int64_t upNext_ = 0;   // the next source frame to pull
  int64_t upCount_;      // the source's count, -1 until known
  std::exception_ptr pullFailed_;  // a failure of the source put off past the frame being made
  int64_t next_ = 0;     // the next output frame
  std::vector<FrameRef> got_;
  std::vector<SourceFrame> sources_;
};

Chain::Link::Plan& Chain::Link::PlanOf(int64_t output) {
  while (plans_.empty() || plans_.back().output < output) AddPlan();
  return plans_[static_cast<size_t>(output - plans_.front().output)];
}

void Chain::Link::AddPlan() {
  Plan plan;
  plan.output = plans_.empty() ? next_ : plans_.back().output + 1;
  Naming(filter_, [&] { filter_.Ask(plan.output, plan.requests); });
  plan.wanted = plan.requests.frames;
  for (int64_t& w : plan.wanted) w = std::max<int64_t>(w, 0);
  std::sort(plan.wanted.begin(), plan.wanted.end());
  plan.wanted.erase(std::unique(plan.wanted.begin(), plan.wanted.end()), plan.wanted.end());
  plans_.push_back(std::move(plan));
}

bool Chain::Link::Wanted(int64_t frame, int64_t from) {
  for (size_t i = 0;; ++i) {
    if (i == plans_.size()) {
      const int64_t output = plans_.empty() ? next_ : plans_.back().output + 1;
      if (count_ >= 0 && output >= count_) return false;
      if (!plans_.empty()) {
        const Plan& last = plans_.back();
        if (Beyond(last)) return false;
        if (last.output >= from && Clamp(last.wanted.front()) > frame) return false;
      }
      if (plans_.size() >= kMaxPlans) return false;
      AddPlan();
    }
    const Plan& plan = plans_[i];
    if (plan.output >= from && Asks(plan, frame)) return true;
  }
}

void Chain::Link::Pull() {
  if (pullFailed_) std::rethrow_exception(pullFailed_);
  FrameRef frame = up_.Next();
  if (!frame) {
    upCount_ = upNext_;
    return;
  }
  const int64_t k = upNext_++;
  lastPulled_ = frame;
  if (Wanted(k, next_)) window_.emplace(k, std::move(frame));
}

const FrameRef& Chain::Link::Held(int64_t frame, int64_t output) const {
  const auto it = window_.find(frame);
  if (it != window_.end()) return it->second;
  if (lastPulled_ && frame == upNext_ - 1) return lastPulled_;
  std::string held = "none";
  if (!window_.empty())
    held = "source frames " + std::to_string(window_.begin()->first) + " to " + std::to_string(window_.rbegin()->first);
  throw FilterError(Name(), "frame " + std::to_string(output) + " asks for source frame " + std::to_string(frame) +
                                ", outside the window of frames the host holds (" + held +
                                "): the host let it go when no coming frame of the filter asked for it");
}

FrameRef Chain::Link::Destination() {
  const int64_t output = next_;
  if (filter_.SeparateOutput()) {
    FrameRef out = pool_.Take(destination_);
    filter_.PrepareDestination(out->image());
    return out;
  }
  // In place: on the source frame itself when nothing else holds it and no
  // coming frame asks for it again; else on a copy.
  const FrameRef first = got_[0];
  const int64_t number = sources_[0].number;
  bool alone = first->Writable() && std::count(got_.begin(), got_.end(), first) == 1;
  // Whether it is the last frame decides whether later requests past the end
  // land on it. A source that fails to say (an input cut inside the next
  // frame) does not cost this frame, which was made whole: the failure comes
  // with the next pull, or at the end.
  if (alone && upCount_ < 0 && number == upNext_ - 1) {
    try {
      Pull();
    } catch (...) {
      pullFailed_ = std::current_exception();
    }
  }
  if (alone && !Wanted(number, output + 1)) {
    window_.erase(number);
    if (lastPulled_ == first) lastPulled_.reset();
    if (first.use_count() == 2) return first;  // this and got_[0]
  }
  FrameRef copy = pool_.Take(first->image().Layout(), FramePool::Rows::WrittenWhole);
  copy->image().CopyFrom(first->image());
  if (colour_ != nullptr) *colour_->Lookup(&copy->image().Planes()) = *colour_->Lookup(&first->image().Planes());
  return copy;
}

FrameRef Chain::Link::Next() {
  const int64_t m = next_;
  if (count_ >= 0 && m >= count_) {
    if (pullFailed_) std::rethrow_exception(pullFailed_);
    return nullptr;
  }
  Plan& plan = PlanOf(m);
  const int64_t high = plan.wanted.back();
  while (upNext_ <= high && (upCount_ < 0 || upNext_ < upCount_)) Pull();
  if (upCount_ == 0 || Beyond(plan)) {
    count_ = m;
    plans_.clear();
    window_.clear();
    lastPulled_.reset();
    return nullptr;
  }
  if (plan.requests.more && !noticed_ && notice_) {
    noticed_ = true;
    notice_(Name() + " asks for more than " + std::to_string(FrameRequests::kMaxFrames) +
            " source frames for its frame " + std::to_string(m) + "; the host hands a filter the first " +
            std::to_string(FrameRequests::kMaxFrames) + " of them");
  }

  got_.clear();
  sources_.clear();
  for (const int64_t asked : plan.requests.frames) {
    const int64_t c = Clamp(asked);
    got_.push_back(Held(c, m));
    sources_.push_back({&got_.back()->image(), c});
  }
  FrameRef out;
  Naming(filter_, [&] {
    out = Destination();
    if (!filter_.SeparateOutput()) sources_[0].image = &out->image();
    filter_.RunOn(m, sources_, {up_.RateNumerator(), up_.RateDenominator(), upCount_}, out->image());
  }, m);
  out->number = m;
  got_.clear();
  sources_.clear();
  plans_.pop_front();
  ++next_;
  for (auto it = window_.begin(); it != window_.end();)
    it = Wanted(it->first, next_) ? std::next(it) : window_.erase(it);
  return out;
}

FormatRefused::FormatRefused(std::string filterName, int32_t offered, std::vector<int32_t> takes)
    : std::runtime_error([&] {
        std::string list;
        for (const int32_t code : takes) list += (list.empty() ? "" : ", ") + FormatName(code);
        return filterName + " does not accept pixel format " + FormatName(offered) +
               "; it accepts: " + (list.empty() ? "none of the formats this host knows" : list);
      }()),
      filter(std::move(filterName)),
      format(offered),
      accepted(std::move(takes)) {}

std::vector<int32_t> AcceptedCodes(Instance& instance, const FrameReader& source) {
  std::vector<int32_t> codes;
  for (int32_t code = 0; code < 128; ++code) {
    if (!HostKnowsFormat(code)) continue;
    const FrameLayout l = HostLayout(code, source.Layout().width, source.Layout().height);
    // A probe lays out no frame. A message the filter raises refuses the code;
    // memory that runs out says nothing about it, and ends the probing.
    uint32_t flags = NegotiationFlags::Refuse;
    Naming(instance, [&] {
      try {
        flags = instance.Probe(l, source.RateNumerator(), source.RateDenominator(), source.Count());
      } catch (const HostError&) {
        flags = NegotiationFlags::Refuse;
      }
    });
    if (flags != NegotiationFlags::Refuse) codes.push_back(code);
  }
  return codes;
}

Chain::Chain(std::vector<Instance*> filters, FrameSource& input, ColorInfoProvider* colour)
    : filters_(std::move(filters)), adapter_(std::make_unique<SourceFrames>(input)), colour_(colour) {
  entry_ = std::make_unique<Entry>(*adapter_, colour_);
  last_ = entry_.get();
  layout_ = input.Layout();
  count_ = input.Count();
  rateNumerator_ = input.RateNumerator();
  rateDenominator_ = input.RateDenominator();
}

Chain::Chain(std::vector<Instance*> filters, FrameReader& input, ColorInfoProvider* colour)
    : filters_(std::move(filters)), entry_(std::make_unique<Entry>(input, colour)), colour_(colour) {
  last_ = entry_.get();
  layout_ = input.Layout();
  count_ = input.Count();
  rateNumerator_ = input.RateNumerator();
  rateDenominator_ = input.RateDenominator();
}

Chain::~Chain() = default;

void Chain::Negotiate() {
  links_.clear();
  FrameReader* source = entry_.get();
  const int32_t inputCode = source->Layout().format;
  bool interlaced = IsInterlacedCode(inputCode), topFieldFirst = false;
  for (Instance* filter : filters_) {
    Instance& f = *filter;
    uint32_t flags = NegotiationFlags::Refuse;
    const auto negotiate = [&](int32_t code) {
      FrameLayout offered = source->Layout();
      offered.format = code;
      Naming(f, [&] { flags = f.Probe(offered, source->RateNumerator(), source->RateDenominator(), source->Count()); });
      return flags != NegotiationFlags::Refuse;
    };
    // Interlaced frames that a stand-in carried go under their interlaced code again.
    int32_t offered = source->Layout().format;
    if (interlaced) offered = InterlacedCode(offered, inputCode).value_or(offered);
    bool standIn = false;
    if (!negotiate(offered)) {
      if (!IsInterlacedCode(offered) || !negotiate(ProgressiveCode(offered)))
        throw FormatRefused(f.Record()->name, offered, AcceptedCodes(f, *source));
      standIn = true;
    }
    LayOut(f);
    const int32_t out = f.DestinationLayout().format;
    if (IsInterlacedCode(out)) {
      interlaced = true;
      topFieldFirst = topFieldFirst || BuildsTopFieldFirst(f);
    } else if (!standIn && IsInterlacedCode(offered) && InterlacedCode(out, offered)) {
      interlaced = false;  // it could have said interlaced, and did not
    }
    topFieldFirst = topFieldFirst && interlaced;
    links_.push_back(std::make_unique<Link>(f, *source, pool_, colour_, notice));
    source = links_.back().get();
  }
  last_ = source;
  interlaced_ = interlaced;
  topFieldFirst_ = topFieldFirst;
  layout_ = last_->Layout();
  count_ = last_->Count();
  rateNumerator_ = last_->RateNumerator();
  rateDenominator_ = last_->RateDenominator();
}

void Chain::Start() {
  try {
    for (; started_ < filters_.size(); ++started_) Naming(*filters_[started_], [&] { filters_[started_]->Start(); });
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

FrameRef Chain::Next() { return last_->Next(); }

const Image& Chain::Frame(int64_t number) {
  if (current_ && current_->number == number) return current_->image();
  if (current_ && number < current_->number)
    throw std::logic_error("the chain makes its frames in order: frame " + std::to_string(number) + " after frame " +
                           std::to_string(current_->number));
  current_.reset();
  for (;;) {
    FrameRef frame = Next();
    if (!frame) throw std::out_of_range("the chain has no frame " + std::to_string(number));
    if (frame->number == number) {
      current_ = std::move(frame);
      return current_->image();
    }
  }
}

}  // namespace khost
