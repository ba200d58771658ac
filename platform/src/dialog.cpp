/*
 * Runs modal dialogs as plain objects in memory. DialogBoxParam looks up a registered template,
 * builds a window and its controls, and lends them to the owner's desktop, which plays the user
 * through the DialogSession interface. Each click, edit or command goes straight to the dialog
 * procedure as WM_COMMAND, and the procedure answers through the window functions below, which
 * reach the same DialogState from any handle of the dialog. EndDialog only records the result, and
 * the handles die when DialogBoxParam returns. The file chooser likewise asks the desktop and
 * keeps its error code per thread.
 */
#include "platform/dialog.h"

#include <cstring>
#include <map>

namespace ui {
namespace {

// Built on first use, so a registration made during static initialisation finds it constructed.
// Map nodes don't move, so pointers from FindTemplate survive later registrations.
std::map<int32_t, DialogTemplate>& Templates() {
  static std::map<int32_t, DialogTemplate> templates;
  return templates;
}

// Cleared at the start of every GetOpenFileName, so after a false return 0 means cancelled and any
// other value a failure.
thread_local uint32_t t_fileDialogError = 0;

}  // namespace

// The first registration of an id wins; a duplicate returns false and changes nothing.
bool RegisterTemplate(const DialogTemplate& dialog) { return Templates().emplace(dialog.id, dialog).second; }

const DialogTemplate* FindTemplate(int32_t id) {
  const auto& all = Templates();
  const auto it = all.find(id);
  return it == all.end() ? nullptr : &it->second;
}

// A dialog window's own state, and the face it shows the desktop's user.
struct DialogState final : DialogSession {
  const DialogTemplate* source = nullptr;
  PlatformWindow* window = nullptr;
  DLGPROC proc = nullptr;
  // Held by pointer because control addresses serve as window handles and must stay put while the
  // vector grows.
  std::vector<std::unique_ptr<PlatformWindow>> controls;
  bool ended = false;
  INT_PTR result = 0;

  PlatformWindow* Find(int32_t id) const {
    for (const auto& c : controls)
      if (c->id == id) return c.get();
    return nullptr;
  }
  // The gate for user input: Click and Type pass through it, while the program's own setters use
  // Find and so still work on disabled controls and after the end.
  PlatformWindow* Usable(int32_t id) const {
    PlatformWindow* c = Find(id);
    return (ended || c == nullptr || !c->enabled) ? nullptr : c;
  }
  // Runs the procedure before returning, so the dialog may have ended by then. Only the low 16
  // bits of the id are sent: 70000 would arrive as 4464.
  void Notify(int32_t id, uint16_t code, PlatformWindow* control) {
    proc(window, WM_COMMAND, MakeWParam(static_cast<uint16_t>(id), code), reinterpret_cast<LPARAM>(control));
  }

