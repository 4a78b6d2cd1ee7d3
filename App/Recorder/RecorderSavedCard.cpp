#include "Recorder/RecorderSavedCard.h"

#include "Foundation/Controls/IconBadge.h"
#include "Foundation/Controls/PillButton.h"
#include "Foundation/Controls/TextAudit.h"
#include "Foundation/Localization/L10n.h"
#include "Foundation/Panels/Toast.h"
#include "Platform/FileSystem/Workspace.h"
#include "Platform/Graphics/ScreenSpace.h"
#include "Recorder/RecorderWindows.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace zevrin {

namespace {

// A folder's name as the file manager shows it; the root has no name of its own.
QString folderName(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    return name.isEmpty() ? path : name;
}

} // namespace

FileActions FileActions::desktop(Toast* toast, const Workspace::Desktop& desktop)
{
    auto answered = [toast](const QString& path, Workspace::Result result) {
        if (result != Workspace::Result::nothingOpens || toast == nullptr)
            return;
        toast->show(L10n::text(QStringLiteral("No program could open the file")),
                    L10n::text(QStringLiteral("It is in %@."))
                        .replace(QStringLiteral("%@"),
                                 QDir::toNativeSeparators(QFileInfo(path).absolutePath())),
                    QStringLiteral("exclamationmark.triangle"), 5);
    };
    return {[desktop, answered](const QString& path) {
                answered(path, Workspace::open(path, desktop));
            },
            [desktop, answered](const QString& path) {
                Workspace::reveal(
                    path, [answered, path](Workspace::Result result) { answered(path, result); },
                    desktop);
            }};
}

bool SavedView::isGif(const QString& path)
{
    return QFileInfo(path).suffix().toLower() == QLatin1String("gif");
}

QString SavedView::placeText(const QString& path)
{
    const QFileInfo file(path);
    const QString folder = file.absolutePath();
    const QString parent = QFileInfo(folder).absolutePath();
    const QString separator = QStringLiteral(" \u203A ");
    return folderName(parent) + separator + folderName(folder) + separator + file.fileName();
}

SavedView::SavedView(const QString& path, FileActions actions, Toast& toast, QWidget* parent)
    : BrandView(parent), title_(L10n::text(isGif(path) ? QStringLiteral("GIF saved")
                                                       : QStringLiteral("Recording saved"))),
      place_(placeText(path)), titleFont_(systemFont(13, QFont::DemiBold)),
      detailFont_(systemFont(11.5))
{
    auto* badge = new IconBadge(QStringLiteral("checkmark"), 32, this);
    badge->setGeometry(14, 14, 32, 32);

    const double titleWidth = std::ceil(BrandText{title_, titleFont_, {}}.size().width());
    const double detailWidth = std::ceil(BrandText{place_, detailFont_, {}}.size().width());
    const double text = std::min(std::max(titleWidth, detailWidth), maxTextWidth);
    titleFrame_ = QRectF(58, 12, text + 4, 18);
    detailFrame_ = QRectF(58, 31, text + 4, 16);
    setAccessibleName(title_);

    // Each action runs its desktop step even when the card is already gone.
    QPointer<SavedView> self(this);
    auto closeCard = [self] {
        if (self && self->onClose)
            self->onClose();
    };
    auto button = [this](const char* title, PillButton::Style style, std::function<void()> run) {
        buttons_.push_back(
            new PillButton(L10n::text(QString::fromUtf8(title)), style, std::move(run), this));
        return buttons_.back();
    };
    button("Open", PillButton::Style::primary, [actions, path, closeCard] {
        if (actions.open)
            actions.open(path);
        closeCard();
    });
    button("Copy", PillButton::Style::secondary,
           [&toast, path, closeCard] {
               copy(path, toast);
               closeCard();
           })
        ->setToolTip(L10n::text(
            QStringLiteral("Copy the file, then paste it into Slack, an email or a document")));
    if (!isGif(path)) {
        button("Edit", PillButton::Style::secondary, [self] {
            if (self && self->onTrim)
                self->onTrim();
        });
    }
    button("Show in Files", PillButton::Style::secondary, [actions, path, closeCard] {
        if (actions.reveal)
            actions.reveal(path);
        closeCard();
    });

    double x = text + 78;
    for (PillButton* pill : buttons_) {
        const double width = std::max(std::ceil(pill->label().size().width()) + 32, 72.0);
        pill->setGeometry(QRectF(x, 13, width, PillButton::buttonHeight).toRect());
        x += width + 8;
    }
    resize(int(x + 6), int(cardHeight));
}

