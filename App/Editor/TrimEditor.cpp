#include "Editor/TrimEditor.h"

#include "Platform/Runtime/Log.h"

namespace zevrin {

const std::vector<TrimEditor*>& TrimEditor::open()
{
    static const std::vector<TrimEditor*> editors;
    return editors;
}

void TrimEditor::pickAndShow(Saved)
{
    Log::debug("editor: the video editor is not available in this build");
}

void TrimEditor::show(const QString&, Saved)
{
    Log::debug("editor: the video editor is not available in this build");
}

} // namespace zevrin
