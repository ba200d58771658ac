// Entry routing through a test-only filter class: every shared entry finds the
// object through the instance block, records the activation and forwards.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "frame/entries.h"
#include "frame/filter_base.h"

namespace {

// What the probe filters report and how their Init should behave. It lives outside the filters
// because the entries build and destroy those themselves, and the counts must still be readable
// once an object is gone.
struct Calls {
  std::vector<std::string> log;
  bool initResult = true;
  bool initThrows = false;
  // Counts destructor runs of originals and copies alike, so a leak or a double destruction shows
  // as a wrong total.
  int destroyed = 0;
};
// The entries construct a filter in raw memory with no way to pass it a Calls, so it is reached
// through this global. It must be set while a ProbeFilter exists, as the destructor writes through
// it.
Calls* g_calls = nullptr;

// Logs the calls that reach it and carries two settings, one number and one bounded text, for the
// script, text and copy tests to follow.
class ProbeFilter final : public FilterImpl<ProbeFilter> {
 public:
  ProbeFilter() = default;
  ProbeFilter(const ProbeFilter&) = default;
  ~ProbeFilter() override { ++g_calls->destroyed; }
  bool Init() override {
    // Logged before the throw or the failing return, so an attempted Init is recorded too.
    g_calls->log.push_back("Init");
    if (g_calls->initThrows) throw std::runtime_error("init failed");
    return g_calls->initResult;
  }
  uint32_t NegotiateFormat() override {
    g_calls->log.push_back("Negotiate");
    return 0x1D;
  }
  void Start() override { g_calls->log.push_back("Start"); }
  void Run() override { g_calls->log.push_back("Run"); }
  void End() override { g_calls->log.push_back("End"); }
  void WriteScriptCall(char* buffer, int32_t capacity) override {
    // With value 7 this makes 111 characters: it fits the 200-byte buffer of the script call test
    // but overruns the 80 bytes of the legacy entry, which forces a cut.
    FormatString(buffer, capacity, "Config(%d, %s)", value, std::string(100, 'x').c_str());
  }
  void DescribeSettings(char* buffer, int32_t capacity) override { FormatString(buffer, capacity, " Value : %d", value); }
  // Has the shape of a script method handler. It uses the target without a null test, so the
  // activation's block must already hold an object.
  static void ScriptConfig(void*, HostActivation* activation, const ScriptArgument* args, int32_t argc) {
    ScriptArguments a(args, argc, "0is");
    auto* f = ScriptTarget<ProbeFilter>(activation);
    // The field is passed in and left as it is when the argument is absent.
    a.Int(0, f->value);
    a.Text(1, f->path, sizeof f->path);
  }
  int32_t value = 7;
  // Room for 15 characters and the terminator.
  char path[16] = {};
};

// Overrides format negotiation alone, so the other entries show what the base class does by
// default.
class SilentFilter final : public FilterImpl<SilentFilter> {
 public:
  uint32_t NegotiateFormat() override { return NegotiationFlags::Refuse; }
};

void RaiseError(const HostFunctions*, const char* message) { throw std::runtime_error(message); }
void RaiseOutOfMemory(const HostFunctions*) { throw std::bad_alloc(); }
uint32_t Cpu(const HostFunctions*) { return 0; }
bool Mmx(const HostFunctions*) { return false; }
// Tests compare the address of this table as well as using it, to see which one an object has
// kept.
const HostFunctions kFunctions{nullptr, &Mmx, &RaiseOutOfMemory, &RaiseError, &Cpu};

// Plays the host's part: builds the definition from the traits, owns the instance block and points
// an activation at it. It frees only the bytes; the filter inside is destroyed by the deinit
// entry, which a test must call itself.
struct Harness {
  // Filled with 0xCD so that an entry relying on zeroed memory would fail. Until init runs, the
  // first word therefore looks like a non-null pointer.
  explicit Harness(const FilterTraits& traits) : block(static_cast<size_t>(traits.instanceSize), 0xCD) {
    BuildDefinition(definition, traits);
    // Points into this harness's own vector; a copied Harness would still refer to the first one's
    // block.
    activation.block = block.data();
  }
  FilterDefinitionRecord& r() { return definition.record; }
  // Looks the object up afresh on each call, so it turns null once deinit or a failed init has
  // cleared the block.
  FilterBase* object() { return FilterFromBlock(block.data()); }
  FilterDefinitionBlock definition{};
  std::vector<uint8_t> block;
  HostActivation activation{};
};

class EntriesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_calls = &calls;
    // The version is global state and one test below changes it, so it is set again before each
    // test.
    SetHostApiVersion(20);
  }
  void TearDown() override { g_calls = nullptr; }
  Calls calls;
  ScriptObjectRecord script{nullptr, nullptr, nullptr};
  // Declared after script because its initializer takes that member's address.
  FilterTraits probe = TraitsOf<ProbeFilter>("Probe v1.0", "Test.", true, false, &script);
};

