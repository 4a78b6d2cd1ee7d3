#pragma once
// The setup card's own views: the kind tiles, the window list, the device line, and the card
// and its window that hold them. Private to RecorderChooser; declared here so that tests can
// reach them. Each reports through an optional callback, holds the card only weakly, and takes
// the first click although the card's window never activates the application.
//
// By job: the controls are in RecorderChooserControls.cpp, the card that builds and answers
// them in RecorderChooserCard.cpp, and the card's floating window and the chooser that shows
// it in RecorderChooser.cpp.
//
// Main thread only.

#include "Foundation/Controls/BrandControls.h"
#include "Foundation/Controls/BrandSwitch.h"
#include "Foundation/Controls/PillButton.h"
#include "Recorder/RecorderChooser.h"

#include <QIcon>
#include <QPointer>

#include <map>

namespace zevrin {

// Three tiles (symbol and title) of which one is selected, like radio buttons.
class TileGroup : public BrandView
{
    Q_OBJECT
public:
    struct Item
    {
        QString symbol;
        QString title;
    };

    TileGroup(std::vector<Item> items, int selected, QWidget* parent = nullptr);
    int selected() const { return selected_; }
    // Shows another selection; raises nothing.
    void setSelected(int index);
    int count() const { return int(items_.size()); }
    // Another tile was clicked.
    std::function<void(int)> onChange;
    // Lays the tiles across the bounds, 10 apart.
    void layoutTiles();
    const std::vector<QRectF>& rects() const { return rects_; }
    std::optional<int> tileAt(QPointF point) const;
    std::optional<int> hovered() const { return hovered_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    std::vector<Item> items_;
    int selected_;
    std::vector<QRectF> rects_;
    std::optional<int> hovered_;
};

// The windows that can be recorded, five rows visible, scrolled by the wheel.
class WindowRows : public BrandView
{
    Q_OBJECT
public:
    static constexpr int visibleRows = 5;
    static constexpr double rowHeight = 40;
    static constexpr double ownerMaxWidth = 130;

    WindowRows(std::vector<PickableWindow> windows, double width, QWidget* parent = nullptr);
    // Highlights the window with that id, scrolled into view; nothing (or an id not listed)
    // clears the highlight. Raises nothing.
    void choose(std::optional<std::uint32_t> id);
    // Highlights the next (+1) or previous (−1) window and reports it. (Hides QWidget::move:
    // place the list with QWidget::move.)
    void move(int step);
    // The row index under a y position.
    std::optional<int> row(double y) const;
    // Scrolls by whole rows: positive is down the list.
    void scroll(int rows);

    std::optional<int> chosen() const { return chosen_; }
    std::optional<int> hovered() const { return hovered_; }
    int top() const { return top_; }
    std::function<void(const PickableWindow&)> onChoose;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    std::vector<PickableWindow> windows_;
    std::vector<QIcon> icons_;
    std::optional<int> chosen_;
    std::optional<int> hovered_;
    int top_ = 0;
};

// The name of the camera or microphone in use with a down arrow; a click opens the menu of
// devices and stores the pick.
class DeviceLine : public BrandView
{
    Q_OBJECT
public:
    static constexpr double lineHeight = 15;

    struct Entry
    {
        QString title;
        std::optional<QString> id; // none: "System default"
        bool checked = false;
        bool enabled = true;
        bool separator = false;
    };

    DeviceLine(ChooserDevices& devices, ChooserDevices::Kind kind, double maxWidth,
               QWidget* parent = nullptr);
    ChooserDevices::Kind kind() const { return kind_; }
    const QString& name() const { return name_; }
    // Reads the device in use again and sizes the line to it.
    void refresh();
    // What the menu offers now.
    std::vector<Entry> menuEntries() const;
    // A menu item was chosen.
    void pick(const Entry& entry);
    // Called after a pick that changed the stored device.
    std::function<void()> onPick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QString arrowText() const;

    ChooserDevices& devices_;
    ChooserDevices::Kind kind_;
    double maxWidth_;
    QString name_;
    bool hovered_ = false;
};

// The card itself: header, kind tiles, the window list or a hint, the option rows, the
// shortcut and the Start and Cancel buttons. Rebuilt whole when the kind, the webcam or the
// teleprompter changes; the panel follows its size with the top-left corner fixed.
class ChooserCard : public BrandView
{
    Q_OBJECT
public:
    static constexpr double cardWidth = 400;

    // The webcam's shape is read from and stored in `settings`.
    ChooserCard(ChooserDevices& devices, UserDefaults& settings, RecorderChoice choice,
                std::vector<PickableWindow> windows, RecorderChooser::Events events,
                QWidget* parent = nullptr);

    const RecorderChoice& choice() const { return choice_; }
    const std::optional<PickableWindow>& chosenWindow() const { return chosenWindow_; }
    void setWindow(std::optional<PickableWindow> window);
    void turnOffMicrophone();
    void turnOffWebcam();
    void turnOffPrompter();
    void devicesChanged();
    // The Start button, Return and Enter.
    void start();

    TileGroup* tiles() const { return tiles_; }
    WindowRows* list() const { return list_; }
    PillButton* startButton() const { return startButton_; }
    PillButton* cancelButton() const { return cancelButton_; }
    BrandSwitch* switchFor(const QString& key) const;
    DeviceLine* deviceLine(ChooserDevices::Kind kind) const;

    std::function<void(QSize)> onResize;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    struct Text
    {
        WrappedText text;
        QPointF at;
        const Brand::DynamicColor* color;
    };
    struct Symbol
    {
        QString name;
        QPointF centre;
    };

    void build();
    void rebuild();
    void updateStart();
    void switched(const QString& key, bool on);
    double addText(const QString& key, double sizePoints, QFont::Weight weight, QPointF at,
                   double width, const Brand::DynamicColor& color);
    std::optional<QString> cameraID() const;

    ChooserDevices& devices_;
    UserDefaults& settings_;
    RecorderChoice choice_;
    std::vector<PickableWindow> windows_;
    RecorderChooser::Events events_;
    std::optional<PickableWindow> chosenWindow_;
    TileGroup* tiles_ = nullptr;
    QPointer<WindowRows> list_;
    QPointer<PillButton> startButton_;
    QPointer<PillButton> cancelButton_;
    std::map<QString, QPointer<BrandSwitch>> switches_;
    std::map<ChooserDevices::Kind, QPointer<DeviceLine>> deviceLines_;
    std::vector<QWidget*> built_;
    std::vector<Text> texts_;
    std::vector<Symbol> symbols_;
    std::vector<double> hairLines_;
    std::optional<QString> cameraInUse_;
    // Devices plugged in or out while the card lives; it goes with the card.
    std::unique_ptr<DeviceWatch> deviceWatch_;
    QPointF dragOffset_;
};

} // namespace zevrin
