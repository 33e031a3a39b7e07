/*
 * Shows an effect chain as rows of controls, with a generator row above the effect slots, and owns
 * the windows of the plug-ins' editors. Controls write straight to the chain's atomic values, and
 * a timer carries changes made elsewhere back to the sliders. Loading is asynchronous and reports
 * through the status text in the title. All mixers open on one chain share a registry, so a
 * plug-in about to change has its editor closed in each of them. resized decides which rows are
 * visible, and paint reads the positions it set.
 */
#include "gui/hosting/FxMixerPanel.h"
#include "settings/UiScale.h"

#include "gui/hosting/DetachedSynthWindow.h"
#include "gui/hosting/HostedEditorWindows.h"
#include "gui/kit/UiFonts.h"
#include "hosting/SynthHost.h"
#include "processor/FxChain.h"
#include "processor/ProcessorParameters.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"

#include <algorithm>
#include <map>
#include <vector>

namespace quirkstave
{
namespace
{
// Sizes are at scale 1 and are multiplied by currentUiScale where they are used.
constexpr int titleHeight = 26, rowHeight = 44, lineHeight = 24, masterHeight = 26;
constexpr int pollMs = 250;

/** The mixers open on each chain. Message thread. */
std::map<const FxChain*, std::vector<FxMixerPanel*>>& mixers ()
{
    static std::map<const FxChain*, std::vector<FxMixerPanel*>> open;
    return open;
}
std::vector<FxMixerPanel*>& mixersOn (const FxChain& chain)
{
    // Creates an empty list when the chain has none yet, so the destructor has to erase the entry
    // again.
    return mixers ()[&chain];
}
} // namespace

FxMixerPanel::FxMixerPanel (QuirkstaveAudioProcessor& p) : processor (&p)
{
    for (int r = 0; r < numRows; ++r)
    {
        auto& row = rows[(size_t) r];
        // The row number is captured by value, since r is gone by the time a button is clicked.
        row.load.onClick = [this, r] { chooseFileFor (r); };
        row.remove.onClick = [this, r] { unloadRow (r); };
        // toggleBypass changes the chain's flag and then sets the button from it. If the button
        // toggled itself too, the two could disagree.
        row.bypass.setClickingTogglesState (false);
        row.bypass.onClick = [this, r] { toggleBypass (r); };
        row.editor.onClick = [this, r] { openSlotEditor (r); };
        row.remove.setTooltip ("Remove the plug-in");
        row.bypass.setTooltip ("Bypass");
        row.editor.setTooltip ("Open the plug-in's editor");
        addAndMakeVisible (row.load);
        addAndMakeVisible (row.remove);
        addAndMakeVisible (row.bypass);
        // Added hidden: resized shows it once the row has a plug-in.
        addChildComponent (row.editor);
        // The generator row has no mix or gain, so its two sliders are never added.
        if (r < FxChain::numSlots)
        {
            auto& slot = p.getParts ().getFxChain ().slots[(size_t) r];
            row.mix.setRange (0.0, 1.0, 0.0);
            row.gain.setRange (0.0, 2.0, 0.0);
            // The sliders start from the chain's values, silently, so opening a mixer changes
            // nothing in the sound.
            row.mix.setValue (slot.mix.load (), juce::dontSendNotification);
            row.gain.setValue (slot.gain.load (), juce::dontSendNotification);
            row.mix.setDoubleClickReturnValue (true, 1.0);
            row.gain.setDoubleClickReturnValue (true, 1.0);
            row.mix.setTooltip ("Mix: how much of the effect is heard");
            row.gain.setTooltip ("Gain after the effect");
            row.mix.onValueChange = [this, r] {
                processor->getParts ().getFxChain ().slots[(size_t) r].mix.store (
                    (float) rows[(size_t) r].mix.getValue ());
            };
            row.gain.onValueChange = [this, r] {
                processor->getParts ().getFxChain ().slots[(size_t) r].gain.store (
                    (float) rows[(size_t) r].gain.getValue ());
            };
            addAndMakeVisible (row.mix);
            addAndMakeVisible (row.gain);
        }
    }
    // An editor never outlives its plug-in: the chain says before it lets one go, and every
    // mixer on that chain (one per open window) closes its window of that slot.
    auto& chain = p.getParts ().getFxChain ();
    auto& panels = mixersOn (chain);
    panels.push_back (this);
    // The first mixer installs the callbacks for all of them. They capture the chain and not this
    // panel, so they keep working when the first mixer closes while others stay open.
    if (panels.size () == 1)
    {
        chain.onSlotWillChange = [&chain] (int slot)
        {
            for (auto* panel : mixersOn (chain))
                panel->closeSlotEditor (slot);
        };
        chain.generator.onWillChange = [&chain]
        {
            // The generator is the last row index, though rowArea places it at the top.
            for (auto* panel : mixersOn (chain))
                panel->closeSlotEditor (numRows - 1);
        };
    }
    closeButton.onClick = [this]
    {
        if (onClose)
            onClose ();
    };
    addAndMakeVisible (closeButton);
    master.setRange (0.0, 2.0, 0.0);
    // As with the slots, the value is set before onValueChange is assigned and without
    // notification, so nothing is written back.
    master.setValue (p.getParts ().getFxChain ().masterGain.load (), juce::dontSendNotification);
    master.setDoubleClickReturnValue (true, 1.0);
    master.onValueChange = [this]
    { processor->getParts ().getFxChain ().masterGain.store ((float) master.getValue ()); };
    addAndMakeVisible (master);
    startTimer (pollMs);
}

FxMixerPanel::~FxMixerPanel ()
{
    stopTimer ();
    auto& chain = processor->getParts ().getFxChain ();
    auto& panels = mixersOn (chain);
    // The panel leaves the list first, so a later chain callback cannot reach a deleted mixer.
    panels.erase (std::remove (panels.begin (), panels.end (), this), panels.end ());
    // The last mixer takes the callbacks away with it. Erasing the entry also ends the life of the
    // list that panels refers to, so it must not be used after this block.
    if (panels.empty ())
    {
        chain.onSlotWillChange = nullptr;
        chain.generator.onWillChange = nullptr;
        mixers ().erase (&chain);
    }
    // Windows of this panel go while the processor's plug-ins still exist, because an editor must
    // be deleted before its plug-in.
    for (int r = 0; r < numRows; ++r)
        closeSlotEditor (r);
}

juce::AudioProcessor* FxMixerPanel::rowPlugin (int row) const
{
    auto& chain = processor->getParts ().getFxChain ();
    if (row < 0 || row >= numRows)
        return nullptr;
    // Plug-ins come and go on this thread only, so the pointer is read without the chain's lock
    // (the audio thread, finding it taken, would skip the effects for a block).
    return row < FxChain::numSlots ? chain.slots[(size_t) row].instance.get () : chain.generator.instance.get ();
}

bool FxMixerPanel::openSlotEditor (int row)
{
    if (row < 0 || row >= numRows)
        return false;
    // One window per row: a second request brings the open one to the front instead of asking the
    // plug-in for another editor.
    if (auto& open = editorWindows[(size_t) row])
    {
        open->toFront (true);
        return true;
    }
    auto* plugin = rowPlugin (row);
    if (plugin == nullptr)
    {
        showStatus ((row < FxChain::numSlots ? "FX " + juce::String (row + 1) : juce::String ("MIDI GEN"))
                    + " is empty");
        return false;
    }
    juce::AudioProcessorEditor* editor = nullptr;
    // Creating an editor runs the plug-in's own code. An exception from it is treated like a
    // plug-in without an editor, and the user gets the same message.
    try
    {
        editor = plugin->hasEditor () ? plugin->createEditorIfNeeded () : nullptr;
    }
    catch (...)
    {
        editor = nullptr;
    }
    const auto name = rowName (row);
    if (editor == nullptr)
    {
        showStatus (name + " has no editor of its own");
        return false;
    }
    // The window posts its close request, so the mixer may be gone when it arrives. The pointer
    // then reads null and nothing happens.
    juce::Component::SafePointer<FxMixerPanel> safe (this);
    auto window = std::make_unique<DetachedSynthWindow> (name,
                                                         [safe, row]
                                                         {
                                                             if (safe != nullptr)
                                                                 safe->closeSlotEditor (row);
                                                         });
    window->setResizable (false, false);
    // The window takes ownership of the editor and adopts its size. Centring has to follow,
    // because it uses the window's final width and height.
    window->setContentOwned (editor, true);
    window->centreAroundComponent (getTopLevelComponent (), window->getWidth (), window->getHeight ());
    window->setVisible (true);
    // Paired with the unregistering in closeSlotEditor, which must run before the window is
    // deleted.
    hostededitors::registerHostedEditorWindow (window.get ());
    editorWindows[(size_t) row] = std::move (window);
    return true;
}

void FxMixerPanel::closeSlotEditor (int row)
{
    if (row < 0 || row >= numRows)
        return;
    // Moving the pointer out empties the row first, so isSlotEditorOpen already answers false
    // while the window is being torn down. A row without a window does nothing.
    if (auto window = std::move (editorWindows[(size_t) row]))
    {
        hostededitors::unregisterHostedEditorWindow (window.get ());
        window.reset (); // deletes the editor it holds, while its plug-in is still there
    }
}

bool FxMixerPanel::isSlotEditorOpen (int row) const noexcept
{
    return row >= 0 && row < numRows && editorWindows[(size_t) row] != nullptr;
}

juce::Component* FxMixerPanel::getSlotEditorWindow (int row) const noexcept
{
    return row >= 0 && row < numRows ? editorWindows[(size_t) row].get () : nullptr;
}

void FxMixerPanel::followSlotValues ()
{
    // Mixes may be automated through the mapped parameters: the sliders follow unless held.
    auto& chain = processor->getParts ().getFxChain ();
    for (int r = 0; r < FxChain::numSlots; ++r)
    {
        auto& row = rows[(size_t) r];
        // Values are set without notification. Otherwise following an automated mix would store
        // the slider's value back into the chain.
        if (! row.mix.isMouseButtonDown ())
            row.mix.setValue (chain.slots[(size_t) r].mix.load (), juce::dontSendNotification);
        if (! row.gain.isMouseButtonDown ())
            row.gain.setValue (chain.slots[(size_t) r].gain.load (), juce::dontSendNotification);
    }
}

juce::String FxMixerPanel::rowName (int row) const
{
    auto& chain = processor->getParts ().getFxChain ();
    // The name is a string and not an atomic, so it is copied under the lock that guards it. The
    // generator has a lock of its own. The copy outlives the lock, and drawing happens without
    // holding it.
    const juce::SpinLock::ScopedLockType sl (row < FxChain::numSlots ? chain.lock : chain.generator.lock);
    const auto name = row < FxChain::numSlots ? chain.slots[(size_t) row].name : chain.generator.name;
    // The word "Empty" also serves as the test for an unloaded row in resized, paint and slotMenu,
    // so changing it here means changing it there.
    return name.isNotEmpty () ? name : juce::String ("Empty");
}

bool FxMixerPanel::isRowBypassed (int row) const
{
    auto& chain = processor->getParts ().getFxChain ();
    return row < FxChain::numSlots ? chain.slots[(size_t) row].bypass.load () : chain.generator.bypass.load ();
}

namespace
{
// Shared by all mixers, so they can agree on whose message is the newest.
juce::uint32 latestStatus = 0; // message thread
} // namespace

juce::uint32 FxMixerPanel::nextLatestStatusTime (juce::uint32 latest, juce::uint32 now) noexcept
{
    // Unsigned: a counter that wrapped counts as later, not as 49 days earlier.
    const juce::uint32 ahead = latest - now;
    return ahead >= 1 && ahead <= 1000 ? latest : now;
}

juce::uint32 FxMixerPanel::latestStatusTime () noexcept
{
    return latestStatus;
}

void FxMixerPanel::showStatus (const juce::String& text)
{
    status = text;
    statusTime = juce::Time::getMillisecondCounter ();
    latestStatus = nextLatestStatusTime (latestStatus, statusTime);
    // timerCallback stops the timer in a hidden mixer, so it may have to be started again here.
    if (! isTimerRunning ())
        startTimer (pollMs); // to take the message down again
    repaint ();
}

void FxMixerPanel::chooseFileFor (int row)
{
    juce::Component::SafePointer<FxMixerPanel> safe (this);
    auto done = [safe, row] (const juce::File& f)
    {
        // Cancelling the dialog yields an empty file, which leaves the row as it was.
        if (safe != nullptr && f != juce::File ())
            safe->loadIntoRow (row, f);
    };
    // When an override is set it replaces the dialog and receives the same callback, so both ways
    // end in loadIntoRow.
    if (chooserOverride)
    {
        chooserOverride (row, std::move (done));
        return;
    }
    // Kept in a member because the dialog runs asynchronously and the chooser must outlive this
    // call.
    chooser = std::make_unique<juce::FileChooser> (
        row < FxChain::numSlots ? "Load an effect plug-in" : "Load MIDI Generator", juce::File (), "*.vst3;*.clap");
    // Directories are selectable too, since a plug-in may be a bundle, which the file system shows
    // as a folder.
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                              | juce::FileBrowserComponent::canSelectDirectories,
                          [done] (const juce::FileChooser& c) { done (c.getResult ()); });
}

