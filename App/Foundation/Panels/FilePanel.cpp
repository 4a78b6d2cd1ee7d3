/*
 * Embeds the toolkit's file dialog as a child of a painted card window and turns its outcome into
 * one optional path. The dialog's finished signal leads to finish() directly on cancel, or through
 * chosen(), which may first ask about replacing a file. finish() remembers the folder, gives the
 * keyboard back, hides the panel, schedules its deletion and runs the callback, once. The
 * remembered folder is shared by all panels of the process.
 */
#include "Foundation/Panels/FilePanel.h"

#include "Foundation/Localization/L10n.h"
#include "Foundation/Panels/BrandPanels.h"
#include "Foundation/Panels/DialogCard.h"
#include "Foundation/SystemFont.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPainter>
#include <QPointer>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>

namespace zevrin {

namespace {

// Texts keep 28 points from the sides and the file dialog 16: on a card 820 wide that gives 764
// for the texts and 788 for the dialog.
constexpr double inset = 28;
constexpr double dialogMargin = 16;

// The folder of the last path chosen in a panel in this run; main thread only.
QString& lastFolder()
{
    static QString folder;
    return folder;
}

} // namespace

// The folders are tested on each call, since a remembered one can be removed or unmounted between
// two panels.
QString FilePanel::startFolder()
{
    if (!lastFolder().isEmpty() && QFileInfo(lastFolder()).isDir())
        return lastFolder();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

void FilePanel::forgetLastFolder()
{
    lastFolder().clear();
}

// The constructor is private, so a panel is made on the heap here, as the deleteLater() in
// finish() requires. The returned pointer is good only until the answer.
FilePanel* FilePanel::show(Options options, Done done)
{
    auto* panel = new FilePanel(std::move(options), std::move(done));
    panel->present();
    return panel;
}

FilePanel::FilePanel(Options options, Done done)
    : options_(std::move(options)), done_(std::move(done))
{
    BrandPanels::makeDialog(this, level);
    setWindowModality(Qt::ApplicationModal);

    // The maximum stands when no area is known. An area of 800 by 600 gives min(760, 820) by
    // min(560, 580), so 760 by 560, which leaves 20 points on each side.
    QSize size(maxWidth, maxHeight);
    if (const QRect area = BrandPanels::dialogArea(); !area.isEmpty()) {
        size =
            QSize(std::min(area.width() - 40, maxWidth), std::min(area.height() - 40, maxHeight));
        move(area.center() - QPoint(size.width() / 2, size.height() / 2));
    }
    resize(size);

    const double textWidth = size.width() - 2 * inset;
    heading_ = WrappedText(options_.title, systemFont(20, QFont::DemiBold), textWidth);
    headingFrame_ = QRectF(inset, 24, textWidth, std::ceil(heading_.size().height()));
    message_ = WrappedText(options_.message, systemFont(13.5), textWidth, 3);
    messageFrame_ =
        QRectF(inset, headingFrame_.bottom() + 6, textWidth, std::ceil(message_.size().height()));

    // The toolkit's widgets draw in the card's colours, light or dark.
    QPalette colours = palette();
    const QColor paper = resolve(Brand::paper);
    const QColor ink = resolve(Brand::ink);
    for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button})
        colours.setColor(role, paper);
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        colours.setColor(role, ink);
    // Set before the file dialog is created, which takes these colours over as a child.
    setPalette(colours);

