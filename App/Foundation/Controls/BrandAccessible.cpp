/*
 * Gives Qt's accessibility framework an interface for each of four hand-painted controls.
 * `install` registers `factory`, which Qt calls with an object and which picks the interface by
 * the object's type. The switch and the pill button get their own classes, whose actions go
 * through the control's own `press`; the chip group and key caps need only a role.
 */
#include "Foundation/Controls/BrandAccessible.h"

#include "Foundation/Controls/BrandSwitch.h"
#include "Foundation/Controls/ChipGroup.h"
#include "Foundation/Controls/KeyCaps.h"
#include "Foundation/Controls/PillButton.h"

#include <QAccessibleWidget>

#include <mutex>

namespace zevrin::BrandAccessible {

namespace {

class SwitchAccessible : public QAccessibleWidget
{
public:
    explicit SwitchAccessible(BrandSwitch* control)
        : QAccessibleWidget(control, QAccessible::CheckBox)
    {
    }

    QAccessible::State state() const override
    {
        // Starts from the base state so that flags such as focused or disabled are kept, and adds
        // only the check marks.
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = control()->isOn();
        return s;
    }
    QString text(QAccessible::Text t) const override
    {
        // The on/off state is also offered as the value text; other kinds of text come from the
        // base class.
        if (t == QAccessible::Value)
            return control()->isOn() ? QStringLiteral("1") : QStringLiteral("0");
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override { return {pressAction(), toggleAction()}; }
    void doAction(const QString& name) override
    {
        // Both offered names lead to the same `press`, and any other name is ignored.
        if (name == pressAction() || name == toggleAction())
            control()->press();
    }

private:
    // The cast holds because the constructor accepts nothing but a `BrandSwitch`.
    BrandSwitch* control() const { return static_cast<BrandSwitch*>(widget()); }
};

class PillAccessible : public QAccessibleWidget
{
public:
    explicit PillAccessible(PillButton* button) : QAccessibleWidget(button, QAccessible::Button) {}

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override
    {
        if (name == pressAction())
            static_cast<PillButton*>(widget())->press();
    }
};

QAccessibleInterface* factory(const QString& className, QObject* object)
{
    // The object itself is tested rather than its class name, so a subclass of one of these
    // controls gets the same interface. Qt takes ownership of the interface returned.
    Q_UNUSED(className);
    if (auto* control = qobject_cast<BrandSwitch*>(object))
        return new SwitchAccessible(control);
    if (auto* button = qobject_cast<PillButton*>(object))
        return new PillAccessible(button);
    if (auto* chips = qobject_cast<ChipGroup*>(object))
        return new QAccessibleWidget(chips, QAccessible::Grouping);
    if (auto* caps = qobject_cast<KeyCaps*>(object))
        return new QAccessibleWidget(caps, QAccessible::StaticText);
    // Null tells Qt that this factory does not handle the object, so it goes on looking elsewhere.
    return nullptr;
}

} // namespace

void install()
{
    // Every `BrandView` constructor calls `install`; the flag lets only the first call register
    // the factory, even when calls come from several threads.
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(factory); });
}

} // namespace zevrin::BrandAccessible