void FxMixerPanel::loadIntoRow (int row, const juce::File& file)
{
    if (row < 0 || row >= numRows)
        return;
    auto& chain = processor->getParts ().getFxChain ();
    auto& formats = processor->getParts ().getSynthHost ().getFormatManager ();
    // A load may finish after the mixer was closed, so both callbacks check this pointer before
    // they touch the panel.
    juce::Component::SafePointer<FxMixerPanel> safe (this);
    const auto name = file.getFileNameWithoutExtension ();
    // Shown before the load starts, so that the result replaces it even if the callback comes at
    // once.
    showStatus ("Loading " + name + juce::String::fromUTF8 ("\xe2\x80\xa6"));
    auto done = [safe, name] (bool ok, const juce::String& error)
    {
        if (safe == nullptr)
            return;
        safe->showStatus (ok ? "Loaded " + name : "Could not load " + name + (error.isNotEmpty () ? ": " + error : ""));
        // The row's editor button and sliders depend on whether a plug-in is loaded, so they are
        // laid out again after success and failure alike.
        safe->resized ();
    };
    if (row < FxChain::numSlots)
        chain.loadSlotPlugin (row, file.getFullPathName (), formats, std::move (done));
    else
        chain.loadGeneratorPlugin (file.getFullPathName (), formats,
                                   [safe] (bool ok, const juce::String&)
                                   {
                                       if (safe == nullptr)
                                           return;
                                       safe->resized ();
                                       if (ok)
                                       {
                                           // A generator that loaded opens its editor right away.
                                           // The loading message is therefore cleared, where an
                                           // effect slot would report "Loaded".
                                           safe->status.clear ();
                                           safe->openMidiGenEditor ();
                                       }
                                       else
                                           safe->showStatus ("MIDI GEN: could not load that plugin");
                                       safe->repaint ();
                                   });
}

