#include "Recorder/RecorderChooser.h"

#include "Foundation/Controls/BrandSwitch.h"
#include "Foundation/Controls/ChipGroup.h"
#include "Foundation/Controls/IconBadge.h"
#include "Foundation/Controls/KeyCaps.h"
#include "Foundation/Controls/PillButton.h"
#include "Foundation/Controls/TextAudit.h"
#include "Foundation/Localization/L10n.h"
#include "Foundation/Preferences.h"
#include "Foundation/SystemFont.h"
#include "Platform/Graphics/ScreenSpace.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Settings/UserDefaults.h"
#include "Platform/X11/FloatingWindow.h"
#include "Platform/X11/KeyboardFocus.h"
#include "Platform/X11/RecordedWindows.h"
#include "Platform/X11/WindowLevels.h"
#include "Recorder/RecorderChooserControls.h"
#include "Recorder/RecorderSettingKeys.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace zevrin {

namespace {

QString cardText(const char* key)
{
    return L10n::text(QString::fromUtf8(key));
}

} // namespace

// MARK: - ChooserCard

namespace {

struct OptionRow
{
    const char* key;
    const char* symbol;
    const char* title;
    bool RecorderChoice::*field;
    double height;
    std::optional<ChooserDevices::Kind> device;
};

const OptionRow optionRows[] = {
    {"mic", "mic", "Microphone", &RecorderChoice::microphone, 54, ChooserDevices::Kind::microphone},
    {"sound", "speaker.wave.2", "System sound", &RecorderChoice::systemAudio, 40, std::nullopt},
    {"webcam", "person.crop.circle", "Webcam", &RecorderChoice::webcam, 54,
     ChooserDevices::Kind::camera},
    {"clicks", "cursorarrow.click", "Show clicks", &RecorderChoice::clicks, 40, std::nullopt},
    {"keys", "keyboard", "Show shortcuts you press", &RecorderChoice::keys, 40, std::nullopt},
    {"prompter", "text.alignleft", "Teleprompter", &RecorderChoice::prompter, 40, std::nullopt},
};

RecorderChoice::Kind kindOfTile(int index)
{
    return index == 2   ? RecorderChoice::Kind::region
           : index == 1 ? RecorderChoice::Kind::window
                        : RecorderChoice::Kind::screen;
}

} // namespace

ChooserCard::ChooserCard(ChooserDevices& devices, UserDefaults& settings, RecorderChoice choice,
                         std::vector<PickableWindow> windows, RecorderChooser::Events events,
                         QWidget* parent)
    : BrandView(parent), devices_(devices), settings_(settings), choice_(choice),
      windows_(std::move(windows)), events_(std::move(events))
{
    setFocusPolicy(Qt::StrongFocus);
    tiles_ = new TileGroup({{QStringLiteral("display"), cardText("Screen")},
                            {QStringLiteral("macwindow"), cardText("Window")},
                            {QStringLiteral("rectangle.dashed"), cardText("Region")}},
                           int(choice_.kind), this);
    QPointer<ChooserCard> self(this);
    tiles_->onChange = [self](int index) {
        if (!self)
            return;
        self->choice_.kind = kindOfTile(index);
        if (self->events_.kind)
            self->events_.kind(self->choice_.kind);
        if (self)
            self->rebuild();
    };
    build();
    cameraInUse_ = cameraID();
    deviceWatch_ = devices_.watch();
    if (deviceWatch_) {
        // The watch is the card's own: its notices end with the card.
        deviceWatch_->onChange = [this] { devicesChanged(); };
    }
}

std::optional<QString> ChooserCard::cameraID() const
{
    const auto camera = devices_.current(ChooserDevices::Kind::camera);
    return camera ? std::optional(camera->uniqueID) : std::nullopt;
}

double ChooserCard::addText(const QString& key, double sizePoints, QFont::Weight weight, QPointF at,
                            double width, const Brand::DynamicColor& color)
{
    WrappedText text(L10n::text(key), systemFont(sizePoints, weight), width);
    const double h = std::ceil(text.size().height());
    texts_.push_back({std::move(text), at, &color});
    return h;
}

