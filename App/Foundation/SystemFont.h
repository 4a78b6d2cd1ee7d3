#pragma once
// The system font at a design size, and the height of wrapped text in it. A design point is a
// logical pixel at Qt's 96-dpi reference, so sizes keep their proportions to the hand-drawn
// controls while a user's font-dpi setting still scales the text. Main thread only.

#include <QFont>
#include <QString>

namespace zevrin {

// The desktop's user-interface font at `sizePoints`.
QFont systemFont(double sizePoints, QFont::Weight weight = QFont::Normal);

// The height of `text` in the system font of `sizePoints`, word-wrapped at `widthPoints`,
// rounded up to a whole point. A narrower width never gives a smaller height.
double textHeight(const QString& text, double sizePoints, double widthPoints);

} // namespace zevrin
