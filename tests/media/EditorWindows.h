#pragma once
// Opening an editor window in the media tests and waiting until its recording has loaded.

#include "Editor/TrimEditor.h"

#include <QString>
#include <QTest>

namespace zevrin::test {

// The editor of `path` once its recording has loaded; nullptr when that takes over 20 s.
inline TrimEditor* openLoadedEditor(const QString& path)
{
    TrimEditor::show(path, [](const QString&) {});
    TrimEditor* editor = nullptr;
    const bool loaded = QTest::qWaitFor(
        [&] {
            for (TrimEditor* e : TrimEditor::open())
                if (e->canonicalFile() == TrimEditor::canonical(path))
                    editor = e;
            return editor && editor->view().loaded();
        },
        20000);
    return loaded ? editor : nullptr;
}

} // namespace zevrin::test
