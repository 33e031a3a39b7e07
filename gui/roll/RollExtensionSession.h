#pragma once

#include "extensions/runtime/Extension.h"
#include "extensions/script/ScriptResult.h"
#include "gui/roll/ExtensionLibraryCalls.h"
#include "gui/roll/RollExtensionLibrary.h"
#include "gui/roll/RollExtensions.h"
#include "model/NoteSequence.h"

#include <map>
#include <memory>
#include <set>
#include <vector>

namespace quirkstave
{

class RollNoteDesign;

/** What the roll's extension controller keeps beside the registry: the open tool with its
    snapshot and preview bookkeeping, and the library's flows. Message thread. */
struct RollExtensions::Session
{
    /** The library is given the roll's narrow context, the controller, the tool windows that hold
        its page and the calls, which the session keeps. */
    Session (const RollPointerContext& roll, RollExtensions& owner, RollToolWindows& windows,
             std::unique_ptr<ExtensionLibraryCalls> calls)
        : libraryCalls (std::move (calls)), library (roll, owner, windows, *libraryCalls)
    {
    }

    int openToolExtension = -1, openToolEntry = -1;
    ExtensionEntry entry; // a copy: the registry may rescan while the panel is open
    juce::String extensionId, extensionName;
    juce::File extensionFolder;
    std::map<int, NoteData> originalNotes;
    std::vector<CCAutomationLane> originalLanes;
    bool lanesChanged = false;
    juce::var openContext;
    std::set<int> previewChangedIds;
    std::vector<int> previewAddedIds;
    bool hearing = false;
    std::set<int> openSelection;
    int openPrimaryNote = -1;

    std::unique_ptr<juce::FileChooser> presetChooser;
    std::unique_ptr<ExtensionLibraryCalls> libraryCalls;
    RollExtensionLibrary library;
};

/** What a script's result does to the notes it resets to the design or adds: the design's look,
    never a reset note's channel; a new note as one drawn by hand; and the LFOs of the notes whose
    carried fields it wrote ride on their curves again. Message thread. */
ScriptResultHooks designScriptHooks (RollNoteDesign& design, RollPitchOps& pitchOps);

} // namespace quirkstave
