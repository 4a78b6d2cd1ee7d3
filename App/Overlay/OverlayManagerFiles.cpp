// Saving and opening drawing files.
//
// Saving makes one page of every display's canvas, in global points with the origin at the
// bottom-left of the primary display, and stores parked items (moved off every display by
// sticky ink while their window is hidden) where they belong on their window. Opening puts each
// page back on the display with the same frame, else on the display under the pointer, else on
// the first one, shrinks a page that is larger than its display, and makes the whole opening
// one undo step after the clear that precedes it.
//
// A file is written next to its target and then renamed over it, so a failed save (a full
// disk, a value that cannot be written) leaves the old file as it was.

#include "Core/Ink/DrawingFile.h"
#include "Foundation/Localization/L10n.h"
#include "Foundation/Panels/BrandPanels.h"
#include "Foundation/Panels/DialogCard.h"
#include "Foundation/Panels/Toast.h"
#include "Overlay/DrawingFilePanels.h"
#include "Overlay/InkCanvasView.h"
#include "Overlay/OverlayManager.h"
#include "Overlay/OverlayPanel.h"
#include "Overlay/Screenshots.h"
#include "Overlay/TextItem.h"
#include "Platform/Graphics/ScreenSpace.h"
#include "Platform/Runtime/Dispatch.h"
#include "Platform/Runtime/Log.h"
#include "Platform/X11/FloatingWindow.h"
#include "Platform/X11/KeyboardFocus.h"

#include <QCoreApplication>
#include <QCursor>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace zevrin {

// --- Helpers ---