void FxMixerPanel::unloadRow (int row)
{
    if (row < 0 || row >= numRows)
        return;
    auto& chain = processor->getParts ().getFxChain ();
    // An open editor is not closed here: that relies on the chain calling the callbacks installed
    // in the constructor before it drops the plug-in.
    if (row < FxChain::numSlots)
        chain.unloadSlot (row);
    else
        chain.unloadGenerator ();
    repaint ();
}

void FxMixerPanel::toggleBypass (int row)
{
    if (row < 0 || row >= numRows)
        return;
    auto& chain = processor->getParts ().getFxChain ();
    // A reference to the atomic, so one code path serves both the slots and the generator.
    auto& flag = row < FxChain::numSlots ? chain.slots[(size_t) row].bypass : chain.generator.bypass;
    flag.store (! flag.load ());
    rows[(size_t) row].bypass.setToggleState (flag.load (), juce::dontSendNotification);
    repaint ();
}

juce::Rectangle<int> FxMixerPanel::rowArea (int row) const
{
    const float s = currentUiScale ();
    const int top = juce::roundToInt ((float) titleHeight * s), h = juce::roundToInt ((float) rowHeight * s);
    // The generator comes first: it acts on the notes before the instrument plays them.
    const int place = row == FxChain::numSlots ? 0 : row + 1;
    return {6, top + place * h, getWidth () - 12, h};
}

