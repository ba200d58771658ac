// The headless dialog layer, the dialog base and its shared conventions, and
// the text-file browser, on dialogs of this test's own.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "frame/filter_dialog.h"
#include "khost/desktop.h"

namespace {

using khost::DialogDriver;
using khost::RecordingPreview;
using khost::ScriptedDesktop;
using ui::ControlKind;
using Call = RecordingPreview::Call;

constexpr int32_t kPreviewDialog = 9901, kPlainDialog = 9902, kLayoutDialog = 9903;
constexpr int32_t kFirst = 100, kSecond = 101, kFlag = 102, kModeA = 103, kModeB = 104, kPath = 105, kBrowse = 106,
                  kPreview = 107;

// Static texts share the id -1 since no test looks them up. The two radio buttons must stay next
// to each other to form one group, and the trailing true makes the preview button start disabled.
const ui::ControlTemplate kPreviewControls[] = {
    {-1, ControlKind::Label, "First"},   {kFirst, ControlKind::Edit, ""},
    {-1, ControlKind::Label, "Second"},  {kSecond, ControlKind::Edit, ""},
    {kFlag, ControlKind::CheckBox, "Flag"},
    {-1, ControlKind::GroupBox, "Mode"}, {kModeA, ControlKind::RadioButton, "A"},
    {kModeB, ControlKind::RadioButton, "B"},
    {kPath, ControlKind::Edit, ""},      {kBrowse, ControlKind::PushButton, "Browse"},
    {kPreview, ControlKind::PushButton, "Show Preview", 0, true},
    {ui::IDOK, ControlKind::DefaultPushButton, "OK"}, {ui::IDCANCEL, ControlKind::PushButton, "Cancel"},
};
const ui::TemplateFile kPreviewTemplate(kPreviewDialog, "KEVRA - Test", kPreviewControls);

// The same settings without a preview button, nor OK and Cancel buttons.
const ui::ControlTemplate kPlainControls[] = {
    {kFirst, ControlKind::Edit, ""}, {kSecond, ControlKind::Edit, ""}, {kFlag, ControlKind::CheckBox, "Flag"},
    {kModeA, ControlKind::RadioButton, "A"}, {kModeB, ControlKind::RadioButton, "B"}, {kPath, ControlKind::Edit, ""},
};
const ui::TemplateFile kPlainTemplate(kPlainDialog, "KEVRA - Plain", kPlainControls);

// Radio groups: by runs, broken by any other control, or named.
const ui::ControlTemplate kLayoutControls[] = {
    {1, ControlKind::RadioButton, "a1"}, {2, ControlKind::RadioButton, "a2"}, {-1, ControlKind::Label, "-"},
    {3, ControlKind::RadioButton, "b1"}, {4, ControlKind::RadioButton, "b2"},
    {5, ControlKind::RadioButton, "c1", 7}, {6, ControlKind::RadioButton, "c2", 7},
    {7, ControlKind::Edit, "start"},     {8, ControlKind::CheckBox, "off", 0, true},
};
const ui::TemplateFile kLayoutTemplate(kLayoutDialog, "Layout", kLayoutControls);

// The defaults are the values the tests expect to see in a fresh dialog and after Cancel. The path
// holds 1023 characters and its terminator.
struct TestParams {
  int32_t first = 10;
  int32_t second = 20;
  uint8_t flag = 1;
  uint8_t mode = 0;
  char path[1024] = "old.txt";
};

// The path is compared up to its terminator, so bytes left behind by a longer earlier path do not
// make two records differ.
bool operator==(const TestParams& a, const TestParams& b) {
  return a.first == b.first && a.second == b.second && a.flag == b.flag && a.mode == b.mode &&
         std::strcmp(a.path, b.path) == 0;
}

// A button's position here is the value stored in mode, so kModeB means 1. Show and Read both use
// this array and must agree on its order.
constexpr int32_t kModes[] = {kModeA, kModeB};

// A dialog that exercises each hook of the base: Show copies the record to the controls, Read
// copies them back, ApplyRules sets which are enabled, Command handles its own button and ChangeOf
// says what a change asks of the preview. Live() is the caller's own record, so tests can watch it
// while the dialog is open.
class TestDialog final : public SettingsDialog<TestParams> {
 public:
  // The plain dialog is one of those without a preview button.
  TestDialog(int32_t templateId, TestParams& live, HostPreview* preview)
      : SettingsDialog(templateId, live, preview, templateId == kPlainDialog ? 0 : kPreview) {}
  // Still 0 after ShowModal if the dialog was never created.
  int messagesSeen = 0;
  uint32_t firstMessage = 0;
  bool browsed = false;

