#pragma once
// The Recordings window: the recordings folder as cards by day, newest first. There is at most
// one; showing it again brings it forward and lists the folder anew. Closing it drops the
// window, its view and the thumbnail cache, so the next show starts afresh. The window is never
// captured in our screenshots or recordings. Its frame is kept in the settings under
// "NSWindow Frame ZevrinRecordings".
//
// Main thread only.

#include "Platform/Settings/SettingKey.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace zevrin {

class LibraryView;
struct AppServices;
struct LibraryEnvironment;
class UserDefaults;

class LibraryWindow : public QObject
{
    Q_OBJECT
public:
    static constexpr int startWidth = 960;
    static constexpr int startHeight = 660;
    static constexpr int minWidth = 620;
    static constexpr int minHeight = 440;
    // The window's frame as Qt saves it, in Base64.
    static inline const SettingKey<std::string> frameKey{"NSWindow Frame ZevrinRecordings", {}};

    // Brings the window forward (reloaded), or builds it on the recordings folder. `edit`
    // receives a recording to open in the video editor; `record` is called after the window
    // closed when the user asks for a new recording.
    static void show(const AppServices& services, std::function<void(const QString& path)> edit,
                     std::function<void()> record);
    // The same over any folder and environment (tests).
    static void show(const QString& folder, LibraryEnvironment environment,
                     std::function<void(const QString& path)> edit, std::function<void()> record);

    // The open window, if any.
    static LibraryWindow* shared();

    LibraryWindow(const QString& folder, LibraryEnvironment environment,
                  std::function<void(const QString&)> edit, std::function<void()> record);
    ~LibraryWindow() override;

    LibraryView& view() const { return *view_; }
    QWidget* window() const;
    void close();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void saveFrame() const;
    void restoreFrame();

    UserDefaults* settings_;
    std::unique_ptr<LibraryView> view_;
};

} // namespace zevrin
