#pragma once
// The recorder's setup card. Its choice is a plain value kept in Core so the settings can store it
// without depending on the recorder.

#include "Core/Recording/RecorderChoice.h"

namespace zevrin {

class RecorderChooser
{
public:
    using Choice = RecorderChoice;
};

} // namespace zevrin
