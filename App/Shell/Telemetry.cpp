#include "Shell/Telemetry.h"

// Placeholder until the usage ping lands.

namespace zevrin::Telemetry {

bool enabled()
{
    return false;
}

QString osText()
{
    return QStringLiteral("Linux 0.0.0");
}

QString installId()
{
    return {};
}

void sendDaily() {}

} // namespace zevrin::Telemetry
