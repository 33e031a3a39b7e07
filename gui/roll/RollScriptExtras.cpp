/*
 * Carries the parts of a script's result that are not notes into the roll, its host and the song,
 * and answers chord and key questions for scripts. applyScriptResultExtras looks for each key of
 * the result and either handles it in place or passes it to a helper. What took effect and what
 * was refused collects in two string lists, which end up as one toast. Positions arrive in beats
 * of the open pattern, so the offset read once at the start is added before they are stored.
 */
#include "gui/roll/RollScriptExtras.h"

#include "extensions/script/ScriptNoteJson.h"
#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roles/RollViewSettings.h"
#include "gui/roll/RollCallbacks.h"
#include "gui/roll/ScriptResultCalls.h"
#include "gui/roll/TimelineLength.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "model/Arrangement.h"
#include "model/NoteIdRemapper.h"
#include "model/ThreadContract.h"
#include "processor/RollHost.h"
#include "sketch/SketchDocument.h"
#include "tools/ChordNaming.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <set>

namespace quirkstave
{

namespace
{
// The position in this list is the number stored as the scale's mode, so the order must not
// change, and the search in applyScale counts on exactly 12 entries.
const char* const scaleNames[] = {"Major (Ionian)", "Natural Minor",  "Dorian",         "Phrygian",
                                  "Lydian",         "Mixolydian",     "Locrian",        "Harmonic Minor",
                                  "Melodic Minor",  "Pentatonic Maj", "Pentatonic Min", "Blues"};

/** The key: name, root (modulo 12) and on; the key counts as chosen afterwards. */
void applyScale (const RollPointerContext& roll, ScriptResultCalls& calls, const juce::var& value)
{
    // This is a copy of the current key, so a missing name or root keeps the value already set.
    // Nothing changes until setScale at the end.
    auto scale = roll.calls.viewSettings ().getScale ();
    const auto name = value["name"].toString ().trim ();
    // Case is ignored. A name that is not in the list leaves the mode as it was, while root and
    // highlight are still applied.
    if (name.isNotEmpty ())
        for (int i = 0; i < 12; ++i)
            if (name.equalsIgnoreCase (scaleNames[i]))
            {
                scale.mode = i;
                break;
            }
    // The second modulo brings negative roots into 0..11: -1 gives -1 + 12 = 11, and 14 gives 2.
    if (value.getDynamicObject () != nullptr && value.hasProperty ("root"))
        scale.root = ((scriptInt (value["root"], -1000000, 1000000) % 12) + 12) % 12;
    // The highlight is on unless the value is an object whose "on" reads as false.
    scale.highlight = value.getDynamicObject () == nullptr || ! value.hasProperty ("on") || scriptFlag (value["on"]);
    scale.keyChosen = true;
    calls.setScale (scale);
}

// Exclusive upper bound for beats. The playhead and the red range are tested before the offset is
// added, the loop markers after it.
constexpr double maxBeat = 1000000.0;

bool finiteBeat (double beat) noexcept
{
    // isfinite also turns away NaN, which applyRange uses to mark a bound that could not be read.
    return std::isfinite (beat) && beat >= 0.0 && beat < maxBeat;
}

/** An object sets the red range (its end after its start); anything else clears it. */
void applyRange (const RollPointerContext& roll, ScriptResultCalls& calls, const juce::var& value, double offset,
                 juce::StringArray& changed, juce::StringArray& notChanged)
{
    if (value.getDynamicObject () != nullptr && ! value.isArray ())
    {
        // With NaN as the fallback, a bound that is present but not a number fails finiteBeat
        // instead of passing for beat 0.
        const double start = scriptNumber (value["start"], std::nan ("")),
                     end = scriptNumber (value["end"], std::nan (""));
        // A bound that is absent counts as 0: {"end": 8} sets 0..8, while {"start": 4} alone has
        // its end at 0 and is refused.
        const double s = value.hasProperty ("start") ? start : 0.0, e = value.hasProperty ("end") ? end : 0.0;
        if (finiteBeat (s) && finiteBeat (e) && e > s)
        {
            calls.setRedRange (true, s + offset, e + offset);
            changed.add ("red range");
        }
        else
            notChanged.add ("red range (its end must come after its start)");
    }
    else
    {
        calls.setRedRange (false, 0.0, 0.0);
        changed.add ("red range cleared");
    }
    roll.surface.repaint ();
}

/** The program's own tempo; a plug-in's tempo is the DAW's. */
void applyTempo (const RollPointerContext& roll, const juce::var& value, juce::StringArray& changed,
                 juce::StringArray& notChanged)
{
    RollTransportHost* host = roll.host ();
    // Having no host at all is answered in the same way as running as a plug-in.
    if (host == nullptr || host->isPlugin ())
    {
        notChanged.add ("tempo (the DAW sets it)");
        return;
    }
    // Only true number types count, so the text "120" becomes NaN. The negated range test below
    // catches NaN too, because each comparison with it is false. A tempo outside 20..999 returns
    // without an entry in either list.
    const double bpm = value.isDouble () || value.isInt () || value.isInt64 () ? (double) value : std::nan ("");
    if (! (bpm >= 20.0 && bpm <= 999.0))
        return;
    host->setOwnTempoBpm (bpm);
    // Drops a trailing zero and then a bare point for the toast: 120.0 becomes "120", while 92.5
    // stays as it is.
    auto text = juce::String (bpm, 1);
    if (text.endsWith ("0"))
        text = text.dropLastCharacters (1);
    if (text.endsWith ("."))
        text = text.dropLastCharacters (1);
    changed.add (text + " BPM");
}

/** The loop markers: set from start and end, then switched on or off; false when refused. */
bool applyLoop (ScriptResultCalls& calls, const juce::var& value, double offset)
{
    const bool isObject = value.getDynamicObject () != nullptr && ! value.isArray ();
    const bool hasOn = isObject && value.hasProperty ("on");
    // A request without "on" counts as on. hasOn travels separately, so the receiver can tell an
    // explicit choice from this default.
    const bool on = ! hasOn || scriptFlag (value["on"]);
    // -1 stands for a marker that was not given. The offset is added only to one that is present,
    // so it cannot turn the -1 into a real position.
    const double start = isObject && value.hasProperty ("start") ? scriptNumber (value["start"], -1.0) + offset : -1.0;
    const double end = isObject && value.hasProperty ("end") ? scriptNumber (value["end"], -1.0) + offset : -1.0;
    if (start >= maxBeat || end >= maxBeat)
        return false;
    return calls.applyLoopRequest (hasOn, on, start, end);
}

/** New patterns in the song, with their notes; the first marked open is opened afterwards. */
int applyPatterns (const RollPointerContext& roll, const juce::var& value)
{
    // Null when the value is not an array. That is why the caller can pass result["patterns"]
    // without first asking whether the key exists.
    const auto* entries = value.getArray ();
    RollSketchHost* host = roll.host ();
    auto* arrangement = host != nullptr ? host->songArrangement () : nullptr;
    if (entries == nullptr || entries->isEmpty () || arrangement == nullptr)
        return 0;
    // Bounds on what one result can create. Lists that go over are cut short rather than refused:
    // the pattern being read keeps the notes gathered so far, and the loop ends before the next
    // one.
    constexpr int maxPatterns = 64, maxNotesInPattern = 20000, maxNotesInAll = 100000;
    auto& source = roll.edits.sequence ();
    int made = 0, placed = 0, toOpen = 0;
    for (const auto& entry : *entries)
    {
        if (made >= maxPatterns || placed >= maxNotesInAll)
            break;
        std::vector<NoteData> notes;
        if (const auto* list = entry.getProperty ("notes", {}).getArray ())
            for (const auto& element : *list)
            {
                if ((int) notes.size () >= maxNotesInPattern || placed >= maxNotesInAll)
                    break;
                NoteData note;
                bool copied = false;
                // A note with "from" starts as a copy of the roll's note with that id. If the id
                // is not found, or there is no "from", it starts from the default note. The
                // element's own fields are then laid over either one.
                if (scriptHasKey (element, "from"))
                    copied = source.getNote (scriptInt (element.getProperty ("from", {}), INT_MIN, INT_MAX), note);
                if (copied)
                {
                    note = source.getNoteWithoutPreview (note);
                    note.sgrp = 0;
                }
                else
                    note = defaultScriptNote ();
                scriptJsonToNote (note, element);
                notes.push_back (note);
                ++placed;
            }
        double length = scriptNumber (entry.getProperty ("length", {}), 0.0);
        // Written as a negation so that NaN also takes the fallback. That is the latest note end
        // rounded up to blocks of 4 beats, and at least one block: an end at 9 gives 12.
        // Subtracting 1e-9 keeps an end a hair past 8, from rounding, at 8 instead of 12.
        if (! (length > 0.0))
        {
            double latest = 0.0;
            for (const auto& note : notes)
                latest = std::max (latest, note.start + note.len);
            length = std::max (4.0, std::ceil (latest / 4.0 - 1.0e-9) * 4.0);
        }
        length = juce::jlimit (0.25, 100000.0, length);
        const auto name = entry.getProperty ("name", {}).toString ().trim ().substring (0, 60);
        auto& pattern = arrangement->addPattern (name, length);
        if (! notes.empty ())
        {
            auto& target = pattern.getSequence ();
            // One remapper, built for the new pattern's sequence, goes over all of its notes
            // before they are handed in.
            NoteIdRemapper remapper (target);
            for (auto& note : notes)
                remapper.apply (note);
            target.replaceNotesWithNewIds (notes);
        }
        // 0 means nothing chosen yet, so later entries marked open are ignored.
        if (toOpen == 0 && scriptFlag (entry.getProperty ("open", false)))
            toOpen = pattern.id;
        ++made;
    }
    if (made == 0)
        return 0;
    // Reached only when a pattern was added, so a result without patterns does not mark the song
    // as changed.
    arrangement->songDirty = true;
    auto& callbacks = roll.calls.windowCallbacks ();
    if (callbacks.onArrangementChanged)
        callbacks.onArrangementChanged ();
    if (toOpen != 0 && callbacks.onOpenPattern)
    {
        // The callbacks are the roll's own: they last as long as its component.
        juce::Component::SafePointer<juce::Component> safe (&roll.surface);
        // Opening waits for the message loop, so the rows, the clipboard and the toast of this
        // result are finished before the open pattern changes. The callbacks are touched only once
        // the safe pointer shows that the roll still exists.
        juce::MessageManager::callAsync (
            [safe, asked = &callbacks, toOpen]
            {
                if (safe != nullptr && asked->onOpenPattern)
                    asked->onOpenPattern (toOpen);
            });
    }
    return made;
}

/** Row names and colours; a coloured row recolours its notes as an undo step of its own. */
int applyRows (const RollPointerContext& roll, ScriptResultCalls& calls, const juce::var& rows)
{
    // A reference, so each row edited below changes the stored settings at once.
    auto& settings = calls.rowSettings ();
    auto* object = rows.getDynamicObject ();
    if (object == nullptr || rows.isArray ())
        return 0;
    int count = 0;
    std::set<int> recolour;
    for (const auto& property : object->getProperties ())
    {
        const auto key = property.name.toString ().trim ();
        if (key.isEmpty () || ! key.containsOnly ("0123456789"))
            continue;
        // Leading zeros name the same pitch; the length test keeps a long run of digits from wrapping.
        const auto digits = key.trimCharactersAtStart ("0");
        // "007" is pitch 7, and "0" is trimmed to an empty text that reads as 0. "128" is passed
        // over.
        if (digits.length () > 3 || digits.getIntValue () > 127)
            continue;
        const int pitch = digits.getIntValue ();
        const auto& value = property.value;
        // A null value removes the row's settings. erase returns how many entries went, so a row
        // that had none does not add to the count.
        if (value.isVoid () || value.isUndefined ())
        {
            count += (int) settings.erase (pitch);
            continue;
        }
        if (value.getDynamicObject () == nullptr || value.isArray ())
            continue;
        // Starts from the stored row, so giving only a name keeps the colour and the other way
        // round.
        CustomNoteSetting row;
        if (auto it = settings.find (pitch); it != settings.end ())
            row = it->second;
        if (scriptHasKey (value, "name"))
            row.name = value["name"].isVoid () ? juce::String () : value["name"].toString ().trim ().substring (0, 40);
        if (scriptHasKey (value, "color"))
        {
            std::uint32_t colour = 0;
            // A null colour switches the row's colour off but does not touch its notes. Text that
            // does not parse leaves the colour as it was.
            if (value["color"].isVoid ())
                row.autoColour = false;
            else if (parseScriptHexColour (value["color"], colour))
            {
                row.autoColour = true;
                row.colour = colour;
                recolour.insert (pitch);
            }
        }
        // A row left with neither name nor colour is not kept in the map.
        if (row.name.isNotEmpty () || row.autoColour)
            settings[pitch] = row;
        else
            settings.erase (pitch);
        ++count;
    }
    if (count == 0)
        return 0;
    roll.calls.updateKeysWidth ();
    if (RollSketchHost* host = roll.host ())
        host->setCustomNoteSettings (settings);
    if (! recolour.empty ())
    {
        auto& sequence = roll.edits.sequence ();
        // One snapshot before the loop, so a single undo step takes back the recolouring of all
        // rows.
        sequence.pushUndoSnapshot ();
        // Walks a copy and looks each note up again by id for the edit, so the list being walked
        // is not the one being changed.
        for (const auto& cached : sequence.getNotesCopy ())
        {
            if (recolour.count (cached.nn) == 0)
                continue;
            const auto colour = settings[cached.nn].colour;
            NoteSequence::ScopedEdit edit (sequence);
            if (auto* note = edit.findNoteForEdit (cached.id))
            {
                note->hasCustomColours = true;
                // The same colour goes into both fields and the stops are emptied, so nothing of
                // an earlier blend remains.
                note->colA = note->colB = colour;
                note->colStops.clear ();
                note->desDef = false;
                edit.publish ();
            }
        }
        roll.edits.syncFromModel ();
    }
    roll.surface.repaint ();
    return count;
}
} // namespace

// Keys are handled in the order written here, whatever order the script used, and a refused one
// does not stop those after it.
void applyScriptResultExtras (const RollPointerContext& roll, ScriptResultCalls& calls,
                              const juce::String& extensionName, const juce::var& result)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    juce::StringArray changed, notChanged;
    // A script gives the open pattern's own beats; the roll keeps transport beats.
    const double offset = calls.timeOffset ();
    if (scriptHasKey (result, "playhead"))
    {
        const double beat = scriptNumber (result["playhead"], -1.0);
        if (finiteBeat (beat))
        {
            // The clamp matters when a negative offset would put the marker before beat 0. The
            // settings and the view get the same value.
            roll.calls.viewSettings ().playheadMarker = juce::jmax (0.0, beat + offset);
            roll.view.playCursorBeat = roll.calls.viewSettings ().playheadMarker;
            changed.add ("playhead");
            roll.surface.repaint ();
        }
    }
    if (scriptHasKey (result, "range"))
        applyRange (roll, calls, result["range"], offset, changed, notChanged);
    if (scriptHasKey (result, "tempo"))
        applyTempo (roll, result["tempo"], changed, notChanged);
    if (scriptHasKey (result, "meter"))
    {
        const auto& meter = result["meter"];
        const int num = scriptHasKey (meter, "num") ? scriptInt (meter["num"], 1, 32, 4) : 4;
        // Denominators other than 1, 2, 4, 8, 16 and 32 become 4, so 7/6 is requested as 7/4.
        int den = scriptHasKey (meter, "den") ? scriptInt (meter["den"], INT_MIN, INT_MAX, 4) : 4;
        if (den != 1 && den != 2 && den != 4 && den != 8 && den != 16 && den != 32)
            den = 4;
        if (calls.requestMeter (num, den))
            changed.add (juce::String (num) + "/" + juce::String (den));
        else
            notChanged.add ("meter (not while playing)");
    }
    if (scriptHasKey (result, "loop"))
    {
        if (applyLoop (calls, result["loop"], offset))
            changed.add ("loop");
        else
            notChanged.add ("loop (the DAW's loop is in charge, or it's under a beat)");
    }
    if (scriptHasKey (result, "scale"))
    {
        applyScale (roll, calls, result["scale"]);
        changed.add ("key");
    }
    if (const int made = applyPatterns (roll, result["patterns"]); made > 0)
        changed.add (juce::String (made) + (made == 1 ? " new pattern" : " new patterns"));
    if (const int rows = applyRows (roll, calls, result["rows"]); rows > 0)
        changed.add (juce::String (rows) + (rows == 1 ? " row" : " rows"));
    if (scriptHasKey (result, "clipboard"))
    {
        // The text is cut at 1048576 characters.
        juce::SystemClipboard::copyTextToClipboard (result["clipboard"].toString ().substring (0, 1048576));
        changed.add ("copied to the clipboard");
    }
    if (changed.isEmpty () && notChanged.isEmpty ())
        return;
    auto text = extensionName + ": " + changed.joinIntoString (", ");
    // With one change and one refusal the toast reads "Name: key; not changed: tempo (the DAW sets
    // it)".
    if (! notChanged.isEmpty ())
        text << (changed.isEmpty () ? "" : "; ") << "not changed: " << notChanged.joinIntoString (", ");
    roll.edits.showToast (text, 3500);
}

