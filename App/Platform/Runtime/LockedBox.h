#pragma once
// A value shared between threads behind one mutex. Values go in and come out as copies, so no
// reference escapes the lock; `with` runs a short function on the value itself while holding
// it (never call back into the box from there).

#include <mutex>
#include <type_traits>
#include <utility>

namespace zevrin {

template <class T> class LockedBox
{
public:
    LockedBox() = default;
    explicit LockedBox(T value) : value_(std::move(value)) {}
    LockedBox(const LockedBox&) = delete;
    LockedBox& operator=(const LockedBox&) = delete;

    T get() const
    {
        std::lock_guard lock(mutex_);
        return value_;
    }

    void set(T value)
    {
        std::lock_guard lock(mutex_);
        value_ = std::move(value);
    }

    // Returns the previous value.
    T exchange(T value)
    {
        std::lock_guard lock(mutex_);
        std::swap(value_, value);
        return value;
    }

    template <class Fn> std::invoke_result_t<Fn, T&> with(Fn&& fn)
    {
        std::lock_guard lock(mutex_);
        return std::forward<Fn>(fn)(value_);
    }

    template <class Fn> std::invoke_result_t<Fn, const T&> with(Fn&& fn) const
    {
        std::lock_guard lock(mutex_);
        return std::forward<Fn>(fn)(std::as_const(value_));
    }

private:
    mutable std::mutex mutex_;
    T value_{};
};

} // namespace zevrin
