// A second process for the script store tests: loads an extension from its folder, says "ready",
// waits for one byte from the gate (a named pipe the test writes once every writer is ready), then
// sets keys PREFIX0 .. PREFIX(COUNT-1) through the extension's own qvz.store.set, one command run
// each, running a set again only while another writer holds the store. Prints "done BUSY" (how
// many sets found the store busy) or "failed: WHY".
#include "extensions/runtime/Extension.h"
#include "settings/FolderMove.h"

#include <juce_events/juce_events.h>

#include <fcntl.h>
#include <iostream>
#include <unistd.h>

using namespace quirkstave;

namespace
{
void print (const juce::String& line)
{
    std::cout << line << std::endl;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 5)
    {
        print ("failed: usage: script_store_writer EXTENSION_FOLDER GATE PREFIX COUNT");
        return 2;
    }
    const juce::ScopedJuceInitialiser_GUI messageThread;
    // Never the user's own lock: this process lives in a test's home.
    setFolderMoveLock ({"QuirkstaveTest-store-writer-" + juce::String ((int) ::getpid ()), 15000});
    const juce::File folder (juce::String::fromUTF8 (argv[1]));
    const auto prefix = juce::String::fromUTF8 (argv[3]);
    const int count = juce::String (argv[4]).getIntValue ();

    Extension extension;
    juce::String error;
    if (! loadExtension (extension, folder, {}, error))
    {
        print ("failed: " + error);
        return 1;
    }
    print ("ready");

    const int gate = ::open (argv[2], O_RDONLY | O_CLOEXEC);
    char go = 0;
    const bool opened = gate >= 0 && ::read (gate, &go, 1) == 1;
    if (gate >= 0)
        ::close (gate);
    if (! opened)
    {
        print ("failed: the gate did not open");
        return 1;
    }

    int busy = 0;
    for (int i = 0; i < count; ++i)
        for (;;)
        {
            auto* ctx = new juce::DynamicObject ();
            ctx->setProperty ("code",
                              "qvz.store.set('" + prefix + juce::String (i) + "', " + juce::String (i) + "); 0");
            error = {};
            extension.runCommand ("x", juce::var (ctx), {}, error);
            if (error.isEmpty ())
                break;
            // Only a store another writer holds is tried again; anything else is a failure.
            if (! error.contains ("store is busy") || ++busy > 10000)
            {
                print ("failed: " + error.upToFirstOccurrenceOf ("\n", false, false));
                return 1;
            }
        }
    print ("done " + juce::String (busy));
    return 0;
}
