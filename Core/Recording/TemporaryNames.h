#pragma once
// The names files are written under before they are moved to their own, and the one rule that
// tells such a file from the user's. Every writer takes its temporary name from here and the
// launch sweep of the recordings folder asks `kindOf`, so the two can never drift apart.
//
// Each name carries a new random id in the 36-character UUID form, so two writers never meet:
//  - a recording's movies, in the recordings folder: ".recording-<id>.mp4" (the main movie),
//    ".clean-<id>.mov" (the copy without the drawn pointer) and ".cam-<id>.mov" (the webcam);
//  - any other file on its way to a name, in the folder of that name: ".saving-<id>" plus the
//    final name's extension (a file written whole, a mix, an edited copy, a file copied in from
//    another file system);
//  - the GIF writer's intermediate files, in the system's temporary folder: "zevrin-gif-<id>"
//    plus an extension;
//  - a rename done in two steps, in the folder of the file: ".renaming-<id>-<old name>".
// All but the GIF writer's begin with a dot, so a file manager hides them.
//
// Earlier versions also wrote "." + final name + ".saving-" + six characters; such files may
// still lie on users' disks after a crash and are recognised as `saving`.
//
// Plain functions of names; any thread.

#include <string>
#include <string_view>

namespace zevrin::TemporaryNames {

enum class Kind {
    none,      // not one of ours
    recording, // a recording's main movie
    sideMovie, // a recording's copy without the pointer, or its webcam movie
    saving,    // a file on its way to its name
    gifWork,   // the GIF writer's intermediate file
    renaming,  // the middle of a two-step rename
};

// A new random id: 36 characters, lower-case hexadecimal in groups of 8-4-4-4-12 (version 4).
std::string newId();

std::string recording();   // ".recording-<id>.mp4"
std::string cleanCopy();   // ".clean-<id>.mov"
std::string webcamMovie(); // ".cam-<id>.mov"
// ".saving-<id>" + the extension of `finalName` (with its dot; none when it has none).
std::string saving(std::string_view finalName);
// "zevrin-gif-<id>." + `extension` (given without its dot).
std::string gifWork(std::string_view extension);
// ".renaming-<id>-" + `oldName`.
std::string renaming(std::string_view oldName);

// What `fileName` (a name, not a path) is. Compares case-sensitively.
Kind kindOf(std::string_view fileName);

} // namespace zevrin::TemporaryNames
