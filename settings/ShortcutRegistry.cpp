/*
 * Keeps key bindings and mouse modifiers in maps keyed by action id, matches typed characters and
 * held modifiers against them, and converts both to and from settings JSON. The constructor fills
 * the current bindings and then copies them as defaults, the reference for deciding what needs
 * storing. Characters are lower-cased before they are compared, assigned or loaded, so slots can
 * be compared as plain ints. Storing writes differences from the defaults, and loading lays them
 * over whatever the registry holds.
 */
#include "settings/ShortcutRegistry.h"

namespace quirkstave
{

namespace
{
// Indexed by action id, so the order must follow ShortcutAction::Id; entry 20 keeps its place
// although that id is not registered, or the names after it would shift. The strings are also the
// JSON member names, so changing one makes bindings stored under the old name go unread.
const char* const actionKeys[] = {
    "toolPencil", "toolPoint",   "toolPerform",        "toolSelect",    "toolCut",      "toolBrush",  "toolStamp",
    "quickJoin",  "quickLFO",    "quickRamp",          "strum",         "chop",         "unison",     "tune",
    "zoomToFit",  "cycleFollow", "toggleOscilloscope", "toggleReveal",  "toggleScanAB", "toggleHelp", "openLFODialog",
    "holdErase",  "equation",    "repeatTimingAdjust", "expressionTool"};

const char* modifierKey (int id)
{
    return id == 0 ? "highlightSelect" : id == 1 ? "addPitchPoints" : "unknown";
}

const char* modifierSettingsName (int modifier)
{
    switch (modifier)
    {
        case 1:
            return "alt";
        case 2:
            return "shift";
        case 3:
            return "rawctrl";
        default:
            return "ctrl";
    }
}

// Reverses modifierSettingsName. The comparison is exact, so "Alt" or any other unknown text falls
// to 0, Ctrl.
int modifierFromSettingsName (const juce::String& text)
{
    return text == "alt" ? 1 : text == "shift" ? 2 : text == "rawctrl" ? 3 : 0;
}

// ASCII only: the C library's case tables follow the process's locale, which a host may change.
juce::juce_wchar lower (juce::juce_wchar c)
{
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

juce::juce_wchar upper (juce::juce_wchar c)
{
    return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c;
}

juce::String keyText (int key)
{
    return key != 0 ? juce::String::charToString ((juce::juce_wchar) key) : juce::String ();
}

// Empty text clears the key; a refused character leaves the binding as it was.
void applyKeyText (const juce::var& value, int& key)
{
    // An object or array is ignored, while a null or missing value has empty text and so clears
    // the key.
    if (value.isObject () || value.isArray ())
        return;

    const auto text = value.toString ();

    if (text.isEmpty ())
        key = 0;
    else if (const auto c = lower (text[0]); ShortcutRegistry::isAcceptableKey (c))
        key = (int) c;
}
} // namespace

juce::String shortcutActionKey (int action)
{
    return juce::isPositiveAndBelow (action, (int) std::size (actionKeys)) ? actionKeys[action] : "unknown";
}

juce::String modifierBindingName (const ModifierBinding& binding)
{
    switch (binding.modifier)
    {
        // Raw Ctrl shares Ctrl's label because isModifierHeld tests the same bit for both.
        case 0:
        case 3:
            return "Ctrl";
        case 1:
            return "Alt";
        case 2:
            return "Shift";
        default:
            return "?";
    }
}

ShortcutRegistry::ShortcutRegistry ()
{
    addDefaultActions ();
    addDefaultModifierActions ();
    // The copy has to follow addDefaultActions: taken earlier it would be empty, isDefaultBinding
    // would answer true for every action and no change would be stored. Mouse modifiers need no
    // copy, since each carries its own defaultModifier.
    defaults = current;
}

ShortcutRegistry& ShortcutRegistry::instance ()
{
    static ShortcutRegistry registry;
    return registry;
}

// Replaces an existing entry with the same id. The defaults are left alone, so an id first added
// after construction has no default and counts as unchanged in isDefaultBinding.
void ShortcutRegistry::addAction (int id, int key, int altKey, bool plainKeyOnly, const juce::String& name,
                                  const juce::String& category)
{
    current[id] = ShortcutBinding{id, key, altKey, plainKeyOnly, name, category};
}

void ShortcutRegistry::addDefaultActions ()
{
    using A = ShortcutAction;
    addAction (A::toolPencil, 'v', 'm', false, "Pencil", "Tools");
    addAction (A::toolPoint, 'p', 0, true, "Point", "Tools");
    addAction (A::toolPerform, 0, 0, true, "Perform", "Tools");
    addAction (A::toolSelect, 'e', 'h', false, "Select", "Tools");
    addAction (A::toolCut, 'c', 0, true, "Cut", "Tools");
    addAction (A::toolBrush, 'b', 0, false, "Brush", "Tools");
    addAction (A::toolStamp, 's', 0, true, "Stamp", "Tools");
    addAction (A::quickJoin, 'j', 0, true, "Join", "Editing");
    addAction (A::quickLFO, 'l', 0, true, "LFO", "Editing");
    addAction (A::quickRamp, 'r', 0, true, "Quick Ramp", "Editing");
    addAction (A::strum, 'g', 0, true, "Strum", "Editing");
    addAction (A::chop, 'k', 0, true, "Chop", "Editing");
    addAction (A::unison, 'u', 0, true, "Unison", "Editing");
    addAction (A::tune, 't', 0, true, "Tune", "Editing");
    addAction (A::equation, 'y', 0, true, "Equation", "Editing");
    addAction (A::zoomToFit, 'z', 0, true, "Zoom to Fit", "View");
    addAction (A::cycleFollow, 'f', 0, false, "Cycle Follow", "View");
    addAction (A::toggleOscilloscope, 'o', 0, true, "Visualizer", "View");
    addAction (A::toggleReveal, 'w', 0, true, "Reveal Mode", "View");
    addAction (A::toggleScanAB, '`', 0, true, "Scan Layer A/B", "View");
    addAction (A::toggleHelp, '/', '?', false, "Help", "View");
    addAction (A::holdErase, 'x', 0, true, "Hold to Erase", "Editing");
    addAction (A::repeatTimingAdjust, 0, 0, true, "Repeat Timing Adjust", "Editing");
    addAction (A::expressionTool, 'd', 0, true, "Expression", "Editing");
}

void ShortcutRegistry::addDefaultModifierActions ()
{
    modifiers[0] = ModifierBinding{0, 0, 0, "Highlight Select", "Click+drag to box-select notes"};
    modifiers[1] = ModifierBinding{1, 1, 1, "Add Pitch Points", "Click on note to place pitch point"};
}

// The reference points into the map, so later changes to the action show through it. Do not keep
// it across resetToDefaults, which destroys the entries.
const ShortcutBinding& ShortcutRegistry::binding (int id) const
{
    static const ShortcutBinding empty;
    const auto it = current.find (id);
    return it != current.end () ? it->second : empty;
}

const ShortcutBinding& ShortcutRegistry::defaultBinding (int id) const
{
    static const ShortcutBinding empty;
    const auto it = defaults.find (id);
    return it != defaults.end () ? it->second : empty;
}

juce::String ShortcutRegistry::bindingKeyText (int id) const
{
    return hasKey (id) ? juce::String::charToString (upper ((juce::juce_wchar) binding (id).key)) : juce::String ();
}

// Compares the two keys alone, not the name, category or plainKeyOnly. An id missing from either
// map counts as default, which keeps it out of the stored settings.
bool ShortcutRegistry::isDefaultBinding (int id) const
{
    const auto now = current.find (id);
    const auto original = defaults.find (id);

    return now == current.end () || original == defaults.end ()
           || (now->second.key == original->second.key && now->second.altKey == original->second.altKey);
}

bool ShortcutRegistry::matchesKey (int id, juce::juce_wchar character, bool ctrlDown) const
{
    const auto& b = binding (id);

    // With Ctrl down, Cut ('c', plain key only) does not match and Ctrl+C stays free for other
    // uses, while Pencil ('v' or 'm', not plain only) still matches.
    if ((b.key == 0 && b.altKey == 0) || (b.plainKeyOnly && ctrlDown))
        return false;

    const auto c = (int) lower (character);
    // The tests against 0 keep a character of 0 from matching an empty slot.
    return (b.key != 0 && c == b.key) || (b.altKey != 0 && c == b.altKey);
}

const std::vector<int>& shortcutDisplayOrder ()
{
    // 22 and 23, Equation and Repeat Timing Adjust, come right after 13, ahead of the view actions
    // that start at 14, so the list is not in id order.
    static const std::vector<int> order{0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                        12, 13, 22, 23, 14, 15, 16, 17, 18, 19, 21};
    return order;
}

const std::vector<int>& shortcutModifierActionIds ()
{
    static const std::vector<int> ids{0, 1};
    return ids;
}

juce::String ShortcutRegistry::bindingKeyTextWithAlt (int id) const
{
    auto text = bindingKeyText (id);
    if (hasAlternativeKey (id))
        text << "/" << alternativeKeyText (id);
    return text;
}

bool ShortcutRegistry::hasKey (int id) const
{
    const auto it = current.find (id);
    return it != current.end () && it->second.key != 0;
}

bool ShortcutRegistry::hasAlternativeKey (int id) const
{
    const auto it = current.find (id);
    return it != current.end () && it->second.altKey != 0;
}

juce::String ShortcutRegistry::alternativeKeyText (int id) const
{
    if (! hasAlternativeKey (id))
        return {};
    return juce::String::charToString (juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) binding (id).altKey));
}

