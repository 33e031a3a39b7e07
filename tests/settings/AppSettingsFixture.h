#pragma once

#include "settings/AppSettings.h"
#include "settings/ShortcutRegistry.h"
#include "tests/settings/SettingsTestSupport.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace quirkstave;

/** A temporary home with a settings file of its own and a fresh shortcut registry. */
class SettingsFixture : public ::testing::Test
{
protected:
    quirkstave::test::TempHome home;
    juce::File folder = home.path ().getChildFile (".config/Corvantis/Quirkstave");
    juce::File file = folder.getChildFile ("settings.json");
    ShortcutRegistry registry;

    void writeFile (const juce::String& text) { quirkstave::test::writeText (file, text); }

    std::unique_ptr<AppSettings> open () { return AppSettings::openAt (file, registry); }

    /** A record loaded from the given JSON members (an object's inside). */
    std::unique_ptr<AppSettings> openWith (const juce::String& members)
    {
        writeFile ("{\"sessionId\":\"0123456789abcdef0123456789abcdef\"" + (members.isEmpty () ? "" : "," + members)
                   + "}");
        return open ();
    }

    juce::var savedJson () const { return juce::JSON::parse (file.loadFileAsString ()); }

    ino_t inode () const
    {
        struct stat info
        {
        };
        ::stat (file.getFullPathName ().toRawUTF8 (), &info);
        return info.st_ino;
    }
};
