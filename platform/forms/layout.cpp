/*
 * Builds the LayoutNode trees that describe a window's arrangement: the builders take finished
 * children by value and move them into the parent, so a tree grows from the leaves up. Controls
 * are held as plain pointers and must outlive the tree.
 */
#include "platform/forms/layout.h"

#include "platform/forms/controls.h"

namespace forms::layout {

namespace {
LayoutNode node(LayoutNode::Kind k, std::vector<LayoutNode> children) {
  LayoutNode n;
  n.kind = k;
  n.children = std::move(children);
  return n;
}
}  // namespace

LayoutNode column(std::vector<LayoutNode> children) { return node(LayoutNode::Kind::Column, std::move(children)); }

LayoutNode row(std::vector<LayoutNode> children) { return node(LayoutNode::Kind::Row, std::move(children)); }

LayoutNode grid(int columns, std::vector<LayoutNode> children) {
  LayoutNode n = node(LayoutNode::Kind::Grid, std::move(children));
  n.columns = columns;
  return n;
}

LayoutNode group(std::string title, std::vector<LayoutNode> children) {
  LayoutNode n = node(LayoutNode::Kind::Group, std::move(children));
  n.title = std::move(title);
  return n;
}

// The caption is copied when the node is built, so a later caption change does not reach the
// title.
LayoutNode group(Control& frame, std::vector<LayoutNode> children) {
  LayoutNode n = node(LayoutNode::Kind::Group, std::move(children));
  n.control = &frame;
  n.title = frame.caption();
  return n;
}

LayoutNode item(Control& c, int stretch) {
  LayoutNode n(c);
  n.stretch = stretch;
  return n;
}

LayoutNode stretch(int factor) {
  LayoutNode n;
  n.kind = LayoutNode::Kind::Stretch;
  n.stretch = factor;
  return n;
}

// Converting the TabStrip pointer to Control* needs the full class, hence the controls.h include.
LayoutNode tabs(TabStrip& strip, std::vector<LayoutNode> pages) {
  LayoutNode n = node(LayoutNode::Kind::Tabs, std::move(pages));
  n.control = &strip;
  return n;
}

}  // namespace forms::layout
