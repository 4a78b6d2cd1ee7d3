#pragma once
// The editor's notice at the bottom of the screen: a title, an optional line under it, a symbol
// and how many seconds it stays. The editor's surroundings give it; its parts share the type.

#include <QString>

#include <functional>
#include <optional>

namespace zevrin {

using EditorToast = std::function<void(const QString& title, const std::optional<QString>& detail,
                                       const QString& symbol, double seconds)>;

} // namespace zevrin
