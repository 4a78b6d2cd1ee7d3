#pragma once
// What the editor tests share: the quiet parts of an editor's surroundings (no sound output,
// the system clock), and closing every editor a test left open, letting their windows go before
// the next test.

#include "Editor/TrimEditor.h"
#include "Platform/Runtime/Clock.h"

#include <QCoreApplication>
#include <QTest>

#include <vector>

namespace zevrin::test {

inline void useQuietEditorParts(EditorEnvironment& env, SoundCheck* check, UserDefaults* settings)
{
    env.soundCheck = check;
    env.sinks = [] { return std::unique_ptr<AudioSink>(); };
    env.clock = &Clock::system();
    env.settings = settings;
}

inline void closeOpenEditors()
{
    for (TrimEditor* editor : std::vector<TrimEditor*>(TrimEditor::open()))
        editor->view().onClose();
    QTest::qWait(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace zevrin::test