bool ShortcutRegistry::isModifierHeld (int id, int modifierFlags) const
{
    const auto it = modifiers.find (id);
    if (it == modifiers.end ())
        return false;
    // Modifier numbers are not flag bits, so each is mapped by hand. Further held modifiers make
    // no difference: flags 5, Shift and Alt together, satisfy a binding of 1 as well as one of 2.
    switch (it->second.modifier)
    {
        case 0:
        case 3:
            return (modifierFlags & 2) != 0;
        case 1:
            return (modifierFlags & 4) != 0;
        case 2:
            return (modifierFlags & 1) != 0;
        default:
            return false;
    }
}

bool ShortcutRegistry::isDefaultModifier (int id) const
{
    const auto it = modifiers.find (id);
    return it == modifiers.end () || it->second.modifier == it->second.defaultModifier;
}

namespace
{
// Raw Ctrl and Ctrl are held by the one key (isModifierHeld reads both from the Ctrl bit), so two
// actions on them would both act on every Ctrl press.
int heldKey (int modifier) noexcept
{
    return modifier == 3 ? 0 : modifier;
}
} // namespace

juce::String ShortcutRegistry::conflictingModifierName (int id) const
{
    const auto it = modifiers.find (id);
    if (it == modifiers.end ())
        return {};
    // The map runs in id order, so the lowest conflicting id is named. If action 1 is set to raw
    // Ctrl (3) while action 0 has Ctrl (0), both reduce to 0 and asking for action 1 gives
    // "Highlight Select".
    for (const auto& [otherId, other] : modifiers)
        if (otherId != id && heldKey (other.modifier) == heldKey (it->second.modifier))
            return other.name;
    return {};
}

