/*
 * Applies the scale, rows and clipboard entries of a script's result to the roll, in that order,
 * and gathers a phrase for each that took effect. With no phrases there is no toast. The scale is
 * copied from the roll, altered and set back whole, whereas row settings are edited in place in
 * roll.rowCard.customNoteSettings and then passed to the host, if there is one. Row entries of the
 * wrong shape are passed over without a message.
 */
#include "roll/RollScriptExtras.h"

#include "base/StandIn.h"
#include "extensions/script/ScriptNoteJson.h"
#include "model/ThreadContract.h"
#include "roll/PianoRollEditor.h"

#include <set>

namespace quirkstave
{

namespace
{
const char* const scaleNames[] = {"Major (Ionian)", "Natural Minor",  "Dorian",         "Phrygian",
                                  "Lydian",         "Mixolydian",     "Locrian",        "Harmonic Minor",
                                  "Melodic Minor",  "Pentatonic Maj", "Pentatonic Min", "Blues"};

/** The key: name, root (modulo 12) and on; the key counts as chosen afterwards. */
void applyScale (PianoRollEditor& roll, const juce::var& value)
{
    // Starts from the current scale, so a missing name or root leaves that part as it was. An
    // unknown name also keeps the mode.
    auto scale = roll.getScale ();
    const auto name = value["name"].toString ().trim ();
    if (name.isNotEmpty ())
        for (int i = 0; i < 12; ++i)
            if (name.equalsIgnoreCase (scaleNames[i]))
            {
                scale.mode = i;
                break;
            }
    // The second + 12 and % 12 bring negative roots into 0 to 11: -1 gives -1, then 11, and 14
    // gives 2.
    if (value.getDynamicObject () != nullptr && value.hasProperty ("root"))
        scale.root = ((scriptInt (value["root"], -1000000, 1000000) % 12) + 12) % 12;
    // Highlighting is switched on unless an object carries its own "on" value.
    scale.highlight = value.getDynamicObject () == nullptr || ! value.hasProperty ("on") || scriptFlag (value["on"]);
    scale.keyChosen = true;
    roll.setScale (scale);
}

/** Row names and colours; a coloured row recolours its notes as an undo step of its own. */
int applyRows (PianoRollEditor& roll, const juce::var& rows)
{
    auto* object = rows.getDynamicObject ();
    if (object == nullptr || rows.isArray ())
        return 0;
    int count = 0;
    std::set<int> recolour;
    for (const auto& property : object->getProperties ())
    {
        const auto key = property.name.toString ().trim ();
        // Only plain digits from 0 to 127 pass. The length limit comes before the integer
        // conversion, so a long run of digits never reaches it.
        if (key.isEmpty () || ! key.containsOnly ("0123456789") || key.length () > 3 || key.getIntValue () > 127)
            continue;
        const int pitch = key.getIntValue ();
        const auto& value = property.value;
        // A null value removes the row. Since erase returns 0 or 1, removing a row that was not
        // there adds nothing to the count.
        if (value.isVoid () || value.isUndefined ())
        {
            count += (int) roll.rowCard.customNoteSettings.erase (pitch);
            continue;
        }
        if (value.getDynamicObject () == nullptr || value.isArray ())
            continue;
        // The stored row is the starting point, so an entry with only a colour keeps the name, and
        // the reverse.
        CustomNoteSetting row;
        if (auto it = roll.rowCard.customNoteSettings.find (pitch); it != roll.rowCard.customNoteSettings.end ())
            row = it->second;
        if (scriptHasKey (value, "name"))
            row.name = value["name"].isVoid () ? juce::String () : value["name"].toString ().trim ().substring (0, 40);
        if (scriptHasKey (value, "color"))
        {
            std::uint32_t colour = 0;
            // Null turns the row's colour off, while a value that does not parse leaves the
            // earlier colour in place. Neither recolours notes.
            if (value["color"].isVoid ())
                row.autoColour = false;
            else if (parseScriptHexColour (value["color"], colour))
            {
                row.autoColour = true;
                row.colour = colour;
                recolour.insert (pitch);
            }
        }
        // A row with neither name nor colour has nothing to keep, so its entry leaves the map.
        if (row.name.isNotEmpty () || row.autoColour)
            roll.rowCard.customNoteSettings[pitch] = row;
        else
            roll.rowCard.customNoteSettings.erase (pitch);
        ++count;
    }
    if (count == 0)
        return 0;
    roll.updateKeysWidth ();
    if (auto* host = roll.getHost ())
        host->setCustomNoteSettings (roll.rowCard.customNoteSettings);
    if (! recolour.empty ())
    {
        auto& sequence = roll.getSequence ();
        // One snapshot before the loop lets a single undo take back the colours of all the notes
        // changed here.
        sequence.pushUndoSnapshot ();
        for (const auto& cached : sequence.getNotesCopy ())
        {
            if (recolour.count (cached.nn) == 0)
                continue;
            const auto colour = roll.rowCard.customNoteSettings[cached.nn].colour;
            NoteSequence::ScopedEdit edit (sequence);
            // The loop runs over a copy of the notes, so the real note has to be looked up by id
            // before it can be written.
            if (auto* note = edit.findNoteForEdit (cached.id))
            {
                note->hasCustomColours = true;
                // Equal end colours and no stops between them give the note one flat colour.
                note->colA = note->colB = colour;
                note->colStops.clear ();
                note->desDef = false;
                edit.publish ();
            }
        }
        roll.syncFromModel ();
    }
    roll.repaint ();
    return count;
}
} // namespace

void applyScriptResultExtras (PianoRollEditor& roll, const juce::String& extensionName, const juce::var& result)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    QUIRKSTAVE_STAND_IN ("Stand-in: the playhead, red range, tempo, meter, loop and new-pattern keys wait for the "
                         "roll's readers and setters of them");
    juce::StringArray changed, notChanged;
    if (scriptHasKey (result, "scale"))
    {
        applyScale (roll, result["scale"]);
        changed.add ("key");
    }
    // A result without "rows" yields a void value here, for which applyRows returns 0.
    if (const int rows = applyRows (roll, result["rows"]); rows > 0)
        changed.add (juce::String (rows) + (rows == 1 ? " row" : " rows"));
    if (scriptHasKey (result, "clipboard"))
    {
        juce::SystemClipboard::copyTextToClipboard (result["clipboard"].toString ().substring (0, 1048576));
        changed.add ("copied to the clipboard");
    }
    if (changed.isEmpty () && notChanged.isEmpty ())
        return;
    // With a key and two rows set, the text reads "Name: key, 2 rows", where Name is the
    // extension's name.
    auto text = extensionName + ": " + changed.joinIntoString (", ");
    if (! notChanged.isEmpty ())
        text << (changed.isEmpty () ? "" : "; ") << "not changed: " << notChanged.joinIntoString (", ");
    roll.showToast (text, 3500);
}

} // namespace quirkstave
