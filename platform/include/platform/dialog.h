// Modal dialogs without a window system. The calls follow the desktop dialog
// API the filters were written against; the templates are data that each
// dialog's file registers; the user at the screen is a `ui::Desktop` the host
// provides through the parent window it hands to Configure.
//
// A module links its own copy of this layer. The host and the module meet only
// through the parent `PlatformWindow` (whose first field is the desktop) and
// the two interfaces below, so a host can drive the dialogs of a module it
// loaded without the module exporting anything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/plugin_api.h"

namespace ui {

using HWND = WindowHandle;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using INT_PTR = intptr_t;
using DLGPROC = INT_PTR (*)(HWND, uint32_t message, WPARAM, LPARAM);

inline constexpr uint32_t WM_DESTROY = 0x0002;
inline constexpr uint32_t WM_SETFONT = 0x0030;
inline constexpr uint32_t WM_INITDIALOG = 0x0110;
inline constexpr uint32_t WM_COMMAND = 0x0111;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int DWLP_USER = 16;
inline constexpr uint16_t BN_CLICKED = 0;
inline constexpr uint16_t EN_CHANGE = 0x0300;
inline constexpr uint32_t BST_UNCHECKED = 0;
inline constexpr uint32_t BST_CHECKED = 1;
inline constexpr uint32_t OFN_CREATEPROMPT = 0x2000;
// Extended errors of the open-file dialog.
inline constexpr uint32_t CDERR_INITIALIZATION = 0x0002;
inline constexpr uint32_t FNERR_BUFFERTOOSMALL = 0x3003;

inline constexpr WPARAM MakeWParam(uint16_t low, uint16_t high) {
  return static_cast<WPARAM>(low) | (static_cast<WPARAM>(high) << 16);
}
inline constexpr uint16_t LowWord(WPARAM w) { return static_cast<uint16_t>(w & 0xFFFF); }
inline constexpr uint16_t HighWord(WPARAM w) { return static_cast<uint16_t>((w >> 16) & 0xFFFF); }

// Dialog templates.
enum class ControlKind : uint8_t { GroupBox, Label, Edit, CheckBox, RadioButton, PushButton, DefaultPushButton };

struct ControlTemplate {
  int32_t id;  // -1 for labels and group boxes that no code addresses
  ControlKind kind;
  const char* text;
  // Radio buttons: 0 puts a button in the group of the radio buttons directly
  // before it in the template (any other control starts a new group); any other
  // value names its group explicitly.
  int32_t group = 0;
  bool disabled = false;
};

struct DialogTemplate {
  int32_t id;
  const char* caption;
  const ControlTemplate* controls;
  size_t controlCount;
};

// Adds a template to this copy of the layer; a later template with the same id
// is refused. Template files register themselves with a static TemplateFile.
bool RegisterTemplate(const DialogTemplate& dialog);
const DialogTemplate* FindTemplate(int32_t id);

struct TemplateFile {
  template <size_t N>
  TemplateFile(int32_t id, const char* caption, const ControlTemplate (&controls)[N])
      : dialog{id, caption, controls, N} {
    RegisterTemplate(dialog);
  }
  DialogTemplate dialog;
};

// The open-file request as the caller fills it. `filter` holds pairs of
// terminated texts and ends with an empty one.
struct OpenFileName {
  HWND owner = nullptr;
  const char* filter = nullptr;
  uint32_t filterIndex = 0;
  char* file = nullptr;
  uint32_t maxFile = 0;
  const char* initialDir = nullptr;
  const char* title = nullptr;
  uint32_t flags = 0;
  const char* defaultExtension = nullptr;
};

// One open modal dialog as the user at the screen sees it. Implemented by the
// layer; valid only during Desktop::RunModal.
class DialogSession {
 public:
  virtual int32_t TemplateId() const = 0;
  virtual HWND Window() const = 0;
  virtual const char* Caption() const = 0;
  virtual HWND Control(int32_t id) const = 0;  // null when absent
  virtual bool Enabled(int32_t id) const = 0;
  virtual uint32_t Checked(int32_t id) const = 0;
  // Copies at most capacity - 1 characters and terminates; returns the full length.
  virtual size_t Text(int32_t id, char* buffer, size_t capacity) const = 0;
  // A click: a check box toggles, a radio button checks itself and clears its
  // group, then the dialog hears of it. False when the control is absent,
  // disabled, or the dialog has ended.
  virtual bool Click(int32_t id) = 0;
  // Replaces an edit's text and tells the dialog. Same refusals as Click.
  virtual bool Type(int32_t id, const char* text) = 0;
  // A command without a control, as the keyboard sends IDOK and IDCANCEL.
  virtual bool Command(int32_t id) = 0;
  virtual bool Ended() const = 0;
  virtual INT_PTR Result() const = 0;