int FxMixerPanel::visibleSlotRows (const std::array<bool, 4>& loaded) noexcept
{
    // One empty row is offered after the last loaded slot. Loading slot 1 alone gives 3 rows, with
    // the empty slot 0 still shown above it. Slots 2 and 3 both give 4, as there is no fifth row,
    // and an empty chain gives 1.
    if (loaded[3])
        return 4;
    for (int i = 2; i >= 0; --i)
        if (loaded[(size_t) i])
            return 2 + i;
    return 1;
}

int FxMixerPanel::visibleSlotRows () const
{
    // The array has room for four slots, so numSlots must not exceed 4.
    std::array<bool, 4> loaded{};
    for (int i = 0; i < FxChain::numSlots; ++i)
        loaded[(size_t) i] = rowName (i) != "Empty";
    return visibleSlotRows (loaded);
}

int FxMixerPanel::preferredHeight () const
{
    // At scale 1, one visible slot gives 44 + 247 = 291, and each further slot adds 44. The extra
    // rows are added after scaling, at 30 pixels apiece.
    return (int) ((float) (44 * visibleSlotRows () + 247) * currentUiScale ()) + 30 * extraRows;
}

juce::PopupMenu FxMixerPanel::slotMenu (int slot) const
{
    juce::PopupMenu menu;
    const bool loaded = rowName (slot) != "Empty";
    const bool bypassed = isRowBypassed (slot);
    // The ids are the case numbers in applySlotMenuChoice, so the two must change together.
    menu.addItem (1, "Automate Mix in Expression Lane", loaded);
    menu.addItem (2, "Open Editor", loaded);
    // Of Enable and Bypass at most one can be chosen, depending on the current state, and an empty
    // slot offers neither. Replace stays available there, as a way to load the first plug-in.
    menu.addItem (3, "Enable", loaded && bypassed);
    menu.addItem (4, "Bypass", loaded && ! bypassed);
    menu.addItem (5, "Move Up", false);
    menu.addItem (6, "Move Down", false);
    menu.addSeparator ();
    menu.addItem (7, "Replace...");
    menu.addItem (8, "Remove", loaded);
    return menu;
}