  int32_t TemplateId() const override { return source->id; }
  HWND Window() const override { return window; }
  const char* Caption() const override { return window->text.c_str(); }
  HWND Control(int32_t id) const override { return Find(id); }
  bool Enabled(int32_t id) const override {
    const PlatformWindow* c = Find(id);
    return c != nullptr && c->enabled;
  }
  uint32_t Checked(int32_t id) const override {
    const PlatformWindow* c = Find(id);
    return c ? c->checked : BST_UNCHECKED;
  }
  // Returns the full length even when the copy is cut: "hello" with capacity 4 stores "hel" and
  // returns 5. Capacity 0 writes nothing.
  size_t Text(int32_t id, char* buffer, size_t capacity) const override {
    const PlatformWindow* c = Find(id);
    const std::string empty;
    const std::string& t = c ? c->text : empty;
    if (capacity > 0) {
      const size_t n = t.size() < capacity - 1 ? t.size() : capacity - 1;
      std::memcpy(buffer, t.data(), n);
      buffer[n] = 0;
    }
    return t.size();
  }
  // The check state changes before the notification, so the procedure already reads the new one.
  bool Click(int32_t id) override {
    PlatformWindow* c = Usable(id);
    if (c == nullptr || c->kind == ControlKind::Label || c->kind == ControlKind::GroupBox ||
        c->kind == ControlKind::Edit)
      return false;
    if (c->kind == ControlKind::CheckBox) {
      c->checked = c->checked == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
    } else if (c->kind == ControlKind::RadioButton) {
      // Clears the whole group, the clicked button included, before setting that one, which leaves
      // exactly one checked.
      for (const auto& other : controls)
        if (other->kind == ControlKind::RadioButton && other->group == c->group) other->checked = BST_UNCHECKED;
      c->checked = BST_CHECKED;
    }
    Notify(id, BN_CLICKED, c);
    return true;
  }
  bool Type(int32_t id, const char* text) override {
    PlatformWindow* c = Usable(id);
    if (c == nullptr || c->kind != ControlKind::Edit) return false;
    c->text = text ? text : "";
    Notify(id, EN_CHANGE, c);
    return true;
  }
  // Needs no control with this id, enabled or not, which is what lets DialogBoxParam send IDCANCEL
  // to any dialog.
  bool Command(int32_t id) override {
    if (ended) return false;
    Notify(id, BN_CLICKED, nullptr);
    return true;
  }
  bool Ended() const override { return ended; }
  INT_PTR Result() const override { return result; }
};

namespace {

// Builds the dialog's controls; radio buttons without a group of their own take
// the group of the run of radio buttons they stand in.
void BuildControls(DialogState& state) {
  int32_t runGroup = 0;
  int32_t nextGroup = 1 << 20;  // apart from every explicit group number
  bool inRun = false;
  for (size_t i = 0; i < state.source->controlCount; ++i) {
    const ControlTemplate& t = state.source->controls[i];
    auto c = std::make_unique<PlatformWindow>();
    c->desktop = state.window->desktop;
    c->dialog = state.window;
    c->id = t.id;
    c->kind = t.kind;
    c->enabled = !t.disabled;
    c->text = t.text ? t.text : "";
    if (t.kind == ControlKind::RadioButton) {
      if (t.group != 0) {
        c->group = t.group;
        inRun = false;
      } else {
        // Two ungrouped radio buttons, a label and a third radio button get groups 1048576,
        // 1048576 and 1048577. An explicit group ends a run just as the label does.
        if (!inRun) runGroup = nextGroup++;
        c->group = runGroup;
        inRun = true;
      }
    } else {
      inRun = false;
    }
    state.controls.push_back(std::move(c));
  }
}

// Accepts the dialog or one of its controls, since both point to the dialog window, whose own
// pointer leads to itself.
DialogState* StateOf(HWND window) {
  if (window == nullptr || window->dialog == nullptr) return nullptr;
  return window->dialog->state;
}

PlatformWindow* ControlOf(HWND dialog, int32_t id) {
  DialogState* s = StateOf(dialog);
  return s ? s->Find(id) : nullptr;
}

}  // namespace

// Returns -1 when the dialog can't start, otherwise the result given to EndDialog. Window and
// state live on this stack frame, so no handle may be kept past the return.
INT_PTR DialogBoxParam(ModuleHandle, int32_t templateId, HWND parent, DLGPROC proc, LPARAM param) {
  const DialogTemplate* source = FindTemplate(templateId);
  if (source == nullptr || proc == nullptr || parent == nullptr || parent->desktop == nullptr) return -1;

  PlatformWindow window;
  window.desktop = parent->desktop;
  window.dialog = &window;
  window.id = templateId;
  window.text = source->caption ? source->caption : "";
  DialogState state;
  state.source = source;
  state.window = &window;
  state.proc = proc;
  window.state = &state;
  BuildControls(state);

  // As on a real desktop, a message reaches the procedure before WM_INITDIALOG.
  proc(&window, WM_SETFONT, 0, 0);
  HWND focus = state.controls.empty() ? nullptr : state.controls.front().get();
  proc(&window, WM_INITDIALOG, reinterpret_cast<WPARAM>(focus), param);
  if (!state.ended) window.desktop->RunModal(state);
  // If the desktop returns with the dialog still open, the procedure gets one chance to cancel in
  // its own way; failing that, the result is forced to 0.
  if (!state.ended) state.Command(IDCANCEL);
  if (!state.ended) {
    state.ended = true;
    state.result = 0;
  }
  // Sent while the controls still exist, so the procedure can read them. The result is read only
  // afterwards, so an EndDialog made here still counts.
  proc(&window, WM_DESTROY, 0, 0);
  return state.result;
}

// Refuses a control's handle. A repeated call overwrites the earlier result.
bool EndDialog(HWND dialog, INT_PTR result) {
  DialogState* s = StateOf(dialog);
  if (s == nullptr || dialog != s->window) return false;
  s->ended = true;
  s->result = result;
  return true;
}

intptr_t SetWindowLongPtr(HWND window, int index, intptr_t value) {
  if (window == nullptr || index != DWLP_USER) return 0;
  const intptr_t previous = window->user;
  window->user = value;
  return previous;
}

intptr_t GetWindowLongPtr(HWND window, int index) {
  return (window != nullptr && index == DWLP_USER) ? window->user : 0;
}

HWND GetDlgItem(HWND dialog, int32_t id) { return ControlOf(dialog, id); }

// Accepts leading blanks, a minus sign if signed, then digits up to the end of the text. Anything
// else, trailing blanks included, gives 0 with translated false, which is how a caller tells
// failure from a real 0.
uint32_t GetDlgItemInt(HWND dialog, int32_t id, bool* translated, bool isSigned) {
  if (translated) *translated = false;
  const PlatformWindow* c = ControlOf(dialog, id);
  if (c == nullptr) return 0;
  const char* p = c->text.c_str();
  while (*p == ' ' || *p == '\t') ++p;
  const bool negative = isSigned && *p == '-';
  if (negative) ++p;
  if (*p < '0' || *p > '9') return 0;
  uint64_t v = 0;
  const uint64_t limit = isSigned ? (negative ? 0x80000000ull : 0x7FFFFFFFull) : 0xFFFFFFFFull;
  for (; *p >= '0' && *p <= '9'; ++p) {
    v = v * 10 + static_cast<uint64_t>(*p - '0');
    // Checked at each digit, so v stays far below the 64-bit range however long the text is.
    if (v > limit) return 0;
  }
  if (*p != 0) return 0;
  if (translated) *translated = true;
  // Negative values come back as their two's complement bits: "-5" gives 0xFFFFFFFB.
  return negative ? static_cast<uint32_t>(0 - v) : static_cast<uint32_t>(v);
}

// 0xFFFFFFFF is written as "-1" when signed and as "4294967295" otherwise. Unlike Type, this sends
// no EN_CHANGE.
bool SetDlgItemInt(HWND dialog, int32_t id, uint32_t value, bool isSigned) {
  PlatformWindow* c = ControlOf(dialog, id);
  if (c == nullptr) return false;
  c->text = isSigned ? std::to_string(static_cast<int32_t>(value)) : std::to_string(value);
  return true;
}

bool SetDlgItemText(HWND dialog, int32_t id, const char* text) { return SetWindowText(ControlOf(dialog, id), text); }

// Sets this one control only: other radio buttons of the group keep their state and the procedure
// isn't notified.
bool CheckDlgButton(HWND dialog, int32_t id, uint32_t state) {
  PlatformWindow* c = ControlOf(dialog, id);
  if (c == nullptr) return false;
  c->checked = state;
  return true;
}

uint32_t IsDlgButtonChecked(HWND dialog, int32_t id) {
  const PlatformWindow* c = ControlOf(dialog, id);
  return c ? c->checked : BST_UNCHECKED;
}

// Returns whether the window was disabled before the call, not whether the call succeeded.
bool EnableWindow(HWND window, bool enable) {
  if (window == nullptr) return false;
  const bool wasDisabled = !window->enabled;
  window->enabled = enable;
  return wasDisabled;
}

bool IsWindowEnabled(HWND window) { return window != nullptr && window->enabled; }

bool SetWindowText(HWND window, const char* text) {
  if (window == nullptr) return false;
  window->text = text ? text : "";
  return true;
}

// Returns the number of characters copied, unlike DialogState::Text, which returns the full
// length.
int GetWindowText(HWND window, char* buffer, int capacity) {
  if (buffer == nullptr || capacity < 1) return 0;
  buffer[0] = 0;
  if (window == nullptr) return 0;
  const size_t room = static_cast<size_t>(capacity) - 1;
  const size_t n = window->text.size() < room ? window->text.size() : room;
  std::memcpy(buffer, window->text.data(), n);
  buffer[n] = 0;
  return static_cast<int>(n);
}

bool GetOpenFileName(OpenFileName* request) {
  t_fileDialogError = 0;
  if (request == nullptr || request->file == nullptr || request->maxFile == 0 || request->owner == nullptr ||
      request->owner->desktop == nullptr) {
    t_fileDialogError = CDERR_INITIALIZATION;
    return false;
  }
  const char* path = nullptr;
  const FileChoice choice = request->owner->desktop->ChooseFile(*request, &path);
  if (choice == FileChoice::Cancelled) return false;
  if (choice != FileChoice::Chosen || path == nullptr) {
    t_fileDialogError = CDERR_INITIALIZATION;
    return false;
  }
  const size_t needed = std::strlen(path) + 1;
  if (needed > request->maxFile) {
    // The buffer then starts with the size it would have needed.
    t_fileDialogError = FNERR_BUFFERTOOSMALL;
    if (request->maxFile >= 2) {
      // Sizes beyond 16 bits are reported as 0xFFFF. The copy by memcpy avoids assuming that the
      // character buffer is aligned for a uint16_t.
      const uint16_t size = needed > 0xFFFF ? 0xFFFF : static_cast<uint16_t>(needed);
      std::memcpy(request->file, &size, sizeof size);
    }
    return false;
  }
  std::memcpy(request->file, path, needed);
  return true;
}

uint32_t CommDlgExtendedError() { return t_fileDialogError; }

}  // namespace ui
