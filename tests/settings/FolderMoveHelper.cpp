// A second process for the folder-move tests: holds the move lock, runs the move, or shows the
// settings path and record as a fresh process sees them.
#include "settings/AppSettings.h"
#include "settings/FolderMove.h"
#include "settings/SettingsLocation.h"

#include <iostream>

using namespace quirkstave;

namespace
{
void print (const juce::String& line)
{
    std::cout << line << std::endl;
}

void printResult (const AppDataMoveResult& r)
{
    print (juce::String ("maker=") + (r.usesMakerFolders ? "1" : "0") + " copied=" + (r.copied ? "1" : "0")
           + " late=" + (r.foundMarkerLate ? "1" : "0") + " timeout=" + (r.lockTimedOut ? "1" : "0"));
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    const auto mode = args[0];
    const auto lockName = args[1];

    if (mode == "hold" || mode == "migrate-slow")
    {
        {
            const ScopedFolderMoveLock lock ({lockName, 10000});

            if (! lock.isHeld ())
            {
                print ("nolock");
                return 2;
            }

            print ("locked");

            // Held until the test creates the release file; bounded so that a failed test cannot
            // leave this process behind.
            const juce::File release (args[2]);

            for (int waited = 0; ! release.exists () && waited < 60000; waited += 5)
                juce::Thread::sleep (5);

            if (mode == "migrate-slow")
                printResult (migrateAppDataFolderLocked ());
        }

        print ("released");
        return 0;
    }

    if (mode == "migrate")
    {
        printResult (migrateAppDataFolder ({lockName, 20000}));
        return 0;
    }

    if (mode == "paths")
    {
        setFolderMoveLock ({lockName, 15000});
        print ("settings=" + settingsFilePath ().getFullPathName ());
        print ("suffix=" + isolationSuffix ());
        return 0;
    }

    if (mode == "instance")
    {
        setFolderMoveLock ({lockName, 15000});
        auto& settings = AppSettings::instance ();
        print ("session=" + settings.sessionId);
        print ("file=" + settings.getSettingsFile ().getFullPathName ());
        print ("uiScale=" + juce::String (settings.uiScale));

        if (args[2].isNotEmpty ())
            settings.set (&AppSettings::uiScale, args[2].getIntValue ());

        return 0;
    }

    print ("unknown mode");
    return 1;
}
