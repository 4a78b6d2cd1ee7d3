#pragma once
// Points this process's sound connections at another server (a dead socket, say) for the
// lifetime of the object, then restores what was set before.

#include <cstdlib>
#include <optional>
#include <string>

namespace zevrin {

class PulseServerOverride
{
public:
    explicit PulseServerOverride(const char* server)
    {
        if (const char* old = std::getenv("PULSE_SERVER"))
            old_ = old;
        setenv("PULSE_SERVER", server, 1);
    }
    ~PulseServerOverride()
    {
        if (old_)
            setenv("PULSE_SERVER", old_->c_str(), 1);
        else
            unsetenv("PULSE_SERVER");
    }
    PulseServerOverride(const PulseServerOverride&) = delete;
    PulseServerOverride& operator=(const PulseServerOverride&) = delete;

private:
    std::optional<std::string> old_;
};

} // namespace zevrin
