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

} // namespace quirkstave::test
