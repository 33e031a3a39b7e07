/*
 * Trims a loaded sketch tree in place down to the chosen parts, using the current sketch as the
 * source for the rest. Child elements are removed first, then root attributes are overwritten with
 * current values, and last come the kit and route leftovers that those passes don't settle. The
 * name tables decide which side a root attribute belongs to. The current tree is only read: what
 * is taken from it is copied, and the loaded tree owns the copies.
 */
#include "sketch/SketchPartialLoad.h"

#include "sketch/XmlValues.h"

#include <set>

namespace quirkstave
{
namespace
{
const std::set<juce::String>& soundSide ()
{
    static const std::set<juce::String> names{
        "useBuiltInSynth",   "useSamplerMode",       "useSoundFontMode",    "useKitMode",
        "mpePitchBendRange", "midiOutputMode",       "multiChannelOut",     "multiChLo",
        "multiChHi",         "monoBendRange",        "outputEnabled",       "pwPressureMode",
        "midiOutputEnabled", "internalAudioEnabled", "mpeManagerBendRange", "mpeWheelEnabled"};
    return names;
}

const std::set<juce::String>& notesSide ()
{
    static const std::set<juce::String> names{"loopStartBar",
                                              "loopEndBeat",
                                              "loopEndManual",
                                              "loopMarkerGhosted",
                                              "loopWrapStart",
                                              "loopCount",
                                              "triggerNote",
                                              "triggerEnabled",
                                              "triggerLoopWhileHeld",
                                              "triggerTieAtLoop",
                                              "triggerPolyMode",
                                              "triggerModRouteCount",
                                              "grooveOn",
                                              "grooveSwing",
                                              "grooveAmount",
                                              "grooveTighten",
                                              "grooveAccent",
                                              "grooveDiv",
                                              "tempoBpm",
                                              "schema",
                                              "sketchId",
                                              "revisionId",
                                              "parentRevisionId",
                                              "revisionKind",
                                              "createdAt",
                                              "displayName",
                                              "boundPattern",
                                              "liveState",
                                              "patternCount",
                                              "noteCount",
                                              "nativeSha256",
                                              "dirty"};
    return names;
}

// These names cut across the two sides: with keepLook set they come from the current sketch even
// when both notes and synth are loaded.
const std::set<juce::String>& lookGroup ()
{
    static const std::set<juce::String> names{"noteWidthFactor", "assignWidthSrc",  "pitchPointSize",
                                              "playheadColor",   "playheadOpacity", "playheadThickness",
                                              "uiGridVis",       "uiGridFixed",     "uiTriplet"};
    return names;
}

bool isSoundSide (const juce::String& name)
{
    return soundSide ().count (name) != 0 || name.startsWith ("bis");
}
bool isNotesSide (const juce::String& name)
{
    // Route attributes can't be listed one by one, so the prefix stands for the whole family,
    // triggerModRouteCount included.
    return notesSide ().count (name) != 0 || name.startsWith ("triggerModRoute");
}

bool isRouteCurve (const juce::String& tag)
{
    // The prefix is 15 characters and "Curve" is 5, so "triggerModRoute12Curve" leaves "12" to
    // check. The length test demands at least one digit, since containsOnly is also true for an
    // empty string.
    return tag.startsWith ("triggerModRoute") && tag.endsWith ("Curve")
           && tag.substring (15, tag.length () - 5).containsOnly ("0123456789") && tag.length () > 20;
}

void removeChildren (juce::XmlElement& root, const std::set<juce::String>& tags)
{
    for (auto* c = root.getFirstChildElement (); c != nullptr;)
    {
        // Fetched before the removal, which deletes the child and its link to the next one.
        auto* next = c->getNextElement ();

        if (tags.count (c->getTagName ()) != 0)
            root.removeChildElement (c, true);

        c = next;
    }
}

// Looks at direct children only and gives null when none matches, so callers test the result.
juce::XmlElement* firstTagged (juce::XmlElement& parent, const char* tag)
{
    for (auto* c : parent.getChildIterator ())
        if (c->getTagName () == tag)
            return c;

    return nullptr;
}
} // namespace

void stripNoteLook (juce::XmlElement& notes)
{
    static const char* const look[] = {"colA",       "colB", "desDef", "ptCol", "exprCol", "exprGrad",
                                       "exprCCLane", "wSrc", "wCC",    "wRng",  "wInv"};

    for (auto* note : notes.getChildIterator ())
    {
        for (auto* name : look)
            note->removeAttribute (name);

        for (auto* c = note->getFirstChildElement (); c != nullptr;)
        {
            auto* next = c->getNextElement ();

            if (c->getTagName () == "ExprGS")
                note->removeChildElement (c, true);

            c = next;
        }
    }
}

// The two trees must be separate objects: route curves are deleted from the loaded one before the
// current ones are copied, so a shared tree would lose them.
void filterPartialLoad (juce::XmlElement& loaded, const juce::XmlElement& current, const PartialLoadChoice& choice)
{
    if (! choice.includeSynth)
        removeChildren (loaded, {"HostedPlugin", "FxChain", "ParamMappings", "BisModRoutes", "BisKit"});

    if (! choice.includeNotes)
    {
        removeChildren (loaded, {"Notes", "States", "CCLanes", "TriggerCues", "Arrangement"});
        loaded.setAttribute ("keepArrangement", 1);

        // The current routes stay, so their curves must be the current ones too.
        for (auto* c = loaded.getFirstChildElement (); c != nullptr;)
        {
            auto* next = c->getNextElement ();

            if (isRouteCurve (c->getTagName ()))
                loaded.removeChildElement (c, true);

            c = next;
        }

        for (auto* c : current.getChildIterator ())
            if (isRouteCurve (c->getTagName ()))
                loaded.addChildElement (new juce::XmlElement (*c));
    }

    if (choice.keepLook)
    {
        removeChildren (loaded, {"Theme", "SavedDesigns"});
        // The attribute loop below visits only names the current sketch has, so this value would
        // otherwise survive when the current sketch lacks it. A later migrateAssignWidthSource
        // would then put wSrc back on the notes stripped here.
        loaded.removeAttribute ("assignWidthSrc");

        // Notes lists are looked for in three places: under the root, under each Pattern, and
        // under each child of Arrangement. If the notes were left out above, the root list and
        // Arrangement are already gone and their lookups find nothing.
        if (auto* notes = firstTagged (loaded, "Notes"))
            stripNoteLook (*notes);

        for (auto* c : loaded.getChildIterator ())
            if (c->getTagName () == "Pattern")
                if (auto* notes = firstTagged (*c, "Notes"))
                    stripNoteLook (*notes);

        if (auto* arrangement = firstTagged (loaded, "Arrangement"))
            for (auto* c : arrangement->getChildIterator ())
                if (auto* notes = firstTagged (*c, "Notes"))
                    stripNoteLook (*notes);
    }

    // Here keep means that the loaded side wins, even by absence: a kept name that the loaded
    // sketch lacks is not filled in from the current one.
    for (const auto& attribute : sketchxml::attributesOf (current))
    {
        const auto& name = attribute.name.toString ();
        bool keep = false;

        // With notes only, tempoBpm stays as loaded, while useKitMode and names on neither side,
        // such as viewZoomX, take the current value. With neither part chosen, every current
        // attribute is copied over.
        if (choice.includeNotes && choice.includeSynth)
            keep = true;
        else if (choice.includeNotes)
            keep = isNotesSide (name);
        else if (choice.includeSynth)
            keep = isSoundSide (name);

        // Must follow the side choice, because it overrides it.
        if (choice.keepLook && lookGroup ().count (name) != 0)
            keep = false;

        if (! keep)
            loaded.setAttribute (attribute.name, attribute.value);
    }

    // The loaded kit was removed above with the other instrument elements, but unlike them it is
    // replaced by a copy of the current one. If the current sketch has no kit, the loaded tree
    // ends up without one.
    if (! choice.includeSynth)
        for (auto* c : current.getChildIterator ())
            if (c->getTagName () == "BisKit")
            {
                loaded.addChildElement (new juce::XmlElement (*c));
                break;
            }

    if (! choice.includeNotes)
    {
        for (const auto& attribute : sketchxml::attributesOf (loaded))
        {
            const auto& name = attribute.name.toString ();

            // The copying loop can't clear names that only the loaded sketch has. If it holds
            // attributes for a third route and the current sketch has two, those extras go here,
            // leaving exactly the current route attributes.
            if (name.startsWith ("triggerModRoute") && ! current.hasAttribute (name))
                loaded.removeAttribute (attribute.name);
        }
    }
}

} // namespace quirkstave
