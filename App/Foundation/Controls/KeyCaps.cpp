#include "Foundation/Controls/KeyCaps.h"

#include "Foundation/Localization/L10n.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>

namespace zevrin {

namespace {

// The modifiers by their English names, which are also their table keys after "key|". The
// Super key has no row: every language calls it Super.
const std::array<QLatin1String, 4> modifierNames{QLatin1String("Ctrl"), QLatin1String("Alt"),
                                                 QLatin1String("Shift"), QLatin1String("Super")};

QString modifierName(QLatin1String english, Language language)
{
    if (english == QLatin1String("Super"))
        return english;
    return L10n::text(QStringLiteral("key|") + english, language);
}

// The label with the leading modifier names of `from` that end in "+" taken off one at a time,
// each reported to `found` with its index; a label that is nothing but a modifier name is one
// too. Answers what is left after the last "+" taken.
template <typename Found>
QString takeModifiers(QString rest, const std::array<QString, 4>& from, Found found)
{
    bool more = true;
    while (more) {
        more = false;
        for (std::size_t m = 0; m < from.size(); ++m) {
            const qsizetype prefix = from[m].size() + 1;
            if (rest.size() > prefix && rest.startsWith(from[m]) && rest[prefix - 1] == u'+') {
                rest.remove(0, prefix);
                found(m);
                more = true;
            }
        }
    }
    for (std::size_t m = 0; m < from.size(); ++m) {
        if (rest == from[m]) {
            found(m);
            return {};
        }
    }
    return rest;
}

std::array<QString, 4> englishNames()
{
    std::array<QString, 4> names;
    for (std::size_t m = 0; m < names.size(); ++m)
        names[m] = modifierNames[m];
    return names;
}

std::array<QString, 4> namesIn(Language language)
{
    std::array<QString, 4> names;
    for (std::size_t m = 0; m < names.size(); ++m)
        names[m] = modifierName(modifierNames[m], language);
    return names;
}

// "⌃⌥Z" → "Ctrl+Alt+Z"; a label without leading glyphs stays as it is.
QString englishChord(const QString& key)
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

} // namespace

QString KeyCaps::linuxKeyName(const QString& key, Language language)
{
    const std::array<QString, 4> names = namesIn(language);
    QStringList parts;
    const QString rest =
        takeModifiers(englishChord(key), englishNames(), [&](std::size_t m) { parts << names[m]; });
    if (!rest.isEmpty() || parts.isEmpty())
        parts << rest;
    return parts.join(QLatin1Char('+'));
}

QString KeyCaps::linuxKeyName(const QString& key)
{
    return linuxKeyName(key, L10n::resolved());
}

int KeyCaps::chordLength(const QString& key)
{
    // The label may come from a translated tooltip, already in the user's language.
    const std::array<QString, 4> names = namesIn(L10n::resolved());
    int length = 0;
    const QString rest =
        takeModifiers(linuxKeyName(key), names, [&length](std::size_t) { ++length; });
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
