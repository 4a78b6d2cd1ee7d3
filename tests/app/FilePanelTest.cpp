// The save and open panels: their texts, where they start, the question before replacing a
// file, and answers that come after the call returns.

#include "Foundation/Panels/FilePanel.h"
#include "Foundation/Panels/DialogCard.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPointer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <optional>

using zevrin::DialogPanel;
using zevrin::FilePanel;

namespace {

// The question before replacing a file is a top-level window of its own that `FilePanel::show`
// does not return, so it is looked up here. Null when none is visible.
DialogPanel* shownDialog()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* panel = qobject_cast<DialogPanel*>(w); panel && panel->isVisible())
            return panel;
    }
    return nullptr;
}

FilePanel::Options saveOptions()
{
    FilePanel::Options options;
    options.mode = FilePanel::Mode::save;
    options.title = QStringLiteral("Save drawing");
    options.message = QStringLiteral("Keep the drawings in a file to open again later.");
    options.nameFilter = QStringLiteral("Zevrin (*.zevrin)");
    options.defaultSuffix = QStringLiteral("zevrin");
    options.suggestedName = QStringLiteral("Drawing_20250315_0907.zevrin");
    return options;
}

} // namespace

TEST(FilePanel, StartsInTheDocumentsOrTheLastFolderNeverTheWorkingFolder)
{
    // The last folder is shared by all panels in the process, so one left by an earlier test would
    // change the start.
    FilePanel::forgetLastFolder();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString expected = QDir(documents).exists() ? documents : QDir::homePath();
    EXPECT_EQ(FilePanel::startFolder(), expected);

    QTemporaryDir working;
    const QString before = QDir::currentPath();
    // Makes the working folder differ from the expected one; otherwise a panel starting there
    // could pass unnoticed.
    ASSERT_TRUE(QDir::setCurrent(working.path()));
    // The outer optional tells whether an answer came at all, the inner one whether it was a path
    // or a cancel.
    std::optional<std::optional<QString>> answer;
    QPointer<FilePanel> panel =
        FilePanel::show(saveOptions(), [&](std::optional<QString> path) { answer = path; });
    // Put back before the assertions, as a failed one leaves the test at once, and before the
    // temporary folder is removed.
    QDir::setCurrent(before);
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(QDir(panel->fileDialog()->directory()).absolutePath(), QDir(expected).absolutePath());
    EXPECT_EQ(panel->options().title, QStringLiteral("Save drawing"));
    EXPECT_GT(panel->headingFrame().height(), 0);
    EXPECT_GT(panel->messageFrame().top(), panel->headingFrame().bottom());
    EXPECT_GE(panel->fileDialog()->geometry().top(), panel->messageFrame().bottom());
    EXPECT_EQ(answer, std::nullopt) << "the answer comes later";

    // Escape cancels; the panel goes and deletes itself.
    QTest::keyClick(panel->fileDialog(), Qt::Key_Escape);
    // The answer is there as soon as the key press has been handled, with no waiting.
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, std::nullopt);
    // The panel deletes itself through a deferred event, which has to be delivered before the
    // pointer turns null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(panel);
}

TEST(FilePanel, AsksBeforeReplacingAndRemembersTheFolderChosen)
{
    FilePanel::forgetLastFolder();
    QTemporaryDir dir;
    const QString existing = dir.filePath(QStringLiteral("a.zevrin"));
    // The file only has to exist for the question to come up; it can be empty.
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    std::optional<std::optional<QString>> answer;
    QPointer<FilePanel> panel =
        FilePanel::show(saveOptions(), [&](std::optional<QString> path) { answer = path; });
    // Used twice: once to answer no, once to answer yes.
    auto choose = [&] {
        panel->fileDialog()->setDirectory(dir.path());
        panel->fileDialog()->selectFile(QStringLiteral("a.zevrin"));
        // What the dialog's Save button does (`accept` is protected, the slot is not).
        QMetaObject::invokeMethod(panel->fileDialog(), "accept", Qt::DirectConnection);
    };
    choose();
    DialogPanel* question = shownDialog();
    ASSERT_NE(question, nullptr);
    // Choosing a name that exists is not yet an answer: the path is handed over only after the
    // yes.
    EXPECT_FALSE(answer.has_value());
    // "No": the panel stays for another name.
    QTest::keyClick(question->card(), Qt::Key_Escape);
    EXPECT_FALSE(answer.has_value());
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(panel->fileDialog()->isVisible());

    choose();
    // Looked up again, because the first question has been answered and its pointer may no longer
    // be valid.
    question = shownDialog();
    ASSERT_NE(question, nullptr);
    QTest::keyClick(question->card(), Qt::Key_Return);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, existing);
    // The folder of the chosen file is remembered, not the file itself.
    EXPECT_EQ(FilePanel::startFolder(), dir.path());

    // The next panel starts where the last one ended.
    FilePanel::Options open;
    open.title = QStringLiteral("Open drawing");
    QPointer<FilePanel> next = FilePanel::show(open, [](std::optional<QString>) {});
    EXPECT_EQ(QDir(next->fileDialog()->directory()).absolutePath(), dir.path());
    next->close();
    // Leaves no folder behind for later tests, least of all this temporary one.
    FilePanel::forgetLastFolder();
}
