#pragma once
// What the editor tests share: the quiet parts of an editor's surroundings (no sound output,
// the system clock), and closing every editor a test left open, letting their windows go before
// the next test.

#include "Editor/TrimEditor.h"
#include "Platform/Audio/SoundCheck.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/Dispatch.h"
#include "Platform/Settings/UserDefaults.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace zevrin::test {

inline void useQuietEditorParts(EditorEnvironment& env, SoundCheck* check, UserDefaults* settings)
{
    env.soundCheck = check;
    env.sinks = [] { return std::unique_ptr<AudioSink>(); };
    env.clock = &Clock::system();
    env.settings = settings;
}

// Waits until everything handed to the main thread before the call has run: work posted to the
// main thread runs in the order it was posted.
inline void drainMainThread()
{
    auto ran = std::make_shared<bool>(false);
    Dispatch::main(nullptr, [ran] { *ran = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return *ran; }, 20000));
}

// Waits until every thread a save controller started has ended and what they handed to the main
// thread has run, so that a late answer has had its chance to act.
inline void settleSaves(const SaveController& saves)
{
    ASSERT_TRUE(QTest::qWaitFor([&] { return saves.threadsDone(); }, 20000));
    drainMainThread();
}

inline void closeOpenEditors()
{
    for (TrimEditor* editor : std::vector<TrimEditor*>(TrimEditor::open()))
        editor->view().onClose();
    QTest::qWait(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The editors' surroundings of one test, in place until it is destroyed: the side-file folders
// and a settings file (without automatic zoom) in `root`, a sound check that always answers, no
// sound output. The environment as it was is put back at the end.
class EditorSurroundings
{
public:
    explicit EditorSurroundings(const std::filesystem::path& root)
        : settings_(std::make_unique<UserDefaults>(
              QString::fromStdString((root / "s.json").string()), clock_)),
          check_(std::make_unique<SoundCheck>(clock_, [] { return true; })),
          before_(TrimEditor::environment())
    {
        settings_->setBool("recAutoZoom", false);
        EditorEnvironment& env = TrimEditor::environment();
        env.sideFiles.eventsFolder = root / "events";
        env.sideFiles.cleanFolder = root / "clean";
        useQuietEditorParts(env, check_.get(), settings_.get());
    }
    ~EditorSurroundings() { TrimEditor::environment() = before_; }
    EditorSurroundings(const EditorSurroundings&) = delete;
    EditorSurroundings& operator=(const EditorSurroundings&) = delete;

    EditorEnvironment& env() { return TrimEditor::environment(); }

private:
    ManualClock clock_;
    std::unique_ptr<UserDefaults> settings_;
    std::unique_ptr<SoundCheck> check_;
    EditorEnvironment before_;
};

// Opens an editor on `path` and waits until it has loaded; null when it did not in time.
inline TrimView* openLoadedEditor(const QString& path, std::function<void(const QString&)> onSaved)
{
    TrimEditor::show(path, std::move(onSaved));
    TrimView* view = nullptr;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            for (TrimEditor* e : TrimEditor::open())
                if (e->file() == path && e->view().loaded())
                    view = &e->view();
            return view != nullptr;
        },
        20000));
    return view;
}

} // namespace zevrin::test
