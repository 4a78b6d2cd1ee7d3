// The six translation tables as data, and the texts as the installed fonts draw them.
//
// A table that drifts from the key list shows English in the middle of another language, a
// lost placeholder crashes or garbles a formatted text, and a character no installed font has
// is drawn as an empty box. These tests read every row of every table to catch all three, and
// render the language menu and a dialog in each language to build/gallery/translations/ so that
// a reviewer can look at them.

#include "Foundation/Controls/KeyCaps.h"
#include "Foundation/Localization/L10n.h"
#include "Foundation/Localization/LanguageMenu.h"
#include "Foundation/Localization/Strings.h"
#include "Foundation/Panels/DialogCard.h"
#include "Foundation/SystemFont.h"

#include "ControlTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QGlyphRun>
#include <QMenu>
#include <QRegularExpression>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace zevrin;

namespace {

struct Table
{
    Language language;
    std::span<const Strings::Row> rows;
};

const std::vector<Table>& tables()
{
    static const std::vector<Table> all = {
        {Language::de, Strings::de()}, {Language::es, Strings::es()}, {Language::fr, Strings::fr()},
        {Language::hi, Strings::hi()}, {Language::it, Strings::it()}, {Language::pt, Strings::pt()},
    };
    return all;
}

QString q(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

std::string code(Language language)
{
    return rawValue(language).toStdString();
}

// The placeholders of a text as a sorted list: "%d", "%@" and the numbered forms "%1", "%1$@".
QStringList placeholders(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("%(?:\\d+\\$?)?[d@]|%\\d+"));
    QStringList out;
    for (auto it = pattern.globalMatch(text); it.hasNext();)
        out << it.next().captured();
    out.sort();
    return out;
}

QString leading(const QString& text)
{
    qsizetype n = 0;
    while (n < text.size() && text[n].isSpace())
        ++n;
    return text.left(n);
}

QString trailing(const QString& text)
{
    qsizetype n = 0;
    while (n < text.size() && text[text.size() - 1 - n].isSpace())
        ++n;
    return text.right(n);
}

// Glyph index 0 is the font's "missing glyph" box. The glyph runs name the fonts that Qt's
// fallback really picked for each part of the text, so a character that no installed font
// covers shows up here exactly as it would on the screen.
QString missingGlyphs(const QString& text, const QFont& font)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    while (layout.createLine().isValid()) {
    }
    layout.endLayout();
    QString missing;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        if (run.glyphIndexes().contains(0u))
            missing += run.rawFont().familyName() + QLatin1Char(' ');
    }
    return missing;
}

} // namespace

TEST(Translations, EveryTableHoldsTheKeyListInOrder)
{
    const auto keys = Strings::keys();
    for (const auto& [language, rows] : tables()) {
        SCOPED_TRACE(code(language));
        EXPECT_EQ(rows.size(), keys.size());
        const std::size_t n = std::min(rows.size(), keys.size());
        for (std::size_t i = 0; i < n; ++i) {
            if (rows[i].key != keys[i]) {
                ADD_FAILURE() << "row " << i << " holds \"" << rows[i].key
                              << "\" where the key list has \"" << keys[i] << "\"";
                break; // one report, not one per following row
            }
        }
    }
}

TEST(Translations, EveryTextKeepsTheFormOfItsKey)
{
    // Characters a text carries exactly as often as its key does.
    const QString kept[] = {QStringLiteral("…"), QStringLiteral("✓"), QStringLiteral("⌫"),
                            QStringLiteral("→"), QStringLiteral("›"), QStringLiteral("\n")};
    for (const auto& [language, rows] : tables()) {
        for (const auto& row : rows) {
            const QString key = q(row.key);
            const QString text = q(row.text);
            SCOPED_TRACE(code(language) + ": " + key.toStdString());
            EXPECT_FALSE(text.trimmed().isEmpty());
            EXPECT_EQ(placeholders(text), placeholders(key)) << text.toStdString();
            if (key.contains(QStringLiteral("Zevrin"))) {
                EXPECT_TRUE(text.contains(QStringLiteral("Zevrin"))) << text.toStdString();
            }
            EXPECT_EQ(leading(text), leading(key));
            EXPECT_EQ(trailing(text), trailing(key));
            for (const QString& c : kept)
                EXPECT_EQ(text.count(c), key.count(c))
                    << c.toStdString() << " in " << text.toStdString();
            // A context key is translated for its English part; the context word never shows.
            if (const qsizetype bar = key.indexOf(QLatin1Char('|')); bar >= 0) {
                EXPECT_FALSE(text.startsWith(key.left(bar + 1))) << text.toStdString();
            }
        }
    }
}

