#pragma once

#include "filters/spatial/addborder/addborder_params.h"
#include "frame/filter_base.h"
#include "frame/script_arguments.h"

namespace border {

inline constexpr scriptargs::Argument<AddBorderParams> kAddBorderArguments[] = {
    scriptargs::Integer<&AddBorderParams::top>("top"),     scriptargs::Integer<&AddBorderParams::bottom>("bottom"),
    scriptargs::Integer<&AddBorderParams::left>("left"),   scriptargs::Integer<&AddBorderParams::right>("right"),
    scriptargs::Integer<&AddBorderParams::red>("red"),     scriptargs::Integer<&AddBorderParams::green>("green"),
    scriptargs::Integer<&AddBorderParams::blue>("blue"),
};

class AddBorderFilter final : public FilterImpl<AddBorderFilter> {
 public:
  uint32_t NegotiateFormat() override;
  void Start() override;
  void Run() override;
  KEVRA_FILTER_SETTINGS(kAddBorderArguments);

  // Border sizes in pixels or rows.
  struct Borders {
    int32_t top = 0, bottom = 0, left = 0, right = 0;
    bool None() const { return top == 0 && bottom == 0 && left == 0 && right == 0; }
  };

 private:
  // Borders no frame can have: below 0, or past 32-bit sizes.
  enum class Unfit : uint8_t { None, Negative, Wide, Tall };
  [[noreturn]] void RefuseBorders() const;

  ImageDescription image_;
  Borders working_;  // the settings on the chroma grid, from the last negotiation
  Borders chroma_;   // the same in chroma samples, from Start
  uint32_t fillWord_ = 0;
  uint8_t fillY_ = 0, fillCb_ = 0, fillCr_ = 0;
  bool started_ = false;
  Unfit unfit_ = Unfit::None;  // from the last negotiation
  alignas(8) AddBorderParams params_{};  // its fields at their natural alignment
};

}  // namespace border
