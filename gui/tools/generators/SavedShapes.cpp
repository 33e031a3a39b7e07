/*
 * Stores curves as one JSON file each and offers them in a popup menu with small pictures. Opening
 * the menu reads the folder afresh, builds a row for each readable shape and returns at once; the
 * choice arrives later in a callback, which passes it to the window. Item ids are positions in the
 * list that was read, so that same list travels with the callback. A flag shared by the rows and
 * the callback tells the window that a click removed a shape instead of choosing it.
 */
#include "gui/tools/generators/SavedShapes.h"

#include "appearance/Theme.h"
#include "gui/kit/UiFonts.h"
#include "gui/tools/generators/LFODialog.h"
#include "settings/AtomicFile.h"
#include "settings/FolderLookup.h"
#include "settings/Folders.h"
#include "settings/SafeJson.h"
#include "tools/generators/CurveJson.h"

#include <algorithm>
#include <limits>

namespace quirkstave
{

namespace
{
// Passed to the reader as the limit for one file. Since listing keeps each finite point, this is
// also what bounds the points of a shape.
constexpr juce::int64 maxShapeBytes = 1024 * 1024;

// A relative or unset XDG_DATA_HOME is ignored, and the trash is then looked for in .local/share
// below the home folder.
juce::File trashFolder ()
{
    const auto dataHome = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    const auto base = juce::File::isAbsolutePath (dataHome)
                          ? juce::File (dataHome)
                          : checkedChild (userFolder (juce::File::userHomeDirectory), ".local/share");
    return checkedChild (base, "Trash");
}
} // namespace

juce::File shapesFolder ()
{
    auto folder = checkedChild (documentsDataFolder (), "Shapes");
    folder.createDirectory ();
    return folder;
}

juce::String savedShapeFileName (const juce::String& baseWord, int number)
{
    // Number 3 after the word "Saw" gives "Saw 03.qshape", and 100 stays three digits. Padding
    // keeps the listing in numeric order up to 99, and the extension has to match the pattern in
    // listSavedShapes.
    return baseWord + " " + juce::String (number).paddedLeft ('0', 2) + ".qshape";
}

juce::Result writeSavedShape (const juce::File& file, const std::vector<AutomationPoint>& points, bool range01)
{
    // The object is reference counted: the var built around it below takes ownership and frees it,
    // so it must not be deleted here.
    auto* o = new juce::DynamicObject ();
    o->setProperty ("points", curvePointsToJson (points));
    // Saved with the points because they alone do not tell whether values run from 0 to 1 or from
    // -1 to 1.
    o->setProperty ("range01", range01);
    return writeCrlfTextAtomically (file, toJsonText (juce::var (o), false, 15));
}

std::vector<SavedShapeEntry> listSavedShapes (const juce::File& folder)
{
    auto files = folder.findChildFiles (juce::File::findFiles, false, "*.qshape");
    // The folder search promises no order. Sorting without regard to case fixes the order of the
    // menu rows, and with it their ids.
    std::sort (files.begin (), files.end (),
               [] (const juce::File& a, const juce::File& b)
               { return a.getFullPathName ().compareIgnoreCase (b.getFullPathName ()) < 0; });

    std::vector<SavedShapeEntry> entries;
    for (const auto& file : files)
    {
        juce::var root;
        // An unreadable file is passed over, so it cannot keep the other shapes out of the list.
        if (readJsonFile (file, root, maxShapeBytes).failed () || ! root.isObject ())
            continue;
        SavedShapeEntry entry;
        entry.range01 = (bool) root.getProperty ("range01", false);
        // As saved, every point (the file's size bounds the count): applying it converts and
        // clamps; only points that are not finite stay out.
        entry.points = finiteCurvePoints (curvePointsFromJson (root.getProperty ("points", {})),
                                          std::numeric_limits<size_t>::max ());
        // Fewer than two usable points make no curve to draw or apply.
        if (entry.points.size () < 2)
            continue;
        entry.file = file;
        entry.name = file.getFileNameWithoutExtension ();
        entries.push_back (std::move (entry));
    }
    return entries;
}

juce::Image renderShapeThumbnail (const std::vector<AutomationPoint>& points, bool range01)
{
    juce::Image image (juce::Image::ARGB, 56, 22, true);
    const AutomationCurve curve (points);
    juce::Path path;
    for (int i = 0; i <= 48; ++i)
    {
        const double t = i / 48.0;
        // The curve itself is sampled at 49 places instead of joining its points, so bends between
        // points show in the picture.
        double y = curve.curveValueAt (t);
        if (range01)
            y = 2.0 * y - 1.0;
        // Values map to y 2 at the top and 20 at the bottom, x to 2 to 54, which leaves a margin
        // for the stroke. A 0 to 1 shape at 0.5 first becomes 0 and lands on the middle line, y
        // 11.
        const juce::Point<float> p ((float) (t * 52.0 + 2.0), (float) (11.0 - juce::jlimit (-1.0, 1.0, y) * 9.0));
        if (i == 0)
            path.startNewSubPath (p);
        else
            path.lineTo (p);
    }
    juce::Graphics g (image);
    g.setColour (Theme::get ().accent ());
    g.strokePath (path, juce::PathStrokeType (1.6f));
    return image;
}

// True means the file is gone from its place, whether it went to the trash or was deleted
// outright; a file that does not exist gives false.
bool moveFileToTrashOrDelete (const juce::File& file)
{
    if (! file.existsAsFile ())
        return false;

    const auto trash = trashFolder ();
    const auto files = trash.getChildFile ("files"), info = trash.getChildFile ("info");
    if (files.createDirectory () && info.createDirectory ())
    {
        // The info file is made exclusively first: it reserves the name in the trash.
        const auto name = file.getFileNameWithoutExtension (), extension = file.getFileExtension ();
        for (int n = 0; n < 1000; ++n)
        {
            const auto trashedName = n == 0 ? file.getFileName () : name + "." + juce::String (n) + extension;
            const auto infoFile = info.getChildFile (trashedName + ".trashinfo");
            // A name counts as taken if either half of a trash entry has it. A second "Saw.qshape"
            // is then tried as "Saw.1.qshape".
            if (infoFile.exists () || files.getChildFile (trashedName).exists ())
                continue;
            juce::FileOutputStream out (infoFile);
            if (! out.openedOk ())
                break;
            // The escaping also turns slashes into %2F, and these are put back because the trash
            // format keeps path separators readable.
            out << "[Trash Info]\nPath="
                << juce::URL::addEscapeChars (file.getFullPathName (), false).replace ("%2F", "/")
                << "\nDeletionDate=" << juce::Time::getCurrentTime ().formatted ("%Y-%m-%dT%H:%M:%S") << "\n";
            out.flush ();
            if (file.moveFileTo (files.getChildFile (trashedName)))
                return true;
            // Without the moved file the info entry would describe nothing, so it is taken back
            // before falling through to deletion.
            infoFile.deleteFile ();
            break;
        }
    }
    // Reached when the trash folders or the info file cannot be made, the move fails, or all 1000
    // names are taken. This deletion is permanent.
    return file.deleteFile ();
}

//============================================================================== rows
SavedShapeRow::SavedShapeRow (const juce::String& name, juce::Image thumbnailImage)
    : juce::PopupMenu::CustomComponent (false), shapeName (name), thumbnail (std::move (thumbnailImage))
{
}

// The rightmost 26 pixels of the row, or the whole row if it is narrower: x 188 to 213 at the
// ideal width of 214.
bool SavedShapeRow::inRemoveZone (juce::Point<int> p) const noexcept
{
    const int w = getWidth ();
    return p.x >= w - std::min (w, 26) && p.x < w && p.y >= 0 && p.y < getHeight ();
}

void SavedShapeRow::mouseMove (const juce::MouseEvent& e)
{
    const bool hovered = inRemoveZone (e.getPosition ());
    if (hovered != removeHovered)
    {
        removeHovered = hovered;
        repaint ();
    }
}

void SavedShapeRow::mouseEnter (const juce::MouseEvent&)
{
    repaint ();
}

void SavedShapeRow::mouseExit (const juce::MouseEvent&)
{
    removeHovered = false;
    repaint ();
}

void SavedShapeRow::mouseUp (const juce::MouseEvent& e)
{
    // Removal runs before the item is triggered, so the shared flag is already set when the menu's
    // result is handled. The row triggers in both cases, which closes the menu.
    if (inRemoveZone (e.getPosition ()) && onRemove)
        onRemove ();
    triggerMenuItem ();
}

void SavedShapeRow::paint (juce::Graphics& g)
{
    const int w = getWidth (), h = getHeight ();
    const int zone = std::min (w, 26), textRight = w - zone;
    const bool hovered = isItemHighlighted () || isMouseOver (true);
    if (hovered)
    {
        g.setColour (juce::Colour (0x22FFFFFF));
        g.fillRoundedRectangle (
            juce::Rectangle<float> (1.0f, 1.0f, (float) std::max (w - 2, 0), (float) std::max (h - 2, 0)), 3.0f);
    }
    g.drawImage (thumbnail, juce::Rectangle<float> (5.0f, 1.0f, 56.0f, (float) (h - 2)),
                 juce::RectanglePlacement::centred);
    g.setFont (appFont (12.0f));
    g.setColour (hovered ? juce::Colours::white : juce::Colour (0xFFCBD5E1));
    g.drawText (shapeName, juce::Rectangle<int> (68, 0, std::max (textRight - 72, 10), h),
                juce::Justification::centredLeft, true);
    if (hovered)
    {
        // The cross keeps 9 pixels of space around it: in a 214 by 24 row it spans x 197 to 205
        // and y 9 to 15.
        const float x0 = (float) textRight + 9.0f, x1 = x0 + (float) std::max (zone - 18, 0);
        const float y1 = (float) std::max (h - 18, 0) + 9.0f;
        g.setColour (removeHovered ? juce::Colour (0xFFF87171) : juce::Colour (0xFF64748B));
        g.drawLine (x0, 9.0f, x1, y1, 1.4f);
        g.drawLine (x0, y1, x1, 9.0f, 1.4f);
    }
}

void SavedShapeRow::getIdealSize (int& idealWidth, int& idealHeight)
{
    idealWidth = 214;
    // A height of 24 leaves the picture its own 22 pixels in paint, so it is drawn unscaled.
    idealHeight = 24;
}

//============================================================================== the menu
juce::PopupMenu buildSavedShapesMenu (const std::vector<SavedShapeEntry>& entries, std::shared_ptr<bool> shapeRemoved)
{
    juce::PopupMenu menu;
    if (entries.empty ())
        menu.addItem (-1, "No saved shapes yet", false);
    for (size_t i = 0; i < entries.size (); ++i)
    {
        const auto& entry = entries[i];
        auto row = std::make_unique<SavedShapeRow> (entry.name, renderShapeThumbnail (entry.points, entry.range01));
        // The file is captured by value, because the row's callback runs after this function and
        // its reference to the entry are gone.
        row->onRemove = [shapeRemoved, file = entry.file]
        {
            *shapeRemoved = true;
            moveFileToTrashOrDelete (file);
        };
        // Ids start at 1 because a popup menu reports 0 when it is dismissed without a choice.
        menu.addCustomItem ((int) i + 1, std::move (row), nullptr, entry.name);
    }
    menu.addSeparator ();
    // The two fixed commands sit above the shape rows' ids, leaving 1 to 9000 to the shapes.
    menu.addItem (9001, "Import shape from file...");
    menu.addItem (9002, "Export current shape...");
    return menu;
}

void showSavedShapesMenu (LFODialog& window)
{
    auto entries = listSavedShapes (window.shapesFolderForWindow ());
    // Held jointly by the row callbacks and the result callback, since this function returns while
    // the menu is still open.
    auto shapeRemoved = std::make_shared<bool> (false);
    // Has to come before the entries are moved into the callback below, as the rows are built from
    // them.
    auto menu = buildSavedShapesMenu (entries, shapeRemoved);
    menu.setLookAndFeel (&window.comboLookAndFeel);
    // The window may be closed while the menu is open; the pointer then turns null and the result
    // is dropped.
    juce::Component::SafePointer<LFODialog> self (&window);
    menu.showMenuAsync (juce::PopupMenu::Options ().withTargetComponent (&window.savedButton),
                        [self, entries = std::move (entries), shapeRemoved] (int result)
                        {
                            if (self != nullptr)
                                self->onShapesMenuResult (result, entries, *shapeRemoved);
                        });
}

} // namespace quirkstave
