/*
 * Blacks out rows at the top of an RGB32 frame and dims the bottom rows to their bright pixels, in
 * place in the destination. Init must run first for the CPU levels that choose the kernel, and Run
 * does nothing until Start has finished.
 */
#pragma once

#include "filters/spatial/widescreen/kernels/kernels.h"
#include "filters/spatial/widescreen/widescreen_params.h"
#include "frame/cpu.h"
#include "frame/filter_base.h"
#include "frame/script_arguments.h"

namespace widescreen {

inline constexpr scriptargs::Argument<WideScreenParams> kWideScreenArguments[] = {
    scriptargs::Integer<&WideScreenParams::top>("top"),
    scriptargs::Integer<&WideScreenParams::bottom>("bottom"),
};

class WideScreenFilter final : public FilterImpl<WideScreenFilter> {
 public:
  bool Init() override;
  uint32_t NegotiateFormat() override;
  void Start() override;
  void Run() override;
  KEVRA_FILTER_SETTINGS(kWideScreenArguments);

 private:
  ImageDescription image_;
  CpuCaps caps_{};
  bool started_ = false;
  alignas(8) WideScreenParams params_{};  // its fields at their natural alignment
};

}  // namespace widescreen
