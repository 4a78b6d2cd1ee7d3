#pragma once
// Clang's thread-safety analysis: fields say which lock guards them and the compiler checks every
// access in the Clang build (-Wthread-safety). GCC ignores the attributes. std::mutex carries no
// annotations in libstdc++, so guarded state uses `Mutex` and `MutexLock` from here.

#include <condition_variable>
#include <mutex>

#if defined(__clang__)
#define ZEVRIN_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define ZEVRIN_THREAD_ANNOTATION(x)
#endif

#define ZEVRIN_CAPABILITY(x) ZEVRIN_THREAD_ANNOTATION(capability(x))
#define ZEVRIN_SCOPED_CAPABILITY ZEVRIN_THREAD_ANNOTATION(scoped_lockable)
#define ZEVRIN_GUARDED_BY(x) ZEVRIN_THREAD_ANNOTATION(guarded_by(x))
#define ZEVRIN_PT_GUARDED_BY(x) ZEVRIN_THREAD_ANNOTATION(pt_guarded_by(x))
#define ZEVRIN_REQUIRES(...) ZEVRIN_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define ZEVRIN_EXCLUDES(...) ZEVRIN_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define ZEVRIN_ACQUIRE(...) ZEVRIN_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define ZEVRIN_RELEASE(...) ZEVRIN_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define ZEVRIN_NO_THREAD_SAFETY_ANALYSIS ZEVRIN_THREAD_ANNOTATION(no_thread_safety_analysis)

namespace zevrin {

class ZEVRIN_CAPABILITY("mutex") Mutex
{
public:
    void lock() ZEVRIN_ACQUIRE() { mutex_.lock(); }
    void unlock() ZEVRIN_RELEASE() { mutex_.unlock(); }
    // For condition variables, which need the standard type.
    std::mutex& native() { return mutex_; }

private:
    std::mutex mutex_;
};

class ZEVRIN_SCOPED_CAPABILITY MutexLock
{
public:
    explicit MutexLock(Mutex& mutex) ZEVRIN_ACQUIRE(mutex) : lock_(mutex.native()) {}
    ~MutexLock() ZEVRIN_RELEASE() {}
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;
    // Waiting gives the lock up and takes it back before returning, so the analysis may keep
    // treating it as held.
    template <class Predicate> void wait(std::condition_variable& cv, Predicate predicate)
    {
        cv.wait(lock_, predicate);
    }
    template <class Duration, class Predicate>
    bool waitFor(std::condition_variable& cv, Duration duration, Predicate predicate)
    {
        return cv.wait_for(lock_, duration, predicate);
    }

private:
    std::unique_lock<std::mutex> lock_;
};

} // namespace zevrin
