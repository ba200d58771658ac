// The base of every configuration dialog, and the conventions they share.
//
// A filter dialog is a template file in src/resources/ (its controls, ids and
// texts, registered by a static ui::TemplateFile) and a small subclass of
// SettingsDialog<Params> that shows the record in the controls and reads it
// back. Configure then is:
//   return RunDialog<MyDialog>(params_, parent);
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "platform/dialog.h"
#include "platform/plugin_api.h"

// The module the host registered, whose resources hold the dialogs; set by
// the registration entries.
ModuleHandle ModuleInstance();
void SetModuleInstance(ModuleHandle module);

// The range-file trio of a dialog: the "File mode" check box, the path edit and
// its browse button.
struct RangeFileControls {
  int32_t check;
  int32_t edit;
  int32_t browse;
};

class FilterDialog {
 public:
  FilterDialog(const FilterDialog&) = delete;
  FilterDialog& operator=(const FilterDialog&) = delete;

  // The procedure every dialog window is created with: binds the object given
  // at WM_INITDIALOG to the window and forwards every message to it.
  static ui::INT_PTR StaticDialogProc(WindowHandle window, uint32_t message, ui::WPARAM wParam, ui::LPARAM lParam);

  // Runs the dialog modally over the parent; true when the user confirmed it.
  // A dialog that cannot be created confirms nothing.
  bool ShowModal(WindowHandle parent);

  WindowHandle Window() const { return window_; }

 protected:
  FilterDialog(int32_t templateId, void* record) : templateId_(templateId), record_(record) {}
  ~FilterDialog() = default;

  virtual ui::INT_PTR DialogProc(uint32_t message, ui::WPARAM wParam, ui::LPARAM lParam) = 0;

  // Controls by id.
  void ShowNumber(int32_t id, uint32_t value) const { ui::SetDlgItemInt(window_, id, value, false); }
  // Stores the edit's unsigned number only when its text translates.
  template <class T>
  bool ReadNumber(int32_t id, T& field) const {
    bool translated = false;
    const uint32_t v = ui::GetDlgItemInt(window_, id, &translated, false);
    if (translated) field = static_cast<T>(v);
    return translated;
  }
  void ShowCheck(int32_t id, bool on) const {
    ui::CheckDlgButton(window_, id, on ? ui::BST_CHECKED : ui::BST_UNCHECKED);
  }
  bool IsChecked(int32_t id) const { return ui::IsDlgButtonChecked(window_, id) == ui::BST_CHECKED; }
  // A radio group: the button at `index` checked, the others cleared.
  template <size_t N>
  void ShowRadio(const int32_t (&ids)[N], int index) const {
    for (size_t i = 0; i < N; ++i) ShowCheck(ids[i], static_cast<int>(i) == index);
  }
  // The index of a group's checked button, or -1.
  template <size_t N>
  int ReadRadio(const int32_t (&ids)[N]) const {
    for (size_t i = 0; i < N; ++i)
      if (IsChecked(ids[i])) return static_cast<int>(i);
    return -1;
  }
  void Enable(int32_t id, bool on) const { ui::EnableWindow(ui::GetDlgItem(window_, id), on); }
  void ShowText(int32_t id, const char* text) const { ui::SetDlgItemText(window_, id, text); }
  // Reads at most capacity - 1 characters, terminated.
  void ReadText(int32_t id, char* buffer, int capacity) const {
    ui::GetWindowText(ui::GetDlgItem(window_, id), buffer, capacity);
  }

  // The range-file trio over a file-mode switch and a path of 1024 characters.
  // Show: the box, and the path when the mode is on. Read: the mode from the
  // box, the path from the edit (emptied with the mode off). Enable: edit and
  // browse follow the box.
  void ShowRangeFile(const RangeFileControls& c, uint8_t fileMode, const char* path) const;
  void ReadRangeFile(const RangeFileControls& c, uint8_t& fileMode, char (&path)[1024]) const;
  void EnableRangeFile(const RangeFileControls& c) const;
  bool RangeFileChecked(const RangeFileControls& c) const { return IsChecked(c.check); }
  // A command from the trio, true when it was one: the box sets the mode (and
  // takes the edit's path when on), browse lets the user pick a file, the edit
  // is read only when the box or OK asks for it.
  bool RangeFileCommand(const RangeFileControls& c, int32_t id, uint8_t& fileMode, char (&path)[1024]) const;

  const int32_t templateId_;
  WindowHandle window_ = nullptr;
  void* record_;  // the filter's live parameter record
};

// Lets the user pick a text file into a path of 1024 characters and shows it in
// the path edit. A cancelled choice leaves the path empty and the edit as it
// was; a chooser that fails keeps the previous path. True when a file was chosen.
bool BrowseTextFile(WindowHandle dialog, char (&path)[1024], int32_t editId);

// What a change of a control asks of the preview.
enum class PreviewChange : uint8_t { None, Redraw, Restart };

