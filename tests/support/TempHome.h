#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

namespace quirkstave::test
{

/** Points HOME and the XDG folders at a fresh temporary folder for its lifetime, then restores
    them and deletes the folder. Tests run as root: without this, a test could write into /root. */
class TempHome
{
public:
    TempHome ();
    ~TempHome ();

    juce::File path () const { return root; }

    TempHome (const TempHome&) = delete;
    TempHome& operator= (const TempHome&) = delete;

private:
    juce::File root;
    std::vector<std::pair<juce::String, std::pair<bool, juce::String>>> saved;

    void set (const char* name, const juce::String& value);
};

/** Points TMPDIR (juce's tempDirectory, and every tool a test starts) at a fresh folder of its own for
    its lifetime, then restores it and deletes the folder. Cases running at once in other processes
    then never meet in the shared temporary folder, whatever names they pick there. Message thread,
    while no other thread reads the environment. */
class TempFolder
{
public:
    TempFolder ();
    ~TempFolder ();

    juce::File path () const { return root; }

    TempFolder (const TempFolder&) = delete;
    TempFolder& operator= (const TempFolder&) = delete;

private:
    juce::File root;
    bool hadOld = false;
    juce::String old;
};

/** A new folder of its own in the temporary folder, named prefix and a unique ending: made at once,
    so no other case, thread or process picking a name at the same time can be given it. Any thread. */
juce::File makeTempFolder (const juce::String& prefix);

} // namespace quirkstave::test
