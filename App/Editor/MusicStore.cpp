/*
 * Resolves a music choice to a file path, rendering a built-in song into the cache folder when its
 * file is not there yet. url() answers at once for a user's file, an unknown id or a cached song;
 * otherwise it starts a thread that runs make(), which synthesizes the loop, encodes it to a
 * temporary file and moves that into place. Both outcomes come back through the same main-thread
 * dispatch. The running renders sit in one process-wide list without a lock, so url() has to stay
 * on the main thread.
 */
#include "Editor/MusicStore.h"

#include "Core/Edit/MusicSynth.h"
#include "Foundation/Localization/L10n.h"
#include "Foundation/Panels/FilePanel.h"
#include "Platform/FileSystem/AtomicFile.h"
#include "Platform/Media/MediaSample.h"
#include "Platform/Media/MediaWriter.h"
#include "Platform/Runtime/Dispatch.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/StoppableThread.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QUuid>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <vector>

namespace zevrin::MusicStore {

namespace {

// Frames handed to the encoder at a time.
constexpr std::size_t encodeFrames = 8192;

// The gate in front of both the path building and the rendering: an id has to match a known one
// exactly, so no other text becomes part of a file name.
bool isBuiltin(const QString& id)
{
    return std::any_of(MusicSynth::ids.begin(), MusicSynth::ids.end(),
                       [&](std::string_view known) { return id.toStdString() == known; });
}

void reapRenders();

// The renders under way. They belong to no editor; the list is never destroyed, so a render
// still running when the program ends is simply cut off (its hidden file is a temporary one).
// Renders that have ended are joined when the next one starts and, for the last ones, as the
// program ends.
std::vector<std::unique_ptr<StoppableThread>>& renders()
{
    static auto* running = [] {
        std::atexit([] { reapRenders(); });
        return new std::vector<std::unique_ptr<StoppableThread>>();
    }();
    return *running;
}

// Removes only threads that report themselves finished, so a render still in progress stays in the
// list and keeps running.
void reapRenders()
{
    std::erase_if(renders(), [](const auto& thread) { return thread->finished(); });
}

bool encode(const MusicSynth::Stereo& loop, const QString& temp)
{
    MediaWriter writer(temp.toStdString(), MediaFileType::mpeg4);
    AudioSettings settings;
    settings.sampleRate = sampleRate;
    settings.channels = channels;
    settings.bitRate = bitRate;
    MediaWriterInput* input = writer.addAudioInput(settings);
    if (!input || !writer.startWriting())
        return false;
    writer.startSession(0);
    std::vector<float> interleaved;
    const std::size_t frames = loop.left.size();
    for (std::size_t at = 0; at < frames; at += encodeFrames) {
        const std::size_t n = std::min(encodeFrames, frames - at);
        interleaved.resize(2 * n);
        for (std::size_t i = 0; i < n; ++i) {
            interleaved[2 * i] = loop.left[at + i];
            interleaved[2 * i + 1] = loop.right[at + i];
        }
        if (!input->waitUntilReadyForMoreMediaData())
            return false;
        const double start = double(at) / sampleRate;
        if (!input->append(
                MediaSample::audio(AudioPcm::fromFloat(interleaved, sampleRate, 2), start)))
            return false;
    }
    // Sets the end from the loop's own frame count, not from the size of the pieces: 20000 frames
    // end at 0.625 s.
    writer.endSession(double(frames) / sampleRate);
    return writer.finishWriting();
}

// The English name and description double as the keys looked up through L10n when they are shown.
struct SongTexts
{
    const char* id;
    const char* name;
    const char* detail;
};

constexpr std::array<SongTexts, 3> songTexts{{{"calm", "Calm", "Soft piano"},
                                              {"bright", "Bright", "Light, upbeat"},
                                              {"focus", "Focus", "Slow, quiet"}}};

const SongTexts* textsOf(const QString& id)
{
    for (const SongTexts& texts : songTexts)
        if (id == QLatin1String(texts.id))
            return &texts;
    return nullptr;
}

} // namespace

QString folder()
{
    QString base = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"));
    // An empty or relative value falls back to the home folder, so the cache does not move with
    // the working directory.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QStringLiteral("/zevrin/music");
}

std::optional<QString> builtinURL(const QString& id, const QString& inFolder)
{
    if (!isBuiltin(id))
        return std::nullopt;
    return QDir(inFolder).filePath(id + QStringLiteral("-v") +
                                   QString::number(MusicSynth::version) + QStringLiteral(".m4a"));
}

bool make(const QString& id, const QString& destination)
{
    if (!isBuiltin(id))
        return false;
    const std::optional<MusicSynth::Stereo> loop = MusicSynth::render(id.toStdString(), sampleRate);
    if (!loop || loop->left.empty())
        return false;
    const QDir dir = QFileInfo(destination).dir();
    dir.mkpath(QStringLiteral("."));
    // The temporary file lies in the destination's own folder, so the final move stays within one
    // directory, and the random name keeps two renders of the same song apart.
    const QString temp =
        dir.filePath(QStringLiteral(".") + QUuid::createUuid().toString(QUuid::WithoutBraces) +
                     QStringLiteral(".m4a"));
    // Stays false when encode() throws, so an exception and a plain failure share the cleanup
    // below.
    bool written = false;
    try {
        written = encode(*loop, temp);
    } catch (const std::exception& error) {
        Log::error(std::string("music render failed: ") + error.what());
    }
    if (!written) {
        QFile::remove(temp);
        return false;
    }
    try {
        // Replacing is allowed because another render of the same song may have put its file there
        // in the meantime.
        moveIntoPlace(temp.toStdString(), destination.toStdString(), Replace::allowed);
        return true;
    } catch (const std::exception&) {
        QFile::remove(temp);
        return false;
    }
}

void url(const MusicLook::Source& source, QObject* context,
         std::function<void(std::optional<QString>)> done, const QString& inFolder)
{
    // Every path answers through the dispatch, even when the result is known at once, so callers
    // have a single way of getting it.
    const auto answer = [context, done](std::optional<QString> found) {
        Dispatch::main(context, [done, found] { done(found); });
    };
    if (source.kind == MusicLook::Source::Kind::file) {
        const QString path = QString::fromStdString(source.value);
        // A folder or an empty path counts as no file, just like a path that no longer exists.
        answer(!path.isEmpty() && QFileInfo(path).isFile() ? std::optional(path) : std::nullopt);
        return;
    }
    const QString id = QString::fromStdString(source.value);
    const std::optional<QString> target = builtinURL(id, inFolder);
    if (!target) {
        answer(std::nullopt);
        return;
    }
    // Existence is enough of a check here, because make() gives a file this name only after
    // encoding has succeeded.
    if (QFileInfo(*target).isFile()) {
        answer(target);
        return;
    }
    reapRenders();
    // The thread gets its own copies of the id, the target and the answer, since this call returns
    // while the render is still going.
    renders().push_back(std::make_unique<StoppableThread>(
        "zevrin-music", [id, target = *target, answer](StoppableThread::Control&) {
            bool made = false;
            try {
                made = make(id, target);
            } catch (const std::exception& error) {
                // Out of memory or the like: the caller still hears that there is no file.
                Log::error(std::string("music render failed: ") + error.what());
            }
            answer(made ? std::optional(target) : std::nullopt);
        }));
}

void pick(std::function<void(std::optional<QString>)> done)
{
    FilePanel::Options options;
    options.mode = FilePanel::Mode::open;
    options.title = L10n::text(QStringLiteral("Choose music"));
    options.nameFilter = QStringLiteral(
        "Audio (*.m4a *.mp3 *.aac *.wav *.flac *.ogg *.oga *.opus *.mka *.mp4 *.mov)");
    const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    // Without an existing music folder the option stays unset and the panel chooses where to open.
    if (!music.isEmpty() && QFileInfo(music).isDir())
        options.folder = music;
    FilePanel* panel = FilePanel::show(std::move(options), std::move(done));
    // These settings need the underlying Qt dialog, so they are skipped when there is no panel or
    // it has none.
    if (panel && panel->fileDialog()) {
        panel->fileDialog()->setFileMode(QFileDialog::ExistingFile);
        panel->fileDialog()->setLabelText(QFileDialog::Accept,
                                          L10n::text(QStringLiteral("Choose")));
    }
}

// An unknown id is returned untranslated, so the caller still has something to show.
QString name(const QString& id)
{
    const SongTexts* texts = textsOf(id);
    return texts ? L10n::text(QString::fromUtf8(texts->name)) : id;
}

QString detail(const QString& id)
{
    const SongTexts* texts = textsOf(id);
    return texts ? L10n::text(QString::fromUtf8(texts->detail)) : QString();
}

} // namespace zevrin::MusicStore
