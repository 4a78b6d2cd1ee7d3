#pragma once
// Typing a text on the overlay of the test display with the real pointer and keyboard, as the
// user does: a click with the text tool, then keys.

#include "Overlay/CanvasToolSet.h"
#include "Overlay/InkCanvasView.h"
#include "Overlay/OverlayManager.h"
#include "Overlay/OverlayPanel.h"
#include "Overlay/TextEditor.h"
#include "X11TestSupport.h"

#include <QApplication>
#include <QColor>
#include <QTest>

namespace zevrin::test {

// Opens a new text at `at` (global) on the overlay's first display, in `colour` at pen size 12
// (a 60-point font), and types "mmm". The editor it was typed in; null when that failed.
inline const TextEditor* typeNewText(OverlayManager& overlay, QColor colour, QPoint at)
{
    const auto& entry = overlay.entries().begin()->second;
    if (!QTest::qWaitForWindowExposed(entry.panel.get()))
        return nullptr;
    overlay.setColor(
        RGBA(double(colour.redF()), double(colour.greenF()), double(colour.blueF()), 1));
    overlay.setSize(12);
    overlay.setTool(Tool::text);
    click(at);
    if (!waitFor([&] { return entry.canvas->isEditingText(); }) ||
        !waitFor([] { return QApplication::focusWidget() != nullptr; }))
        return nullptr;
    for (int i = 0; i < 3; ++i)
        fakeKey('m');
    const TextEditor* editor = entry.canvas->tools().text.editor();
    const bool typed =
        editor && waitFor([&] { return editor->toPlainText() == QStringLiteral("mmm"); });
    return typed ? editor : nullptr;
}

} // namespace zevrin::test