void FxMixerPanel::applySlotMenuChoice (int slot, int item)
{
    if (slot < 0 || slot >= FxChain::numSlots)
        return;
    switch (item)
    {
        case 1:
            automateSlotMix (slot);
            break;
        case 2:
            openSlotEditor (slot);
            break;
        case 3:
        case 4:
            // Both choices share the toggle, which runs only if the state differs from the wanted
            // one. The state may have changed while the menu was open, and a blind toggle would
            // then do the opposite.
            if (isRowBypassed (slot) != (item == 4))
                toggleBypass (slot);
            break;
        case 7:
            chooseFileFor (slot);
            break;
        case 8:
            unloadRow (slot);
            break;
        default:
            break;
    }
}

int FxMixerPanel::automateSlotMix (int slot)
{
    // An empty slot can be automated too; it is called by its position, so slot 0 becomes "FX 1".
    auto name = rowName (slot);
    if (name == "Empty")
        name = "FX " + juce::String (slot + 1);
    // A parameter that already drives this slot's mix is looked for first, so asking twice reuses
    // it and does not take a second one. The target pair is -2, which marks a slot's mix, and the
    // slot number.
    int index = -1;
    for (int i = 0; i < 128 && index < 0; ++i)
        if (const auto* parameter = processor->getMappableParameter (i))
            if (parameter->getTarget () == std::make_pair (-2, slot))
                index = i;
    if (index < 0)
    {
        // Free is unmapped: a parameter that drives another slot's mix (-2) is taken.
        for (int i = 0; i < 128 && index < 0; ++i)
            if (const auto* parameter = processor->getMappableParameter (i);
                parameter != nullptr && parameter->getHostedParam () == -1)
                index = i;
        // With all parameters taken, nothing is mapped, the lane callback is not called and -1 is
        // returned.
        if (index < 0)
        {
            showStatus ("No free parameter to automate " + name);
            return -1;
        }
        processor->setParamMapping (index, -2, name + " Mix", slot);
    }
    // Runs for a reused mapping as well as for a new one, so the lane is requested either way.
    if (onMapToLane)
        onMapToLane (index, name + " Mix");
    return index;
}