TEST_F(EntriesTest, InitBuildsTheObjectBehindTheFirstWordAndEntriesForwardToIt) {
  Harness h(probe);
  ASSERT_EQ(0, h.r().init(&h.activation, &kFunctions));
  // The block's first 8 bytes hold the pointer to the object, and the object follows directly
  // behind.
  EXPECT_EQ(h.block.data() + 8, reinterpret_cast<uint8_t*>(h.object()));
  EXPECT_EQ(&kFunctions, h.object()->functions_);
  EXPECT_EQ(nullptr, h.object()->filterModActivation_);

  // Another activation record with the same block. The entries must find the object through the
  // block and store the address of the record they were just given, not keep the one from init.
  HostActivation later = h.activation;
  EXPECT_EQ(0x1Du, h.r().negotiate(&later, &kFunctions));
  EXPECT_EQ(&later, h.object()->activation_);
  EXPECT_EQ(0, h.r().start(&later, &kFunctions));
  EXPECT_EQ(0, h.r().run(&later, &kFunctions));
  EXPECT_EQ(0, h.r().end(&later, &kFunctions));
  EXPECT_EQ((std::vector<std::string>{"Init", "Negotiate", "Start", "Run", "End"}), calls.log);

  h.r().deinit(&h.activation, &kFunctions);
  EXPECT_EQ(1, calls.destroyed);
  // Deinit also clears the block's first word, so later calls find no object.
  EXPECT_EQ(nullptr, h.object());
}

TEST_F(EntriesTest, FailedOrThrowingInitLeavesNoObject) {
  calls.initResult = false;
  Harness failed(probe);
  // A false Init becomes result 1, and the object is destroyed inside the entry, before it
  // returns.
  EXPECT_EQ(1, failed.r().init(&failed.activation, &kFunctions));
  EXPECT_EQ(1, calls.destroyed);
  EXPECT_EQ(nullptr, failed.object());
  // A host that goes on anyway reaches nothing.
  EXPECT_EQ(NegotiationFlags::Refuse, failed.r().negotiate(&failed.activation, &kFunctions));
  // Deinit on the empty block must not destroy a second time: the count stays at 1.
  failed.r().deinit(&failed.activation, &kFunctions);
  EXPECT_EQ(1, calls.destroyed);

  calls.initResult = true;
  calls.initThrows = true;
  Harness thrown(probe);
  // The exception passes through the entry to the caller, but only after the object is destroyed
  // and the block cleared.
  EXPECT_THROW(thrown.r().init(&thrown.activation, &kFunctions), std::runtime_error);
  EXPECT_EQ(2, calls.destroyed);
  EXPECT_EQ(nullptr, thrown.object());
}

