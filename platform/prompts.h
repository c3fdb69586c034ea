#pragma once
// Message boxes, input boxes, file dialogs and the beep. All boxes are modal:
// implementations hold the event loop's timers and posted events while open.
#include <optional>
#include <string>
#include <string_view>

namespace platform {

enum class MsgButtons { Ok, OkCancel, AbortRetryIgnore, YesNoCancel, YesNo, RetryCancel };
enum class MsgIcon { None, Critical, Question, Exclamation, Information };
enum class MsgAnswer { Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

// The program's default box title.
inline constexpr std::string_view kDefaultTitle = "Skytally";

struct FileDialogRequest {
  // Open: an existing file must be chosen. Save: any name, new or existing.
  enum class Mode { Open, Save };
  Mode mode = Mode::Open;
  // Save: choosing an existing file asks first whether to replace it.
  bool confirmReplace = true;
  std::string title;
  // Filter in the program's form: "GPS Files (*.gps)|*.gps" (pairs of
  // description and pattern separated by "|").
  std::string filter;
  std::string initialName;
  // Save: a name given without an extension gets this one ("gps" makes
  // "run1" into "run1.gps"); empty leaves names as given.
  std::string defaultSuffix;
  // The folder the dialog opens in; empty: the working folder.
  std::string initialFolder;
};

// The path a file dialog hands back for a request: with the request's
// default suffix added when the file name has no extension of its own.
std::string withDefaultSuffix(const FileDialogRequest& request, std::string path);

class Prompts {
 public:
  virtual ~Prompts() = default;

  virtual MsgAnswer messageBox(std::string_view text, MsgButtons buttons = MsgButtons::Ok,
                               MsgIcon icon = MsgIcon::None, std::string_view title = kDefaultTitle) = 0;
  // The typed text, or nullopt when the user cancels.
  virtual std::optional<std::string> inputBox(std::string_view prompt, std::string_view title = kDefaultTitle,
                                              std::string_view defaultText = {}) = 0;
  // The chosen path, or nullopt when cancelled (the program's error 32755).
  virtual std::optional<std::string> fileDialog(const FileDialogRequest& request) = 0;
  virtual void beep() = 0;
};

}  // namespace platform
