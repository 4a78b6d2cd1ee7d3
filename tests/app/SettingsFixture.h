#pragma once
// A Settings window over a headless overlay, a real toolbar controller, their private settings
// store and manual clock, and a managed-key file the test user may stand in for root with.

#include "Foundation/Localization/L10n.h"
#include "Platform/Settings/ManagedStore.h"
#include "Shell/SettingsCard.h"
#include "Shell/SettingsWindow.h"
#include "ToolbarFixture.h"

#include <QCoreApplication>
#include <QFile>

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace zevrin::test {

class SettingsFixture : public ToolbarFixture
{
protected:
    void SetUp() override
    {
        ToolbarFixture::SetUp();
        L10n::resetForTesting([] { return QStringList{"en"}; });
    }
    void TearDown() override
    {
        settingsWindow.reset();
        ToolbarFixture::TearDown();
        L10n::resetForTesting();
    }

    // Managed keys as the administrator's JSON file would force them.
    ManagedStore& managed(const char* contents)
    {
        const QString path = folder.filePath("managed.json");
        std::ofstream(path.toStdString(), std::ios::trunc) << contents;
        ::chmod(QFile::encodeName(path).constData(), 0644);
        managedStore = std::make_unique<ManagedStore>(path, ::getuid());
        return *managedStore;
    }

    SettingsWindowController& makeSettings(const char* managedKeys = "{}")
    {
        settingsWindow.reset();
        if (!controller)
            makeController();
        ManagedStore& keys = managed(managedKeys);
        settingsWindow = std::make_unique<SettingsWindowController>(*overlay, *controller, keys);
        return *settingsWindow;
    }

    // The rows of the section named `name` (English), built now.
    std::vector<SettingsRow> rows(const QString& name)
    {
        for (const SettingsSection& section : settingsWindow->sections())
            if (section.name == name)
                return section.rows();
        ADD_FAILURE() << "no section " << name.toStdString();
        return {};
    }

    static const SettingsRow& row(const std::vector<SettingsRow>& rows, const QString& title)
    {
        for (const SettingsRow& r : rows)
            if (r.title == title)
                return r;
        static const SettingsRow none;
        ADD_FAILURE() << "no row " << title.toStdString();
        return none;
    }

    // Lets the cards a render replaced go.
    static void flushDeletes()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    std::unique_ptr<ManagedStore> managedStore;
    std::unique_ptr<SettingsWindowController> settingsWindow;
};

} // namespace zevrin::test
