#include "Shell/LoginItem.h"

// Placeholder until open at login lands.

namespace zevrin::LoginItem {

bool isOn()
{
    return false;
}

void set(bool) {}

} // namespace zevrin::LoginItem
