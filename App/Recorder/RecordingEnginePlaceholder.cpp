// STAND-IN, to be deleted when the recording engine is merged: it defines only what the engine
// will define (`create`, the failure texts, `describe`, `recover`), so the recorder links before
// the engine exists. Its engine never prepares, so "Record" ends in the "Recording failed"
// dialog with "not built yet".

#include "Foundation/Localization/L10n.h"
#include "Recorder/RecordingEngine.h"

#include <QCoreApplication>

namespace zevrin {

namespace {

class UnbuiltRecordingEngine final : public RecordingEngine
{
public:
    void prepare(const RecordingTarget&, const Options&, const std::filesystem::path&,
                 Done done) override
    {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [done = std::move(done)] {
                if (done)
                    done(Error(Failure::writer(QStringLiteral("not built yet"))));
            },
            Qt::QueuedConnection);
    }
    std::shared_ptr<CameraFeed> camera() const override { return nullptr; }
    void go() override {}
    void pause() override {}
    void resume() override {}
    void stop(const std::filesystem::path&, std::optional<std::filesystem::path>,
              std::optional<std::filesystem::path>, Mix, Stopped done) override
    {
        if (done)
            done(Error(Failure::writer(QStringLiteral("not recording"))));
    }
    void discard(std::function<void()> done) override
    {
        if (done)
            done();
    }
};

} // namespace

std::unique_ptr<RecordingEngine> RecordingEngine::create()
{
    return std::make_unique<UnbuiltRecordingEngine>();
}

QString RecordingEngine::Failure::description() const
{
    switch (case_) {
    case Case::writer:
        return text_;
    case Case::recovered:
        return L10n::text(QStringLiteral("The recording could not be saved under its usual "
                                         "name. It is kept as “%@” in the same folder."))
            .replace(QStringLiteral("%@"), QString::fromStdString(kept_.filename().string()));
    case Case::noDisplay:
        return L10n::text(QStringLiteral("The screen to record was not found."));
    case Case::noWindow:
        return L10n::text(QStringLiteral("The window to record has closed."));
    }
    return text_;
}

QString RecordingEngine::describe(const Error& error)
{
    if (const auto* failure = std::get_if<Failure>(&error))
        return failure->description();
    return std::get<QString>(error);
}

std::optional<std::filesystem::path> RecordingEngine::recover(const std::filesystem::path&)
{
    return std::nullopt;
}

} // namespace zevrin
