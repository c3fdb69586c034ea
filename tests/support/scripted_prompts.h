#pragma once
// Prompts of tests: every box is logged; each box takes the next scripted
// answer, and a box nobody scripted fails the test.
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/event_loop.h"
#include "platform/prompts.h"

namespace testsupport {

class ScriptedPrompts : public platform::Prompts {
 public:
  enum class Kind { Message, Input, File };
  struct Box {
    Kind kind = Kind::Message;
    std::string text;  // message or input prompt; file dialog title
    platform::MsgButtons buttons = platform::MsgButtons::Ok;
    platform::MsgIcon icon = platform::MsgIcon::None;
    std::string title;
    std::string defaultText;  // input box default; file dialog filter
    platform::FileDialogRequest request;  // file dialog: the request as it came, every field
  };

  // With a loop, boxes hold its timers and posted events while open.
  explicit ScriptedPrompts(platform::EventLoop* loop = nullptr) : loop_(loop) {}
  ~ScriptedPrompts() override;

  // --- scripting, in the order the boxes will come ---
  // The next message box is answered so; with expectedText, its text must match.
  ScriptedPrompts& answer(platform::MsgAnswer a, std::optional<std::string> expectedText = std::nullopt);
  // Shorthand: the next box shows exactly this text (and title, if given); OK.
  ScriptedPrompts& expect(std::string text, std::optional<std::string> title = std::nullopt);
  // The next input box returns this text; nullopt is Cancel.
  ScriptedPrompts& answerInput(std::optional<std::string> text);
  // The next file dialog returns this path; nullopt is Cancel.
  ScriptedPrompts& answerFile(std::optional<std::string> path);
  // Runs while the next box of any kind is open (the loop is held meanwhile).
  ScriptedPrompts& whileOpen(std::function<void()> fn);
  // Leftover answers are fine (otherwise the destructor fails the test).
  void forgetUnused() { script_.clear(); }
  // Message boxes nobody scripted go to this answer instead of failing the
  // test (for runs whose boxes cannot be foreseen one by one: the handler
  // judges each).
  void answerUnscripted(std::function<platform::MsgAnswer(const Box&)> handler) {
    unscripted_ = std::move(handler);
  }

  // --- what happened ---
  const std::vector<Box>& log() const { return log_; }
  std::vector<std::string> texts() const;
  const Box* last() const { return log_.empty() ? nullptr : &log_.back(); }
  int beeps() const { return beeps_; }
  std::size_t pending() const { return script_.size(); }
  void clearLog() {
    log_.clear();
    beeps_ = 0;
  }

  platform::MsgAnswer messageBox(std::string_view text, platform::MsgButtons buttons, platform::MsgIcon icon,
                                 std::string_view title) override;
  std::optional<std::string> inputBox(std::string_view prompt, std::string_view title,
                                      std::string_view defaultText) override;
  std::optional<std::string> fileDialog(const platform::FileDialogRequest& request) override;
  void beep() override { ++beeps_; }

 private:
  struct Step {
    Kind kind = Kind::Message;
    platform::MsgAnswer answer = platform::MsgAnswer::Ok;
    std::optional<std::string> expectedText;
    std::optional<std::string> expectedTitle;
    std::optional<std::string> reply;
  };
  // The next scripted step of that kind, or nullopt (and a failure).
  std::optional<Step> take(Kind kind, const Box& box);
  void open();
  void close();

  platform::EventLoop* loop_;
  std::function<platform::MsgAnswer(const Box&)> unscripted_;
  std::deque<Step> script_;
  std::deque<std::function<void()>> during_;
  std::vector<Box> log_;
  int beeps_ = 0;
};

}  // namespace testsupport
