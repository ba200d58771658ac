// Plans groups over whatever table a range file gives: every output of every
// plan names frames of its group's window (two frames each side of the output),
// so IVTC Manual never needs a frame it did not ask for. The first byte picks
// the rules, the polarity and how far into the clip the groups start.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "filters/ivtc/manual_plan.h"
#include "filters/ivtc/telecine_ranges.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t knobs = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  static auto table = std::make_unique<FrameRangeTable>();
  if (!ParseFrameRangeText(text, "fuzz.txt", ivtc::kManualRangeDialect, *table).Ok()) return 0;

  const auto rules = knobs & 1 ? ivtc::ManualPlanRules::Ivtc : ivtc::ManualPlanRules::Standalone;
  const bool invert = (knobs & 2) != 0;
  // Groups from frame 0, or from just below a range's first frame, or past 32 bits.
  int64_t start = 0;
  if (knobs & 4) start = (table->first[0] / 5) * int64_t{5};
  if (knobs & 8) start += int64_t{5} << 32;
  ivtc::ManualPlanState state;
  for (int group = 0; group < 8; ++group) {
    const ivtc::ManualGroupPlan plan = ivtc::PlanManualGroup(*table, start + 5 * group, invert, rules, state);
    state = plan.next;
    if (plan.dropped > 4 || state.currentPhase > 4 || state.previousPhase > 4) std::abort();
    for (bool progressive : {true, false}) {
      const auto outputs = ivtc::ManualOutputFrames(plan, progressive);
      for (int p = 0; p < ivtc::kGroupFrames; ++p) {
        for (int at : {int{outputs[p].top}, int{outputs[p].bottom}})
          if (at > 5 || at - p < -2 || at - p > 2) std::abort();
      }
    }
  }
  return 0;
}
