#pragma once
// SIGTERM, SIGINT and SIGHUP as quit requests. The handler only writes the signal's number into
// a pipe (the one thing that is safe there); the main thread's event loop reads it and calls
// `onSignal`, so the quit runs through the quit guard like any other. One instance at a time;
// the previous handlers are put back when it goes.

#include <QObject>

#include <csignal>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace zevrin {

class QuitSignals : public QObject
{
public:
    explicit QuitSignals(std::function<void(int signal)> onSignal, QObject* parent = nullptr);
    ~QuitSignals() override;
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

private:
    void drain();

    std::function<void(int)> onSignal_;
    std::unique_ptr<QSocketNotifier> notifier_;
    struct sigaction previous_[3] = {};
};

} // namespace zevrin