// The conventions every settings dialog shares: a backup that Cancel restores,
// OK reading the controls back, the preview button, a redraw or restart after
// each live change, and the button detached on close.
// A dialog class that names its ids (kTemplate, and kShowPreview when it has
// the button) passes itself as Derived and inherits the (live, preview)
// constructor.
template <class Dialog>
constexpr int32_t PreviewButtonOf() {
  if constexpr (requires { Dialog::kShowPreview; }) return Dialog::kShowPreview;
  else return 0;
}

template <class Params, class Derived = void>
class SettingsDialog : public FilterDialog {
 public:
  SettingsDialog(Params& live, HostPreview* preview)
    requires(!std::is_void_v<Derived>)
      : SettingsDialog(Derived::kTemplate, live, preview, PreviewButtonOf<Derived>()) {}

 protected:
  // previewButton: the id of the "Show Preview" button, 0 for dialogs without
  // one (they read their settings only at OK and never ask for a redraw).
  SettingsDialog(int32_t templateId, Params& live, HostPreview* preview, int32_t previewButton = 0)
      : FilterDialog(templateId, &live), preview_(preview), previewButton_(previewButton) {}

  Params& Live() const { return *static_cast<Params*>(record_); }

  // The record into the controls.
  virtual void Show() = 0;
  // The controls into the record.
  virtual void Read() = 0;
  // Enables and disables controls by the dialog's rules, after Show and after every change.
  virtual void ApplyRules() {}
  // A command of the dialog's own (such as a browse button); true when handled.
  virtual bool Command(int32_t /*id*/) { return false; }
  // What a change of this control asks of the preview.
  virtual PreviewChange ChangeOf(int32_t /*id*/) { return PreviewChange::Redraw; }

  ui::INT_PTR DialogProc(uint32_t message, ui::WPARAM wParam, ui::LPARAM) override {
    switch (message) {
      case ui::WM_INITDIALOG:
        backup_ = Live();
        Show();
        ApplyRules();
        if (previewButton_ != 0 && preview_ != nullptr) {
          if (WindowHandle button = ui::GetDlgItem(window_, previewButton_)) {
            ui::EnableWindow(button, true);
            preview_->AttachButton(button);
          }
        }
        return 1;
      case ui::WM_COMMAND:
        OnCommand(ui::LowWord(wParam));
        return 1;
      case ui::WM_DESTROY:
        if (preview_ != nullptr) preview_->AttachButton(nullptr);
        return 0;
      default:
        return 0;
    }
  }

  Params backup_{};
  HostPreview* const preview_;

 private:
  // The dialogs look at the control's id only, whatever the notification.
  void OnCommand(int32_t id) {
    if (id == ui::IDOK) {
      Read();
      ui::EndDialog(window_, 1);
    } else if (id == ui::IDCANCEL) {
      Live() = backup_;
      ui::EndDialog(window_, 0);
    } else if (previewButton_ != 0 && id == previewButton_) {
      if (preview_ != nullptr) preview_->ToggleWindow(window_);
    } else {
      const bool handled = Command(id);
      ApplyRules();
      if (previewButton_ == 0 || preview_ == nullptr) return;
      if (!handled) Read();
      switch (ChangeOf(id)) {
        case PreviewChange::Redraw:
          preview_->RedrawFrame();
          break;
        case PreviewChange::Restart:
          preview_->Restart();
          break;
        case PreviewChange::None:
          break;
      }
    }
  }

  const int32_t previewButton_;
};

// A settings dialog with the range-file trio, over a record with a file-mode
// switch `fileMode` and a path `path` of 1024 characters: the trio is shown,
// read, enabled and handled here, the dialog's other controls by the derived
// class around it.
// Derived names the trio's ids: kFileMode, kPath and kBrowse.
template <class Params, class Derived>
class RangeFileDialog : public SettingsDialog<Params, Derived> {
 public:
  RangeFileDialog(Params& live, HostPreview* preview)
      : SettingsDialog<Params, Derived>(live, preview),
        controls_{Derived::kFileMode, Derived::kPath, Derived::kBrowse} {}

 protected:
  virtual void ShowOthers() = 0;
  virtual void ReadOthers() = 0;
  // The other controls' enable rules, with the file box as it stands.
  virtual void ApplyOtherRules(bool /*fileMode*/) {}
  // A command of another control; true when handled.
  virtual bool OtherCommand(int32_t /*id*/) { return false; }

 private:
  void Show() final {
    this->ShowRangeFile(controls_, this->Live().fileMode, this->Live().path);
    ShowOthers();
  }
  void Read() final {
    ReadOthers();
    this->ReadRangeFile(controls_, this->Live().fileMode, this->Live().path);
  }
  void ApplyRules() final {
    this->EnableRangeFile(controls_);
    ApplyOtherRules(this->RangeFileChecked(controls_));
  }
  bool Command(int32_t id) final {
    return this->RangeFileCommand(controls_, id, this->Live().fileMode, this->Live().path) || OtherCommand(id);
  }

  const RangeFileControls controls_;
};