namespace DrawingFiles {

QString suggestedName(const QDateTime& when)
{
    // Formatting with a pattern uses plain digits whatever the user's locale.
    return QStringLiteral("Drawing_") + when.toString(QStringLiteral("yyyyMMdd_HHmm")) +
           QLatin1Char('.') +
           QString::fromLatin1(DrawingFile::fileExtension.data(),
                               qsizetype(DrawingFile::fileExtension.size()));
}

namespace {

[[noreturn]] void throwErrno(int error)
{
    throw std::system_error(error, std::generic_category());
}

// Closes a descriptor and removes the temporary file unless it was moved into place.
struct TemporaryFile
{
    int fd = -1;
    std::string path;
    bool keep = false;
    ~TemporaryFile()
    {
        if (fd >= 0)
            ::close(fd);
        if (!keep && !path.empty())
            ::unlink(path.c_str());
    }
};

} // namespace

void writeAtomically(const QString& path, std::string_view bytes)
{
    const QFileInfo info(path);
    const std::string target = QFile::encodeName(info.absoluteFilePath()).toStdString();
    const std::string folder = QFile::encodeName(info.absolutePath()).toStdString();
    const std::string name = QFile::encodeName(info.fileName()).toStdString();

    TemporaryFile temp;
    std::string pattern = folder + "/." + name + ".saving-XXXXXX";
    temp.fd = ::mkstemp(pattern.data());
    if (temp.fd < 0)
        throwErrno(errno);
    temp.path = pattern;

    // The new file gets the old one's permissions, or those a newly created file would get.
    struct stat existing
    {
    };
    mode_t mode = 0;
    if (::stat(target.c_str(), &existing) == 0) {
        mode = existing.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchmod(temp.fd, mode) != 0)
        throwErrno(errno);

    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(temp.fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throwErrno(errno);
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    // A full disk may only show when the data reaches it.
    if (::fsync(temp.fd) != 0)
        throwErrno(errno);
    const int fd = temp.fd;
    temp.fd = -1;
    if (::close(fd) != 0)
        throwErrno(errno);
    // The user chose this name in the save panel and confirmed replacing it.
    if (::rename(temp.path.c_str(), target.c_str()) != 0)
        throwErrno(errno);
    temp.keep = true;
}

std::optional<long long> stepNumber(const QString& text)
{
    const std::string s = text.toStdString();
    std::size_t start = 0;
    if (!s.empty() && (s[0] == '+' || s[0] == '-'))
        start = 1;
    if (start == s.size())
        return std::nullopt;
    for (std::size_t i = start; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9')
            return std::nullopt;
    }
    // from_chars takes a minus sign but no plus sign.
    const char* first = s.data() + (s[0] == '+' ? 1 : 0);
    long long value = 0;
    const auto [end, error] = std::from_chars(first, s.data() + s.size(), value);
    if (error != std::errc() || end != s.data() + s.size())
        return std::nullopt;
    return value;
}

} // namespace DrawingFiles

namespace {

// Runs a file dialog of the toolkit as one of our floating windows above the overlay, with the
// keyboard lent to it; the chosen file, none when cancelled.
std::optional<QString> runFileDialog(QFileDialog& dialog)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The question would come up as an ordinary window, beneath the overlay and this dialog:
    // it is asked in our own dialog instead.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    FloatingWindow::make(&dialog, DialogPanel::level);
    if (QScreen* screen = QGuiApplication::screenAt(QCursor::pos())) {
        const QRect area = screen->availableGeometry();
        dialog.resize(std::min(area.width() - 40, 820), std::min(area.height() - 40, 520));
        dialog.move(area.center() - QPoint(dialog.width() / 2, dialog.height() / 2));
    }
    BrandPanels::present(&dialog);
    KeyboardFocus::Loan keyboard(&dialog);
    const int answer = dialog.exec();
    keyboard.giveBack();
    dialog.hide();
    const QStringList files = dialog.selectedFiles();
    if (answer != QDialog::Accepted || files.isEmpty() || files.first().isEmpty())
        return std::nullopt;
    return files.first();
}

QString nameFilter()
{
    return QStringLiteral("Zevrin (*.") +
           QString::fromLatin1(DrawingFile::fileExtension.data(),
                               qsizetype(DrawingFile::fileExtension.size())) +
           QLatin1Char(')');
}

std::optional<QString> runSavePanel(const QString& suggestedName)
{
    QFileDialog dialog;
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setWindowTitle(L10n::text(QStringLiteral("Save drawing")));
    dialog.setNameFilter(nameFilter());
    dialog.setDefaultSuffix(QString::fromLatin1(DrawingFile::fileExtension.data(),
                                                qsizetype(DrawingFile::fileExtension.size())));
    dialog.selectFile(suggestedName);
    for (;;) {
        std::optional<QString> chosen = runFileDialog(dialog);
        if (!chosen || !QFileInfo::exists(*chosen))
            return chosen;
        // The toolkit's own words for the question, in the user's language when it has them.
        const QString question =
            QCoreApplication::translate("QFileDialog",
                                        "%1 already exists.\nDo you want to replace it?")
                .arg(QFileInfo(*chosen).fileName());
        if (BrandDialog::run(question, L10n::text(QStringLiteral("Save drawing")),
                             BrandDialog::Buttons::yesNo))
            return chosen;
    }
}

std::optional<QString> runOpenPanel()
{
    QFileDialog dialog;
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setWindowTitle(L10n::text(QStringLiteral("Open drawing")));
    dialog.setNameFilter(nameFilter());
    return runFileDialog(dialog);
}

// The frames of the attached displays in the bottom-left points of drawing files.
ScreenSpace displaySpace(const std::vector<OverlayDisplay>& displays)
{
    std::vector<QRectF> frames;
    const QScreen* primary = QGuiApplication::primaryScreen();
    for (const OverlayDisplay& display : displays) {
        if (display.screen != nullptr && display.screen == primary)
            frames.insert(frames.begin(), QRectF(display.frame));
        else
            frames.emplace_back(display.frame);
    }
    return ScreenSpace(std::move(frames));
}

} // namespace

DrawingFilePanels DrawingFilePanels::system()
{
    DrawingFilePanels panels;
    panels.chooseSaveLocation = runSavePanel;
    panels.chooseOpenLocation = runOpenPanel;
    panels.showError = [](const QString& heading, const QString& text) {
        BrandDialog::run(text, heading, BrandDialog::Buttons::ok);
    };
    panels.reveal = revealInFileManager;
    return panels;
}

// --- Saving ---

