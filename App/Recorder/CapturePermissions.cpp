/*
 * Answers every permission query with a yes at once, through one stateless provider that all
 * callers of `system` share.
 */
#include "Recorder/CapturePermissions.h"

namespace zevrin {

namespace {

class AllowedEverywhere final : public CapturePermissions
{
public:
    Status status(CaptureDevices::Kind) override { return Status::allowed; }
    void request(CaptureDevices::Kind, std::function<void(bool)> answer) override
    {
        if (answer)
            answer(true);
    }
};

} // namespace

std::shared_ptr<CapturePermissions> CapturePermissions::system()
{
    static const auto allowed = std::make_shared<AllowedEverywhere>();
    return allowed;
}

} // namespace zevrin