QString SavedView::shownPlace() const
{
    return QFontMetricsF(detailFont_).elidedText(place_, Qt::ElideMiddle, detailFrame_.width());
}

void SavedView::copy(const QString& path, Toast& toast)
{
    const QUrl url = QUrl::fromLocalFile(path);
    auto* mime = new QMimeData;
    mime->setUrls({url});
    mime->setData(QStringLiteral("x-special/gnome-copied-files"),
                  QByteArrayLiteral("copy\n") + url.toEncoded());
    QGuiApplication::clipboard()->setMimeData(mime);
    toast.show(L10n::text(QStringLiteral("Copied")),
               L10n::text(QStringLiteral("Paste it into Slack, an email or a document.")),
               QStringLiteral("doc.on.doc"), 4, nullptr, 72);
}

void SavedView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    BrandPaint::drawCard(painter, QRectF(rect()), 16, resolve(Brand::paper), resolve(Brand::edge));
    BrandText{title_, titleFont_, resolve(Brand::ink)}.drawElided(painter, titleFrame_.topLeft(),
                                                                  titleFrame_.width());
    BrandText{shownPlace(), detailFont_, resolve(Brand::mute)}.draw(painter,
                                                                    detailFrame_.topLeft());
}

RecorderSavedCard::RecorderSavedCard(Clock& clock, Toast& toast, WindowLevels& levels,
                                     QObject* parent)
    : QObject(parent), actions(FileActions::desktop(&toast)), clock_(clock), toast_(toast),
      levels_(levels)
{
}

RecorderSavedCard::~RecorderSavedCard()
{
    close();
}

Rect RecorderSavedCard::frameFor(Size size, const Rect& visibleFrame)
{
    return {visibleFrame.midX() - 0.5 * size.width, visibleFrame.minY() + bottomMargin, size.width,
            size.height};
}

void RecorderSavedCard::show(const QString& path, QScreen* screen)
{
    close();
    screen = RecorderWindows::screenOrPrimary(screen);
    if (screen == nullptr)
        return;
    panel_ = RecorderWindows::makePanel(BrandPanels::Input::takesClicks);
    view_ = new SavedView(path, actions, toast_, panel_.get());
    QPointer<RecorderSavedCard> self(this);
    view_->onClose = [self] {
        if (self)
            self->close();
    };
    view_->onTrim = [self, path] {
        if (!self)
            return;
        self->close();
        if (self->onTrim)
            self->onTrim(path);
    };
    const Rect frame = frameFor({double(view_->width()), double(view_->height())},
                                ScreenSpace::visibleFrame(screen));
    RecorderWindows::present(panel_.get(), frame, levels_);
    hide_ = clock_.after(hideSeconds, this, [this] {
        hide_.reset();
        close();
    });
}

void RecorderSavedCard::close()
{
    if (hide_) {
        clock_.cancel(*hide_);
        hide_.reset();
    }
    view_ = nullptr;
    RecorderWindows::dispose(panel_);
}

} // namespace zevrin

namespace zevrin {

namespace {

// A movie with every button, and a GIF.
const bool savedCardLabelsRegistered =
    LabelSurfaces::add(QStringLiteral("saved card"), [](const AppServices& services) {
        auto movie = std::make_shared<std::unique_ptr<SavedView>>();
        auto card = [movie, &toast = services.toast](const char* path) {
            return [movie, path, &toast] {
                *movie = std::make_unique<SavedView>(QString::fromUtf8(path), FileActions{}, toast);
                return static_cast<QWidget*>(movie->get());
            };
        };
        return LabelSurface{movie,
                            {{"movie", card("/home/ana/Videos/Zevrin/Zevrin 2026-12-17.mp4")},
                             {"gif", card("/home/ana/Videos/Zevrin/Loop.gif")}}};
    });

} // namespace

} // namespace zevrin
