// A second process for the folder-move and file-writing tests: holds the move lock, runs the move,
// shows the settings path and record as a fresh process sees them, or writes a file slowly.
#include "settings/AppSettings.h"
#include "settings/AtomicFile.h"
#include "settings/FolderMove.h"
#include "settings/SettingsLocation.h"

#include <cstring>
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

    if (mode == "write-slow")
    {
        // Writes one block to the target through the atomic writer, says "writing" and finishes
        // only once the release file appears.
        struct SlowSource : juce::InputStream
        {
            juce::File release;
            juce::int64 position = 0;
            juce::int64 getTotalLength () override { return -1; }
            bool isExhausted () override { return position > 0 && release.exists (); }
            juce::int64 getPosition () override { return position; }
            bool setPosition (juce::int64) override { return false; }
            int read (void* buffer, int bytes) override
            {
                if (position > 0)
                {
                    // The temporary is made and locked before the first block is asked for.
                    print ("writing");
                    for (int waited = 0; ! release.exists () && waited < 60000; waited += 5)
                        juce::Thread::sleep (5);
                    return 0;
                }
                const auto n = std::min (bytes, 4096);
                std::memset (buffer, 'w', (size_t) n);
                position += n;
                return n;
            }
        } source;
        source.release = juce::File (args[2]);
        const auto result = writeFileAtomically (juce::File (lockName), source);
        print (result.wasOk () ? "written" : "failed: " + result.getErrorMessage ());
        return result.wasOk () ? 0 : 1;
    }

    print ("unknown mode");
    return 1;
}
