#pragma once

#include "model/CurvePoints.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace quirkstave
{

class LFODialog;

/** One listed ".qshape" file. */
struct SavedShapeEntry
{
    juce::File file;
    juce::String name;
    std::vector<AutomationPoint> points; // at least 2
    bool range01 = false;
};

/** "Shapes" in the documents data folder, created when asked for. Message thread. */
juce::File shapesFolder ();

/** "Shape 01.qshape", "Depth 12.qshape", "Speed 100.qshape". Any thread. */
juce::String savedShapeFileName (const juce::String& baseWord, int number);

/** Writes {"points", "range01"} as CRLF JSON through a temporary file. */
juce::Result writeSavedShape (const juce::File& file, const std::vector<AutomationPoint>& points, bool range01);

/** The usable ".qshape" files directly in the folder, by path without regard to case; files that
    are too large, hold no object or fewer than two finite points are left out. Message thread. */
std::vector<SavedShapeEntry> listSavedShapes (const juce::File& folder);

/** 56 x 22 pixels: the curve in the skin's accent. Message thread. */
juce::Image renderShapeThumbnail (const std::vector<AutomationPoint>& points, bool range01);

/** Moves the file to the user's trash (the freedesktop layout with its info file); when that is
    not possible, deletes it. True when the file is gone. */
bool moveFileToTrashOrDelete (const juce::File& file);

/** A row of the Saved menu: thumbnail, name and, while hovered, a remove cross in its last 26 px. */
class SavedShapeRow : public juce::PopupMenu::CustomComponent
{
public:
    SavedShapeRow (const juce::String& name, juce::Image thumbnailImage);

    juce::String shapeName;
    juce::Image thumbnail;
    std::function<void ()> onRemove;
    bool removeHovered = false;

    bool inRemoveZone (juce::Point<int> p) const noexcept;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void getIdealSize (int& idealWidth, int& idealHeight) override;
};

/** Lists the window's shapes folder and shows the Saved menu at its Saved button; the choice goes
    to LFODialog::onShapesMenuResult while the window exists. Returns at once. */
void showSavedShapesMenu (LFODialog& window);

/** The Saved menu for these entries, without showing it (rows, then the two waveform items);
    shapeRemoved is set by a row's cross. */
juce::PopupMenu buildSavedShapesMenu (const std::vector<SavedShapeEntry>& entries, std::shared_ptr<bool> shapeRemoved);

} // namespace quirkstave
