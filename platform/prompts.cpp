#include "platform/prompts.h"

#include <string_view>

namespace platform {

std::string withDefaultSuffix(const FileDialogRequest& request, std::string path) {
  if (request.mode != FileDialogRequest::Mode::Save || request.defaultSuffix.empty() || path.empty()) return path;
  const std::string_view name = std::string_view(path).substr(path.find_last_of('/') + 1);
  // ".profile" is a name, not an extension; "run1." asked for none.
  const std::size_t dot = name.find_last_of('.');
  if (!name.empty() && (dot == std::string_view::npos || dot == 0)) path.append(1, '.').append(request.defaultSuffix);
  return path;
}

}  // namespace platform