bool ShortcutRegistry::modifierHasConflict (int id) const
{
    const auto it = modifiers.find (id);
    if (it == modifiers.end ())
        return false;
    for (const auto& [otherId, other] : modifiers)
        if (otherId != id && heldKey (other.modifier) == heldKey (it->second.modifier))
            return true;
    return false;
}

bool ShortcutRegistry::anyModifierConflict () const
{
    for (const auto& entry : modifiers)
        if (modifierHasConflict (entry.first))
            return true;
    return false;
}

// Changes nothing, so it can be asked before assignKey to show what would be lost. 'M' for Cut
// becomes 'm', Pencil's alternative key, and the result names action 0.
ShortcutConflict ShortcutRegistry::findConflict (int id, juce::juce_wchar character) const
{
    ShortcutConflict result;
    const auto c = (int) lower (character);
    // 0 has to be turned away before the search, because it would equal every empty slot and
    // report a conflict.
    if (c == 0 || c == '\t' || c == '\n' || c == ' ')
        return result;
    result.valid = true;
    // The action's own slots are passed over, so choosing a key it already has is no conflict.
    for (const auto& [otherId, b] : current)
        if (otherId != id && (b.key == c || b.altKey == c))
        {
            result.conflict = true;
            result.otherAction = otherId;
            result.otherName = b.name;
            break;
        }
    return result;
}

bool ShortcutRegistry::isAcceptableKey (juce::juce_wchar character)
{
    // Refuses everything up to and including space, and the delete character. Characters beyond
    // ASCII pass, and since lower leaves them alone, an upper-case and a lower-case accented
    // letter are two different keys.
    return character > ' ' && character != 0x7f;
}

// Both refusals come before the first write, so a false result means that no binding has changed.
bool ShortcutRegistry::assignKey (int id, juce::juce_wchar character, bool alternative)
{
    const auto target = current.find (id);

    if (target == current.end ())
        return false;

    const auto c = (int) lower (character);

    // 0 empties the slot and skips this block, as isAcceptableKey would refuse it.
    if (c != 0)
    {
        if (! isAcceptableKey ((juce::juce_wchar) c))
            return false;

        // The action's own other slot may keep the character.
        for (auto& [otherId, b] : current)
        {
            if (otherId == id)
                continue;
            // Each slot is cleared on its own: giving 'm' to Cut takes Pencil's alternative key
            // and leaves it 'v'.
            if (b.key == c)
                b.key = 0;
            if (b.altKey == c)
                b.altKey = 0;
        }
    }

    (alternative ? target->second.altKey : target->second.key) = c;
    return true;
}

