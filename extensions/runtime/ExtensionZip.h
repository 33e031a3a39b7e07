#pragma once

#include <juce_core/juce_core.h>

namespace quirkstave
{

/** What the check learns of an extension zip. */
struct ZipCheckInfo
{
    juce::String id, name, version;
    juce::String rootPrefix; // the zip folder holding the extension ("" or "name/")
    juce::String installedFolder, installedVersion;
};

/** Empty when the zip may become an extension folder, else the first reason. Reads the zip's
    directory and its manifest; writes nothing. Message thread. */
juce::String checkExtensionZip (const juce::File& zip, ZipCheckInfo& info);

/** Unpacks a checked zip entry by entry into a staging folder (every target checked, at most
    5 MB actually written, links never made), sets an installed copy aside and moves the new
    folder in. Empty on success, else the reason. Message thread. */
juce::String installExtensionZip (const juce::File& zip, const ZipCheckInfo& info);

/** Moves a file or folder to the desktop's trash (the freedesktop layout, with its .trashinfo).
    False when there is no usable trash. */
bool moveToDesktopTrash (const juce::File& item);

} // namespace quirkstave
