// The drawing page as the program serves it: its placeholders filled, its texts safe inside its
// script, and every text it shows translated.

#include "PhonePen/PhonePenPage.h"
#include "Foundation/Localization/L10n.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <gtest/gtest.h>

using namespace zevrin;

namespace {

// The JSON literal the page's script gets its texts from.
QString pageTextsLiteral(const QString& page)
{
    const QString start = QStringLiteral("var T = ");
    const qsizetype from = page.indexOf(start);
    const qsizetype to = page.indexOf(QStringLiteral(";\n"), from);
    if (from < 0 || to < 0)
        return {};
    return page.mid(from + start.size(), to - from - start.size());
}

} // namespace

TEST(PhonePenPage, FillsItsPlaceholdersWithoutTheUsersLocale)
{
    L10n::resetForTesting([] { return QStringList{"de"}; });
    // A decimal comma in the process locale must not reach the script.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    struct Case
    {
        double aspect;
        const char* written;
    };
    for (const Case& c : {Case{16.0 / 9.0, "var A = 1.7778;"}, Case{4.0 / 3.0, "var A = 1.3333;"},
                          Case{0.5625, "var A = 0.5625;"}, Case{1, "var A = 1.0000;"}}) {
        const QString page = PhonePenPage::page(c.aspect);
        EXPECT_TRUE(page.contains(QString::fromUtf8(c.written))) << c.written;
        for (const char* placeholder : {"__ASPECT__", "__LANG__", "__T__"})
            EXPECT_FALSE(page.contains(QString::fromUtf8(placeholder))) << placeholder;
        EXPECT_TRUE(page.contains(QStringLiteral("<html lang=\"de\">")));
        // The texts in the language, keyed by their English text.
        const QJsonObject texts = QJsonDocument::fromJson(pageTextsLiteral(page).toUtf8()).object();
        EXPECT_EQ(texts.size(), 16);
        EXPECT_EQ(texts.value("Undo").toString(), L10n::text(QStringLiteral("Undo")));
        EXPECT_NE(texts.value("Undo").toString(), QStringLiteral("Undo"));
    }
    QLocale::setDefault(before);
    L10n::resetForTesting();
}

TEST(PhonePenPage, ATranslationCannotEndThePagesScript)
{
    QJsonObject texts;
    texts.insert(QStringLiteral("Pen"), QStringLiteral("</script><img src=x onerror=alert(1)>"));
    texts.insert(QStringLiteral("Undo"), QStringLiteral("\"quoted\" \\ and a line\nbreak"));
    const QString page = PhonePenPage::filled(PhonePenPage::html(), 1.5, "en", texts);

    EXPECT_FALSE(page.contains(QStringLiteral("</script><img")));
    // The page's own end of script is the only one.
    EXPECT_EQ(page.count(QStringLiteral("</script>")),
              PhonePenPage::html().count(QStringLiteral("</script>")));
    // Still the same texts to a JSON reader ("<\/" is "</" in JSON).
    const QJsonObject back = QJsonDocument::fromJson(pageTextsLiteral(page).toUtf8()).object();
    EXPECT_EQ(back, texts);
}

TEST(PhonePenPage, EveryTextItShowsIsOnThePageAndTranslated)
{
    const QString html = PhonePenPage::html();
    ASSERT_EQ(PhonePenPage::texts().size(), 16);
    for (const QString& text : PhonePenPage::texts()) {
        // The script looks the text up by exactly this English text.
        EXPECT_TRUE(html.contains(QLatin1Char('"') + text + QLatin1Char('"')) ||
                    html.contains(QLatin1Char('>') + text + QLatin1Char('<')))
            << text.toStdString();
        for (Language language : allLanguages) {
            if (language != Language::en) {
                EXPECT_TRUE(table(language).contains(text))
                    << text.toStdString() << " in " << rawValue(language).toStdString();
            }
        }
    }
}
