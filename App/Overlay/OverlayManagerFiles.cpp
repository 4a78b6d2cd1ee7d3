// Saving and opening drawing files.
//
// Saving makes one page of every display's canvas, in global points with the origin at the
// bottom-left of the primary display, and stores parked items (moved off every display by
// sticky ink while their window is hidden) where they belong on their window. Opening puts each
// page back on the display with the same frame, else on the display under the pointer, else on
// the first one, shrinks a page that is larger than its display, and makes the whole opening
// one undo step after the clear that precedes it.
//
// A file is written next to its target and then renamed over it (AtomicFile), so a failed save
// (a full disk, a value that cannot be written) leaves the old file as it was.
//
// The panels and dialogs answer later, through callbacks; every callback checks that the
// manager still exists. A file is read and parsed on the "net.zevrin.drawingfile" queue, within
// the bounds of DrawingFile (a larger file is refused before it is read), and placed on the
// displays back on the main thread.

#include "Core/Ink/DrawingFile.h"
#include "Foundation/Localization/L10n.h"
#include "Foundation/Panels/BrandPanels.h"
#include "Foundation/Panels/DialogCard.h"
#include "Foundation/Panels/FilePanel.h"
#include "Foundation/Panels/Toast.h"
#include "Overlay/DrawingFilePanels.h"
#include "Overlay/InkCanvasView.h"
#include "Overlay/OverlayManager.h"
#include "Overlay/OverlayPanel.h"
#include "Overlay/Screenshots.h"
#include "Overlay/TextItem.h"
#include "Platform/FileSystem/AtomicFile.h"
#include "Platform/FileSystem/UniqueFd.h"
#include "Platform/Graphics/ScreenSpace.h"
#include "Platform/Runtime/Dispatch.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/SerialQueue.h"

#include <QCursor>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <fcntl.h>
#include <memory>
#include <string>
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

QString extension()
{
    return QString::fromLatin1(DrawingFile::fileExtension.data(),
                               qsizetype(DrawingFile::fileExtension.size()));
}

void runSavePanel(const QString& suggestedName, DrawingFilePanels::Chosen done)
{
    FilePanel::Options options;
    options.mode = FilePanel::Mode::save;
    options.title = L10n::text(QStringLiteral("Save drawing"));
    options.message =
        L10n::text(QStringLiteral("Keep the drawings in a file to open again later."));
    options.nameFilter = QStringLiteral("Zevrin (*.") + extension() + QLatin1Char(')');
    options.defaultSuffix = extension();
    options.suggestedName = suggestedName;
    FilePanel::show(std::move(options), std::move(done));
}

void runOpenPanel(DrawingFilePanels::Chosen done)
{
    FilePanel::Options options;
    options.mode = FilePanel::Mode::open;
    options.title = L10n::text(QStringLiteral("Open drawing"));
    options.message = L10n::text(QStringLiteral("Bring back drawings you saved before."));
    options.nameFilter = QStringLiteral("Zevrin (*.") + extension() + QLatin1Char(')');
    FilePanel::show(std::move(options), std::move(done));
}

// What the reading queue hands back: the document, or why there is none.
struct ReadResult
{
    std::optional<DrawingFile> file;
    bool tooLarge = false;
};

// Reads and decodes a drawing file; runs on the reading queue. Only a plain file is read
// (reading a device or a pipe the user pointed at could never end), and only up to the bound.
ReadResult readDrawing(const std::string& path)
{
    ReadResult result;
    try {
        UniqueFd fd = UniqueFd::open(path, O_RDONLY | O_NONBLOCK);
        struct stat status
        {
        };
        if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
            Log::error("drawing not opened: not a regular file");
            return result;
        }
        if (static_cast<std::uintmax_t>(status.st_size) > DrawingFile::maxFileBytes) {
            Log::error("drawing not opened: " + std::to_string(status.st_size) + " bytes");
            result.tooLarge = true;
            return result;
        }
        std::string bytes;
        bytes.reserve(static_cast<std::size_t>(status.st_size));
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
            if (n == 0)
                break;
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                throw std::system_error(errno, std::generic_category(), "read");
            }
            bytes.append(buffer, static_cast<std::size_t>(n));
            // A file that grows while it is read is held to the same bound.
            if (bytes.size() > DrawingFile::maxFileBytes) {
                result.tooLarge = true;
                return result;
            }
        }
        result.file = DrawingFile::decode(bytes);
    } catch (const DrawingFile::Failure& failure) {
        Log::error(std::string("drawing not opened: ") + failure.what());
        result.tooLarge = failure.kind() == DrawingFile::Failure::Kind::tooLarge;
    } catch (const std::system_error& failure) {
        Log::error("drawing not opened: " + failure.code().message());
    } catch (const std::exception& failure) {
        // Out of memory, say: the file is refused like a damaged one.
        Log::error(std::string("drawing not opened: ") + failure.what());
    }
    return result;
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
        BrandDialog::ask(
            {text, heading, BrandDialog::Buttons::ok, std::nullopt, std::nullopt, std::nullopt});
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
        if (toastPresenter_)
            toastPresenter_(Toast{L10n::text(QStringLiteral("Nothing to save yet")),
                                  L10n::text(QStringLiteral("Draw something first, then save it.")),
                                  QStringLiteral("square.and.arrow.down"), 3.5});
        return;
    }

    setDrawMode(false);
    if (!filePanels_.chooseSaveLocation)
        return;
    auto document = std::make_shared<const DrawingFile>(std::move(pages));
    filePanels_.chooseSaveLocation(DrawingFiles::suggestedName(services_.clock.localDateTime()),
                                   [self, document](std::optional<QString> location) {
                                       if (!self || !location || location->isEmpty())
                                           return;
                                       self->writeDrawing(*document, *location);
                                   });
}

