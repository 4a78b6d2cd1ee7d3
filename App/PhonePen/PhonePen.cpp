#include "PhonePen/PhonePen.h"

#include "Foundation/Localization/L10n.h"

namespace zevrin {

namespace {

QString failureText(PhonePen::Failure::Kind kind)
{
    switch (kind) {
    case PhonePen::Failure::Kind::noNetwork:
        return L10n::text("This computer isn't connected to a network. Connect to Wi-Fi first.");
    case PhonePen::Failure::Kind::noPort:
        break;
    }
    return L10n::text("Zevrin couldn't open a network port for the phone.");
}

} // namespace

PhonePen::Failure::Failure(Kind kind)
    : std::runtime_error(failureText(kind).toStdString()), kind_(kind)
{
}

PhonePen::PhonePen(OverlayManager& overlay, std::function<QScreen*()> targetScreen)
    : overlay_(overlay), targetScreen_(std::move(targetScreen))
{
}

PhonePen::~PhonePen() = default;

void PhonePen::start()
{
    throw Failure(Failure::Kind::noPort);
}

void PhonePen::stop() {}

} // namespace zevrin
