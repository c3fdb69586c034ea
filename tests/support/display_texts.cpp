/*
 * Turns the labels, text boxes and list boxes of loaded forms into one sorted map of escaped
 * texts, so that two snapshots can be compared key by key.
 */
#include "tests/support/display_texts.h"

#include "tests/support/text_escapes.h"

namespace testsupport {


DisplayTexts displayTexts(const forms::Registry& registry, std::span<const std::string_view> formNames) {
  DisplayTexts texts;
  for (std::string_view name : formNames) {
    const forms::Form* form = registry.find(name);
    if (form == nullptr) continue;
    for (const auto& c : form->controls()) {
      std::string key = form->name() + "." + c->name();
      // A negative index marks a control outside an array, so element 0 still gets its suffix, as
      // in "Form.Control(0)".
      if (c->index() >= 0) key += "(" + std::to_string(c->index()) + ")";
      switch (c->kind()) {
        case forms::Kind::Label:
          texts[key] = escape(c->caption());
          break;
        case forms::Kind::TextBox:
          texts[key] = escape(static_cast<const forms::TextBox&>(*c).text());
          break;
        case forms::Kind::ListBox: {
          std::string rows;
          for (const std::string& row : static_cast<const forms::ListBox&>(*c).items()) {
            if (!rows.empty()) rows += " | ";
            rows += escape(row);
          }
          texts[key] = rows;
          break;
        }
        default:
          break;
      }
    }
  }
  return texts;
}

std::vector<std::string> displayChanges(const DisplayTexts& before, const DisplayTexts& after) {
  std::vector<std::string> out;
  // Only the keys of the later snapshot are walked, so a text that went away with its form is not
  // reported.
  for (const auto& [key, value] : after) {
    const auto it = before.find(key);
    if (it == before.end() || it->second != value) out.push_back(key + ": " + value);
  }
  return out;
}

}  // namespace testsupport
