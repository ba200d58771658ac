#pragma once

#include "filters/interlace/fieldshift/fieldshift_params.h"
#include "frame/filter_base.h"
#include "frame/frame_range_file.h"
#include "frame/script_arguments.h"

namespace fieldshift {

// Longest doubled path the script call carries; a doubled backslash may end one past it.
inline constexpr size_t kScriptPathLimit = 1398;

inline constexpr scriptargs::Argument<FieldShiftParams> kFieldShiftArguments[] = {
    scriptargs::Integer<&FieldShiftParams::mode>("mode"),
    scriptargs::Switch<&FieldShiftParams::fileMode>("file_mode"),
    scriptargs::Text<&FieldShiftParams::path>("range_file", kScriptPathLimit),
};

class FieldShiftFilter final : public FilterImpl<FieldShiftFilter> {
 public:
  uint32_t NegotiateFormat() override;
  void Start() override;
  void Run() override;
  bool RequestSourceFrames(int64_t outputFrame, FrameRequester* requester) override;
  KEVRA_FILTER_SETTINGS(kFieldShiftArguments);

  FieldShiftParams& Params() { return params_; }

 private:
  // The pairing for a frame, 0 when it has none.
  uint8_t ModeFor(int64_t frame) const;

  ImageDescription image_;
  // Loaded by Start in file mode only, then searched by frame number in ModeFor.
  FrameRangeTable table_;
  bool started_ = false;
  FieldShiftParams params_{};
};

}  // namespace fieldshift