void ChooserCard::build()
{
    constexpr double left = 22;
    constexpr double column = 356;
    QPointer<ChooserCard> self(this);
    const auto keep = [this](QWidget* w) {
        built_.push_back(w);
        w->show();
        return w;
    };

    keep(new IconBadge(QStringLiteral("record.circle"), 36, this))->setGeometry(22, 22, 36, 36);
    // The title keeps its one line: a long translation gets a smaller font.
    const BrandText title =
        BrandText{cardText("Record the screen"), systemFont(16, QFont::DemiBold), QColor()}.fitted(
            308, 12);
    texts_.push_back({WrappedText(title.text, title.font, 308), QPointF(70, 21), &Brand::ink});
    const double h = addText(QStringLiteral("Set it up, then press Start. The dimmed part is not "
                                            "recorded."),
                             12, QFont::Normal, QPointF(70, 43), 308, Brand::mute);
    double y = std::max(h + 21, 36.0) + 16 + 22;

    tiles_->setGeometry(int(left), int(y), int(column), 76);
    tiles_->layoutTiles();
    tiles_->show();
    y += 86;

    double block = 0;
    if (choice_.kind == RecorderChoice::Kind::window) {
        auto* rows = new WindowRows(windows_, column, this);
        rows->QWidget::move(int(left), int(y));
        rows->onChoose = [self](const PickableWindow& window) {
            if (!self)
                return;
            self->chosenWindow_ = window;
            self->updateStart();
            if (self->events_.window)
                self->events_.window(window);
        };
        rows->choose(chosenWindow_ ? std::optional(chosenWindow_->id) : std::nullopt);
        keep(rows);
        list_ = rows;
        block = rows->height();
    } else {
        list_ = nullptr;
        block = addText(choice_.kind == RecorderChoice::Kind::screen
                            ? QStringLiteral("The bright screen is recorded. Click another "
                                             "screen to switch.")
                            : QStringLiteral("Drag the box to move it, its dots to resize, or "
                                             "draw a new one."),
                        12, QFont::Normal, QPointF(left, y), column, Brand::mute);
    }
    y += block + 8;

    bool first = true;
    for (const OptionRow& row : optionRows) {
        const double rowHeight = row.height;
        if (!first)
            hairLines_.push_back(y);
        first = false;
        symbols_.push_back({QString::fromUtf8(row.symbol), QPointF(left + 10, y + rowHeight / 2)});
        const BrandText rowTitle =
            BrandText{cardText(row.title), systemFont(13, QFont::Medium), QColor()}.fitted(266, 10);
        texts_.push_back({WrappedText(rowTitle.text, rowTitle.font, 266),
                          QPointF(52, y + (row.device ? 10 : 11)), &Brand::ink});
        if (row.device) {
            auto* line = new DeviceLine(devices_, *row.device, 262, this);
            line->move(54, int(y + 29));
            if (*row.device == ChooserDevices::Kind::camera) {
                line->onPick = [self] {
                    if (self)
                        self->devicesChanged();
                };
            }
            keep(line);
            deviceLines_[*row.device] = line;
        }
        auto* toggle = new BrandSwitch(choice_.*row.field, this);
        toggle->setGeometry(332, int(y + (rowHeight - 26) / 2), 46, 26);
        const QString key = QString::fromUtf8(row.key);
        toggle->onChange = [self, key](bool on) {
            if (self)
                self->switched(key, on);
        };
        keep(toggle);
        switches_[key] = toggle;
        y += rowHeight;

        if (key == QLatin1String("webcam") && choice_.webcam) {
            const CamShape stored = settings_.get(RecorderSettingKeys::webcamShape);
            auto* chips = new ChipGroup(
                {cardText("Circle"), cardText("Square"), cardText("Wide"), cardText("Tall")},
                rawValue(stored), this);
            const double right = chips->rects().empty() ? 0 : chips->rects().back().right();
            chips->setGeometry(52, int(y - 4), int(std::ceil(right)), 30);
            chips->onChange = [self, &settings = settings_](int index) {
                settings.set(RecorderSettingKeys::webcamShape,
                             camShapeFromRawValue(index).value_or(CamShape::circle));
                if (self && self->events_.shape)
                    self->events_.shape(index);
            };
            keep(chips);
            y += 32;
            y += addText(QStringLiteral("Your camera is on the screen: drag it where you want "
                                        "it, drag its corner to resize."),
                         11.5, QFont::Normal, QPointF(52, y), 326, Brand::mute) +
                 8;
        }
        if (key == QLatin1String("prompter") && choice_.prompter) {
            y += addText(QStringLiteral("Type or paste your script in the card at the top of "
                                        "the screen. It scrolls when the recording starts."),
                         11.5, QFont::Normal, QPointF(52, y - 4), 326, Brand::mute) +
                 4;
        }
    }

    y += 14;
    auto* caps = new KeyCaps({QStringLiteral("⌃"), QStringLiteral("⌥"), QStringLiteral("R")}, this);
    caps->setToolTip(cardText("Start and stop recording from anywhere"));
    keep(caps);

    auto* startButton = new PillButton(
        cardText("Start recording"), PillButton::Style::primary,
        [self] {
            if (self)
                self->start();
        },
        this);
    auto* cancel = new PillButton(
        cardText("Cancel"), PillButton::Style::secondary,
        [self] {
            if (self && self->events_.cancel)
                self->events_.cancel();
        },
        this);
    const double startWidth = std::max(std::ceil(QFontMetricsF(systemFont(13, QFont::DemiBold))
                                                     .horizontalAdvance(startButton->title())) +
                                           40,
                                       140.0);
    // The Cancel button grows for a longer translation rather than cut its title.
    const double cancelWidth = std::max(92.0, double(cancel->sizeHint().width()));
    const double cancelLeft = 378 - startWidth - 10 - cancelWidth;
    const int capsWidth = caps->sizeHint().width();
    if (cancelLeft < left + capsWidth + 12) {
        // Longer titles leave no room beside the shortcut: it gets a line of its own above.
        caps->setGeometry(int(left), int(y), capsWidth, 26);
        y += 26 + 12;
    } else {
        caps->setGeometry(int(left), int(y + 6), capsWidth, 26);
    }
    startButton->setGeometry(int(378 - startWidth), int(y), int(startWidth), 38);
    cancel->setGeometry(int(cancelLeft), int(y), int(cancelWidth), 38);
    keep(startButton);
    keep(cancel);
    startButton_ = startButton;
    cancelButton_ = cancel;
    updateStart();
    resize(int(cardWidth), int(y + 60));
}