TEST_F(EntriesTest, TextEntriesFollowTheirResultConventions) {
  Harness h(probe);
  ASSERT_EQ(0, h.r().init(&h.activation, &kFunctions));
  char buf[200];
  std::memset(buf, 'Z', sizeof buf);
  EXPECT_TRUE(h.r().scriptCall(&h.activation, &kFunctions, buf, sizeof buf));
  EXPECT_EQ(0, std::strncmp("Config(7, xxx", buf, 13));

  // The legacy entry has no length: 80 bytes, cut to 79 characters.
  std::memset(buf, 'Z', sizeof buf);
  h.r().legacyString(&h.activation, &kFunctions, buf);
  EXPECT_EQ(79u, std::strlen(buf));
  // The terminator sits at index 79, the last byte the entry may write; index 80 must keep its
  // fill.
  EXPECT_EQ('Z', buf[80]);

  // A capacity below 1 touches nothing.
  std::memset(buf, 'Z', sizeof buf);
  EXPECT_FALSE(h.r().scriptCall(&h.activation, &kFunctions, buf, 0));
  EXPECT_EQ('Z', buf[0]);

  h.r().describe(&h.activation, &kFunctions, buf, sizeof buf);
  EXPECT_STREQ(" Value : 7", buf);

  Harness silent(TraitsOf<SilentFilter>("Silent v1.0", "Test.", false, false, &script));
  ASSERT_EQ(0, silent.r().init(&silent.activation, &kFunctions));
  std::memset(buf, 'Z', sizeof buf);
  // No script call to offer: the result is false, yet the buffer is still turned into an empty
  // string.
  EXPECT_FALSE(silent.r().scriptCall(&silent.activation, &kFunctions, buf, sizeof buf));
  EXPECT_EQ(0, buf[0]);
  silent.r().deinit(&silent.activation, &kFunctions);
  h.r().deinit(&h.activation, &kFunctions);
}

TEST_F(EntriesTest, BaseBehaviours) {
  Harness h(TraitsOf<SilentFilter>("Silent v1.0", "Test.", false, false, &script));
  ASSERT_EQ(0, h.r().init(&h.activation, &kFunctions));
  EXPECT_EQ(nullptr, h.r().configure);
  EXPECT_EQ(nullptr, h.r().requestSourceFrames);
  FilterBase* f = h.object();
  EXPECT_FALSE(f->Configure(nullptr));
  // The handle belongs to no window, so this holds only while the base class leaves it unused.
  EXPECT_TRUE(f->Configure(reinterpret_cast<WindowHandle>(0x1)));
  EXPECT_FALSE(h.r().event(&h.activation, &kFunctions, 1, nullptr));
  EXPECT_FALSE(h.r().event(&h.activation, &kFunctions, 2, nullptr));
  EXPECT_FALSE(h.r().runAccelerated(&h.activation, &kFunctions));
  EXPECT_EQ(0, h.r().serialize(&h.activation, &kFunctions, nullptr, 0));
  EXPECT_EQ(0, h.r().deserialize(&h.activation, &kFunctions, nullptr, 0));
  EXPECT_EQ(0, h.definition.extension.call(&h.activation, &kFunctions, 3, nullptr));
  EXPECT_EQ(41, f->MapSourceFrame(41));

  // Notes the frames asked for and checks that source and cookie are both 0.
  struct Recorder final : FrameRequester {
    std::vector<int64_t> frames;
    bool RequestFrame(int32_t source, int64_t frame, uint64_t cookie) override {
      EXPECT_EQ(0, source);
      EXPECT_EQ(0u, cookie);
      frames.push_back(frame);
      return true;
    }
  } recorder;
  EXPECT_TRUE(f->RequestSourceFrames(12, &recorder));
  // The base class asks for one frame, the same number as the output frame, in line with
  // MapSourceFrame returning 41 for 41.
  EXPECT_EQ(std::vector<int64_t>{12}, recorder.frames);

  FilterModHostActivation fm{h.block.data(), nullptr};
  h.definition.extension.activate(&fm);
  EXPECT_EQ(&fm, f->filterModActivation_);
  h.r().deinit(&h.activation, &kFunctions);
}

TEST_F(EntriesTest, AcceleratedStartSkipsStartFromVersion15WithAContext) {
  struct Case {
    int32_t version;
    bool context;
    bool startRuns;
  } cases[] = {{14, true, true}, {15, false, true}, {15, true, false}, {20, true, false}};
  // Start is skipped only when both conditions hold, version 15 or later and a context; End is
  // then skipped with it, as the expected logs show.
  for (const Case& c : cases) {
    SetHostApiVersion(c.version);
    calls.log.clear();
    Harness h(probe);
    ASSERT_EQ(0, h.r().init(&h.activation, &kFunctions));
    int token = 0;
    // Only whether the pointer is null matters; the int behind it has no meaning.
    h.activation.acceleratorContext = c.context ? &token : nullptr;
    h.r().start(&h.activation, &kFunctions);
    h.r().end(&h.activation, &kFunctions);
    const std::vector<std::string> expected =
        c.startRuns ? std::vector<std::string>{"Init", "Start", "End"} : std::vector<std::string>{"Init"};
    EXPECT_EQ(expected, calls.log) << "version " << c.version;
    h.r().deinit(&h.activation, &kFunctions);
  }
}

