#pragma once

#include "gui/roll/CustomNoteSettingsDialog.h"
#include "sketch/SketchDocument.h"

#include <map>
#include <memory>

namespace quirkstave
{

class RollViewCalls;
struct RollPointerContext;

/** The row settings card beside the keys column (a right-click on a key): a row's name and its
    automatic colour. Message thread. */
class RollRowCard
{
public:
    RollRowCard (const RollPointerContext& c, RollViewCalls& vc) noexcept : ctx (c), viewCalls (vc) {}
    ~RollRowCard ();

    /** Opens the card for row n, centred on y; an open card is closed first. */
    void open (int n, float y);
    /** Removes and deletes the open card, if any. */
    void close ();
    /** The card's result for row n: the row entry, the keys width, the host's copy and, with the
        automatic colour on, the row's notes recoloured as one undo step. */
    void apply (int n, const CustomNoteSettingsDialog::Result& result);
    /** The card grows or shrinks with its colour section, staying below the header. */
    void resize (bool colourShown);
    std::unique_ptr<CustomNoteSettingsDialog> dialog;
    /** The user's names and colours per row, as the sketch stores them; the naming's row table
        follows it at every updateKeysWidth. */
    std::map<int, CustomNoteSetting> customNoteSettings;

private:
    const RollPointerContext& ctx;
    RollViewCalls& viewCalls;
    JUCE_DECLARE_NON_COPYABLE (RollRowCard)
};

} // namespace quirkstave
