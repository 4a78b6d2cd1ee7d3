#pragma once
// The page a phone opens to draw: one self-contained HTML text with its script and styles. It
// lives in the repository as App/PhonePen/page/pen.html and is built into the program as the
// constant `html`; every request of the page gets a copy with three placeholders filled:
// "__ASPECT__" (the display's width / height), "__LANG__" (the page's language) and "__T__"
// (the page's texts in that language, as a JSON object literal inside its script).
//
// The texts are inserted into a script element, so no "</" may reach the page from them: a
// translation holding "</script>" would otherwise end the script early and let the rest of the
// text be read as markup.

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace zevrin::PhonePenPage {

// The page as stored, placeholders still in it.
QString html();

// The English texts of the page, the keys of its translation map.
const QStringList& texts();

// `page` with its placeholders replaced: the aspect with four decimals (never the user's
// locale), the language code, and `translations` as compact JSON with every "</" written "<\/".
QString filled(QString page, double aspect, const QString& languageCode,
               const QJsonObject& translations);

// The page for a display of this width / height, in the current language.
QString page(double aspect);

} // namespace zevrin::PhonePenPage
