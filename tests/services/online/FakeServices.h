/*
 * Runs the fake services as a child process for the life of one object and points the program at
 * it through the environment. The server's first line of output gives its port, and the folder it
 * shares with the tests holds what it answers.
 */
#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

namespace quirkstave::test
{

/** The local stand-in of the services (fake_services.py) in a folder of its own, and
    QUIRKSTAVE_SERVICES_URL pointed at it while this lives. */
class FakeServices
{
public:
    FakeServices ()
    {
        // createTempFile only picks an unused name, so the folder still has to be created.
        folder = juce::File::createTempFile ("services");
        folder.createDirectory ();
        const juce::String script = QUIRKSTAVE_SOURCE_DIR "/tests/services/online/fake_services.py";
        started = process.start (juce::StringArray{"/usr/bin/python3", script, folder.getFullPathName ()},
                                 juce::ChildProcess::wantStdOut);
        juce::String line;
        char c = 0;
        // Blocks until the server has printed its port; output that ends without a line leaves the
        // port 0.
        while (started && process.readProcessOutput (&c, 1) == 1 && c != '\n')
            line << c;
        port = line.getIntValue ();
        ::setenv ("QUIRKSTAVE_SERVICES_URL", base ().toRawUTF8 (), 1);
    }
    ~FakeServices ()
    {
        ::setenv ("QUIRKSTAVE_SERVICES_URL", "off", 1);
        process.kill ();
        // Comes after the kill, while no server needs the folder.
        folder.deleteRecursively ();
    }
    bool isRunning () const noexcept { return port > 0; }
    juce::String base () const { return "http://127.0.0.1:" + juce::String (port); }
    juce::String address (const juce::String& name) const { return base () + "/" + name; }
    /** What GET /name answers. */
    void serve (const juce::String& name, const juce::String& text) const
    {
        folder.getChildFile (name).replaceWithText (text, false, false, "\n");
    }
    juce::File getFolder () const { return folder; }

private:
    juce::File folder;
    juce::ChildProcess process;
    bool started = false;
    int port = 0;
};

} // namespace quirkstave::test
