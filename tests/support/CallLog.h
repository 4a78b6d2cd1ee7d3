#pragma once
// What a callback was called with, from whichever thread calls it: a test hands `recorder()` to
// the object under test and reads copies of the values on its own thread.

#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

namespace zevrin {

template <class T> class CallLog
{
public:
    // Valid while the log lives.
    std::function<void(const T&)> recorder()
    {
        return [this](const T& value) { add(value); };
    }
    void add(const T& value)
    {
        std::lock_guard lock(mutex_);
        values_.push_back(value);
    }
    std::vector<T> values() const
    {
        std::lock_guard lock(mutex_);
        return values_;
    }
    std::size_t size() const
    {
        std::lock_guard lock(mutex_);
        return values_.size();
    }

private:
    mutable std::mutex mutex_;
    std::vector<T> values_;
};

} // namespace zevrin
