#pragma once
// A pointer to an interface of a QObject that turns null once the object is gone: what undo
// steps, late answers and the sticky-ink engine hold of a canvas, which they never keep alive.
// Main thread only, as QPointer is.

#include <QObject>
#include <QPointer>

namespace zevrin {

template <class T> class Guarded
{
public:
    Guarded() = default;
    // `lifetime` is the object that `object` lives and dies with.
    Guarded(T* object, QObject* lifetime) : object_(object), lifetime_(lifetime) {}

    T* get() const { return lifetime_ ? object_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    T* object_ = nullptr;
    QPointer<QObject> lifetime_;
};

} // namespace zevrin
