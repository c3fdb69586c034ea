#pragma once
// The forms model: windows and controls as plain objects that the program
// drives and tests read; a toolkit adapter observes them and draws them.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace forms {

class Form;

// Colours as the program writes them: 0x00BBGGRR, or a system colour
// (0x80000000 | index) that the adapter maps to the desktop palette.
using Color = std::uint32_t;
namespace color {
inline constexpr Color kButtonFace = 0x8000000F;
inline constexpr Color kButtonText = 0x80000012;
inline constexpr Color kWindowBackground = 0x80000005;
inline constexpr Color kWindowText = 0x80000008;
inline constexpr Color kBlack = 0x000000;
inline constexpr Color kWhite = 0xFFFFFF;
inline constexpr Color kRed = 0x0000FF;
inline constexpr Color kGreen = 0x00C000;
inline constexpr Color kBlue = 0xFF0000;
inline constexpr Color kYellow = 0x00FFFF;
inline constexpr Color kGrey = 0xC0C0C0;
inline constexpr bool isSystem(Color c) { return (c & 0x80000000u) != 0; }
}  // namespace color

// Positions and sizes are in twips (15 to a pixel at the usual resolution).
inline constexpr int kTwipsPerPixel = 15;
struct Rect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Rect&) const = default;
};

enum class Kind {
  Label,
  TextBox,
  CommandButton,
  OptionButton,
  CheckBox,
  ListBox,
  Menu,
  Timer,
  UpDown,
  ProgressBar,
  Frame,
  TabStrip,
  ReplayBar,
  Canvas,
  Shape,
  Line,
};

// What changed, for observers.
enum class Prop {
  Caption,
  Text,
  Visible,
  Enabled,
  BackColor,
  ForeColor,
  ToolTip,
  Geometry,
  Value,
  Checked,
  Items,
  ListIndex,
  Timer,
  Range,
  Font,
  Focus,
  Points,
  Tabs,
  MousePointer,
  Style,
};

class Control {
 public:
  Control(Form& form, Kind kind, std::string name, int index);
  virtual ~Control() = default;
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  Kind kind() const { return kind_; }
  const std::string& name() const { return name_; }
  // Index within its control array, -1 when the control is not in one.
  int index() const { return index_; }
  Form& form() const { return *form_; }

  const std::string& caption() const { return caption_; }
  void setCaption(std::string caption);

  bool visible() const { return visible_; }
  void setVisible(bool v);
  bool enabled() const { return enabled_; }
  void setEnabled(bool e);
  Color backColor() const { return backColor_; }
  void setBackColor(Color c);
  Color foreColor() const { return foreColor_; }
  void setForeColor(Color c);
  const std::string& toolTip() const { return toolTip_; }
  void setToolTip(std::string tip);
  bool fontBold() const { return fontBold_; }
  void setFontBold(bool b);
  // Point size, 0 for the window's default.
  int fontSize() const { return fontSize_; }
  void setFontSize(int points);

  // Position in twips, where the program or the design fixes it.
  bool placed() const { return placed_; }
  const Rect& geometry() const { return geom_; }
  void setGeometry(Rect r);
  void setLeft(int twips);
  void setTop(int twips);
  void move(int left, int top);

  // Events a user (or the adapter on the user's behalf) raises. A control in
  // an array reports through its array's handler with its index.
  std::function<void()> onClick;
  std::function<void()> onDblClick;
  std::function<void()> onMouseMove;
  virtual void click();
  void dblClick();
  void mouseMove();
  // Gives this control the keyboard focus.
  void setFocus();

 protected:
  void notify(Prop p);
  // A user's event that waits while the registry holds input: true when
  // `again` will run it later instead of now.
  bool heldForLater(std::function<void()> again);
  // The click event itself, as a change made from code raises it (never held).
  void fireClick();
  // Lets a kind react to its own property changes (a timer restarting).
  virtual void propertyChanged(Prop) {}
  void setDefaultColors(Color back, Color fore) {
    backColor_ = back;
    foreColor_ = fore;
  }

 private:
  Form* form_;
  Kind kind_;
  std::string name_;
  int index_;
  std::string caption_;
  bool visible_ = true;
  bool enabled_ = true;
  Color backColor_ = color::kButtonFace;
  Color foreColor_ = color::kButtonText;
  std::string toolTip_;
  bool fontBold_ = false;
  int fontSize_ = 0;
  bool placed_ = false;
  Rect geom_;
};

}  // namespace forms
