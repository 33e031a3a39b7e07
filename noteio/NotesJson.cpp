/*
 * Turns note lists into JSON documents and back, and sends files without the .mpe extension
 * through the MIDI importer. On the way out, writeMpeFile bakes a copy of the notes, builds a tree
 * of juce::var objects, prints it as text and hands that to the atomic writer. On the way in, a
 * JSON document is parsed whole, its "notes" entries become NoteData one by one, and
 * checkStoredNote has the last word on each. A document that cannot be used sets the error and
 * yields no notes, while a refused note is only counted and the rest go on.
 */
#include "noteio/NotesJson.h"

#include "noteio/ImportRules.h"
#include "noteio/MidiImport.h"
#include "settings/AtomicFile.h"
#include "settings/SafeJson.h"
#include "sketch/NoteValidation.h"

#include <cmath>

namespace quirkstave
{

namespace
{
namespace keys
{
// These spellings are the file format: after a rename, members in existing files read as missing.
// Pitch points use the long names (time, pitchOffset, handleInX), expression points the short ones
// (t, v, hix).
const juce::Identifier format ("format"), version ("version"), loopEndBeat ("loopEndBeat"),
    loopEndManual ("loopEndManual"), loopCount ("loopCount"), notes ("notes"), noteNumber ("noteNumber"),
    startBeat ("startBeat"), lengthBeats ("lengthBeats"), velocity ("velocity"), releaseVelocity ("releaseVelocity"),
    ghosted ("ghosted"), pitchPoints ("pitchPoints"), pressurePoints ("pressurePoints"), slidePoints ("slidePoints"),
    panPoints ("panPoints"), prEd ("prEd"), slEd ("slEd"), paEd ("paEd"), time ("time"), pitchOffset ("pitchOffset"),
    handleInX ("handleInX"), handleInY ("handleInY"), handleOutX ("handleOutX"), handleOutY ("handleOutY"),
    handlesBroken ("handlesBroken"), t ("t"), v ("v"), hix ("hix"), hiy ("hiy"), hox ("hox"), hoy ("hoy"),
    broken ("broken");
}

const char* const writeFailure =
    "Quirkstave could not write the selected file. Check the folder permissions and free space.";

/** A number member: 0 when missing or not a number. Non-finite values pass through for the note
    rules to refuse. */
double number (const juce::var& object, const juce::Identifier& key)
{
    // The type test keeps juce::var from converting text, so "60" in quotes gives 0 and not 60. A
    // bool counts as 0 or 1.
    const auto& value = object[key];
    return value.isInt () || value.isInt64 () || value.isDouble () || value.isBool () ? (double) value : 0.0;
}

/** An integer member read as a number first, so that 1e300 or infinity cannot wrap around in
    the conversion; NaN stays NaN for the caller to refuse. */
double integerMember (const juce::var& object, const juce::Identifier& key)
{
    const double x = number (object, key);
    // The clamp keeps finite results within int range: 60.9 gives 60 and 1e300 gives 1000000,
    // which is left for the note rules to judge. Infinity skips the clamp just as NaN does, so
    // callers must test isfinite before they cast.
    return std::isfinite (x) ? std::trunc (std::clamp (x, -1.0e6, 1.0e6)) : x;
}

// A number other than 0 is true; a missing member or text, even "true", is false.
bool flag (const juce::var& object, const juce::Identifier& key)
{
    const auto& value = object[key];
    return value.isBool () || value.isInt () || value.isInt64 () || value.isDouble () ? (bool) value : false;
}

// Appends in file order without sorting or clearing. Entries that are not objects are skipped and
// not counted as refused, and a member missing from a point becomes 0.
void readPitchPoints (const juce::var& object, PitchCurve& points)
{
    if (auto* list = object[keys::pitchPoints].getArray ())
        for (const auto& item : *list)
        {
            if (! item.isObject ())
                continue;
            PitchPoint p;
            p.t = number (item, keys::time);
            p.p = number (item, keys::pitchOffset);
            p.hix = number (item, keys::handleInX);
            p.hiy = number (item, keys::handleInY);
            p.hox = number (item, keys::handleOutX);
            p.hoy = number (item, keys::handleOutY);
            p.broken = flag (item, keys::handlesBroken);
            points.push_back (p);
        }
}

/** Number fields that must be whole numbers: NaN is refused here, before any conversion. */
bool readCore (const juce::var& object, NoteData& note, bool withOptional)
{
    // On false the note may be half filled, so the caller must drop it. A missing noteNumber is no
    // failure: it reads as key 0.
    const double key = integerMember (object, keys::noteNumber);
    if (! std::isfinite (key))
        return false;
    note.nn = (int) key;
    // Start and length are not tested here; a value that is not finite travels on to the callers'
    // later checks.
    note.start = number (object, keys::startBeat);
    note.len = number (object, keys::lengthBeats);

    // Testing for the member first lets a note without a velocity keep the NoteData default, where
    // number() alone would make it 0.
    if (object.hasProperty (keys::velocity))
    {
        const double vel = integerMember (object, keys::velocity);
        if (! std::isfinite (vel))
            return false;
        note.vel = (int) vel;
    }

    // Only the .mpe reader asks for this member; the plain notes reader passes false and keeps the
    // default even when the file has a value.
    if (withOptional && object.hasProperty (keys::releaseVelocity))
    {
        const double rel = integerMember (object, keys::releaseVelocity);
        if (! std::isfinite (rel))
            return false;
        note.relVel = (int) rel;
    }

    readPitchPoints (object, note.PP);
    return true;
}

juce::var pitchPointObject (const PitchPoint& p)
{
    // The object is reference counted, and the juce::var made at the return takes it over.
    auto* o = new juce::DynamicObject ();
    o->setProperty (keys::time, p.t);
    o->setProperty (keys::pitchOffset, p.p);
    o->setProperty (keys::handleInX, p.hix);
    o->setProperty (keys::handleInY, p.hiy);
    o->setProperty (keys::handleOutX, p.hox);
    o->setProperty (keys::handleOutY, p.hoy);
    o->setProperty (keys::handlesBroken, p.broken);
    return juce::var (o);
}

// Handles are written all four or not at all. A point with t 0.5, v 0.8 and zero handles becomes
// just those two members, and its broken flag is not written either.
juce::var expressionPointObject (const AutomationPoint& p)
{
    auto* o = new juce::DynamicObject ();
    o->setProperty (keys::t, p.t);
    o->setProperty (keys::v, p.v);

    // A NaN handle counts as set: the comparison is false for it.
    if (! (p.hix == 0.0 && p.hiy == 0.0 && p.hox == 0.0 && p.hoy == 0.0))
    {
        o->setProperty (keys::hix, p.hix);
        o->setProperty (keys::hiy, p.hiy);
        o->setProperty (keys::hox, p.hox);
        o->setProperty (keys::hoy, p.hoy);
        if (p.broken)
            o->setProperty (keys::broken, true);
    }

    return juce::var (o);
}

// An empty input gives an empty JSON list, not null. The order of the points is kept.
template <typename Points, typename Make>
juce::var listOf (const Points& points, Make make)
{
    juce::Array<juce::var> list;
    list.ensureStorageAllocated ((int) points.size ());
    for (const auto& p : points)
        list.add (make (p));
    return list;
}

// The pitch list is written even when empty, while the expression lists appear only when they hold
// points and the flags only when true. That suits the reader, which takes a missing prEd, slEd or
// paEd as false.
juce::var noteObject (const NoteData& n)
{
    auto* o = new juce::DynamicObject ();
    o->setProperty (keys::noteNumber, n.nn);
    o->setProperty (keys::startBeat, n.start);
    o->setProperty (keys::lengthBeats, n.len);
    o->setProperty (keys::velocity, n.vel);
    o->setProperty (keys::releaseVelocity, n.relVel);
    if (n.ghosted)
        o->setProperty (keys::ghosted, true);
    o->setProperty (keys::pitchPoints, listOf (n.PP, pitchPointObject));
    if (! n.PressP.empty ())
        o->setProperty (keys::pressurePoints, listOf (n.PressP, expressionPointObject));
    if (! n.SlideP.empty ())
        o->setProperty (keys::slidePoints, listOf (n.SlideP, expressionPointObject));
    if (! n.PanP.empty ())
        o->setProperty (keys::panPoints, listOf (n.PanP, expressionPointObject));
    if (n.prEd)
        o->setProperty (keys::prEd, true);
    if (n.slEd)
        o->setProperty (keys::slEd, true);
    if (n.paEd)
        o->setProperty (keys::paEd, true);
    return juce::var (o);
}

/** The "notes" array of a parsed document, or null with the error set. */
const juce::Array<juce::var>* notesOf (const juce::File& file, juce::var& document, NoteFileImport& result)
{
    // The returned pointer refers to the array inside the document, so the caller must keep that
    // variable alive and unchanged while it walks the list.
    const auto read = readJsonFile (file, document, maxNotesJsonBytes, maxNotesJsonDepth);
    if (read.failed ())
    {
        result.error = read.getErrorMessage ();
        return nullptr;
    }

    // The object test comes first, so a file whose top level is a bare list ends with the error
    // below.
    auto* notes = document.isObject () ? document[keys::notes].getArray () : nullptr;
    if (notes == nullptr)
        result.error = "The document holds no \"notes\" list.";
    return notes;
}

void refuse (NoteFileImport& result, const juce::String& reason)
{
    // The count is compared before it goes up, so only the first refusal stores its reason.
    if (result.refused++ == 0)
        result.firstRefusal = reason;
}
} // namespace

//==============================================================================
juce::var buildMpeDocument (const std::vector<NoteData>& notes, double loopEndBeat, bool loopEndManual,
                            double loopCount)
{
    // Curves are written as they stand; a caller that wants expression LFOs in the lanes must bake
    // them first, as writeMpeFile does. The readers below look only at "notes", not at the format,
    // version or loop members.
    auto* root = new juce::DynamicObject ();
    root->setProperty (keys::format, "Quirkstave-MPE");
    root->setProperty (keys::version, 2);
    root->setProperty (keys::loopEndBeat, loopEndBeat);
    root->setProperty (keys::loopEndManual, loopEndManual);
    root->setProperty (keys::loopCount, loopCount);
    root->setProperty (keys::notes, listOf (notes, noteObject));
    return juce::var (root);
}

juce::String mpeDocumentText (const juce::var& document)
{
    // Prints everything on one line, with at most 15 decimal places per number.
    return juce::JSON::toString (document, true, 15);
}

// An extension already there is replaced: "take.v2" becomes "take.mpe", while "take.MPE" stays as
// it is. The extension matters because readMpeFileChecked chooses its parser by it.
juce::File mpeExportTarget (const juce::File& chosen)
{
    return chosen.getFileExtension ().equalsIgnoreCase (".mpe") ? chosen : chosen.withFileExtension (".mpe");
}

// Writes to the target exactly as given, so the caller settles the extension beforehand with
// mpeExportTarget.
juce::Result writeMpeFile (const juce::File& target, const std::vector<NoteData>& notes, double loopEndBeat,
                           bool loopEndManual, double loopCount)
{
    // Baking changes the notes, so it works on a copy and the caller's list stays as it was.
    auto baked = notes;
    for (auto& n : baked)
    {
        // The chop flag is off only while the bake runs, then gets its old value back.
        const bool chop = n.hasChop;
        n.hasChop = false;
        // The document carries no expression LFOs: they go into their lanes. Layers, like pitch
        // LFOs, stay out of it.
        n.bakeExpressionLfos (-1);
        n.hasChop = chop;
    }

    const auto text = mpeDocumentText (buildMpeDocument (baked, loopEndBeat, loopEndManual, loopCount));
    AtomicWriteOptions options;
    options.skipIfUnchanged = false;
    options.hiddenTemporary = true;

    // The writer's own message is dropped in favour of one fixed text for the user.
    if (writeFileAtomically (target, text, options).failed ())
        return juce::Result::fail (writeFailure);
    return juce::Result::ok ();
}

// Appends to the points and leaves them alone when the list is missing. Unlike the pitch reader,
// it keeps the AutomationPoint defaults for absent handles; a handle that is present but not a
// number still becomes 0.
void readMpePointList (const juce::var& noteObject, const juce::Identifier& key, std::vector<AutomationPoint>& points)
{
    auto* list = noteObject[key].getArray ();
    if (list == nullptr)
        return;

    for (const auto& item : *list)
    {
        if (! item.isObject ())
            continue;
        AutomationPoint p;
        p.t = number (item, keys::t);
        p.v = number (item, keys::v);
        if (item.hasProperty (keys::hix))
            p.hix = number (item, keys::hix);
        if (item.hasProperty (keys::hiy))
            p.hiy = number (item, keys::hiy);
        if (item.hasProperty (keys::hox))
            p.hox = number (item, keys::hox);
        if (item.hasProperty (keys::hoy))
            p.hoy = number (item, keys::hoy);
        if (item.hasProperty (keys::broken))
            p.broken = flag (item, keys::broken);
        points.push_back (p);
    }
}

NoteFileImport readMpeFileChecked (const juce::File& file)
{
    NoteFileImport result;

    // The extension alone decides, ignoring case: a file named "notes.json" goes to the MIDI
    // parser, not to the JSON one.
    if (! file.getFileExtension ().equalsIgnoreCase (".mpe"))
    {
        juce::MidiFile midi;
        const auto read = readMidiData (file, midi);
        if (read.failed ())
        {
            result.error = read.getErrorMessage ();
            return result;
        }

        auto imported = importMidiFile (midi);
        result.notes = std::move (imported.notes);
        result.refused = imported.notesRefused;
        result.firstRefusal = imported.firstRefusal;
        return result;
    }

    juce::var document;
    auto* notes = notesOf (file, document, result);
    if (notes == nullptr)
        return result;

    // Every number as read, as the sketch's own notes keep theirs: only what no consumer can hold
    // (a number that is not finite, a time or curve past the stored bounds) is refused.
    std::size_t budget = ImportRules::pointBudgetPerImport;
    result.notes.reserve ((size_t) notes->size ());

    for (const auto& item : *notes)
    {
        if (! item.isObject ())
            continue;

        // The limit counts accepted notes, so refused ones take up no room. The loop goes on once
        // the list is full, so that the refused count covers the remaining objects too.
        if ((int) result.notes.size () >= maxImportNotes)
        {
            refuse (result, "more notes than one import takes");
            continue;
        }

        NoteData note;
        if (! readCore (item, note, true))
        {
            refuse (result, "non-finite key or velocity");
            continue;
        }

        if (item.hasProperty (keys::ghosted))
            note.ghosted = flag (item, keys::ghosted);
        readMpePointList (item, keys::pressurePoints, note.PressP);
        readMpePointList (item, keys::slidePoints, note.SlideP);
        readMpePointList (item, keys::panPoints, note.PanP);
        // These three are assigned even when absent, which makes them false, whereas an absent
        // "ghosted" keeps the NoteData default.
        note.prEd = flag (item, keys::prEd);
        note.slEd = flag (item, keys::slEd);
        note.paEd = flag (item, keys::paEd);

        juce::String reason;
        // The budget is declared outside the loop, so one allowance serves the whole import and
        // does not start afresh for each note.
        if (checkStoredNote (note, budget, reason, storedNoteLimits))
            result.notes.push_back (std::move (note));
        else
            refuse (result, reason);
    }

    return result;
}

// Drops the error and the refusals: an empty list can mean a failed read or a file without notes.
std::vector<NoteData> readMpeFile (const juce::File& file)
{
    return readMpeFileChecked (file).notes;
}

// Reads only key, timing, velocity and pitch points, whatever the extension. It works in passes
// over the whole list, so the first refusal is the first by pass: an unreadable key in the last
// entry is reported ahead of an impossible start in the first.
NoteFileImport readNotesJsonFileChecked (const juce::File& file)
{
    NoteFileImport result;
    juce::var document;
    auto* notes = notesOf (file, document, result);
    if (notes == nullptr)
        return result;

    std::vector<NoteData> read;
    read.reserve ((size_t) notes->size ());

    for (const auto& item : *notes)
    {
        if (! item.isObject ())
            continue;

        // Here the limit counts notes read, before the timing and stored-note checks, so later
        // refusals can leave fewer than the limit even when the file held more.
        if ((int) read.size () >= maxImportNotes)
        {
            refuse (result, "more notes than one import takes");
            continue;
        }

        NoteData note;
        if (readCore (item, note, false))
            read.push_back (std::move (note));
        else
            refuse (result, "non-finite key or velocity");
    }

    // A start that is not finite must not move the others, so it is refused before the shift.
    std::vector<NoteData> finite;
    finite.reserve (read.size ());
    for (auto& n : read)
    {
        // The bound is inclusive on both sides: a start of 1000000 or -1000000 passes, 1000001 is
        // refused.
        if (std::isfinite (n.start) && std::abs (n.start) <= 1.0e6)
            finite.push_back (std::move (n));
        else
            refuse (result, "impossible timing");
    }

    // The list keeps every number as read, as the sketch's own notes do: only what no consumer
    // can hold (a number that is not finite, a time or curve past the stored bounds) is refused.
    shiftToZero (finite);
    // The check follows the shift, so the stored time bounds apply to the moved starts and not to
    // those in the file.
    std::size_t budget = ImportRules::pointBudgetPerImport;
    for (auto& n : finite)
    {
        juce::String reason;
        if (checkStoredNote (n, budget, reason, storedNoteLimits))
            result.notes.push_back (std::move (n));
        else
            refuse (result, reason);
    }

    return result;
}

// As with readMpeFile, a caller that must tell failure from an empty list needs the checked
// version.
std::vector<NoteData> readNotesJsonFile (const juce::File& file)
{
    return readNotesJsonFileChecked (file).notes;
}

} // namespace quirkstave
