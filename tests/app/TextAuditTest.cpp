// Every label of every branded window fits its control in all seven languages: each window
// registered with LabelSurfaces is laid out in each language and rendered under a TextAudit,
// and a line that leaves its control, a container on the way to the window, or lies under
// another control fails. Pictures of the toolbar, the drawer and Settings in German and Hindi
// are written beside the test program.

#include "Foundation/Controls/TextAudit.h"

#include "Foundation/AppServices.h"
#include "Foundation/Localization/L10n.h"
#include "Foundation/Panels/Toast.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/NotificationCenter.h"
#include "Platform/Settings/UserDefaults.h"
#include "Platform/X11/ScreenGrabber.h"
#include "Platform/X11/WindowLevels.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <set>

using namespace zevrin;

namespace {

// Members are initialised from top to bottom and destroyed in reverse. The clock must stand before
// the toast that is built on it, and a surface made from bundle() should be declared after its
// Services so that it is destroyed first.
struct Services
{
    QTemporaryDir folder;
    // The store takes its path from the folder, so the folder has to be declared above it.
    // Settings land in a temporary directory that goes away with the struct.
    UserDefaults store{folder.filePath("settings.json"), Clock::system()};
    ManualClock clock;
    Toast toast{clock};
    NotificationCenter notifications;
    AppServices bundle()
    {
        return AppServices{
            store, toast, notifications, clock, ScreenGrabber::shared(), WindowLevels::shared()};
    }
};

// A new QImage holds undefined pixels, hence the transparent fill. Passing DrawChildren alone
// drops the window background that render() paints by default, so whatever the widgets leave
// unpainted stays transparent in the saved pictures.
QImage rendered(QWidget& widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

bool wantsPicture(const QString& surface, const QString& shot, Language language)
{
    if (language != Language::de && language != Language::hi)
        return false;
    // Matching is by exact surface and shot name, except in Settings, where every shot counts
    // unless its name contains ", every card". The drawer's "items" in Hindi is kept, for example,
    // but not in any language other than German and Hindi.
    return (surface == "toolbar" && (shot == "upright" || shot == "on its side")) ||
           (surface == "drawer" && shot == "items") ||
           (surface == "settings" && !shot.contains(QStringLiteral(", every card")));
}

} // namespace

TEST(TextAudit, FindsCutAndCoveredLines)
{
    QWidget window;
    window.resize(200, 100);
    struct Label : QWidget
    {
        using QWidget::QWidget;
        QString text = QStringLiteral("A label wider than its box");
        void paintEvent(QPaintEvent*) override
        {
            QPainter painter(this);
            BrandText{text, systemFont(13), Qt::black}.draw(painter, {0, 0});
        }
    };
    auto* label = new Label(&window);
    label->setGeometry(10, 10, 40, 20);
    // Created after the label, so it is stacked above its sibling. It covers x 100 to 150 and y 60
    // to 90, well clear of the label's first place at 10 to 50 by 10 to 30, so the first fault can
    // only be about leaving the box.
    auto* cover = new QWidget(&window);
    cover->setGeometry(100, 60, 50, 30);

    // 300 wide from the start, so the same image still holds the window after it is widened below.
    QImage image(300, 100, QImage::Format_ARGB32_Premultiplied);
    {
        // All three audits in this block are alive together by its end, yet each is expected to
        // hold just the one line drawn by the render that follows its own construction.
        TextAudit audit;
        window.render(&image);
        ASSERT_EQ(audit.lines().size(), 1u);
        EXPECT_EQ(audit.lines()[0].widget, label);
        EXPECT_TRUE(TextAudit::fault(audit.lines()[0], &window).contains("leaves"));

        // Wide enough, but under a control stacked above it.
        label->setGeometry(100, 60, 190, 20);
        // The label now runs from x 100 to 290, past the old width of 200. Without the wider
        // window the line could be reported for leaving it instead of for being covered.
        window.resize(300, 100);
        TextAudit second;
        window.render(&image);
        ASSERT_EQ(second.lines().size(), 1u);
        EXPECT_TRUE(TextAudit::fault(second.lines()[0], &window).contains("covered"));

        // Back at y 10 to 30, above the cover's top edge at 60, with the width kept at 190:
        // neither fault applies, and a line that fits gives an empty string.
        label->setGeometry(10, 10, 190, 20);
        TextAudit third;
        window.render(&image);
        ASSERT_EQ(third.lines().size(), 1u);
        EXPECT_EQ(TextAudit::fault(third.lines()[0], &window), QString());
    }
    // Checked after the block closes, when the three audits are destroyed. None may still count as
    // active.
    EXPECT_FALSE(TextAudit::active());
}

TEST(TextAudit, EveryLabelFitsInEveryLanguage)
{
    // The big loop below visits only what is registered, so a surface that lost its registration
    // would pass unnoticed. These names pin the ones that must be there.
    std::set<QString> registered;
    for (const LabelSurfaces::Entry& entry : LabelSurfaces::all())
        registered.insert(entry.name);
    for (const char* name : {"toolbar", "drawer", "tour", "settings", "shortcuts window",
                             "feedback form", "dialog", "toast", "hover tips", "recorder setup"})
        EXPECT_TRUE(registered.count(QString::fromLatin1(name))) << name << " is not registered";

    const QDir pictures(QCoreApplication::applicationDirPath() + QStringLiteral("/label-fit"));
    QDir().mkpath(pictures.path());
    int checkedLines = 0;
    for (Language language : allLanguages) {
        const QString code = rawValue(language);
        // The language is switched before any surface is built, so labels whose text is fetched
        // during building get the right one. The lambda holds its own copy of the code and does
        // not depend on this loop's variable.
        L10n::resetForTesting([code] { return QStringList{code}; });
        for (const LabelSurfaces::Entry& entry : LabelSurfaces::all()) {
            // Fresh services for each surface and language, so that a setting or toast left by one
            // cannot change the layout of the next.
            Services services;
            const LabelSurface surface = entry.build(services.bundle());
            for (const LabelShot& shot : surface.shots) {
                QWidget* widget = shot.show();
                // An assertion, not an expectation, because rendered() dereferences the pointer.
                ASSERT_NE(widget, nullptr) << entry.name.toStdString();
                // Opened after show(), so only text drawn from here on is collected, and kept
                // alive until its lines have been checked.
                TextAudit audit;
                const QImage image = rendered(*widget);
                // With no lines the loop below would check nothing and the shot would pass.
                EXPECT_FALSE(audit.lines().empty()) << entry.name.toStdString() << " / "
                                                    << shot.name.toStdString() << " drew no text";
                for (const TextAudit::Line& line : audit.lines()) {
                    ++checkedLines;
                    const QString fault = TextAudit::fault(line, widget);
                    EXPECT_TRUE(fault.isEmpty())
                        << code.toStdString() << ", " << entry.name.toStdString() << " / "
                        << shot.name.toStdString() << ": \"" << line.text.toStdString() << "\" "
                        << fault.toStdString();
                }
                if (wantsPicture(entry.name, shot.name, language)) {
                    QString file = entry.name + QLatin1Char('-') + shot.name + QLatin1Char('-') +
                                   code + QStringLiteral(".png");
                    // Shot names hold spaces and may hold commas: "toolbar" with "on its side"
                    // gives toolbar-on-its-side- followed by the language code. The picture is
                    // saved even when lines failed above, since those expectations do not stop the
                    // test.
                    file.replace(QLatin1Char(' '), QLatin1Char('-'));
                    file.remove(QLatin1Char(','));
                    EXPECT_TRUE(image.save(pictures.filePath(file)));
                }
            }
        }
    }
    // A floor for the whole run over all languages, which catches surfaces that still draw
    // something but far less than they should.
    EXPECT_GT(checkedLines, 1000);
    L10n::resetForTesting();
}