TEST_F(EntriesTest, CopiesAreMemberwiseAndTakeTheirFunctionsAndActivation) {
  Harness h(probe);
  ASSERT_EQ(0, h.r().init(&h.activation, &kFunctions));
  static_cast<ProbeFilter*>(h.object())->value = 42;
  FilterModHostActivation fm{h.block.data(), nullptr};
  h.definition.extension.activate(&fm);

  std::vector<uint8_t> copyBlock(h.block.size(), 0xCD);
  // Equal contents at another address, so the pointer checks below can tell which table the copy
  // took.
  const HostFunctions other = kFunctions;
  h.r().copy(&h.activation, &other, copyBlock.data());
  auto* copy = static_cast<ProbeFilter*>(FilterFromBlock(copyBlock.data()));
  EXPECT_EQ(copyBlock.data() + 8, reinterpret_cast<uint8_t*>(copy));
  EXPECT_EQ(42, copy->value);
  EXPECT_EQ(&other, copy->functions_);
  // The plain copy entry receives no activation for the new object, so the copy keeps the
  // source's. The second entry is given one, and uses it together with the functions passed beside
  // it.
  EXPECT_EQ(&h.activation, copy->activation_);
  EXPECT_EQ(&fm, copy->filterModActivation_);

  std::vector<uint8_t> copy2Block(h.block.size(), 0xCD);
  HostActivation fresh{};
  fresh.block = copy2Block.data();
  h.r().copy2(&h.activation, &kFunctions, copy2Block.data(), &fresh, &other);
  auto* copy2 = static_cast<ProbeFilter*>(FilterFromBlock(copy2Block.data()));
  EXPECT_EQ(&fresh, copy2->activation_);
  EXPECT_EQ(&other, copy2->functions_);
  EXPECT_EQ(42, copy2->value);

  // The first copy still refers to the source's activation, whose block is the original's.
  // Destroying the copy takes an activation that points at its own block.
  HostActivation copyAct{};
  copyAct.block = copyBlock.data();
  h.r().deinit(&copyAct, &kFunctions);
  h.r().deinit(&fresh, &kFunctions);
  h.r().deinit(&h.activation, &kFunctions);
  EXPECT_EQ(3, calls.destroyed);
}

TEST_F(EntriesTest, ScriptArgumentsReadOnlyWhatWasPassedAndBoundTexts) {
  Harness h(probe);
  ASSERT_EQ(0, h.r().init(&h.activation, &kFunctions));
  auto* f = static_cast<ProbeFilter*>(h.object());

  ScriptArgument args[2]{};
  args[0].value.i = 99;
  const std::string longText(40, 'p');
  const char* text = longText.c_str();
  // Two levels of indirection: the argument holds the address of a char pointer. That inner
  // pointer may be null, which reads as an empty text below.
  args[1].value.s = &text;  // the host's pointer to the text
  ProbeFilter::ScriptConfig(nullptr, &h.activation, args, 2);
  EXPECT_EQ(99, f->value);
  EXPECT_EQ(std::string(15, 'p'), f->path);  // cut to fit, terminated

  const char* null = nullptr;
  args[1].value.s = &null;
  ProbeFilter::ScriptConfig(nullptr, &h.activation, args, 2);
  EXPECT_STREQ("", f->path);

  // A short call leaves the fields of the missing arguments alone.
  std::strcpy(f->path, "keep");
  args[0].value.i = 5;
  // The second argument still holds the null text, which would empty the path if it were read, so
  // "keep" proves that the count is respected.
  ProbeFilter::ScriptConfig(nullptr, &h.activation, args, 1);
  EXPECT_EQ(5, f->value);
  EXPECT_STREQ("keep", f->path);
  // A null array is not read even though the count says 2.
  ProbeFilter::ScriptConfig(nullptr, &h.activation, nullptr, 2);
  EXPECT_EQ(5, f->value);
  h.r().deinit(&h.activation, &kFunctions);
}