void ChooserCard::rebuild()
{
    for (QWidget* w : built_)
        w->deleteLater();
    for (QWidget* w : built_)
        w->hide();
    built_.clear();
    texts_.clear();
    symbols_.clear();
    hairLines_.clear();
    switches_.clear();
    deviceLines_.clear();
    list_ = nullptr;
    startButton_ = nullptr;
    cancelButton_ = nullptr;
    build();
    if (onResize)
        onResize(size());
    update();
}

void ChooserCard::updateStart()
{
    if (!startButton_)
        return;
    const bool ready = choice_.kind != RecorderChoice::Kind::window || chosenWindow_.has_value();
    startButton_->setEnabled(ready);
    // The button draws the same enabled or not; the card dims it to say it cannot start yet.
    if (ready) {
        startButton_->setGraphicsEffect(nullptr);
    } else if (!startButton_->graphicsEffect()) {
        auto* effect = new QGraphicsOpacityEffect(startButton_);
        effect->setOpacity(0.4);
        startButton_->setGraphicsEffect(effect);
    }
}

void ChooserCard::switched(const QString& key, bool on)
{
    if (key == QLatin1String("mic"))
        choice_.microphone = on;
    else if (key == QLatin1String("sound"))
        choice_.systemAudio = on;
    else if (key == QLatin1String("webcam"))
        choice_.webcam = on;
    else if (key == QLatin1String("clicks"))
        choice_.clicks = on;
    else if (key == QLatin1String("keys"))
        choice_.keys = on;
    else if (key == QLatin1String("prompter"))
        choice_.prompter = on;

    QPointer<ChooserCard> self(this);
    if (key == QLatin1String("mic") && events_.microphone)
        events_.microphone(on);
    if (key == QLatin1String("webcam")) {
        if (events_.webcam)
            events_.webcam(on);
        if (self)
            rebuild();
    }
    if (key == QLatin1String("prompter")) {
        if (events_.prompter)
            events_.prompter(on);
        if (self)
            rebuild();
    }
}

void ChooserCard::start()
{
    if (choice_.kind == RecorderChoice::Kind::window && !chosenWindow_) {
        QApplication::beep();
        return;
    }
    if (events_.start)
        events_.start(choice_);
}

void ChooserCard::setWindow(std::optional<PickableWindow> window)
{
    chosenWindow_ = std::move(window);
    if (list_)
        list_->choose(chosenWindow_ ? std::optional(chosenWindow_->id) : std::nullopt);
    updateStart();
}

