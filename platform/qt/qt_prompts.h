#pragma once
// Message boxes, input boxes and file dialogs as Qt dialogs. Each one holds
// the event loop's timers and posted events while it is open.
#include <string>
#include <string_view>

#include "platform/event_loop.h"
#include "platform/prompts.h"

namespace platform::qt {

class QtPrompts final : public Prompts {
 public:
  explicit QtPrompts(EventLoop& loop) : loop_(&loop) {}

  MsgAnswer messageBox(std::string_view text, MsgButtons buttons = MsgButtons::Ok, MsgIcon icon = MsgIcon::None,
                       std::string_view title = kDefaultTitle) override;
  std::optional<std::string> inputBox(std::string_view prompt, std::string_view title = kDefaultTitle,
                                      std::string_view defaultText = {}) override;
  std::optional<std::string> fileDialog(const FileDialogRequest& request) override;
  void beep() override;

 private:
  EventLoop* loop_;
};

// The program's filter ("GPS Files (*.gps)|*.gps|All Files (*.*)|*.*") in
// Qt's form ("GPS Files (*.gps);;All Files (*)"). Patterns separated by ";"
// become space-separated, and "*.*" becomes "*" (every file, dotted or not).
std::string qtFileFilter(std::string_view filter);

}  // namespace platform::qt