const ModifierBinding& ShortcutRegistry::modifierBinding (int id) const
{
    static const ModifierBinding empty;
    const auto it = modifiers.find (id);
    return it != modifiers.end () ? it->second : empty;
}

juce::String ShortcutRegistry::actionName (int id) const
{
    const auto it = current.find (id);
    return it != current.end () ? it->second.name : juce::String ();
}

void ShortcutRegistry::clearKeys (int id)
{
    if (const auto it = current.find (id); it != current.end ())
        it->second.key = it->second.altKey = 0;
}

void ShortcutRegistry::clearAlternateKey (int id)
{
    if (const auto it = current.find (id); it != current.end ())
        it->second.altKey = 0;
}

// Rebuilds the entries from the built-in lists, so an action added separately through addAction is
// dropped. The defaults map is not touched.
void ShortcutRegistry::resetToDefaults ()
{
    current.clear ();
    modifiers.clear ();
    addDefaultActions ();
    addDefaultModifierActions ();
}

void ShortcutRegistry::setModifier (int id, int modifier)
{
    // Out-of-range numbers go to the nearest valid one, 7 to 3 and -1 to 0; an unknown id is
    // ignored.
    if (const auto it = modifiers.find (id); it != modifiers.end ())
        it->second.modifier = juce::jlimit (0, 3, modifier);
}

// Actions without an entry keep the keys they have, so the stored state is reproduced only on a
// registry that holds its defaults. Keys go straight into the slots and not through assignKey,
// whose removals could undo entries applied earlier in the loop; the keys other actions lost are
// in the stored set already.
void ShortcutRegistry::loadFromSettings (const juce::var& shortcuts)
{
    const auto* object = shortcuts.getDynamicObject ();

    if (object == nullptr)
        return;

    for (auto& [id, b] : current)
    {
        const auto* entry = object->getProperty (juce::Identifier (shortcutActionKey (id))).getDynamicObject ();

        if (entry == nullptr)
            continue;

        // "key" is applied even when missing, which clears the main key, whereas a missing "alt"
        // leaves the alternative key alone. shortcutsForSettings relies on both.
        applyKeyText (entry->getProperty ("key"), b.key);

        if (entry->hasProperty ("alt"))
            applyKeyText (entry->getProperty ("alt"), b.altKey);
    }
}

void ShortcutRegistry::loadModifiersFromSettings (const juce::var& value)
{
    const auto* object = value.getDynamicObject ();

    if (object == nullptr)
        return;

    for (auto& [id, m] : modifiers)
    {
        const auto name = juce::Identifier (modifierKey (id));

        // An absent member keeps the current modifier, but a present one with unknown text sets
        // Ctrl, even for Add Pitch Points, whose default is Alt.
        if (object->hasProperty (name) && ! object->hasMethod (name))
            m.modifier = modifierFromSettingsName (object->getProperty (name).toString ());
    }
}

juce::var ShortcutRegistry::shortcutsForSettings () const
{
    juce::DynamicObject::Ptr out (new juce::DynamicObject ());

    for (const auto& [id, b] : current)
    {
        // After 'm' moves from Pencil to Cut, both differ from their defaults: Cut is written as
        // {"key": "m"} and Pencil as {"key": "v", "alt": ""}.
        if (isDefaultBinding (id))
            continue;

        juce::DynamicObject::Ptr entry (new juce::DynamicObject ());
        // Written even when it equals the default, because loadFromSettings takes a missing "key"
        // as cleared.
        entry->setProperty ("key", keyText (b.key));

        // Without "alt" a reader keeps the default alternative, so a cleared one is written as "".
        if (b.altKey != 0 || defaultBinding (id).altKey != 0)
            entry->setProperty ("alt", keyText (b.altKey));

        // The var holds its own reference to the entry, which therefore outlives the local
        // pointer.
        out->setProperty (juce::Identifier (shortcutActionKey (id)), juce::var (entry.get ()));
    }

    return out->getProperties ().isEmpty () ? juce::var () : juce::var (out.get ());
}

juce::var ShortcutRegistry::modifiersForSettings () const
{
    juce::DynamicObject::Ptr out (new juce::DynamicObject ());

    for (const auto& [id, m] : modifiers)
        if (m.modifier != m.defaultModifier)
            out->setProperty (modifierKey (id), modifierSettingsName (m.modifier));

    return out->getProperties ().isEmpty () ? juce::var () : juce::var (out.get ());
}

} // namespace quirkstave
