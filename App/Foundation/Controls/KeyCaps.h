#pragma once
// A row of key caps showing a shortcut, one cap per key or chord ("K", "Ctrl+Z", "Delete").
// Keys are shown with Linux names: a label written with the modifier glyphs ⌃ ⌥ ⇧ ⌘ is shown as
// Ctrl, Alt, Shift (the Command key is Ctrl here), joined with "+".
//
// The modifiers are named as the user's language names them ("Strg+Umschalt+Z" in German), by
// the same table rows ("key|Ctrl", "key|Alt", "key|Shift") that the translated tooltips follow
// when they write a shortcut, so a cap and the tooltip beside it always agree.

#include "Foundation/Controls/BrandControls.h"
#include "Foundation/Localization/Language.h"

#include <QStringList>

#include <vector>

namespace zevrin {

class KeyCaps : public BrandView
{
    Q_OBJECT
public:
    static constexpr double capHeight = 22;
    static constexpr double minimumCapWidth = 22;
    static constexpr double capPadding = 14;
    static constexpr double gap = 4;

    explicit KeyCaps(const QStringList& keys, QWidget* parent = nullptr);

    // The labels as shown (Linux names, in the user's language).
    const QStringList& keys() const { return keys_; }
    const QFont& font() const { return font_; }
    // Width of each cap: the label's width rounded up plus 14, at least 22.
    const std::vector<double>& capWidths() const { return widths_; }

    // "⌃⌥Z" → "Ctrl+Alt+Z", "⇧⌘Z" → "Ctrl+Shift+Z", with the modifiers named in `language`
    // ("Strg+Umschalt+Z" in German); a modifier written out ("Ctrl+Z", "Shift") is named in the
    // language too, and any other label stays as it is.
    static QString linuxKeyName(const QString& key, Language language);
    // The same in the user's language.
    static QString linuxKeyName(const QString& key);
    // The length of a key label counting each leading modifier name ("Ctrl+", "Strg+") as one
    // character, so that a chord is as long as it would be written with glyphs.
    static int chordLength(const QString& key);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList keys_;
    QFont font_;
    std::vector<double> widths_;
};

} // namespace zevrin