 private:
  ui::INT_PTR DialogProc(uint32_t message, ui::WPARAM w, ui::LPARAM l) override {
    // Noted before the base handles the message, so the first one is recorded whatever the base
    // does with it. The post-increment makes the test true once only.
    if (messagesSeen++ == 0) firstMessage = message;
    return SettingsDialog::DialogProc(message, w, l);
  }
  void Show() override {
    ShowNumber(kFirst, static_cast<uint32_t>(Live().first));
    ShowNumber(kSecond, static_cast<uint32_t>(Live().second));
    ShowCheck(kFlag, Live().flag != 0);
    ShowRadio(kModes, Live().mode);
    ShowText(kPath, Live().path);
  }
  void Read() override {
    // A number that does not translate leaves its field alone, so an empty edit keeps the old
    // value instead of storing 0.
    ReadNumber(kFirst, Live().first);
    ReadNumber(kSecond, Live().second);
    Live().flag = IsChecked(kFlag) ? 1 : 0;
    // A negative result means no button is checked. Without the test, the cast would store -1 as
    // mode 255.
    if (const int mode = ReadRadio(kModes); mode >= 0) Live().mode = static_cast<uint8_t>(mode);
    ReadText(kPath, Live().path, sizeof Live().path);
  }
  // The second edit can be used only while the flag is checked; Read still takes its text when it
  // is disabled.
  void ApplyRules() override { Enable(kSecond, IsChecked(kFlag)); }
  // Returns true only for the button handled here; false leaves the command to the base.
  bool Command(int32_t id) override {
    if (id != kBrowse) return false;
    browsed = BrowseTextFile(window_, Live().path, kPath);
    return true;
  }
  // A mode change restarts the preview and other edits only redraw it. Browse asks for nothing,
  // even though it may change the path.
  PreviewChange ChangeOf(int32_t id) override {
    if (id == kModeA || id == kModeB) return PreviewChange::Restart;
    return id == kBrowse ? PreviewChange::None : PreviewChange::Redraw;
  }
};

struct Outcome {
  bool confirmed;
  TestParams params;
};

// Runs one dialog on its own copy of the parameters and returns that copy, so calls do not affect
// one another. Tests that must see the record while the dialog is open build a TestDialog
// themselves.
Outcome Show(ScriptedDesktop& desktop, int32_t templateId, HostPreview* preview, TestParams params = {}) {
  TestDialog dialog(templateId, params, preview);
  const bool confirmed = dialog.ShowModal(desktop.Parent());
  EXPECT_EQ(ui::WM_INITDIALOG, dialog.firstMessage) << "the object is bound at WM_INITDIALOG";
  return {confirmed, params};
}

TEST(DialogLayer, DialogsThatCannotBeCreatedGiveMinusOneAndConfirmNothing) {
  ScriptedDesktop desktop;
  PlatformWindow offDesktop;  // a window on no desktop: nobody to show a dialog to
  const auto proc = &FilterDialog::StaticDialogProc;
  // An unknown template, a parent on no desktop and a null parent each give -1, which differs from
  // the 0 of a cancelled dialog.
  EXPECT_EQ(-1, ui::DialogBoxParam(nullptr, 424242, desktop.Parent(), proc, 0));
  EXPECT_EQ(-1, ui::DialogBoxParam(nullptr, kPlainDialog, &offDesktop, proc, 0));
  EXPECT_EQ(-1, ui::DialogBoxParam(nullptr, kPlainDialog, nullptr, proc, 0));
  EXPECT_TRUE(desktop.Dialogs().empty());

  // Template files register themselves; an id is taken once.
  EXPECT_NE(nullptr, ui::FindTemplate(751));
  // The refused registration must also leave the first entry as it was, which the caption below
  // confirms.
  EXPECT_FALSE(ui::RegisterTemplate({kPlainDialog, "again", nullptr, 0}));
  EXPECT_STREQ("KEVRA - Plain", ui::FindTemplate(kPlainDialog)->caption);

  TestParams params;
  TestDialog unknown(424242, params, nullptr);
  // ShowModal has to report -1 as not confirmed; treating any non-zero result as OK would accept a
  // dialog nobody saw.
  EXPECT_FALSE(unknown.ShowModal(desktop.Parent()));
  EXPECT_EQ(0, unknown.messagesSeen);
}

TEST(DialogLayer, EditNumbersTranslateOnlyWholeDecimalValues) {
  struct Case {
    const char* text;
    bool isSigned;
    bool translated;
    uint32_t value;
  };
  // The limits depend on the sign: 4294967295 is the largest unsigned value and one more is
  // refused, while signed values stop below 2147483648 but do include -2147483648. Negative
  // results come back as their 32-bit pattern, so -3 is 0xFFFFFFFD. Leading spaces are skipped;
  // trailing letters refuse the whole text.
  const Case cases[] = {
      {"", false, false, 0},           {"abc", false, false, 0},         {"12", false, true, 12},
      {"  7", false, true, 7},         {"12x", false, false, 0},         {"-3", false, false, 0},
      {"-3", true, true, 0xFFFFFFFDu}, {"4294967295", false, true, 0xFFFFFFFFu},
      {"4294967296", false, false, 0}, {"2147483648", true, false, 0},   {"-2147483648", true, true, 0x80000000u},
  };
  ScriptedDesktop desktop;
  // The script only runs once DialogBoxParam below opens this dialog, so what it captures by
  // reference must live until then.
  desktop.OnDialog(kLayoutDialog, [&](DialogDriver& d) {
    for (const Case& c : cases) {
      d.Type(7, c.text);
      // Set to true first, so a false can only have been written by the call. The flag is needed
      // because a failure also returns 0, which could be a real value.
      bool translated = true;
      EXPECT_EQ(c.value, ui::GetDlgItemInt(d.Window(), 7, &translated, c.isSigned)) << c.text;
      EXPECT_EQ(c.translated, translated) << c.text;
    }
    bool translated = true;
    EXPECT_EQ(0u, ui::GetDlgItemInt(d.Window(), 999, &translated, false));
    EXPECT_FALSE(translated);
    // The same 32 bits are written twice, and only the signed argument decides between -1 and
    // 4294967295.
    ui::SetDlgItemInt(d.Window(), 7, 0xFFFFFFFFu, true);
    EXPECT_EQ("-1", d.Text(7));
    ui::SetDlgItemInt(d.Window(), 7, 0xFFFFFFFFu, false);
    EXPECT_EQ("4294967295", d.Text(7));
    d.Cancel();
  });
  EXPECT_EQ(0, ui::DialogBoxParam(nullptr, kLayoutDialog, desktop.Parent(), &FilterDialog::StaticDialogProc, 0));
  EXPECT_TRUE(desktop.Failures().empty());
}

TEST(DialogLayer, WindowTextIsBoundedAndAlwaysTerminated) {
  ScriptedDesktop desktop;
  desktop.OnDialog(kLayoutDialog, [&](DialogDriver& d) {
    WindowHandle edit = ui::GetDlgItem(d.Window(), 7);
    ASSERT_NE(nullptr, edit);
    EXPECT_EQ(nullptr, ui::GetDlgItem(d.Window(), 999));
    char buffer[8];
    // The filler shows which bytes a call wrote: none for size 0, only the terminator for size 1.
    // For size 4, three characters and the terminator fit, and buffer[4] keeps its x.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(0, ui::GetWindowText(edit, buffer, 0));
    EXPECT_EQ('x', buffer[0]);
    EXPECT_EQ(0, ui::GetWindowText(edit, buffer, 1));
    EXPECT_EQ(0, buffer[0]);
    EXPECT_EQ(3, ui::GetWindowText(edit, buffer, 4));
    EXPECT_STREQ("sta", buffer);
    EXPECT_EQ('x', buffer[4]);
    EXPECT_EQ(5, ui::GetWindowText(edit, buffer, sizeof buffer));
    EXPECT_STREQ("start", buffer);
    d.Cancel();
  });
  ui::DialogBoxParam(nullptr, kLayoutDialog, desktop.Parent(), &FilterDialog::StaticDialogProc, 0);
}

TEST(DialogLayer, RadioGroupsAndRefusedClicks) {
  ScriptedDesktop desktop;
  desktop.OnDialog(kLayoutDialog, [&](DialogDriver& d) {
    EXPECT_EQ("Layout", d.Caption());
    d.Click(1);
    d.Click(3);
    // Button 5 directly follows the run of 3 and 4 with nothing between them. Only its group
    // number keeps this click from clearing button 3.
    d.Click(5);
    // Clears button 1, the other member of its run, and must leave the other two groups as they
    // are.
    d.Click(2);
    EXPECT_FALSE(d.Checked(1));
    EXPECT_TRUE(d.Checked(2));
    EXPECT_TRUE(d.Checked(3));  // another run, behind the label
    EXPECT_TRUE(d.Checked(5));
    d.Click(6);
    EXPECT_FALSE(d.Checked(5));
    EXPECT_TRUE(d.Checked(3));
    EXPECT_FALSE(d.Enabled(8));
    d.Click(8);  // disabled: refused, and the script stops here
    ADD_FAILURE() << "a refused click must stop the script";
  });
  // The unfinished dialog is closed as by its close box.
  EXPECT_EQ(0, ui::DialogBoxParam(nullptr, kLayoutDialog, desktop.Parent(), &FilterDialog::StaticDialogProc, 0));
  // The refusal is recorded for the test to read, with the dialog and control ids, and the dialog
  // still has to end so that the modal call returns.
  ASSERT_EQ(1u, desktop.Failures().size());
  EXPECT_EQ("dialog 9903: cannot click control 8", desktop.Failures()[0]);
  ASSERT_EQ(1u, desktop.Dialogs().size());
  EXPECT_FALSE(desktop.Dialogs()[0].endedByScript);
}

TEST(FilterDialogBase, OkReadsControlsBackAndEmptyOrNonNumericEditsLeaveTheirFields) {
  ScriptedDesktop desktop;
  // Two scripts are queued for the same dialog id, and each dialog shown takes the next one in
  // order.
  desktop.OnDialog(kPreviewDialog, [](DialogDriver& d) {
    EXPECT_EQ("10", d.Text(kFirst));
    EXPECT_EQ("old.txt", d.Text(kPath));
    EXPECT_TRUE(d.Checked(kFlag));
    EXPECT_TRUE(d.Checked(kModeA));
    d.Type(kFirst, "");
    // The digits before the letter must not be taken as 12; the field keeps its 20.
    d.Type(kSecond, "12a");
    d.Click(kModeB);
    d.Ok();
  });
  desktop.OnDialog(kPreviewDialog, [](DialogDriver& d) {
    d.Type(kFirst, "77");
    d.Type(kSecond, "x");
    d.Ok();
  });
  Outcome r = Show(desktop, kPreviewDialog, nullptr);
  EXPECT_TRUE(r.confirmed);
  EXPECT_EQ(10, r.params.first);
  EXPECT_EQ(20, r.params.second);
  EXPECT_EQ(1, r.params.mode);
  // This call starts from default parameters again, so the 20 checked below is the default and not
  // left over from the first run.
  r = Show(desktop, kPreviewDialog, nullptr);
  EXPECT_EQ(77, r.params.first);
  EXPECT_EQ(20, r.params.second);
  EXPECT_TRUE(desktop.Failures().empty());
}

TEST(FilterDialogBase, CancelAfterLiveChangesRestoresEveryField) {
  ScriptedDesktop desktop;
  RecordingPreview preview;
  TestParams atRedraw;
  TestParams* live = nullptr;
  // Runs on every redraw and overwrites the snapshot, so what remains is the record at the last
  // redraw, the one caused by typing the path. By then the earlier changes must be in it too.
  preview.onRedraw = [&] { atRedraw = *live; };
  desktop.OnDialog(kPreviewDialog, [&](DialogDriver& d) {
    d.Type(kFirst, "5");
    d.Click(kFlag);  // off, which also disables the second edit
    EXPECT_FALSE(d.Enabled(kSecond));
    d.Click(kModeB);
    d.Type(kPath, "new.txt");
    d.Cancel();
  });
  TestParams params;
  // Must be set before ShowModal, because the redraw callback reads through it while the dialog is
  // open.
  live = &params;
  TestDialog dialog(kPreviewDialog, params, &preview);
  EXPECT_FALSE(dialog.ShowModal(desktop.Parent()));
  EXPECT_EQ(TestParams{}, params);

  // Each change reached the record before the preview was asked to redraw.
  EXPECT_EQ(5, atRedraw.first);
  EXPECT_EQ(0, atRedraw.flag);
  EXPECT_STREQ("new.txt", atRedraw.path);
  // One redraw each for the first number, the flag and the path; the mode click is counted as the
  // restart instead. The exact count also shows that Cancel asks for no further redraw.
  EXPECT_EQ(3, preview.Count(Call::RedrawFrame));
  EXPECT_EQ(1, preview.Count(Call::Restart));
  // The preview button was enabled and attached at init, and detached on close.
  ASSERT_GE(preview.events.size(), 2u);
  EXPECT_EQ(Call::AttachButton, preview.events.front().call);
  EXPECT_NE(nullptr, preview.events.front().window);
  EXPECT_EQ(Call::AttachButton, preview.events.back().call);
  EXPECT_EQ(nullptr, preview.events.back().window);
  EXPECT_EQ(nullptr, preview.attached);
}

TEST(FilterDialogBase, PreviewButtonTogglesOnlyWithAPreview) {
  ScriptedDesktop desktop;
  RecordingPreview preview;
  WindowHandle window = nullptr;
  desktop.OnDialog(kPreviewDialog, [&](DialogDriver& d) {
    EXPECT_TRUE(d.Enabled(kPreview));
    EXPECT_EQ(d.Control(kPreview), preview.attached);
    // Kept to compare with the toggle event, which must carry the dialog's window and not the
    // button's.
    window = d.Window();
    d.Click(kPreview);
    d.Ok();
  });
  EXPECT_TRUE(Show(desktop, kPreviewDialog, &preview).confirmed);
  ASSERT_EQ(1, preview.Count(Call::ToggleWindow));
  // Event 0 is the button being attached when the dialog opens, so the toggle comes second.
  EXPECT_EQ(window, preview.events[1].window);
  EXPECT_TRUE(preview.shown);

  // Without a preview the button stays disabled as its template has it; a
  // command from it does nothing, and changes wait for OK.
  TestParams params;
  desktop.OnDialog(kPreviewDialog, [&](DialogDriver& d) {
    EXPECT_FALSE(d.Enabled(kPreview));
    // The driver refuses clicks on disabled controls, so the button is enabled by hand to let its
    // command reach the dialog.
    ui::EnableWindow(d.Control(kPreview), true);
    d.Click(kPreview);
    d.Type(kFirst, "3");
    // With no preview there is nothing to show a change in, so the record still has its default
    // until OK reads the controls.
    EXPECT_EQ(10, params.first);
    d.Ok();
  });
  TestDialog dialog(kPreviewDialog, params, nullptr);
  EXPECT_TRUE(dialog.ShowModal(desktop.Parent()));
  EXPECT_EQ(3, params.first);
  EXPECT_TRUE(desktop.Failures().empty());
}

TEST(FilterDialogBase, ClosingDetachesThePreviewButtonAlsoWithoutOne) {
  ScriptedDesktop desktop;
  RecordingPreview preview;
  desktop.OnDialog(kPlainDialog, [](DialogDriver& d) {
    d.Type(kFirst, "8");
    d.Ok();  // no OK button: the key sends the command
  });
  const Outcome r = Show(desktop, kPlainDialog, &preview);
  EXPECT_TRUE(r.confirmed);
  EXPECT_EQ(8, r.params.first);
  // Changes in a dialog without a preview button ask for nothing.
  ASSERT_EQ(1u, preview.events.size());
  EXPECT_EQ(Call::AttachButton, preview.events[0].call);
  EXPECT_EQ(nullptr, preview.events[0].window);

  // A dialog nobody works is closed with Cancel.
  const Outcome unworked = Show(desktop, kPlainDialog, &preview);
  EXPECT_FALSE(unworked.confirmed);
  EXPECT_EQ(2u, preview.events.size());
  EXPECT_FALSE(desktop.Dialogs().back().scripted);
}

TEST(BrowseTextFile, ChosenCancelledAndFailedChoices) {
  ScriptedDesktop desktop;
  RecordingPreview preview;
  // The answers are used in this order, one for each Browse click in the script.
  desktop.AnswerFile("/clips/ranges.txt");
  desktop.AnswerCancel();
  desktop.AnswerFailure();
  // The path array holds 1023 characters plus the terminator, so 1024 characters would need 1025
  // bytes.
  desktop.AnswerFile(std::string(1024, 'a'));  // one character more than the path holds
  std::string afterChosen, afterCancel;
  TestParams* live = nullptr;
  desktop.OnDialog(kPreviewDialog, [&](DialogDriver& d) {
    d.Click(kBrowse);
    EXPECT_EQ("/clips/ranges.txt", d.Text(kPath));
    // Copied out at once, because the next click empties the path and Cancel later restores the
    // whole record.
    afterChosen = live->path;
    d.Click(kBrowse);  // cancelled: the path is emptied, the edit keeps its text
    EXPECT_EQ("/clips/ranges.txt", d.Text(kPath));
    afterCancel = live->path;
    // Written to the record only, so the edit still shows the chosen file. The two now differ, and
    // the checks below can tell a kept path from one read back from the edit.
    std::strcpy(live->path, "kept.txt");
    d.Click(kBrowse);  // the chooser fails: the previous path stays
    EXPECT_STREQ("kept.txt", live->path);
    d.Click(kBrowse);  // too long for the path: a failure too
    EXPECT_STREQ("kept.txt", live->path);
    EXPECT_EQ("/clips/ranges.txt", d.Text(kPath));
    d.Cancel();
  });
  TestParams params;
  live = &params;
  TestDialog dialog(kPreviewDialog, params, &preview);
  dialog.ShowModal(desktop.Parent());
  EXPECT_EQ("/clips/ranges.txt", afterChosen);
  EXPECT_EQ("", afterCancel);
  EXPECT_EQ(0, preview.Count(Call::RedrawFrame));
  EXPECT_TRUE(desktop.Failures().empty());

  // Cancelled and failed choices count as requests too, so each of the four clicks opened the
  // chooser.
  ASSERT_EQ(4u, desktop.FileRequests().size());
  const auto& request = desktop.FileRequests()[0];
  EXPECT_NE(nullptr, request.owner);
  EXPECT_EQ((std::vector<std::string>{"Text Files", "*.txt"}), request.filter);
  EXPECT_EQ(1u, request.filterIndex);
  // The limit given to the chooser is the full size of the path array, terminator included.
  EXPECT_EQ(1024u, request.maxFile);
  EXPECT_EQ("Select File", request.title);
  EXPECT_EQ(ui::OFN_CREATEPROMPT, request.flags);
  EXPECT_FALSE(request.initialDir);
  EXPECT_FALSE(request.defaultExtension);
  EXPECT_EQ("", request.fileOnEntry);  // the live path is emptied before the chooser opens
}

}  // namespace