void ChooserCard::turnOffMicrophone()
{
    choice_.microphone = false;
    if (BrandSwitch* mic = switchFor(QStringLiteral("mic")))
        mic->setOn(false);
}

void ChooserCard::turnOffWebcam()
{
    if (!choice_.webcam)
        return;
    choice_.webcam = false;
    rebuild();
}

void ChooserCard::turnOffPrompter()
{
    if (!choice_.prompter)
        return;
    choice_.prompter = false;
    rebuild();
}

void ChooserCard::devicesChanged()
{
    for (auto& [kind, line] : deviceLines_) {
        if (line)
            line->refresh();
    }
    const std::optional<QString> now = cameraID();
    if (now == cameraInUse_)
        return;
    cameraInUse_ = now;
    if (events_.camera)
        events_.camera();
}

BrandSwitch* ChooserCard::switchFor(const QString& key) const
{
    const auto it = switches_.find(key);
    return it == switches_.end() ? nullptr : it->second.data();
}

DeviceLine* ChooserCard::deviceLine(ChooserDevices::Kind kind) const
{
    const auto it = deviceLines_.find(kind);
    return it == deviceLines_.end() ? nullptr : it->second.data();
}

void ChooserCard::keyPressEvent(QKeyEvent* event)
{
    const auto selectTile = [this](int index) {
        if (index < 0 || index >= tiles_->count() || index == tiles_->selected())
            return;
        tiles_->setSelected(index);
        if (tiles_->onChange)
            tiles_->onChange(index);
    };
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        start();
        break;
    case Qt::Key_Escape:
        if (events_.cancel)
            events_.cancel();
        break;
    case Qt::Key_Left:
        selectTile(tiles_->selected() - 1);
        break;
    case Qt::Key_Right:
        selectTile(tiles_->selected() + 1);
        break;
    case Qt::Key_Down:
        if (list_)
            list_->move(+1);
        break;
    case Qt::Key_Up:
        if (list_)
            list_->move(-1);
        break;
    default:
        BrandView::keyPressEvent(event);
        return;
    }
    event->accept();
}

void ChooserCard::mousePressEvent(QMouseEvent* event)
{
    // The card is moved by its background.
    dragOffset_ = event->globalPosition() - QPointF(window()->pos());
    event->accept();
}

void ChooserCard::mouseMoveEvent(QMouseEvent* event)
{
    if ((event->buttons() & Qt::LeftButton) && window() != this)
        window()->move((event->globalPosition() - dragOffset_).toPoint());
}

void ChooserCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    BrandPaint::drawCard(painter, rect(), 18, resolve(Brand::paper), resolve(Brand::edge));
    for (double y : hairLines_)
        painter.fillRect(QRectF(22, y, 356, 1), resolve(Brand::line));
    for (const Symbol& symbol : symbols_)
        BrandPaint::drawSymbol(painter, symbol.name, symbol.centre, 14, QFont::Medium,
                               resolve(Brand::ink2));
    for (const Text& text : texts_)
        text.text.draw(painter, text.at, resolve(*text.color));
}

// MARK: - ChooserPanel

class ChooserPanel : public QWidget
{
public:
    ChooserPanel(ChooserCard* card, WindowLevels& levels) : card_(card), levels_(levels)
    {
        FloatingWindow::make(this, RecorderChooser::level);
        FloatingWindow::followPaintedShape(this);
        card_->setParent(this);
        card_->move(0, 0);
        resize(card_->size());
        setFocusProxy(card_);
    }
    ~ChooserPanel() override { giveBack(); }

    void present()
    {
        RecordedWindows::setSharingType(this, SharingType::none);
        show();
        levels_.raise(this);
        keyboard_ = std::make_unique<KeyboardFocus::Loan>(this);
        card_->setFocus(Qt::ActiveWindowFocusReason);
        Log::debug(std::string("recorder: setup open, key ") +
                   (KeyboardFocus::current() == std::uint32_t(winId()) ? "true" : "false"));
    }

    void giveBack()
    {
        // Back to its owner before the window goes: unmapped first, the focus would fall to the
        // root and the loan could no longer tell that nobody else took it.
        if (keyboard_)
            keyboard_->giveBack();
        keyboard_.reset();
    }

private:
    QPointer<ChooserCard> card_;
    WindowLevels& levels_;
    std::unique_ptr<KeyboardFocus::Loan> keyboard_;
};

// MARK: - RecorderChooser