TEST(Translations, ShortcutsInTextsAreWrittenAsTheKeyCapsShowThem)
{
    // "Ctrl+Alt+R", "Ctrl+Shift+Z", "Ctrl+−": a chord written in a text, as tooltips do (a full
    // stop after it ends the sentence).
    static const QRegularExpression chord(QStringLiteral("(?:(?:Ctrl|Alt|Shift)\\+)+[^\\s,).]+"));
    int chords = 0;
    for (const auto& [language, rows] : tables()) {
        for (const auto& row : rows) {
            const QString key = q(row.key);
            const QString text = q(row.text);
            for (auto it = chord.globalMatch(key); it.hasNext();) {
                const QString shown = KeyCaps::linuxKeyName(it.next().captured(), language);
                ++chords;
                EXPECT_TRUE(text.contains(shown)) << code(language) << ": " << text.toStdString()
                                                  << " lacks " << shown.toStdString();
            }
        }
    }
    EXPECT_GT(chords, 6 * 10);
}

TEST(Translations, TheGivenRowsAreExact)
{
    const struct
    {
        const char* key;
        const char* texts[6]; // de, es, fr, hi, it, pt
    } given[] = {
        {"Zevrin is now in English",
         {"Zevrin ist jetzt auf Deutsch", "Zevrin ya está en español",
          "Zevrin est maintenant en français", "Zevrin अब हिन्दी में है", "Zevrin ora è in italiano",
          "O Zevrin agora está em português"}},
        {"Same as system",
         {"Wie System", "Igual que el sistema", "Langue du système", "सिस्टम की भाषा",
          "Come il sistema", "Igual ao sistema"}},
        {"Language", {"Sprache", "Idioma", "Langue", "भाषा", "Lingua", "Idioma"}},
        {"OK", {"OK", "Aceptar", "OK", "ठीक है", "OK", "OK"}},
        {"Cancel", {"Abbrechen", "Cancelar", "Annuler", "रद्द करें", "Annulla", "Cancelar"}},
        {"Yes", {"Ja", "Sí", "Oui", "हाँ", "Sì", "Sim"}},
        {"No", {"Nein", "No", "Non", "नहीं", "No", "Não"}},
        {"STEP %d OF %d",
         {"SCHRITT %d VON %d", "PASO %d DE %d", "ÉTAPE %d SUR %d", "स्टेप %d / %d", "PASSO %d DI %d",
          "ETAPA %d DE %d"}},
        {"Clip %d of %d",
         {"Clip %d von %d", "Clip %d de %d", "Clip %d sur %d", "क्लिप %d / %d", "Clip %d di %d",
          "Clipe %d de %d"}},
        {"Save drawing…",
         {"Zeichnung sichern …", "Guardar dibujo…", "Enregistrer le dessin…", "ड्रॉइंग सेव करें…",
          "Salva disegno…", "Salvar desenho…"}},
        {"Screenshot saved and copied",
         {"Screenshot gesichert und kopiert", "Captura guardada y copiada",
          "Capture enregistrée et copiée", "स्क्रीनशॉट सेव और कॉपी हो गया",
          "Screenshot salvato e copiato", "Captura salva e copiada"}},
        {"Text copied",
         {"Text kopiert", "Texto copiado", "Texte copié", "टेक्स्ट कॉपी हो गया", "Testo copiato",
          "Texto copiado"}},
        {"No text found in that area",
         {"In diesem Bereich wurde kein Text gefunden", "No hay texto en esa zona",
          "Aucun texte trouvé dans cette zone", "इस हिस्से में कोई टेक्स्ट नहीं मिला",
          "Nessun testo trovato in quest'area", "Nenhum texto encontrado nessa área"}},
        {"crop|Free", {"Frei", "Libre", "Libre", "फ़्री", "Libero", "Livre"}},
        {"crop|Reset",
         {"Zurücksetzen", "Restablecer", "Réinitialiser", "रीसेट", "Ripristina", "Redefinir"}},
    };
    for (const auto& row : given) {
        for (std::size_t i = 0; i < tables().size(); ++i) {
            const Language language = tables()[i].language;
            EXPECT_EQ(L10n::text(QString::fromUtf8(row.key), language),
                      QString::fromUtf8(row.texts[i]))
                << code(language) << ": " << row.key;
        }
    }
}

