#include "PhonePen/PhonePenPage.h"

namespace zevrin::PhonePenPage {

QString page(double)
{
    return QStringLiteral("<!doctype html><title>Zevrin pen</title>");
}

} // namespace zevrin::PhonePenPage