void OverlayManager::saveDrawing()
{
    finishPendingInk();
    const ScreenSpace space = displaySpace(environment_.displays ? environment_.displays()
                                                                 : std::vector<OverlayDisplay>{});
    QPointer<OverlayManager> self(this);
    auto parkOffset = [self](const DrawingItem& item) {
        Q_ASSERT(Dispatch::isMainThread());
        if (!self || self->sticky() == nullptr)
            return Point{0, 0};
        return self->sticky()->parkOffset(item);
    };

    std::vector<DrawingFile::Page> pages;
    for (const auto& [number, entry] : entries()) {
        const InkCanvasView* canvas = entry.canvas;
        std::vector<DrawingFile::Text> texts;
        for (const TextItemPtr& item : canvas->texts()) {
            const Point offset = parkOffset(item);
            texts.emplace_back(item->text.toStdString(),
                               Point{item->origin.x - offset.x, item->origin.y - offset.y},
                               item->color, item->fontSize,
                               dynamic_cast<const StepItem*>(item.get()) != nullptr);
        }
        std::vector<DrawingFile::Stroke> strokes;
        for (const InkStrokePtr& stroke : canvas->strokes()) {
            const Point offset = parkOffset(stroke);
            if (offset == Point{0, 0}) {
                strokes.emplace_back(*stroke);
                continue;
            }
            std::vector<InkPoint> points = stroke->points();
            for (InkPoint& p : points)
                p.location = Point{p.location.x - offset.x, p.location.y - offset.y};
            strokes.emplace_back(InkStroke(*stroke, std::move(points)));
        }
        pages.emplace_back(space.fromQt(QRectF(entry.panel->geometry())), std::move(strokes),
                           std::move(texts));
    }
    std::erase_if(pages, [](const DrawingFile::Page& page) { return page.isEmpty(); });
    if (pages.empty()) {
        toastPresenter(Toast{L10n::text(QStringLiteral("Nothing to save yet")),
                             L10n::text(QStringLiteral("Draw something first, then save it.")),
                             QStringLiteral("square.and.arrow.down"), 3.5});
        return;
    }

    setDrawMode(false);
    const std::optional<QString> location =
        filePanels.chooseSaveLocation ? filePanels.chooseSaveLocation(DrawingFiles::suggestedName(
                                            QDateTime::currentDateTime()))
                                      : std::nullopt;
    if (!location || location->isEmpty())
        return;

    QString error;
    try {
        DrawingFiles::writeAtomically(*location, DrawingFile(std::move(pages)).encoded());
    } catch (const DrawingFile::Failure& failure) {
        Log::error(std::string("drawing not saved: ") + failure.what());
        error = QString::fromStdString(failure.description());
    } catch (const std::system_error& failure) {
        error = QString::fromLocal8Bit(failure.code().message());
        Log::error("drawing not saved: " + failure.code().message());
    }
    if (!error.isEmpty()) {
        if (filePanels.showError)
            filePanels.showError(L10n::text(QStringLiteral("The drawing couldn't be saved")),
                                 error);
        return;
    }
    const QString path = *location;
    auto reveal = filePanels.reveal;
    auto revealSaved = [reveal, path] {
        if (reveal)
            reveal(path);
    };
    const QString title = L10n::text(QStringLiteral("Drawing saved"));
    const QString symbol = QStringLiteral("square.and.arrow.down");
    if (filePanels.showSaved)
        filePanels.showSaved(title, QFileInfo(path).fileName(), symbol, 3.5, revealSaved);
    else
        services_.toast.show(title, QFileInfo(path).fileName(), symbol, 3.5, screenUnderMouse(), 0,
                             revealSaved);
}

// --- Opening ---

void OverlayManager::openDrawing()
{
    setDrawMode(false);
    const std::optional<QString> location =
        filePanels.chooseOpenLocation ? filePanels.chooseOpenLocation() : std::nullopt;
    if (location && !location->isEmpty())
        openDrawing(*location);
}