TEST(Translations, EachLanguageKeepsItsTypography)
{
    const auto rowsOf = [](Language language) {
        for (const auto& table : tables())
            if (table.language == language)
                return table.rows;
        return std::span<const Strings::Row>();
    };
    // German: formal address, a space before a closing "…", „ “ quotation marks.
    static const QRegularExpression informalDe(QStringLiteral("\\b(du|dich|dir|dein\\w*)\\b"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    for (const auto& row : rowsOf(Language::de)) {
        const QString text = q(row.text);
        SCOPED_TRACE("de: " + text.toStdString());
        EXPECT_FALSE(text.contains(informalDe));
        EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("\\S…"))));
        EXPECT_FALSE(text.contains(QLatin1Char('"')) || text.contains(QStringLiteral("”")));
    }
    // French: formal address, a no-break space before ? ! : ; and inside « ».
    static const QRegularExpression informalFr(QStringLiteral("\\b(tu|toi|ton|ta|tes)\\b"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression unspacedFr(QStringLiteral("[^\\x{00A0}\\x{202F}][?!:;]"));
    for (const auto& row : rowsOf(Language::fr)) {
        const QString text = q(row.text);
        SCOPED_TRACE("fr: " + text.toStdString());
        EXPECT_FALSE(text.contains(informalFr));
        EXPECT_FALSE(text.contains(unspacedFr));
        EXPECT_FALSE(text.contains(QStringLiteral("« ")) || text.contains(QStringLiteral(" »")));
    }
    // Hindi: formal address, Devanagari script for every text that has words of its own.
    static const QRegularExpression informalHi(QStringLiteral("(^|\\s)(तुम|तू|तेरा|तुम्हारा)(\\s|$)"));
    static const QRegularExpression devanagari(QStringLiteral("[\\x{0900}-\\x{097F}]"));
    int latinOnly = 0;
    for (const auto& row : rowsOf(Language::hi)) {
        const QString text = q(row.text);
        SCOPED_TRACE("hi: " + text.toStdString());
        EXPECT_FALSE(text.contains(informalHi));
        // Key names stay in Latin letters, as on the keys.
        latinOnly += !text.contains(devanagari) && !q(row.key).startsWith(QStringLiteral("key|"));
    }
    // Only names stay wholly in Latin letters: "GIF", "Full HD", "HD"-like rows.
    EXPECT_LE(latinOnly, 4);
}

TEST(Translations, EveryTextHasGlyphsInTheInstalledFonts)
{
    const QFont fonts[] = {systemFont(13), systemFont(20, QFont::DemiBold)};
    // The check itself sees the box: no font has a glyph for an unassigned code point.
    ASSERT_FALSE(missingGlyphs(QStringLiteral("A\u0378"), fonts[0]).isEmpty());
    for (const auto& [language, rows] : tables()) {
        for (const auto& row : rows) {
            for (const QFont& font : fonts) {
                const QString missing = missingGlyphs(q(row.text), font);
                EXPECT_TRUE(missing.isEmpty()) << code(language) << ": " << row.text
                                               << " lacks glyphs in " << missing.toStdString();
            }
        }
    }
    for (Language language : allLanguages)
        EXPECT_TRUE(missingGlyphs(ownName(language), systemFont(13)).isEmpty()) << code(language);
}

// The language menu and a dialog in every language, drawn offscreen with the installed fonts.
TEST(Translations, LanguageMenuAndDialogRenderInEveryLanguage)
{
    const QString folder = QDir(QCoreApplication::applicationDirPath())
                               .filePath(QStringLiteral("../gallery/translations"));
    ASSERT_TRUE(QDir().mkpath(folder));

    const auto save = [&](QWidget& widget, const QString& name) {
        widget.ensurePolished();
        QImage image(widget.size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::white);
        widget.render(&image);
        const QString path = QDir(folder).filePath(name);
        EXPECT_TRUE(image.save(path)) << path.toStdString();
        int drawn = 0;
        for (int y = 0; y < image.height(); y += 2)
            for (int x = 0; x < image.width(); x += 2)
                drawn += image.pixel(x, y) != qRgb(255, 255, 255);
        EXPECT_GT(drawn, 200) << path.toStdString();
    };

    for (Language language : allLanguages) {
        SCOPED_TRACE(code(language));
        L10n::resetForTesting([language] { return QStringList{rawValue(language)}; });

        std::unique_ptr<QMenu> menu(LanguageMenu::make());
        menu->adjustSize();
        for (QAction* action : menu->actions()) {
            if (!action->isSeparator()) {
                EXPECT_TRUE(missingGlyphs(action->text(), menu->font()).isEmpty())
                    << action->text().toStdString();
            }
        }
        save(*menu, QStringLiteral("menu-%1.png").arg(rawValue(language)));

        const QString heading = L10n::text(QStringLiteral("Discard your edits?"));
        const QString body = L10n::text(QStringLiteral(
            "Your changes to this video aren't saved yet. Close without saving them? The "
            "original stays as it is."));
        const QString yes = L10n::text(QStringLiteral("Discard"));
        const QString no = L10n::text(QStringLiteral("Keep editing"));
        for (const QString& text : {heading, body, yes, no})
            EXPECT_TRUE(missingGlyphs(text, systemFont(13.5)).isEmpty()) << text.toStdString();
        DialogCard card(body, heading, BrandDialog::Buttons::yesNo, yes, no,
                        QStringLiteral("trash"));
        // The buttons are placed from the right edge: titles too wide push the left one out.
        for (const PillButton* button : card.buttonViews())
            EXPECT_GE(button->geometry().left(), 0) << "buttons fit on the card";
        save(card, QStringLiteral("dialog-%1.png").arg(rawValue(language)));
    }
    L10n::resetForTesting();
}