 protected:
  ~DialogSession() = default;
};

enum class FileChoice : int32_t { Chosen = 0, Cancelled = 1, Failed = 2 };

// The host's screen: the user who works a modal dialog and answers the file chooser.
class Desktop {
 public:
  // Called once the dialog shows its settings; returns when the user is done.
  // A dialog still open afterwards is closed as its close box would (IDCANCEL).
  virtual void RunModal(DialogSession& dialog) = 0;
  // Answers an open-file request; with Chosen, *path is the chosen file (the
  // desktop keeps the text alive until its next call).
  virtual FileChoice ChooseFile(const OpenFileName& request, const char** path) = 0;

 protected:
  ~Desktop() = default;
};

struct DialogState;  // the layer's own, for dialog windows

}  // namespace ui

// A window: a dialog, one of its controls, or a host window that only names the
// desktop it stands on (the parent a host gives Configure).
struct PlatformWindow {
  ui::Desktop* desktop = nullptr;  // first: the one field host and module share
  PlatformWindow* dialog = nullptr;  // the dialog a control belongs to; a dialog itself
  int32_t id = 0;
  ui::ControlKind kind = ui::ControlKind::Label;
  int32_t group = 0;
  bool enabled = true;
  uint32_t checked = ui::BST_UNCHECKED;
  std::string text;
  intptr_t user = 0;  // DWLP_USER
  ui::DialogState* state = nullptr;
};

namespace ui {

// The dialog calls.
// The EndDialog result, or -1 when the dialog cannot be created (no such
// template, or a parent on no desktop).
INT_PTR DialogBoxParam(ModuleHandle instance, int32_t templateId, HWND parent, DLGPROC proc, LPARAM param);
bool EndDialog(HWND dialog, INT_PTR result);
intptr_t SetWindowLongPtr(HWND window, int index, intptr_t value);  // returns the previous value
intptr_t GetWindowLongPtr(HWND window, int index);
HWND GetDlgItem(HWND dialog, int32_t id);
// Decimal digits after optional blanks (and a minus sign when signed); anything
// else, or a value that does not fit, is not translated and gives 0.
uint32_t GetDlgItemInt(HWND dialog, int32_t id, bool* translated, bool isSigned);
bool SetDlgItemInt(HWND dialog, int32_t id, uint32_t value, bool isSigned);
bool SetDlgItemText(HWND dialog, int32_t id, const char* text);
bool CheckDlgButton(HWND dialog, int32_t id, uint32_t state);
uint32_t IsDlgButtonChecked(HWND dialog, int32_t id);
bool EnableWindow(HWND window, bool enable);  // true when the window was disabled before
bool IsWindowEnabled(HWND window);
bool SetWindowText(HWND window, const char* text);
// Copies at most capacity - 1 characters and always terminates (nothing below
// capacity 1); returns the number of characters copied.
int GetWindowText(HWND window, char* buffer, int capacity);
// True with the chosen file in request.file; false on cancel (extended error 0)
// or failure (the error says which).
bool GetOpenFileName(OpenFileName* request);
uint32_t CommDlgExtendedError();

}  // namespace ui
