#pragma once
// Process start. `run` is the whole of `main`: it makes the application object, reads the
// command line, hands a second launch over to the copy that already runs (which then opens the
// drawing files and the movies to edit it was given, or shows its toolbar when there are no
// movies), creates the one `AppDelegate`, runs its
// launch sequence and then the event loop until the quit guard ends it.
//
// The command line:
//   --dock      accepted for compatibility; a Linux desktop has no separate Dock mode
//   --no-tour   no first-run tour in this launch ("firstRun" is left as it is)
//   --lang      accepted and ignored
//   the first other argument beginning with "--" marks a self-test run, which never hands over
//   to a running copy (so a test can run beside the user's own copy); "--no-tour" is such an
//   argument too
//   --edit F    opens the movie F in the video editor; a launch that hands over to a running
//               copy hands F over too, and that copy opens it or brings its editor to the front
//   anything else is a file to open; only drawing files (".zevrin") are opened.

#include <QString>
#include <QStringList>

namespace zevrin {

class UserDefaults;

class AppLaunch
{
public:
    struct Options
    {
        bool dock = false;
        bool noTour = false;
        bool testRun = false;
        // Files named on the command line, made absolute against the working folder.
        QStringList files;
        // Movies named after --edit, made absolute the same way.
        QStringList edits;

        friend bool operator==(const Options&, const Options&) = default;
    };

    // The arguments after the program path.
    static Options parse(const QStringList& arguments, const QString& workingFolder);

    // Older saved toolbar lists gain the items added since: "record" after the first
    // "screenshot", "sticky" after the first "hide" (else after "screenshot"), each at the end
    // when there is no such neighbour. Each happens once ("recordButtonAdded",
    // "stickyButtonAdded"); a missing or damaged list is left alone for the toolbar's default.
    static void migrateToolbarItems(UserDefaults& settings);

    // The process: returns the exit status.
    static int run(int argc, char** argv);
};

} // namespace zevrin
