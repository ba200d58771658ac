/*
 * Connects filter dialog objects to their native windows and handles the range-file controls that
 * several dialogs share. ShowModal passes the object through the dialog's creation parameter, and
 * StaticDialogProc stores it in the window so that later messages reach the same object's
 * DialogProc. The module handle must be set before a dialog is shown, since its template is looked
 * up there.
 */
#include "frame/filter_dialog.h"

#include <cstring>

namespace {
ModuleHandle g_module = nullptr;
}  // namespace

ModuleHandle ModuleInstance() { return g_module; }
void SetModuleInstance(ModuleHandle module) { g_module = module; }

ui::INT_PTR FilterDialog::StaticDialogProc(WindowHandle window, uint32_t message, ui::WPARAM wParam,
                                           ui::LPARAM lParam) {
  FilterDialog* dialog = nullptr;
  if (message == ui::WM_INITDIALOG) {
    dialog = reinterpret_cast<FilterDialog*>(lParam);
    ui::SetWindowLongPtr(window, ui::DWLP_USER, lParam);
    // Set before forwarding, because the WM_INITDIALOG handler already reaches its controls
    // through window_.
    if (dialog != nullptr) dialog->window_ = window;
  } else {
    dialog = reinterpret_cast<FilterDialog*>(ui::GetWindowLongPtr(window, ui::DWLP_USER));
  }
  // Messages sent ahead of WM_INITDIALOG find no stored object and get 0, which leaves them to
  // default handling.
  return dialog != nullptr ? dialog->DialogProc(message, wParam, lParam) : 0;
}

bool FilterDialog::ShowModal(WindowHandle parent) {
  const ui::INT_PTR result = ui::DialogBoxParam(ModuleInstance(), templateId_, parent, &FilterDialog::StaticDialogProc,
                                                reinterpret_cast<ui::LPARAM>(this));
  // -1 is a dialog that could not be created: nothing was confirmed.
  return result != 0 && result != -1;
}

bool BrowseTextFile(WindowHandle dialog, char (&path)[1024], int32_t editId) {
  char previous[sizeof path];
  std::memcpy(previous, path, sizeof path);
  path[0] = 0;

  ui::OpenFileName request;
  request.owner = dialog;
  // Description and pattern form a pair; the literal's implicit NUL supplies the second one that
  // ends the list.
  request.filter = "Text Files\0*.txt\0";
  request.filterIndex = 1;
  request.file = path;
  request.maxFile = sizeof path;
  request.title = "Select File";
  request.flags = ui::OFN_CREATEPROMPT;
  const bool chosen = ui::GetOpenFileName(&request);
  // The extended error is 0 after a plain cancel, so only a real failure restores the old path.
  if (!chosen && ui::CommDlgExtendedError() != 0) {
    // A chooser that failed may have left anything in the buffer.
    std::memcpy(path, previous, sizeof path);
    return false;
  }
  path[sizeof path - 1] = 0;
  if (path[0] != 0) ui::SetDlgItemText(dialog, editId, path);
  return chosen;
}

void FilterDialog::ShowRangeFile(const RangeFileControls& c, uint8_t fileMode, const char* path) const {
  ShowCheck(c.check, fileMode != 0);
  if (fileMode) ShowText(c.edit, path);
}

void FilterDialog::ReadRangeFile(const RangeFileControls& c, uint8_t& fileMode, char (&path)[1024]) const {
  fileMode = IsChecked(c.check) ? 1 : 0;
  if (fileMode) ReadText(c.edit, path, sizeof path);
  else path[0] = 0;
}

void FilterDialog::EnableRangeFile(const RangeFileControls& c) const {
  const bool on = IsChecked(c.check);
  Enable(c.edit, on);
  Enable(c.browse, on);
}

bool FilterDialog::RangeFileCommand(const RangeFileControls& c, int32_t id, uint8_t& fileMode,
                                    char (&path)[1024]) const {
  if (id == c.check) {
    fileMode = IsChecked(c.check) ? 1 : 0;
    // Unticking leaves the record's path alone here; ReadRangeFile is what empties it.
    if (fileMode) ReadText(c.edit, path, sizeof path);
    return true;
  }
  if (id == c.browse) {
    BrowseTextFile(window_, path, c.edit);
    // True even after a cancel: otherwise SettingsDialog could call Read and put the edit's old
    // text back into the path.
    return true;
  }
  return id == c.edit;
}