bool OverlayManager::openDrawing(const QString& path)
{
    std::optional<DrawingFile> file;
    // Only a plain file: reading a device or a pipe the user pointed at could never end.
    QFile input(path);
    if (QFileInfo(path).isFile() && input.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = input.readAll();
        try {
            file =
                DrawingFile::decode(std::string_view(bytes.constData(), std::size_t(bytes.size())));
        } catch (const DrawingFile::Failure& failure) {
            Log::error(std::string("drawing not opened: ") + failure.what());
        }
    } else {
        Log::error("drawing not opened: " + input.errorString().toStdString());
    }
    if (!file) {
        if (filePanels.showError)
            filePanels.showError(
                L10n::text(QStringLiteral("The drawing couldn't be opened")),
                L10n::text(QStringLiteral("This file isn't a Zevrin drawing, or it is damaged.")));
        return false;
    }

    // The clear is a step of its own, before the opening's group.
    history.endGroup();
    clear();
    history.beginGroup();
    const std::vector<std::pair<std::uint32_t, Entry>> list(entries().begin(), entries().end());
    const ScreenSpace space = displaySpace(environment_.displays ? environment_.displays()
                                                                 : std::vector<OverlayDisplay>{});
    const Point mouse = space.fromQt(pointerLocation());
    for (const DrawingFile::Page& page : file->pages) {
        if (list.empty())
            break;
        const Rect pageRect = page.rect();
        auto frameOf = [&](const Entry& entry) {
            return space.fromQt(QRectF(entry.panel->geometry()));
        };
        const Entry* chosen = nullptr;
        for (const auto& [number, entry] : list) {
            if (frameOf(entry) == pageRect) {
                chosen = &entry;
                break;
            }
        }
        for (const auto& [number, entry] : list) {
            if (chosen == nullptr && frameOf(entry).contains(mouse))
                chosen = &entry;
        }
        if (chosen == nullptr)
            chosen = &list.front().second;
        const Rect frame = frameOf(*chosen);

        // Shrunk to fit a smaller display, never enlarged.
        double scale = 1;
        if (pageRect.size.width > 0 && pageRect.size.height > 0)
            scale = std::min({frame.size.width / pageRect.size.width,
                              frame.size.height / pageRect.size.height, 1.0});

        std::vector<InkStrokePtr> strokes;
        for (const DrawingFile::Stroke& stroke : page.strokes)
            strokes.push_back(stroke.makeStroke(scale));
        std::vector<TextItemPtr> texts;
        for (const DrawingFile::Text& text : page.texts) {
            const Point origin{text.x * scale, text.y * scale};
            const QString content = QString::fromStdString(text.text);
            const std::optional<long long> number =
                text.step ? DrawingFiles::stepNumber(content) : std::nullopt;
            if (number) {
                const double d = text.size * scale;
                auto step = std::make_shared<StepItem>(0, Point{origin.x + d / 2, origin.y + d / 2},
                                                       text.rgba(), d);
                step->text = QString::number(*number);
                texts.push_back(std::move(step));
            } else {
                texts.push_back(
                    std::make_shared<TextItem>(content, origin, text.rgba(), text.size * scale));
            }
        }
        InkCanvasView* canvas = chosen->canvas;
        for (const InkStrokePtr& stroke : strokes)
            canvas->add(stroke);
        for (const TextItemPtr& text : texts)
            canvas->addText(text);
        QPointer<InkCanvasView> weak(canvas);
        history.record(
            [weak, strokes, texts] {
                if (!weak)
                    return;
                for (const InkStrokePtr& stroke : strokes)
                    weak->remove(stroke);
                for (const TextItemPtr& text : texts)
                    weak->removeText(text);
            },
            [weak, strokes, texts] {
                if (!weak)
                    return;
                for (const InkStrokePtr& stroke : strokes)
                    weak->add(stroke);
                for (const TextItemPtr& text : texts)
                    weak->addText(text);
            });
    }
    history.endGroup();
    Log::debug("drawing opened: " + std::to_string(file->pages.size()) + " pages");

    if (state_.inkHidden)
        setInkHidden(false);
    if (!state_.drawMode)
        setDrawMode(true);
    return true;
}

} // namespace zevrin