void FxMixerPanel::resized ()
{
    const float s = currentUiScale ();
    const int t = juce::roundToInt ((float) titleHeight * s);
    closeButton.setBounds (getWidth () - t, 2, t - 4, t - 4);
    // Visibility is worked out anew on each layout, from the names of the slots.
    const int shown = visibleSlotRows ();
    for (int r = 0; r < numRows; ++r)
    {
        auto full = rowArea (r);
        // Removing the first line leaves the rest of the row in full, where the sliders go further
        // down.
        auto area = full.removeFromTop (juce::roundToInt ((float) lineHeight * s)).reduced (0, 2);
        auto& row = rows[(size_t) r];
        // The generator row shows even when empty; slot rows show up to the first free one.
        const bool visible = r == FxChain::numSlots || r < shown;
        const bool loaded = visible && rowName (r) != "Empty";
        row.load.setVisible (visible);
        row.remove.setVisible (visible);
        row.bypass.setVisible (visible);
        row.editor.setVisible (loaded);
        row.mix.setVisible (loaded && r < FxChain::numSlots);
        row.gain.setVisible (loaded && r < FxChain::numSlots);
        // Pieces are cut from the right, so the screen order is editor, load, bypass, remove. At
        // scale 1 and a panel width of 300, remove spans 274 to 294, bypass 235 to 271, load 180
        // to 232 and editor 141 to 177.
        row.remove.setBounds (area.removeFromRight (area.getHeight ()));
        area.removeFromRight (3);
        row.bypass.setBounds (area.removeFromRight (juce::roundToInt (36.0f * s)));
        area.removeFromRight (3);
        row.load.setBounds (area.removeFromRight (juce::roundToInt (52.0f * s)));
        area.removeFromRight (3);
        row.editor.setBounds (area.removeFromRight (juce::roundToInt (36.0f * s)));
        row.bypass.setToggleState (isRowBypassed (r), juce::dontSendNotification);
        // The second line: MIX and GAIN, each a label and a slider.
        auto line = full.reduced (0, 1).withTrimmedLeft (juce::roundToInt (34.0f * s));
        // The label width is reserved here but drawn in paint, which uses the same 30 and places
        // the text to the left of each slider.
        const int label = juce::roundToInt (30.0f * s), half = line.getWidth () / 2;
        auto left = line.removeFromLeft (half);
        row.mix.setBounds (left.withTrimmedLeft (label).withTrimmedRight (6));
        row.gain.setBounds (line.withTrimmedLeft (label));
    }
    // At least one slot row is shown, so the index is valid. The master row moves up or down with
    // the number of visible slots, over the places of the hidden ones.
    const int masterTop = rowArea (shown - 1).getBottom () + 4;
    master.setBounds (juce::Rectangle<int> (6, masterTop, getWidth () - 12, juce::roundToInt ((float) masterHeight * s))
                          .withTrimmedLeft (juce::roundToInt (70.0f * s)));
    // The synth side controls in a row: the slot chooser, Learn, remove and help.
    int x = 6;
    const int sideTop = master.getBottom () + 4;
    static constexpr float widths[] = {120.0f, 58.0f, 24.0f, 24.0f};
    for (size_t i = 0; i < synthSideControls.size (); ++i)
        if (auto* c = synthSideControls[i]; c != nullptr && c->getParentComponent () == this)
        {
            c->setBounds (x, sideTop, juce::roundToInt (widths[i] * s), juce::roundToInt (24.0f * s));
            x += c->getWidth () + 6;
        }
}

