#include "Shell/Updater.h"

// Placeholder until software updates land.

namespace zevrin {

Updater& Updater::shared()
{
    static Updater updater;
    return updater;
}

bool Updater::isConfigured() const
{
    return false;
}

bool Updater::automatic() const
{
    return false;
}

void Updater::setAutomatic(bool) {}

void Updater::start() {}

void Updater::checkNow() {}

} // namespace zevrin
