/*
 * Loads the filter module through the simulated host and checks what it registers, field by field,
 * against a fixed table. The table and the registrations are matched by index alone, so the order
 * in which the module registers its filters is part of what is tested. The other tests vary the
 * host version and the FilterMod option, look up exported symbols by name, and find records by
 * full or shortened name. Each test loads the module for itself, so no test depends on what
 * another one registered.
 */
#include <dlfcn.h>

#include <cstring>
#include <string>
#include <vector>

#include "module_fixture.h"

namespace {

using kevra_test::LoadModule;

// One row of what a registration must contain. The two flags stand for function pointers in the
// record: true means the pointer must be set, false that it must be null.
struct Expected {
  const char* name;
  const char* description;
  bool configurable;
  bool requests;
  // A null here also means that the record's method table pointer must be null, not merely empty.
  const char* signature;  // null: no script method
};

// Row i is compared with registration i, so a new filter needs its row at the same position as its
// registration, and the counts of 16 below must change with it. The texts are compared exactly,
// including case, spacing and line breaks.
const Expected kFilters[] = {
    {"Deinterlace v6.1.3", "Deinterlace blending frames. [SSE2][AVX][AVX2] Optimised.", true, false, "0iiis"},
    {"Sat/Hue/Bright/Contr v4.5.3", "[SSE2][AVX] Optimised.", true, false, "0iiiiiiiiii"},
    {"IVTC v6.6.3", "IVTC Filter. [SSE2][AVX] Optimised.", true, true, "0iiiiiiiiiiiiiiiis"},
    {"IVTC Manual v3.2.2", "IVTC Filter (Manual). [ASM] Optimised.", true, true, "0iis"},
    {"FieldShift v3.2.2", "Shift Field from previous and current frame.", true, true, "0iis"},
    {"Correct Frame Rate Blur v3.2.1", "Blur added frames after changing frame rate. [SSE2] Optimized.", false, true,
     nullptr},
    {"Median v3.5.3", "Median filter with threshold.", true, false, "0iiiiiiiiiiiii"},
    {"WideSreen v2.4.2", "Black WideScreen and left subtitles.[ASM] Optimised.", true, false, "0ii"},
    {"AutoYUY2 v4.1.3", "Convert Planar4:2:0 to 4:2:2 modes. [SSE2][AVX][AVX2] Optimised.", true, false, "0iiii"},
    {"ChromaShift v2.2.1", "Shift chrominace channels", true, false, "0iiiiiiiiiiii"},
    {"AddBorder v1.4.3", "Add boder to picture.", true, false, "0iiiiiii"},
    {"RemoveFrames v1.3.2", "Filter to remove frames.", true, true, "0iii"},
    {"RGBConvert v3.2.3", "RGB <-> YCbCr convertion with color matrix option.\n[SSE2][AVX][AVX2] Optimised.", true,
     false, "0iiiii"},
    {"ColorSpaceConvert v2.6.3", "YCbCr color space convertion.\n[SSE2][AVX] Optimised.", true, false, "0iiiii"},
    {"Cross-Conversion Correction v1.4.2", "Restore interlaced 720->1080 upscale. SSE optimized.", true, false, "0i"},
    {"InterlaceMotion v2.4.1", "Interlace inter frame after x2 frame rate.", false, false, nullptr},
};

TEST(Registration, SixteenRecordsInTheirFixedOrder) {
  auto module = LoadModule();
  const auto& regs = module->Registrations();
  // This has to stop the test on a mismatch, because the loop uses the same index for kFilters and
  // would read past its end if there were more registrations than rows.
  ASSERT_EQ(16u, regs.size());
  for (size_t i = 0; i < regs.size(); ++i) {
    const FilterDefinitionRecord& r = *regs[i].record;
    const Expected& e = kFilters[i];
    SCOPED_TRACE(e.name);
    EXPECT_STREQ(e.name, r.name);
    EXPECT_STREQ(e.description, r.description);
    EXPECT_STREQ("KEVRA", r.author);
    EXPECT_EQ(248, regs[i].size);
    // The default host options give no FilterMod extension; the version test covers the case where
    // there is one.
    EXPECT_EQ(nullptr, regs[i].extension);
    EXPECT_EQ(e.configurable, r.configure != nullptr);
    EXPECT_EQ(e.requests, r.requestSourceFrames != nullptr);
    EXPECT_EQ(nullptr, r.next);
    EXPECT_EQ(nullptr, r.privateData);
    EXPECT_EQ(nullptr, r.prefetchOld);
    for (void* w : r.reserved) EXPECT_EQ(nullptr, w);
    EXPECT_GT(r.instanceSize, 8);
    // Fatal, because the next lines dereference the script object.
    ASSERT_NE(nullptr, r.script);
    EXPECT_EQ(nullptr, r.script->reserved1);
    EXPECT_EQ(nullptr, r.script->reserved3);
    if (e.signature == nullptr) {
      EXPECT_EQ(nullptr, r.script->methods);
    } else {
      ASSERT_NE(nullptr, r.script->methods);
      EXPECT_STREQ("Config", r.script->methods[0].name);
      EXPECT_STREQ(e.signature, r.script->methods[0].signature);
      EXPECT_NE(nullptr, r.script->methods[0].handler);
      // The table holds the single Config method, and an entry with all three members null ends
      // it.
      EXPECT_EQ(nullptr, r.script->methods[1].handler);
      EXPECT_EQ(nullptr, r.script->methods[1].name);
      EXPECT_EQ(nullptr, r.script->methods[1].signature);
    }
    // These entry points must be set for every filter, unlike configure and requestSourceFrames,
    // which depend on the table row. The casts give the different function pointer types one
    // common type for the list.
    for (auto entry : {reinterpret_cast<void*>(r.init), reinterpret_cast<void*>(r.deinit),
                       reinterpret_cast<void*>(r.run), reinterpret_cast<void*>(r.negotiate),
                       reinterpret_cast<void*>(r.legacyString), reinterpret_cast<void*>(r.start),
                       reinterpret_cast<void*>(r.end), reinterpret_cast<void*>(r.scriptCall),
                       reinterpret_cast<void*>(r.describe), reinterpret_cast<void*>(r.copy),
                       reinterpret_cast<void*>(r.copy2), reinterpret_cast<void*>(r.event),
                       reinterpret_cast<void*>(r.runAccelerated)})
      EXPECT_NE(nullptr, entry);
  }
}

TEST(Registration, VersionsAreAnsweredWhateverTheHostPassed) {
  // The reported numbers stay at 20 and 9 for hosts both older and newer than the module, so the
  // answer does not follow the version passed in.
  for (int32_t version : {9, 12, 14, 20, 33}) {
    khost::HostOptions plain;
    plain.version = version;
    auto m = LoadModule(plain);
    EXPECT_EQ(20, m->reportedVersion);
    EXPECT_EQ(9, m->reportedCompatible);
    EXPECT_EQ(0, m->registrationResult);
    EXPECT_EQ(16u, m->Registrations().size());

    // Copying the plain options keeps the version under test and changes only the FilterMod flag.
    khost::HostOptions fm = plain;
    fm.filterMod = true;
    auto f = LoadModule(fm);
    EXPECT_EQ(20, f->reportedVersion);
    EXPECT_EQ(9, f->reportedCompatible);
    EXPECT_EQ(6, f->reportedFilterModVersion);
    EXPECT_EQ(6, f->reportedFilterModMinimum);
    ASSERT_EQ(16u, f->Registrations().size());
    for (const auto& r : f->Registrations()) {
      EXPECT_EQ(248, r.size);
      EXPECT_EQ(16, r.extensionSize);
      // The pointer passed at registration and the one stored in the record must agree.
      EXPECT_EQ(r.record->extension, r.extension);
      // The extension lies directly behind its record.
      EXPECT_EQ(reinterpret_cast<char*>(r.record) + 248, reinterpret_cast<char*>(r.extension));
      EXPECT_NE(nullptr, r.extension->activate);
      EXPECT_NE(nullptr, r.extension->call);
    }
  }
}

TEST(Registration, ModuleExportsExactlyThreeFunctions) {
  auto m = LoadModule();
  EXPECT_NE(nullptr, m->Symbol("VirtualdubFilterModuleInit2"));
  EXPECT_NE(nullptr, m->Symbol("FilterModModuleInit"));
  EXPECT_NE(nullptr, m->Symbol("VirtualdubFilterModuleDeinit"));
  // The C++ functions are looked up under both plain and mangled names, so a change of linkage
  // alone cannot hide an unwanted export.
  for (const char* hidden : {"GetFilterDefinition", "_Z19GetFilterDefinitioni", "EntryRun", "_Z8EntryRunP14HostActivationPK13HostFunctions"})
    EXPECT_EQ(nullptr, m->Symbol(hidden)) << hidden;
}

TEST(Registration, FindsFiltersByDisplayOrShortName) {
  auto m = LoadModule();
  // The short name is the display name without its version. IVTC must give the plain filter
  // although IVTC Manual begins with the same word.
  EXPECT_STREQ("IVTC v6.6.3", m->Find("IVTC")->name);
  EXPECT_STREQ("IVTC Manual v3.2.2", m->Find("IVTC Manual")->name);
  EXPECT_STREQ("Sat/Hue/Bright/Contr v4.5.3", m->Find("Sat/Hue/Bright/Contr")->name);
  EXPECT_STREQ("Median v3.5.3", m->Find("Median v3.5.3")->name);
  EXPECT_EQ(nullptr, m->Find("Nope"));
}

}  // namespace