void FxMixerPanel::paint (juce::Graphics& g)
{
    // A hidden mixer stops its timer, and becoming visible brings a paint, which starts it again.
    if (! isTimerRunning ())
        startTimer (pollMs);
    const float s = currentUiScale ();
    // Opaque: it floats over the roll and another panel, whose notes and texts would read as its own.
    g.setColour (juce::Colour (0xff0c1120));
    g.fillRoundedRectangle (getLocalBounds ().toFloat (), 6.0f * s);
    g.setColour (juce::Colour (0xff2c3750));
    g.drawRoundedRectangle (getLocalBounds ().toFloat ().reduced (0.5f), 6.0f * s, 1.0f);
    g.setFont (makeUiFont (11.0f));
    g.setColour (juce::Colour (0xffa8b8ce));
    const int t = juce::roundToInt ((float) titleHeight * s);
    // The unsigned difference stays right when the millisecond counter wraps. Expired text is
    // already ignored here, before the timer clears it.
    const bool showStatus = status.isNotEmpty () && juce::Time::getMillisecondCounter () - statusTime < statusShowMs;
    g.drawText (showStatus ? status : juce::String ("MIXER"), 10, 0, getWidth () - t - 14, t,
                juce::Justification::centredLeft, true);
    const int shown = visibleSlotRows ();
    for (int r = 0; r < numRows; ++r)
    {
        // Uses the same rule as resized, so text is not drawn for rows whose buttons are hidden.
        if (r != FxChain::numSlots && r >= shown)
            continue;
        const auto area = rowArea (r);
        g.setColour (juce::Colour (r == FxChain::numSlots ? 0x10a78bfau : 0x08ffffffu));
        g.fillRect (area.reduced (0, 1));
        const auto name = rowName (r);
        const int textRight = rows[(size_t) r].load.getX () - 4;
        g.setFont (makeUiFont (9.0f));
        g.setColour (juce::Colour (0xff8496ad));
        const int labelW = juce::roundToInt (34.0f * s);
        g.drawText (r == FxChain::numSlots ? "MIDI" : "FX " + juce::String (r + 1), area.getX () + 4, area.getY (),
                    labelW, juce::roundToInt ((float) lineHeight * s), juce::Justification::centredLeft, false);
        g.setFont (appFont (11.5f));
        g.setColour (name == "Empty"     ? juce::Colour (0xff6f7c8f)
                     : isRowBypassed (r) ? juce::Colour (0xff8a96a8)
                                         : juce::Colour (0xffe6eaf0));
        const int line = juce::roundToInt ((float) lineHeight * s);
        // The name may run up to the editor button when there is one, otherwise up to the load
        // button. A narrow panel gives a width of 0 rather than a negative one.
        const int textRightEdge =
            rows[(size_t) r].editor.isVisible () ? rows[(size_t) r].editor.getX () - 4 : textRight;
        g.drawText (name, area.getX () + 4 + labelW, area.getY (),
                    std::max (0, textRightEdge - area.getX () - 4 - labelW), line, juce::Justification::centredLeft,
                    true);
        if (r < FxChain::numSlots && rows[(size_t) r].mix.isVisible ())
        {
            g.setFont (makeUiFont (8.5f));
            g.setColour (juce::Colour (0xff8496ad));
            const auto& row = rows[(size_t) r];
            const int labelWidth = juce::roundToInt (30.0f * s);
            g.drawText ("MIX", row.mix.getX () - labelWidth, row.mix.getY (), labelWidth - 2, row.mix.getHeight (),
                        juce::Justification::centredRight, false);
            g.drawText ("GAIN", row.gain.getX () - labelWidth, row.gain.getY (), labelWidth - 2, row.gain.getHeight (),
                        juce::Justification::centredRight, false);
        }
    }
    g.setFont (makeUiFont (9.0f));
    g.setColour (juce::Colour (0xff8496ad));
    // The label fills the space that resized trimmed from the left of the master slider, ending 4
    // pixels before it.
    g.drawText ("MASTER", master.getBounds ().withX (10).withWidth (master.getX () - 14),
                juce::Justification::centredLeft, false);
}