TEST(DefinitionRecord, FieldsMatchTheFilterTraits) {
  ScriptObjectRecord script{};
  FilterDefinitionBlock block{};
  BuildDefinition(block, TraitsOf<ProbeFilter>("Probe v1.0", "Test.", true, true, &script));
  const FilterDefinitionRecord& r = block.record;
  // The size covers the object and the 8 bytes in front of it.
  EXPECT_EQ(static_cast<int32_t>(sizeof(ProbeFilter) + 8), r.instanceSize);
  EXPECT_EQ(&ProbeFilter::EntryInit, r.init);
  EXPECT_EQ(&EntryConfig, r.configure);
  EXPECT_EQ(&EntryRequestSourceFrames, r.requestSourceFrames);
  EXPECT_EQ(&script, r.script);
  // The record points at the extension within its own block, so a FilterDefinitionBlock must stay
  // where it was built.
  EXPECT_EQ(&block.extension, r.extension);
  EXPECT_EQ(&EntryFilterModActivate, block.extension.activate);
}

// A filter whose script method comes from the shared script object.
class ScriptedFilter final : public FilterImpl<ScriptedFilter> {
 public:
  uint32_t NegotiateFormat() override { return NegotiationFlags::Refuse; }
  static constexpr const char* kScriptSignature = "0ii";
  // An ordinary member: the shared handler finds the object and wraps the arguments before calling
  // it, so there is no null test here.
  void ScriptConfig(const ScriptArguments& a) {
    a.Int(0, first);
    a.Int(1, second);
  }
  int32_t first = 0, second = 0;
};

TEST(ConfigScript, OneMethodWithTheSignatureAndNoTargetDoesNothing) {
  const ScriptObjectRecord* script = ConfigScriptOf<ScriptedFilter>();
  ASSERT_NE(nullptr, script->methods);
  EXPECT_STREQ("Config", script->methods[0].name);
  EXPECT_STREQ("0ii", script->methods[0].signature);
  EXPECT_EQ(nullptr, script->methods[1].handler);  // the terminator

  Harness h(TraitsOf<ScriptedFilter>("Scripted v1.0", "Test.", true, false, ConfigScriptOf<ScriptedFilter>()));
  ScriptArgument args[2]{};
  args[0].value.i = 4;
  args[1].value.i = 9;
  // A block without an object (as a failed Init leaves it), or no activation: nothing to configure.
  std::memset(h.block.data(), 0, sizeof(void*));
  script->methods[0].handler(nullptr, &h.activation, args, 2);
  script->methods[0].handler(nullptr, nullptr, args, 2);
  ASSERT_EQ(0, h.r().init(&h.activation, &kFunctions));
  script->methods[0].handler(nullptr, &h.activation, args, 2);
  const auto* f = static_cast<ScriptedFilter*>(h.object());
  EXPECT_EQ(4, f->first);
  EXPECT_EQ(9, f->second);
  h.r().deinit(&h.activation, &kFunctions);
}

TEST(EscapeScriptPath, BackslashesDoubledUpToTheLimit) {
  EXPECT_EQ("C:\\\\a\\\\b.txt", EscapeScriptPath("C:\\a\\b.txt", 1024, 100));
  EXPECT_EQ("", EscapeScriptPath("", 1024, 100));
  // The limit is checked before each character: a doubled backslash may end one past it.
  EXPECT_EQ("abcd", EscapeScriptPath("abcdef", 1024, 4));
  // Three characters are below the limit of 4, so the backslash is still taken and both its halves
  // are written, giving 5. In the next case the doubled backslash ends exactly at 4 and the rest
  // is dropped.
  EXPECT_EQ("abc\\\\", EscapeScriptPath("abc\\def", 1024, 4));
  EXPECT_EQ("ab\\\\", EscapeScriptPath("ab\\cdef", 1024, 4));
  // The length grows 0, 2, 4, 6, 8; 8 is still below 9, so a fifth pair is added and the result
  // has 10.
  EXPECT_EQ(std::string(10, '\\'), EscapeScriptPath(std::string(9, '\\').c_str(), 1024, 9));
  // No more of the field is read than its size, terminated or not.
  const char field[4] = {'w', 'x', 'y', 'z'};
  EXPECT_EQ("wxyz", EscapeScriptPath(field, sizeof field, 100));
  // The size wins over the contents: with 2 given, the third character is not looked at.
  EXPECT_EQ("wx", EscapeScriptPath(field, 2, 100));
}

}  // namespace
