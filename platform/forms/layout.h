#pragma once
// How a window's controls are arranged when the program does not fix their
// positions: a small tree of columns, rows, grids, titled groups and tab
// pages that the toolkit adapter turns into native layouts.
#include <initializer_list>
#include <string>
#include <vector>

namespace forms {

class Control;
class TabStrip;

struct LayoutNode {
  enum class Kind { Column, Row, Grid, Group, Item, Stretch, Tabs };
  Kind kind = Kind::Column;
  std::string title;           // Group: frame title
  Control* control = nullptr;  // Item: the control; Group: optional frame; Tabs: the TabStrip
  int columns = 0;             // Grid: cells per row
  int stretch = 0;             // share of extra space
  std::vector<LayoutNode> children;

  LayoutNode() = default;
  // A control stands for an item of itself, so designs read as lists.
  LayoutNode(Control& c) : kind(Kind::Item), control(&c) {}  // NOLINT(google-explicit-constructor)
};

namespace layout {
LayoutNode column(std::vector<LayoutNode> children);
LayoutNode row(std::vector<LayoutNode> children);
LayoutNode grid(int columns, std::vector<LayoutNode> children);
LayoutNode group(std::string title, std::vector<LayoutNode> children);
// A group drawn as the given frame control (its caption is the title).
LayoutNode group(Control& frame, std::vector<LayoutNode> children);
LayoutNode item(Control& c, int stretch = 0);
LayoutNode stretch(int factor = 1);
// One page per tab of the strip, in order; the strip's selection follows the page.
LayoutNode tabs(TabStrip& strip, std::vector<LayoutNode> pages);
}  // namespace layout

}  // namespace forms
