/*
 * Produces the drawing page by filling placeholders in a stored HTML text. `page` looks up each
 * entry of `texts` in the current language and passes the resulting map to `filled`, which
 * replaces the placeholders in its own copy. `filled` depends on its arguments alone.
 */
#include "PhonePen/PhonePenPage.h"

#include "Foundation/Localization/L10n.h"
#include "PhonePenPageHtml.h"

#include <QJsonDocument>

namespace zevrin::PhonePenPage {

QString html()
{
    // `sizeof` gives the length only while `penPageHtml` is an array, not a pointer; its last byte
    // is left out.
    return QString::fromUtf8(reinterpret_cast<const char*>(penPageHtml),
                             qsizetype(sizeof(penPageHtml) - 1));
}

const QStringList& texts()
{
    // The page's script looks these up by the same English text.
    static const QStringList all{
        QStringLiteral("Pen"),
        QStringLiteral("Highlighter"),
        QStringLiteral("Laser"),
        QStringLiteral("Eraser"),
        QStringLiteral("Colour and size"),
        QStringLiteral("Undo"),
        QStringLiteral("Clear all"),
        QStringLiteral("Pinch with two fingers to zoom. Tap to fit."),
        QStringLiteral("Full screen"),
        QStringLiteral("Connecting…"),
        QStringLiteral("Connected – draw here, it shows on your computer"),
        QStringLiteral("Reconnecting…"),
        QStringLiteral("Can’t reach your computer. Is it on the same Wi-Fi?"),
        QStringLiteral("Turn your phone sideways for a bigger canvas"),
        QStringLiteral("Screen preview isn’t available – you can still draw"),
        QStringLiteral("Zevrin pen"),
    };
    return all;
}

QString filled(QString page, double aspect, const QString& languageCode,
               const QJsonObject& translations)
{
    QString map = QString::fromUtf8(QJsonDocument(translations).toJson(QJsonDocument::Compact));
    if (map.isEmpty())
        map = QStringLiteral("{}");
    // In a JSON string "\/" reads as "/", so the script sees the translation unchanged.
    map.replace(QStringLiteral("</"), QStringLiteral("<\\/"));
    // QString::number is independent of the locale, as "%.4f" in C would be.
    page.replace(QStringLiteral("__ASPECT__"), QString::number(aspect, 'f', 4));
    page.replace(QStringLiteral("__LANG__"), languageCode);
    // The map goes in last, so a translation that happens to contain "__LANG__" or "__ASPECT__" is
    // left as written.
    page.replace(QStringLiteral("__T__"), map);
    return page;
}

QString page(double aspect)
{
    QJsonObject translations;
    for (const QString& text : texts())
        translations.insert(text, L10n::text(text));
    return filled(html(), aspect, rawValue(L10n::resolved()), translations);
}

} // namespace zevrin::PhonePenPage
