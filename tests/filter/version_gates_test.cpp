// Old hosts: below version 12 every format is refused and every Start raises;
// the filters that request neighbouring frames need version 14 to start.
#include <string>
#include <vector>

#include "khost/image.h"
#include "module_fixture.h"

namespace {

using kevra_test::LoadModule;

struct Gate {
  const char* filter;
  int32_t startMinimum;
  const char* message;  // null: Start raises nothing
};

constexpr const char* kTooOld = "This virtualdub version doesn't support this filter!";

const Gate kGates[] = {
    {"Deinterlace", 12, "This virtualdub version doesn't support this configuration filter!"},
    {"Sat/Hue/Bright/Contr", 12, kTooOld},
    {"IVTC", 14, kTooOld},
    {"IVTC Manual", 14, kTooOld},
    {"FieldShift", 14, kTooOld},
    {"Correct Frame Rate Blur", 14, kTooOld},
    {"Median", 12, kTooOld},
    {"WideSreen", 12, kTooOld},
    {"AutoYUY2", 12, kTooOld},
    {"ChromaShift", 12, kTooOld},
    // Start does nothing without a border to add, and an old host, which every
    // format is refused, never gets one negotiated.
    {"AddBorder", 12, nullptr},
    {"RemoveFrames", 14, kTooOld},
    {"RGBConvert", 12, kTooOld},
    {"ColorSpaceConvert", 12, kTooOld},
    {"Cross-Conversion Correction", 12, kTooOld},
    {"InterlaceMotion", 12, kTooOld},
};

// A format the filter accepts with its default settings at a current host, if any.
int32_t AcceptedFormat(khost::Module& module, const FilterDefinitionRecord* record) {
  for (int32_t code = 0; code < 90; ++code) {
    if (!khost::HostKnowsFormat(code)) continue;
    khost::Instance instance(module, record);
    if (instance.InitResult() != 0) return -1;
    khost::Image frame(720, 1080, code);
    if (instance.Negotiate(frame.Layout(), 25, 1, 10) != NegotiationFlags::Refuse) return code;
  }
  return -1;
}

TEST(VersionGates, OldHostsAreRefusedByEveryFilter) {
  int checked = 0;
  for (const Gate& gate : kGates) {
    SCOPED_TRACE(gate.filter);
    khost::HostOptions current;
    auto module = LoadModule(current);
    const FilterDefinitionRecord* record = module->Find(gate.filter);
    ASSERT_NE(nullptr, record);
    const int32_t format = AcceptedFormat(*module, record);
    if (format < 0) continue;  // not built yet: refuses everything anyway
    ++checked;
    khost::Image frame(720, 1080, format);

    for (int32_t version : {gate.startMinimum - 1, 11}) {
      khost::HostOptions old;
      old.version = version;
      auto oldModule = LoadModule(old);
      khost::Instance instance(*oldModule, record);
      ASSERT_EQ(0, instance.InitResult());
      const uint32_t flags = instance.Negotiate(frame.Layout(), 25, 1, 10);
      if (version < 12) {
        EXPECT_EQ(NegotiationFlags::Refuse, flags) << "version " << version;
      }
      if (gate.message == nullptr) {
        EXPECT_NO_THROW(instance.Start());
      } else {
        EXPECT_HOST_ERROR(instance.Start(), gate.message);
      }
    }
  }
  RecordProperty("filters_checked", checked);
}

}  // namespace
