#include "Foundation/Controls/KeyCaps.h"

#include "Foundation/Localization/L10n.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>

namespace zevrin {

namespace {

const std::array<QLatin1String, 4> modifierNames{QLatin1String("Ctrl"), QLatin1String("Alt"),
                                                 QLatin1String("Shift"), QLatin1String("Super")};

} // namespace

QString KeyCaps::linuxKeyName(const QString& key)
{
    bool ctrl = false;
    bool alt = false;
    bool shift = false;
    qsizetype i = 0;
    for (; i < key.size(); ++i) {
        const char16_t c = key[i].unicode();
        if (c == u'⌃' || c == u'⌘')
            ctrl = true;
        else if (c == u'⌥')
            alt = true;
        else if (c == u'⇧')
            shift = true;
        else
            break;
    }
    if (i == 0)
        return key;
    QStringList parts;
    if (ctrl)
        parts << QStringLiteral("Ctrl");
    if (alt)
        parts << QStringLiteral("Alt");
    if (shift)
        parts << QStringLiteral("Shift");
    const QString rest = key.mid(i);
    if (!rest.isEmpty())
        parts << rest;
    return parts.join(QLatin1Char('+'));
}

int KeyCaps::chordLength(const QString& key)
{
    QString rest = linuxKeyName(key);
    int length = 0;
    bool found = true;
    while (found) {
        found = false;
        for (const QLatin1String& name : modifierNames) {
            const qsizetype prefix = name.size() + 1;
            if (rest.size() > prefix && rest.startsWith(name) && rest[prefix - 1] == u'+') {
                rest.remove(0, prefix);
                ++length;
                found = true;
            }
        }
    }
    if (std::any_of(modifierNames.begin(), modifierNames.end(),
                    [&](const QLatin1String& name) { return rest == name; }))
        return length + 1;
    return length + int(rest.size());
}

KeyCaps::KeyCaps(const QStringList& keys, QWidget* parent)
    : BrandView(parent), font_(systemFont(11.5, QFont::Medium))
{
    const QFontMetricsF metrics(font_);
    for (const QString& key : keys) {
        keys_ << linuxKeyName(key);
        widths_.push_back(std::max(
            minimumCapWidth, std::ceil(metrics.horizontalAdvance(keys_.back())) + capPadding));
    }
    setAccessibleName(L10n::text(QStringLiteral("Shortcut ")) + keys_.join(QLatin1Char(' ')));
    resize(sizeHint());
}

QSize KeyCaps::sizeHint() const
{
    double w = 0;
    for (double capWidth : widths_)
        w += capWidth;
    if (widths_.size() > 1)
        w += gap * double(widths_.size() - 1);
    return {int(std::ceil(w)), int(capHeight)};
}

void KeyCaps::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor edge = resolve(Brand::edge);
    const QColor paper = resolve(Brand::paper);
    const QColor ink = resolve(Brand::ink);
    double x = 0;
    for (qsizetype i = 0; i < keys_.size(); ++i) {
        const double w = widths_[std::size_t(i)];
        const QRectF outer(x + 0.5, 0.5, w - 1, 21);
        BrandPaint::fillRounded(painter, outer, 6, edge);
        // The face stops 2 points above the outer cap's bottom: the band of `edge` left below
        // it gives the cap its depth.
        BrandPaint::fillRounded(painter, QRectF(x + 1.5, 1.5, w - 3, 18), 5, paper);
        const BrandText label{keys_[i], font_, ink};
        const QSizeF size = label.size();
        label.draw(painter, {outer.center().x() - size.width() / 2,
                             outer.top() + (21 - 2 - size.height()) / 2});
        x += w + gap;
    }
}

} // namespace zevrin