void FxMixerPanel::timerCallback ()
{
    // Loads and sketch restores land on their own: follow the chain's version.
    const int v = processor->getParts ().getFxChain ().version.load ()
                  + processor->getParts ().getFxChain ().generator.version.load ();
    // shownVersion is left alone while the mixer is hidden, so a change made meanwhile is still
    // noticed when it shows again.
    if (v != shownVersion && isShowing ())
    {
        shownVersion = v;
        master.setValue (processor->getParts ().getFxChain ().masterGain.load (), juce::dontSendNotification);
        followSlotValues ();
        // A slot loaded or emptied shows or hides its rows.
        if (const int h = preferredHeight (); h != getHeight ())
            setSize (getWidth (), h);
        // Called even when the height did not change: replacing a plug-in, or emptying one of
        // several slots, can change buttons without changing the number of rows.
        resized ();
        repaint ();
    }
    else if (isShowing ())
        followSlotValues ();
    if (status.isNotEmpty () && juce::Time::getMillisecondCounter () - statusTime >= statusShowMs)
    {
        status.clear ();
        repaint ();
    }
    // Waits for the message to expire first, as this timer is also what takes it down.
    if (status.isEmpty () && ! isShowing ())
        stopTimer (); // a hidden mixer rests: its next paint follows the chain again
}

void FxMixerPanel::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu ())
    {
        // The load button's visibility tells whether a row is shown, so a hidden row beneath the
        // master slider opens no menu. The generator row is not searched.
        for (int r = 0; r < FxChain::numSlots; ++r)
            if (rows[(size_t) r].load.isVisible () && rowArea (r).contains (e.getPosition ()))
            {
                juce::Component::SafePointer<FxMixerPanel> safe (this);
                auto done = [safe, r] (int item)
                {
                    // Dismissing the menu gives 0, which is ignored.
                    if (safe != nullptr && item > 0)
                        safe->applySlotMenuChoice (r, item);
                };
                auto menu = slotMenu (r);
                // A launcher, if set, receives the menu and the callback in place of the normal
                // popup.
                if (menuLauncher)
                    menuLauncher (menu, std::move (done));
                else
                    menu.showMenuAsync (juce::PopupMenu::Options ().withTargetComponent (this), std::move (done));
                return;
            }
    }
    // Dragging starts only from the title strip; presses lower down leave the panel where it is.
    draggingPanel = e.y < juce::roundToInt ((float) titleHeight * currentUiScale ());
    dragStart = getPosition ();
    // Screen coordinates are used because the panel moves with the mouse, which would shift
    // positions relative to it during the drag.
    dragStartScreen = e.getScreenPosition ();
}

void FxMixerPanel::mouseDrag (const juce::MouseEvent& e)
{
    if (! draggingPanel)
        return;
    // From a panel at (100, 50) pressed at screen (400, 300), moving to (430, 310) places it at
    // (130, 60). Adding the total offset to the start keeps errors from building up.
    const auto p = dragStart + (e.getScreenPosition () - dragStartScreen);
    setTopLeftPosition (p);
    if (onMoved)
        onMoved (p.x, p.y);
}

void FxMixerPanel::mouseUp (const juce::MouseEvent&)
{
    // A plain click on the title reports the end of a move as well, with the position unchanged.
    if (draggingPanel && onMoveEnded)
        onMoveEnded (getX (), getY ());
    draggingPanel = false;
}

void FxMixerPanel::releaseSynthControls ()
{
    // The loop variable refers to the array's own pointer, so clearing it empties the entry. A
    // control that has already moved to another parent is forgotten but not removed from there,
    // and none is deleted.
    for (auto*& c : synthSideControls)
    {
        if (c != nullptr && c->getParentComponent () == this)
            removeChildComponent (c);
        c = nullptr;
    }
    repaint ();
}

} // namespace quirkstave