    dialog_ = new QFileDialog(this);
    // A widget of this card, not a window of its own.
    dialog_->setWindowFlags(Qt::Widget);
    // Only the toolkit's own dialog is a widget that can sit inside the card; a native one would
    // open as a separate window.
    dialog_->setOption(QFileDialog::DontUseNativeDialog);
    // The toolkit would ask in an ordinary window, beneath the overlay and this panel: the
    // question is asked in our own dialog instead.
    dialog_->setOption(QFileDialog::DontConfirmOverwrite);
    dialog_->setNameFilter(options_.nameFilter);
    dialog_->setDirectory(options_.folder.isEmpty() ? startFolder() : options_.folder);
    // Saving accepts a name that does not exist yet, opening only a file that does. The suffix and
    // the proposed name matter to saving alone.
    if (options_.mode == Mode::save) {
        dialog_->setAcceptMode(QFileDialog::AcceptSave);
        dialog_->setFileMode(QFileDialog::AnyFile);
        dialog_->setDefaultSuffix(options_.defaultSuffix);
        dialog_->selectFile(options_.suggestedName);
    } else {
        dialog_->setAcceptMode(QFileDialog::AcceptOpen);
        dialog_->setFileMode(QFileDialog::ExistingFile);
    }
    const int top = int(std::ceil(messageFrame_.bottom() + 10));
    // Fills what the texts leave: with the message ending at 90 on a card 580 high, the dialog
    // starts at 100 and is 580 - 100 - 16 = 464 high.
    dialog_->setGeometry(int(dialogMargin), top, size.width() - 2 * int(dialogMargin),
                         size.height() - top - int(dialogMargin));
    // The finished signal covers accepting and rejecting alike. Accepting without a usable file
    // name counts as a cancel, so the callback never gets an empty path. The dialog has hidden
    // itself by the time this runs.
    connect(dialog_, &QDialog::finished, this, [this](int result) {
        const QStringList files = dialog_->selectedFiles();
        if (result != QDialog::Accepted || files.isEmpty() || files.first().isEmpty())
            finish(std::nullopt);
        else
            chosen(files.first());
    });
    setFocusProxy(dialog_);
}

// Returns the keyboard when the panel is destroyed without an answer.
FilePanel::~FilePanel()
{
    if (keyboard_)
        keyboard_->giveBack();
}

void FilePanel::present()
{
    BrandPanels::present(this);
    dialog_->show();
    keyboard_ = std::make_unique<KeyboardFocus::Loan>(this);
    dialog_->setFocus(Qt::ActiveWindowFocusReason);
}

// Opening, or saving under a new name, ends the panel at once; only saving over something that
// exists takes the detour through a question.
void FilePanel::chosen(const QString& path)
{
    if (options_.mode == Mode::open || !QFileInfo::exists(path)) {
        finish(path);
        return;
    }
    // The toolkit's own words for the question, in the user's language when it has them.
    const QString question =
        QCoreApplication::translate("QFileDialog", "%1 already exists.\nDo you want to replace it?")
            .arg(QFileInfo(path).fileName());
    // The answer comes after this method has returned, so the handler watches the panel through a
    // QPointer and holds its own copy of the path, whose original belongs to the caller's list.
    QPointer<FilePanel> self(this);
    BrandDialog::ask({question, options_.title, BrandDialog::Buttons::yesNo, std::nullopt,
                      std::nullopt, std::nullopt},
                     [self, path](bool replace) {
                         if (!self)
                             return;
                         if (replace) {
                             self->finish(path);
                             return;
                         }
                         // Another name, then: the panel shows again where it was.
                         self->dialog_->show();
                         // Showing the dialog again does not by itself put the focus back where
                         // typing goes.
                         self->dialog_->setFocus(Qt::ActiveWindowFocusReason);
                     });
}

void FilePanel::finish(std::optional<QString> path)
{
    if (finished_)
        return;
    finished_ = true;
    // A cancel leaves the remembered folder as it was. Choosing "Pictures/a.png" in the home
    // folder remembers the absolute path of Pictures.
    if (path)
        lastFolder() = QFileInfo(*path).absolutePath();
    // Back to its owner before the window goes (see DialogPanel).
    if (keyboard_)
        keyboard_->giveBack();
    hide();
    // Deferred because this usually runs inside a signal of the child dialog, which deleting the
    // panel now would destroy mid-call.
    deleteLater();
    // Taken out of the member first, so the callback runs from a local and may open another panel
    // while this one is already hidden.
    auto done = std::move(done_);
    done_ = nullptr;
    if (done)
        done(std::move(path));
}

void FilePanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    BrandPaint::drawCard(painter, rect(), 20, resolve(Brand::paper), resolve(Brand::line));
    heading_.draw(painter, headingFrame_.topLeft(), resolve(Brand::ink));
    message_.draw(painter, messageFrame_.topLeft(), resolve(Brand::ink2));
}

void FilePanel::closeEvent(QCloseEvent* event)
{
    // Closed by the window manager: the same as Cancel.
    event->accept();
    // Has no effect when a path was already delivered.
    finish(std::nullopt);
}

} // namespace zevrin
