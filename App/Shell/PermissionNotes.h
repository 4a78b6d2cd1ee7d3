#pragma once
// The shell's half of the permission notes: the branded dialog that explains, before the system
// asks, why a feature needs a permission. `install` hands it to `PermissionNote`, with the
// application's store for the marks and its clock.
//
// Main thread only.

#include "Foundation/AppServices.h"
#include "Foundation/PermissionNote.h"

#include <QString>

namespace zevrin::PermissionNotes {

struct Texts
{
    QString heading;
    QString text;
    QString symbol;
};

// The English texts (translation keys) of a kind's explanation.
Texts texts(PermissionNote::Kind kind);

// Makes the branded dialog with "Continue" and "Not now" the explanation of every note. The
// services outlive the notes (the application's live for the whole run).
void install(const AppServices& services);

} // namespace zevrin::PermissionNotes
