#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <vector>

namespace quirkstave
{

/** Editor actions that can carry a keyboard shortcut; the ids are plain ints. 20 is reserved
    and never registered. */
struct ShortcutAction
{
    enum Id : int
    {
        toolPencil = 0,
        toolPoint = 1,
        toolPerform = 2,
        toolSelect = 3,
        toolCut = 4,
        toolBrush = 5,
        toolStamp = 6,
        quickJoin = 7,
        quickLFO = 8,
        quickRamp = 9,
        strum = 10,
        chop = 11,
        unison = 12,
        tune = 13,
        zoomToFit = 14,
        cycleFollow = 15,
        toggleOscilloscope = 16,
        toggleReveal = 17,
        toggleScanAB = 18,
        toggleHelp = 19,
        openLFODialog = 20,
        holdErase = 21,
        equation = 22,
        repeatTimingAdjust = 23,
        expressionTool = 24
    };
};

struct ShortcutBinding
{
    int id = 0;
    int key = 0;    // lower-case character code, 0 for none
    int altKey = 0; // lower-case character code, 0 for none
    bool plainKeyOnly = false;
    juce::String name;
    juce::String category;
};

/** The two remappable mouse modifiers: 0 highlight select, 1 add pitch points. */
struct ModifierBinding
{
    int id = 0;
    int modifier = 0; // 0 Ctrl, 1 Alt, 2 Shift, 3 raw Ctrl
    int defaultModifier = 0;
    juce::String name;
    juce::String hint;
};

/** The keyboard actions in the order the shortcuts overlay lists them, and the two modifier
    actions. Any thread. */
const std::vector<int>& shortcutDisplayOrder ();
const std::vector<int>& shortcutModifierActionIds ();

/** The settings key of an action ("unknown" outside 0..24). */
juce::String shortcutActionKey (int action);

/** "Ctrl", "Alt", "Shift" or "?". */
juce::String modifierBindingName (const ModifierBinding& binding);

/** What a key about to be bound would take from another action. */
struct ShortcutConflict
{
    bool valid = false;    // the character may be a key at all
    bool conflict = false; // another action holds it
    int otherAction = 25;  // that action's id, 25 when none
    juce::String otherName;
};

/** The editor's keyboard shortcuts and mouse modifiers, with their defaults. No lock: message
    thread only, apart from the thread-safe creation of the process-wide registry. */
class ShortcutRegistry
{
public:
    /** A registry holding the defaults. */
    ShortcutRegistry ();

    /** The process-wide registry, created on first use. Any thread. */
    static ShortcutRegistry& instance ();

    void addAction (int id, int key, int altKey, bool plainKeyOnly, const juce::String& name,
                    const juce::String& category);
    void addDefaultActions ();
    void addDefaultModifierActions ();

    /** The current binding, or a shared empty one for an id that is not registered. */
    const ShortcutBinding& binding (int id) const;
    const ShortcutBinding& defaultBinding (int id) const;
    const std::map<int, ShortcutBinding>& bindings () const { return current; }

    /** The key upper-cased as one character, empty without a key. */
    juce::String bindingKeyText (int id) const;
    /** The key, then "/" and the alternative key when there is one ("V/M"). */
    juce::String bindingKeyTextWithAlt (int id) const;
    bool hasKey (int id) const;
    bool hasAlternativeKey (int id) const;
    /** The alternative key upper-cased, empty without one. */
    juce::String alternativeKeyText (int id) const;

    /** Whether the mouse modifier of a modifier action is held in modifier bits (Shift 1, Ctrl 2, Alt 4). */
    bool isModifierHeld (int id, int modifierFlags) const;
    bool isDefaultModifier (int id) const;
    /** Another modifier action has the same modifier. */
    bool modifierHasConflict (int id) const;
    bool anyModifierConflict () const;
    /** The first other modifier action with the same modifier; empty when none. */
    juce::String conflictingModifierName (int id) const;

    bool isDefaultBinding (int id) const;

    /** True when a pressed character (any case) fires the action; actions marked plain-key-only
        do not fire while Ctrl is held. */
    bool matchesKey (int id, juce::juce_wchar character, bool ctrlDown) const;

    /** Gives an action a key (or its alternative key), taking that character away from every
        other action. 0 clears it. Control characters and space are refused (false). */
    bool assignKey (int id, juce::juce_wchar character, bool alternative = false);

    /** Whether binding the character (any case) to the action would take it from another action:
        the first other one in id order whose main or alternative key it is. 0, Tab, newline and
        space are not valid. */
    ShortcutConflict findConflict (int id, juce::juce_wchar character) const;
    /** assignKey for the main or the alternative key. */
    bool setPrimaryKey (int id, juce::juce_wchar character) { return assignKey (id, character, false); }
    bool setAltKey (int id, juce::juce_wchar character) { return assignKey (id, character, true); }
    void clearAltKey (int id) { clearAlternateKey (id); }

    /** The action's display name; empty for an id that is not registered. */
    juce::String actionName (int id) const;
    /** Removes both keys of the action. */
    void clearKeys (int id);
    void clearAlternateKey (int id);
    /** Every binding and mouse modifier back to its default. */
    void resetToDefaults ();

    /** True for a character that may be a shortcut key. */
    static bool isAcceptableKey (juce::juce_wchar character);

    const ModifierBinding& modifierBinding (int id) const;
    void setModifier (int id, int modifier);
    void setModifierBinding (int id, int modifier) { setModifier (id, modifier); }

    /** Applies the "shortcuts" and "modifiers" members of "settings.json". */
    void loadFromSettings (const juce::var& shortcuts);
    void loadModifiersFromSettings (const juce::var& modifiers);

    /** The members to store, or a void var when nothing differs from the defaults. */
    juce::var shortcutsForSettings () const;
    juce::var modifiersForSettings () const;

private:
    std::map<int, ShortcutBinding> current, defaults;
    std::map<int, ModifierBinding> modifiers;
};

} // namespace quirkstave