RecorderChooser::RecorderChooser(ChooserDevices& devices, UserDefaults& settings,
                                 WindowLevels& levels)
    : devices_(devices), settings_(settings), levels_(levels)
{
}

RecorderChooser::~RecorderChooser()
{
    close();
}

void RecorderChooser::show(QScreen* screen, Choice choice, std::vector<PickableWindow> windows,
                           Events events)
{
    close();
    auto* card =
        new ChooserCard(devices_, settings_, choice, std::move(windows), std::move(events));
    panel_ = std::make_unique<ChooserPanel>(card, levels_);
    card_ = card;
    QPointer<QWidget> panel(panel_.get());
    card->onResize = [panel](QSize size) {
        if (!panel)
            return;
        // The top-left corner stays where it is.
        panel->resize(size);
        panel->repaint();
    };
    if (screen != nullptr) {
        // 32 points in from the right of the usable area, 60 above its middle.
        const QRect area = screen->availableGeometry();
        panel_->move(area.right() + 1 - card->width() - 32,
                     area.center().y() - card->height() / 2 - 60);
    }
    panel_->present();
}

void RecorderChooser::close()
{
    if (!panel_)
        return;
    // The card may be closing from one of its own buttons: its window goes once that returns.
    ChooserPanel* panel = panel_.release();
    panel->giveBack();
    panel->hide();
    panel->deleteLater();
    card_ = nullptr;
}

void RecorderChooser::setWindow(std::optional<PickableWindow> window)
{
    if (card_)
        card_->setWindow(std::move(window));
}

void RecorderChooser::turnOffMicrophone()
{
    if (card_)
        card_->turnOffMicrophone();
}

void RecorderChooser::turnOffWebcam()
{
    if (card_)
        card_->turnOffWebcam();
}

void RecorderChooser::turnOffPrompter()
{
    if (card_)
        card_->turnOffPrompter();
}

void RecorderChooser::devicesChanged()
{
    if (card_)
        card_->devicesChanged();
}

QWidget* RecorderChooser::panel() const
{
    return panel_.get();
}

ChooserCard* RecorderChooser::card() const
{
    return card_;
}

// MARK: - Label check

namespace {

// Devices with the long names real hardware reports.
class SampleDevices final : public ChooserDevices
{
public:
    std::vector<Device> all(Kind kind) const override { return {*current(kind)}; }
    std::optional<Device> current(Kind kind) const override
    {
        return kind == Kind::camera
                   ? Device{QStringLiteral("usb-0000:00:14.0-5"),
                            QStringLiteral("Integrated Camera: Integrated C")}
                   : Device{QStringLiteral("alsa_input.pci-0000_00_1f.3.analog-stereo"),
                            QStringLiteral("Built-in Audio Analog Stereo")};
    }
    std::optional<Device> chosen(Kind) const override { return std::nullopt; }
    std::optional<QString> savedID(Kind) const override { return std::nullopt; }
    void setSavedID(std::optional<QString>, Kind) override {}
};

const bool chooserLabelsRegistered =
    LabelSurfaces::add(QStringLiteral("recorder setup"), [](const AppServices& services) {
        struct Shown
        {
            SampleDevices devices;
            std::unique_ptr<ChooserCard> card;
        };
        auto shown = std::make_shared<Shown>();
        auto card = [shown, &settings = services.settings](RecorderChoice choice) {
            return [shown, &settings, choice] {
                const std::vector<PickableWindow> windows = {
                    {1, Rect(0, 0, 800, 600), QStringLiteral("Text Editor"),
                     QStringLiteral("notes.txt — a rather long document title"), 100},
                    {2, Rect(0, 0, 800, 600), QStringLiteral("Files"), QStringLiteral("Home"),
                     101}};
                shown->card = std::make_unique<ChooserCard>(shown->devices, settings, choice,
                                                            windows, RecorderChooser::Events{});
                return static_cast<QWidget*>(shown->card.get());
            };
        };
        RecorderChoice screen;
        RecorderChoice window;
        window.kind = RecorderChoice::Kind::window;
        RecorderChoice everything;
        everything.kind = RecorderChoice::Kind::region;
        everything.webcam = true;
        everything.prompter = true;
        return LabelSurface{
            shown,
            {{QStringLiteral("screen"), card(screen)},
             {QStringLiteral("window"), card(window)},
             {QStringLiteral("region with webcam and teleprompter"), card(everything)}}};
    });

} // namespace

} // namespace zevrin
