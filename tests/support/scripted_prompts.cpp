/*
 * Stands in for the user when code under test puts up a box. The test queues steps in advance, and
 * each box is logged, opened, matched with the front step and closed. Steps of the three kinds
 * share one queue, so their order across kinds matters, while whileOpen callbacks wait in a second
 * queue that advances with each box. A wrong or missing step is reported as a test failure, yet
 * the caller still gets an answer and can run on.
 */
#include "tests/support/scripted_prompts.h"

#include <gtest/gtest.h>

namespace testsupport {

namespace {
const char* kindName(ScriptedPrompts::Kind k) {
  switch (k) {
    case ScriptedPrompts::Kind::Message:
      return "message box";
    case ScriptedPrompts::Kind::Input:
      return "input box";
    case ScriptedPrompts::Kind::File:
      return "file dialog";
  }
  return "box";
}
}  // namespace

ScriptedPrompts::~ScriptedPrompts() {
  // Steps left over mean an expected box never came, so the test fails unless forgetUnused emptied
  // the script.
  if (!script_.empty()) {
    ADD_FAILURE() << script_.size() << " scripted answer(s) were never asked for; the first expected a "
                  << kindName(script_.front().kind)
                  << (script_.front().expectedText ? " \"" + *script_.front().expectedText + "\"" : std::string());
  }
}

ScriptedPrompts& ScriptedPrompts::answer(platform::MsgAnswer a, std::optional<std::string> expectedText) {
  Step s;
  s.kind = Kind::Message;
  s.answer = a;
  // Left unset, it lets the step accept a message box with whatever text.
  s.expectedText = std::move(expectedText);
  script_.push_back(std::move(s));
  return *this;
}

ScriptedPrompts& ScriptedPrompts::expect(std::string text, std::optional<std::string> title) {
  Step s;
  s.kind = Kind::Message;
  s.answer = platform::MsgAnswer::Ok;
  s.expectedText = std::move(text);
  s.expectedTitle = std::move(title);
  script_.push_back(std::move(s));
  return *this;
}

ScriptedPrompts& ScriptedPrompts::answerInput(std::optional<std::string> text) {
  Step s;
  s.kind = Kind::Input;
  s.reply = std::move(text);
  s.answer = s.reply ? platform::MsgAnswer::Ok : platform::MsgAnswer::Cancel;
  script_.push_back(std::move(s));
  return *this;
}

ScriptedPrompts& ScriptedPrompts::answerFile(std::optional<std::string> path) {
  Step s;
  s.kind = Kind::File;
  s.reply = std::move(path);
  s.answer = s.reply ? platform::MsgAnswer::Ok : platform::MsgAnswer::Cancel;
  script_.push_back(std::move(s));
  return *this;
}

ScriptedPrompts& ScriptedPrompts::whileOpen(std::function<void()> fn) {
  // Callbacks pair with boxes by order alone: the second one queued runs in the second box from
  // now, whatever its kind.
  during_.push_back(std::move(fn));
  return *this;
}

std::vector<std::string> ScriptedPrompts::texts() const {
  std::vector<std::string> v;
  for (const auto& b : log_) v.push_back(b.text);
  return v;
}

std::optional<ScriptedPrompts::Step> ScriptedPrompts::take(Kind kind, const Box& box) {
  // On a mismatch the step stays at the front, for a later box of its kind or for the destructor
  // to report.
  if (script_.empty() || script_.front().kind != kind) {
    ADD_FAILURE() << "unexpected " << kindName(kind) << ": \"" << box.text << "\" titled \"" << box.title << "\""
                  << (script_.empty() ? std::string(" (nothing scripted)")
                                      : std::string(" (scripted: a ") + kindName(script_.front().kind) + ")");
    return std::nullopt;
  }
  Step s = std::move(script_.front());
  script_.pop_front();
  // A differing text or title fails the test, but the step is used up and its answer still given.
  if (s.expectedText) {
    EXPECT_EQ(box.text, *s.expectedText) << "text of a " << kindName(kind);
  }
  if (s.expectedTitle) {
    EXPECT_EQ(box.title, *s.expectedTitle) << "title of a " << kindName(kind);
  }
  return s;
}

void ScriptedPrompts::open() {
  if (loop_ != nullptr) loop_->beginModal();
  if (!during_.empty()) {
    // Taken off the queue before it runs, so a box raised inside the callback gets the next entry
    // and not this one again. An empty function just lets one box pass.
    auto fn = std::move(during_.front());
    during_.pop_front();
    if (fn) fn();
  }
}

void ScriptedPrompts::close() {
  if (loop_ != nullptr) loop_->endModal();
}

platform::MsgAnswer ScriptedPrompts::messageBox(std::string_view text, platform::MsgButtons buttons,
                                                platform::MsgIcon icon, std::string_view title) {
  Box b;
  b.kind = Kind::Message;
  b.text = std::string(text);
  b.buttons = buttons;
  b.icon = icon;
  b.title = std::string(title);
  // Logged before opening, so a whileOpen callback already finds this box through last().
  log_.push_back(b);
  // The script is looked at only after this, so a callback can still queue the answer for the very
  // box it runs in. A box nested in the callback takes its step first.
  open();
  // A message step at the front wins over the handler. If an input or file step is next, the
  // handler answers and that step stays queued.
  if (unscripted_ && (script_.empty() || script_.front().kind != Kind::Message)) {
    const platform::MsgAnswer a = unscripted_(b);
    close();
    return a;
  }
  auto s = take(Kind::Message, b);
  close();
  // The test has already failed here; the reply is OK if that is the only button, otherwise
  // Cancel.
  if (!s) return buttons == platform::MsgButtons::Ok ? platform::MsgAnswer::Ok : platform::MsgAnswer::Cancel;
  return s->answer;
}

std::optional<std::string> ScriptedPrompts::inputBox(std::string_view prompt, std::string_view title,
                                                     std::string_view defaultText) {
  Box b;
  b.kind = Kind::Input;
  b.text = std::string(prompt);
  b.title = std::string(title);
  b.defaultText = std::string(defaultText);
  log_.push_back(b);
  open();
  auto s = take(Kind::Input, b);
  close();
  if (!s) return std::nullopt;
  return s->reply;
}

std::optional<std::string> ScriptedPrompts::fileDialog(const platform::FileDialogRequest& request) {
  Box b;
  b.kind = Kind::File;
  b.text = request.title;
  b.title = request.title;
  b.defaultText = request.filter;
  b.request = request;
  log_.push_back(b);
  open();
  auto s = take(Kind::File, b);
  close();
  // An unscripted dialog and a scripted Cancel look the same to the caller; only the first fails
  // the test.
  if (!s || !s->reply) return std::nullopt;
  // The name as the real dialog hands it back.
  return platform::withDefaultSuffix(request, *s->reply);
}

}  // namespace testsupport
