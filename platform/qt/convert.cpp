#include "platform/qt/convert.h"

#include <QApplication>
#include <QStringDecoder>
#include <cmath>

namespace platform::qt {

QString toQString(std::string_view s) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(QByteArrayView(s.data(), static_cast<qsizetype>(s.size())));
  if (!utf8.hasError()) return text;
  return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

std::string toStdString(const QString& s) { return s.toStdString(); }

QString labelText(std::string_view caption) {
  QString out;
  out.reserve(static_cast<qsizetype>(caption.size()));
  const QString in = toQString(caption);
  for (qsizetype i = 0; i < in.size(); ++i) {
    if (in[i] == u'&' && i + 1 < in.size()) {
      ++i;  // "&&" keeps the second one; "&x" keeps x
    }
    out += in[i];
  }
  return out;
}

namespace {

struct SystemRole {
  QPalette::ColorGroup group;
  QPalette::ColorRole role;
};

// Indexes of the desktop's system colours, in their order.
constexpr SystemRole kSystemRoles[] = {
    {QPalette::Active, QPalette::Midlight},         // 0 scroll bar
    {QPalette::Active, QPalette::Dark},             // 1 desktop
    {QPalette::Active, QPalette::Highlight},        // 2 active caption
    {QPalette::Active, QPalette::Mid},              // 3 inactive caption
    {QPalette::Active, QPalette::Window},           // 4 menu bar
    {QPalette::Active, QPalette::Base},             // 5 window background
    {QPalette::Active, QPalette::Shadow},           // 6 window frame
    {QPalette::Active, QPalette::WindowText},       // 7 menu text
    {QPalette::Active, QPalette::Text},             // 8 window text
    {QPalette::Active, QPalette::HighlightedText},  // 9 caption text
    {QPalette::Active, QPalette::Window},           // 10 active border
    {QPalette::Active, QPalette::Window},           // 11 inactive border
    {QPalette::Active, QPalette::Dark},             // 12 application workspace
    {QPalette::Active, QPalette::Highlight},        // 13 highlight
    {QPalette::Active, QPalette::HighlightedText},  // 14 highlighted text
    {QPalette::Active, QPalette::Button},           // 15 button face
    {QPalette::Active, QPalette::Dark},             // 16 button shadow
    {QPalette::Disabled, QPalette::Text},           // 17 grey text
    {QPalette::Active, QPalette::ButtonText},       // 18 button text
    {QPalette::Disabled, QPalette::WindowText},     // 19 inactive caption text
    {QPalette::Active, QPalette::Light},            // 20 button highlight
    {QPalette::Active, QPalette::Shadow},           // 21 3-D dark shadow
    {QPalette::Active, QPalette::Midlight},         // 22 3-D light
    {QPalette::Active, QPalette::ToolTipText},      // 23 tool tip text
    {QPalette::Active, QPalette::ToolTipBase},      // 24 tool tip background
};

}  // namespace

QColor toQColor(forms::Color c, const QPalette& palette) {
  if (forms::color::isSystem(c)) {
    const std::uint32_t index = c & 0xFFu;
    if (index < std::size(kSystemRoles)) {
      return palette.color(kSystemRoles[index].group, kSystemRoles[index].role);
    }
    return palette.color(QPalette::Active, QPalette::Window);
  }
  return QColor(static_cast<int>(c & 0xFFu), static_cast<int>((c >> 8) & 0xFFu), static_cast<int>((c >> 16) & 0xFFu));
}

QColor toQColor(forms::Color c) { return toQColor(c, QApplication::palette()); }

int toPixels(int twips) { return static_cast<int>(std::lround(static_cast<double>(twips) / forms::kTwipsPerPixel)); }

}  // namespace platform::qt
