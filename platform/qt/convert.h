#pragma once
// Texts and colours between the forms model and Qt.
#include <QColor>
#include <QPalette>
#include <QString>
#include <string>
#include <string_view>

#include "platform/forms/control.h"

namespace platform::qt {

// Model texts are UTF-8; a text that is not valid UTF-8 is taken as Latin-1,
// so a stray 8-bit byte from a receiver shows as a character, not as U+FFFD.
QString toQString(std::string_view s);
std::string toStdString(const QString& s);

// A label's caption as shown: "&x" marks x as an access key, which a label
// here does not draw, so the ampersand goes; "&&" shows one "&".
QString labelText(std::string_view caption);

// 0x00BBGGRR, or a system colour 0x800000xx taken from the palette.
QColor toQColor(forms::Color c, const QPalette& palette);
QColor toQColor(forms::Color c);  // the application palette

// Twips to pixels, rounded to the nearest pixel.
int toPixels(int twips);

}  // namespace platform::qt
