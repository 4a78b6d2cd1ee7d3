#pragma once
// Tells when a compositing manager starts or stops: one can do so at any time (a session's
// compositor switched off for a game, or crashed), and windows that rely on transparency must
// then change how they show. The X server reports every change of owner of the manager's
// selection (_NET_WM_CM_Sn) through XFixes, so nobody asks again and again; the answer comes
// with the event.
//
// `changed` is emitted on the main thread after the selection changed owner; read the state
// with KeyboardFocus::compositorRunning(). Not on X11 (the offscreen tests), it never emits.
// Main thread only; one shared watch lives for the whole run.

#include <QObject>

namespace zevrin {

class CompositorWatch : public QObject
{
    Q_OBJECT
public:
    static CompositorWatch& shared();

signals:
    void changed();

private:
    CompositorWatch();
    class Filter;
};

} // namespace zevrin