void OverlayManager::writeDrawing(const DrawingFile& document, const QString& location)
{
    QString error;
    try {
        // The user chose this name in the save panel and confirmed replacing it.
        AtomicFile::write(QFile::encodeName(location).toStdString(), document.encoded(),
                          Replace::allowed);
    } catch (const DrawingFile::Failure& failure) {
        Log::error(std::string("drawing not saved: ") + failure.what());
        error = QString::fromStdString(failure.description());
    } catch (const std::system_error& failure) {
        error = QString::fromLocal8Bit(failure.code().message());
        Log::error("drawing not saved: " + failure.code().message());
    }
    if (!error.isEmpty()) {
        if (filePanels_.showError)
            filePanels_.showError(L10n::text(QStringLiteral("The drawing couldn't be saved")),
                                  error);
        return;
    }
    const QString path = location;
    auto reveal = filePanels_.reveal;
    auto revealSaved = [reveal, path] {
        if (reveal)
            reveal(path);
    };
    const QString title = L10n::text(QStringLiteral("Drawing saved"));
    const QString symbol = QStringLiteral("square.and.arrow.down");
    if (filePanels_.showSaved)
        filePanels_.showSaved(title, QFileInfo(path).fileName(), symbol, 3.5, revealSaved);
    else
        services_.toast.show(title, QFileInfo(path).fileName(), symbol, 3.5, screenUnderMouse(), 0,
                             revealSaved);
}

// --- Opening ---

void OverlayManager::openDrawing()
{
    setDrawMode(false);
    if (!filePanels_.chooseOpenLocation)
        return;
    QPointer<OverlayManager> self(this);
    filePanels_.chooseOpenLocation([self](std::optional<QString> location) {
        if (self && location && !location->isEmpty())
            self->openDrawing(*location);
    });
}

void OverlayManager::openDrawing(const QString& path, std::function<void(bool opened)> done)
{
    if (!fileReader_)
        fileReader_ = std::make_shared<SerialQueue>("net.zevrin.drawingfile", services_.clock);
    const std::string native = QFile::encodeName(path).toStdString();
    // The queue goes before the manager's other members, so the manager outlives every read;
    // the result is dropped when the manager is gone by the time it arrives.
    fileReader_->async([this, native, done = std::move(done)]() mutable {
        auto result = std::make_shared<ReadResult>(readDrawing(native));
        Dispatch::main(this, [this, result, done = std::move(done)] {
            if (!result->file) {
                if (filePanels_.showError)
                    filePanels_.showError(
                        L10n::text(QStringLiteral("The drawing couldn't be opened")),
                        result->tooLarge
                            // The system's own words for a file beyond what we read.
                            ? QString::fromLocal8Bit(std::generic_category().message(EFBIG))
                            : L10n::text(QStringLiteral(
                                  "This file isn't a Zevrin drawing, or it is damaged.")));
                if (done)
                    done(false);
                return;
            }
            placeDrawing(*result->file);
            if (done)
                done(true);
        });
    });
}

void OverlayManager::placeDrawing(const DrawingFile& file)
{
    // The clear is a step of its own, before the opening's group.
    history_.endGroup();
    clear();
    history_.beginGroup();
    const std::vector<std::pair<std::uint32_t, Entry>> list(entries().begin(), entries().end());
    const ScreenSpace space = displaySpace(environment_.displays ? environment_.displays()
                                                                 : std::vector<OverlayDisplay>{});
    const Point mouse = space.fromQt(pointerLocation());
    for (const DrawingFile::Page& page : file.pages) {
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
        history_.record(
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
    history_.endGroup();
    Log::debug("drawing opened: " + std::to_string(file.pages.size()) + " pages");

    if (state_.inkHidden)
        setInkHidden(false);
    if (!state_.drawMode)
        setDrawMode(true);
}

} // namespace zevrin