juce::String scriptChordName (const std::vector<int>& pitches)
{
    if (pitches.empty ())
        return {};
    std::uint16_t classes = 0;
    int lowest = pitches.front ();
    for (const auto pitch : pitches)
    {
        // Sets one bit for each pitch class, so octaves fall together: 60, 64 and 67 set bits 0, 4
        // and 7. The extra + 12 keeps the shift from going negative.
        classes = (std::uint16_t) (classes | (1u << (unsigned) ((pitch % 12 + 12) % 12)));
        lowest = std::min (lowest, pitch);
    }
    int root = -1;
    auto name = chordName (classes, &root);
    const int bass = (lowest % 12 + 12) % 12;
    // Clearing the lowest set bit leaves something only when there are at least two classes. A
    // single note doubled in octaves therefore gets no slash.
    const bool several = (classes & (classes - 1)) != 0;
    if (root >= 0 && several && bass != root)
        name << "/" << pitchClassName (bass);
    return name;
}

juce::var scriptKeyOf (const std::vector<int>& pitches)
{
    std::array<int, 12> counts{};
    for (const auto pitch : pitches)
        ++counts[(size_t) ((pitch % 12 + 12) % 12)];
    const auto keys = keyOf (counts, 1);
    // No key found, as may happen with no pitches, gives a void value instead of an object.
    if (keys.empty ())
        return {};
    const auto& best = keys.front ();
    // The var returned below takes a counted reference to this object, so it needs no delete.
    auto* key = new juce::DynamicObject ();
    key->setProperty ("root", best.root);
    key->setProperty ("mode", best.mode == 1 ? "minor" : "major");
    key->setProperty ("name", pitchClassName (best.root) + (best.mode == 1 ? " minor" : " major"));
    key->setProperty ("confidence", (double) best.score / 100.0);
    return juce::var (key);
}

} // namespace quirkstave
