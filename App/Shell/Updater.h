#pragma once
// Software updates: a signed feed names the newest version; the updater tells the user about a
// newer one and links its download page. It never installs or runs anything itself.
// Main thread only.

#include <QObject>

namespace zevrin {

class Updater : public QObject
{
    Q_OBJECT
public:
    static Updater& shared();

    // The build names a feed address ("https://…") and a public key.
    bool isConfigured() const;
    // Automatic checks: off while an administrator forces them off, else the "autoUpdate" setting.
    bool automatic() const;
    void setAutomatic(bool on);
    // Sets up the automatic checks once, when the build is configured.
    void start();
    // A check the user asked for; explains in a dialog when the build cannot check.
    void checkNow();
};

} // namespace zevrin
