// The host's screen for a module's dialogs: scripts that play the user of each
// modal dialog, answers for the file chooser, and a preview that records what
// the dialogs ask of it. Give Configure `desktop.Parent()`.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/dialog.h"

namespace khost {

// An open modal dialog, worked by a script. A refused action throws; the
// desktop records the message and closes the dialog as its close box would.
class DialogDriver {
 public:
  explicit DialogDriver(ui::DialogSession& session) : s_(session) {}

  int32_t TemplateId() const { return s_.TemplateId(); }
  std::string Caption() const { return s_.Caption(); }
  WindowHandle Window() const { return s_.Window(); }
  WindowHandle Control(int32_t id) const { return s_.Control(id); }
  bool Exists(int32_t id) const { return s_.Control(id) != nullptr; }
  bool Enabled(int32_t id) const { return s_.Enabled(id); }
  bool Checked(int32_t id) const { return s_.Checked(id) == ui::BST_CHECKED; }
  std::string Text(int32_t id) const {
    const size_t n = s_.Text(id, nullptr, 0);
    std::string t(n + 1, '\0');
    s_.Text(id, t.data(), t.size());
    t.resize(n);
    return t;
  }
  bool Ended() const { return s_.Ended(); }
  intptr_t Result() const { return s_.Result(); }

  void Click(int32_t id) {
    if (!s_.Click(id)) Refused("click", id);
  }
  void Type(int32_t id, const std::string& text) {
    if (!s_.Type(id, text.c_str())) Refused("type into", id);
  }
  // The button when the dialog has one, else the key that sends its command.
  void Ok() { Press(ui::IDOK); }
  void Cancel() { Press(ui::IDCANCEL); }

 private:
  void Press(int32_t id) {
    const bool done = Exists(id) ? s_.Click(id) : s_.Command(id);
    if (!done) Refused("press", id);
  }
  [[noreturn]] void Refused(const char* what, int32_t id) const {
    throw std::logic_error("dialog " + std::to_string(s_.TemplateId()) + ": cannot " + what + " control " +
                           std::to_string(id));
  }
  ui::DialogSession& s_;
};

class ScriptedDesktop final : public ui::Desktop {
 public:
  using Script = std::function<void(DialogDriver&)>;

  struct Shown {
    int32_t templateId;
    std::string caption;
    bool scripted;       // a script was queued for it
    bool endedByScript;  // the script closed it
  };
  struct FileRequest {
    WindowHandle owner;
    std::vector<std::string> filter;  // description, pattern, ...
    uint32_t filterIndex;
    uint32_t maxFile;
    std::string title;
    uint32_t flags;
    bool initialDir;
    bool defaultExtension;
    std::string fileOnEntry;
  };

  ScriptedDesktop() { parent_.desktop = this; }
  ScriptedDesktop(const ScriptedDesktop&) = delete;
  ScriptedDesktop& operator=(const ScriptedDesktop&) = delete;

  // The window to give Configure: a host window on this desktop.
  WindowHandle Parent() { return &parent_; }

  // The next opening of this template runs the script; several queue in order.
  void OnDialog(int32_t templateId, Script script) { scripts_[templateId].push_back(std::move(script)); }
  size_t PendingScripts() const {
    size_t n = 0;
    for (const auto& [id, queue] : scripts_) n += queue.size();
    return n;
  }

  // Answers of the file chooser, used in order; without one it is cancelled.
  void AnswerFile(std::string path) { answers_.push_back({ui::FileChoice::Chosen, std::move(path)}); }
  void AnswerCancel() { answers_.push_back({ui::FileChoice::Cancelled, {}}); }
  void AnswerFailure() { answers_.push_back({ui::FileChoice::Failed, {}}); }

  const std::vector<Shown>& Dialogs() const { return shown_; }
  const std::vector<FileRequest>& FileRequests() const { return fileRequests_; }
  // Messages of scripts that failed.
  const std::vector<std::string>& Failures() const { return failures_; }

 private:
  void RunModal(ui::DialogSession& session) override {
    DialogDriver driver(session);
    Shown shown{session.TemplateId(), session.Caption(), false, false};
    auto& queue = scripts_[session.TemplateId()];
    if (!queue.empty()) {
      Script script = std::move(queue.front());
      queue.pop_front();
      shown.scripted = true;
      try {
        script(driver);
      } catch (const std::exception& e) {
        failures_.push_back(e.what());
      }
    }
    shown.endedByScript = session.Ended();
    shown_.push_back(shown);
  }

  ui::FileChoice ChooseFile(const ui::OpenFileName& r, const char** path) override {
    FileRequest f{r.owner, {}, r.filterIndex, r.maxFile, r.title ? r.title : "", r.flags,
                  r.initialDir != nullptr, r.defaultExtension != nullptr, {}};
    for (const char* p = r.filter; p != nullptr && *p != 0; p += std::char_traits<char>::length(p) + 1)
      f.filter.emplace_back(p);
    if (r.file != nullptr) f.fileOnEntry = r.file;
    fileRequests_.push_back(std::move(f));
    if (answers_.empty()) return ui::FileChoice::Cancelled;
    current_ = std::move(answers_.front());
    answers_.pop_front();
    *path = current_.path.c_str();
    return current_.choice;
  }

  struct Answer {
    ui::FileChoice choice;
    std::string path;
  };
  PlatformWindow parent_;
  std::map<int32_t, std::deque<Script>> scripts_;
  std::deque<Answer> answers_;
  Answer current_{ui::FileChoice::Cancelled, {}};
  std::vector<Shown> shown_;
  std::vector<FileRequest> fileRequests_;
  std::vector<std::string> failures_;
};

// A preview window that records what the dialogs ask of it.
class RecordingPreview final : public HostPreview {
 public:
  enum class Call { ToggleWindow, RedrawFrame, Restart, AttachButton };
  struct Event {
    Call call;
    WindowHandle window;  // the dialog for ToggleWindow, the button for AttachButton
  };

  void ToggleWindow(WindowHandle dialog) override {
    events.push_back({Call::ToggleWindow, dialog});
    shown = !shown;
  }
  void RedrawFrame() override {
    events.push_back({Call::RedrawFrame, nullptr});
    if (onRedraw) onRedraw();
  }
  void Restart() override {
    events.push_back({Call::Restart, nullptr});
    if (onRestart) onRestart();
  }
  void AttachButton(WindowHandle button) override {
    events.push_back({Call::AttachButton, button});
    attached = button;
  }

  int Count(Call call) const {
    int n = 0;
    for (const Event& e : events) n += e.call == call;
    return n;
  }

  std::vector<Event> events;
  WindowHandle attached = nullptr;
  bool shown = false;
  std::function<void()> onRedraw;   // e.g. to read the record at the moment of the redraw
  std::function<void()> onRestart;
};

}  // namespace khost
