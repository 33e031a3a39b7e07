/*
 * Checks the registry that ties actions to keys and modifiers: its defaults, its exchange with the
 * settings JSON, its matching of key presses and its edits. Loading and assigning follow different
 * rules: an assigned character is taken away from the action that held it, while a clash in the
 * settings is kept as read. Only what differs from the defaults is handed back for saving. Each
 * test starts from a fresh registry, but the steps inside a test often build on the ones before,
 * so their order matters.
 */
#include "settings/ShortcutRegistry.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
// The text goes through fromUTF8 because one case holds a letter outside ASCII, which the plain
// juce::String constructor does not accept. JSON that does not parse comes back as a void value,
// so a typo in a literal shows up as settings that change nothing.
juce::var json (const char* text)
{
    return juce::JSON::parse (juce::String::fromUTF8 (text));
}
} // namespace

TEST (ShortcutRegistry, DefaultsOfEveryAction)
{
    struct Row
    {
        int id;
        const char* settingsKey;
        const char* name;
        const char* category;
        // Character codes, with letters in lower case; 0 means that the slot is empty.
        int key, alt;
        // When true, the key does not match while ctrl is held.
        bool plainOnly;
    };

    // The ids are not contiguous: 20 is left out because that action has a settings key but no
    // binding. Ids and settings keys are both spelled out as literals, so renumbering an action or
    // renaming its key fails here instead of silently detaching saved shortcuts.
    const Row rows[] = {
        {0, "toolPencil", "Pencil", "Tools", 'v', 'm', false},
        {1, "toolPoint", "Point", "Tools", 'p', 0, true},
        {2, "toolPerform", "Perform", "Tools", 0, 0, true},
        {3, "toolSelect", "Select", "Tools", 'e', 'h', false},
        {4, "toolCut", "Cut", "Tools", 'c', 0, true},
        {5, "toolBrush", "Brush", "Tools", 'b', 0, false},
        {6, "toolStamp", "Stamp", "Tools", 's', 0, true},
        {7, "quickJoin", "Join", "Editing", 'j', 0, true},
        {8, "quickLFO", "LFO", "Editing", 'l', 0, true},
        {9, "quickRamp", "Quick Ramp", "Editing", 'r', 0, true},
        {10, "strum", "Strum", "Editing", 'g', 0, true},
        {11, "chop", "Chop", "Editing", 'k', 0, true},
        {12, "unison", "Unison", "Editing", 'u', 0, true},
        {13, "tune", "Tune", "Editing", 't', 0, true},
        {14, "zoomToFit", "Zoom to Fit", "View", 'z', 0, true},
        {15, "cycleFollow", "Cycle Follow", "View", 'f', 0, false},
        {16, "toggleOscilloscope", "Visualizer", "View", 'o', 0, true},
        {17, "toggleReveal", "Reveal Mode", "View", 'w', 0, true},
        {18, "toggleScanAB", "Scan Layer A/B", "View", 96, 0, true},
        {19, "toggleHelp", "Help", "View", 47, 63, false},
        {21, "holdErase", "Hold to Erase", "Editing", 'x', 0, true},
        {22, "equation", "Equation", "Editing", 'y', 0, true},
        {23, "repeatTimingAdjust", "Repeat Timing Adjust", "Editing", 0, 0, true},
        {24, "expressionTool", "Expression", "Editing", 'd', 0, true},
    };

    const ShortcutRegistry registry;
    // The ids in the rows are distinct and each is looked up below, so an equal count also shows
    // that the registry holds no action beyond these.
    ASSERT_EQ (registry.bindings ().size (), std::size (rows));

    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.settingsKey);
        const auto& b = registry.binding (r.id);
        EXPECT_EQ (b.id, r.id);
        EXPECT_EQ (shortcutActionKey (r.id), r.settingsKey);
        EXPECT_EQ (b.name, r.name);
        EXPECT_EQ (b.category, r.category);
        EXPECT_EQ (b.key, r.key);
        EXPECT_EQ (b.altKey, r.alt);
        EXPECT_EQ (b.plainKeyOnly, r.plainOnly);
        EXPECT_TRUE (registry.isDefaultBinding (r.id));
    }

    // A settings key can exist without a binding, as for 20, while ids outside the known range on
    // either side share one fallback text.
    EXPECT_EQ (shortcutActionKey (20), "openLFODialog");
    EXPECT_EQ (shortcutActionKey (25), "unknown");
    EXPECT_EQ (shortcutActionKey (-1), "unknown");

    // An action without a binding gets an empty one instead of an error. Its id is 0, which is
    // also the id of toolPencil, so a caller cannot detect the miss by the id; the empty name
    // tells the two apart.
    const auto& unregistered = registry.binding (ShortcutAction::openLFODialog);
    EXPECT_EQ (unregistered.id, 0);
    EXPECT_EQ (unregistered.key, 0);
    EXPECT_TRUE (unregistered.name.isEmpty ());

    // The text for display is upper case although the key is stored as 'v', and an empty slot
    // gives an empty text.
    EXPECT_EQ (registry.bindingKeyText (ShortcutAction::toolPerform), "");
    EXPECT_EQ (registry.bindingKeyText (ShortcutAction::toggleScanAB), "`");
    EXPECT_EQ (registry.bindingKeyText (ShortcutAction::toolPencil), "V");

    EXPECT_EQ (registry.modifierBinding (0).name, "Highlight Select");
    EXPECT_EQ (registry.modifierBinding (0).hint, "Click+drag to box-select notes");
    EXPECT_EQ (registry.modifierBinding (1).modifier, 1);
    EXPECT_EQ (registry.modifierBinding (1).hint, "Click on note to place pitch point");
    // An index without a modifier entry gives an empty binding, as an unknown action id does.
    EXPECT_TRUE (registry.modifierBinding (5).name.isEmpty ());
}

TEST (ShortcutRegistry, LoadingFromSettings)
{
    struct Case
    {
        const char* shortcuts;
        int id;
        int key, alt;
    };

    // The two slots treat a missing member differently. Without "key" the key is cleared, just as
    // with an empty one, but without "alt" the default alternate stays: Pencil loaded with only
    // "n" keeps 'm', and loses it only through "alt":"". Only the first character of a text
    // counts, so "qrs" gives 'q' and " x" is refused for its leading blank. An entry that is not
    // an object, or a key that is not a text, leaves the binding as it was.
    const Case cases[] = {
        {R"({"toolCut":{"key":""}})", ShortcutAction::toolCut, 0, 0},
        {R"({"toolCut":{}})", ShortcutAction::toolCut, 0, 0},
        {R"({"toolCut":{"key":"Q"}})", ShortcutAction::toolCut, 'q', 0},
        {R"({"toolCut":{"key":"qrs"}})", ShortcutAction::toolCut, 'q', 0},
        // Only ASCII letters change case, whatever the process's locale.
        {R"({"toolCut":{"key":"Ä"}})", ShortcutAction::toolCut, 0xc4, 0},
        {R"({"toolPencil":{"key":"n"}})", ShortcutAction::toolPencil, 'n', 'm'},
        {R"({"toolPencil":{"key":"n","alt":""}})", ShortcutAction::toolPencil, 'n', 0},
        {R"({"toolPencil":{"key":"n","alt":"K"}})", ShortcutAction::toolPencil, 'n', 'k'},
        // Keys that can never be shortcuts are refused on load as well: the binding stays.
        {R"({"toolCut":{"key":"\t"}})", ShortcutAction::toolCut, 'c', 0},
        {R"({"toolCut":{"key":"\n"}})", ShortcutAction::toolCut, 'c', 0},
        {R"({"toolCut":{"key":" "}})", ShortcutAction::toolCut, 'c', 0},
        {R"({"toolCut":{"key":" x"}})", ShortcutAction::toolCut, 'c', 0},
        {R"({"toolPencil":{"key":"v","alt":"\t"}})", ShortcutAction::toolPencil, 'v', 'm'},
        {R"({"toolCut":5})", ShortcutAction::toolCut, 'c', 0},
        {R"({"toolCut":{"key":{"a":1}}})", ShortcutAction::toolCut, 'c', 0},
        // A clash is accepted as read.
        {R"({"toolSelect":{"key":"c"}})", ShortcutAction::toolCut, 'c', 0},
        {R"({"toolSelect":{"key":"c"}})", ShortcutAction::toolSelect, 'c', 'h'},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.shortcuts);
        ShortcutRegistry registry;
        registry.loadFromSettings (json (c.shortcuts));
        EXPECT_EQ (registry.binding (c.id).key, c.key);
        EXPECT_EQ (registry.binding (c.id).altKey, c.alt);
    }

    ShortcutRegistry registry;
    // The first name belongs to an action without a binding, and the second is the fallback text
    // for bad ids. Neither may reach a binding, and the void result below shows that nothing at
    // all moved away from the defaults.
    registry.loadFromSettings (json (R"({"openLFODialog":{"key":"a"},"unknown":{"key":"a"}})"));
    EXPECT_EQ (registry.binding (ShortcutAction::openLFODialog).key, 0);
    EXPECT_TRUE (registry.shortcutsForSettings ().isVoid ());
}

TEST (ShortcutRegistry, SettingsMembersRoundTrip)
{
    ShortcutRegistry registry;
    // Void, not an empty object, stands for nothing to save.
    EXPECT_TRUE (registry.shortcutsForSettings ().isVoid ());
    EXPECT_TRUE (registry.modifiersForSettings ().isVoid ());

    registry.loadFromSettings (
        json (R"({"toolCut":{"key":""},"toolPencil":{"key":"v","alt":""},"toolPoint":{"key":"p"}})"));
    const auto written = registry.shortcutsForSettings ();
    // Point is missing because "p" is its default. Cut has no "alt" because its alternate is empty
    // by default too, whereas Pencil's differs from 'm' and must be written. Pencil comes before
    // Cut although the loaded text had them the other way round, so the order is not taken from
    // the input.
    EXPECT_EQ (juce::JSON::toString (written, true),
               R"({"toolPencil": {"key": "v", "alt": ""}, "toolCut": {"key": ""}})");

    // Without "alt" the cleared alternative of Pencil would come back as m on the next start.
    ShortcutRegistry next;
    next.loadFromSettings (written);
    EXPECT_EQ (next.binding (ShortcutAction::toolPencil).altKey, 0);
    EXPECT_EQ (next.binding (ShortcutAction::toolCut).key, 0);

    registry.loadModifiersFromSettings (json (R"({"highlightSelect":"ctrl","addPitchPoints":"alt"})"));
    EXPECT_TRUE (registry.modifiersForSettings ().isVoid ()) << "values equal to the defaults are dropped";

    registry.loadModifiersFromSettings (json (R"({"highlightSelect":"shift","addPitchPoints":"rawctrl"})"));
    EXPECT_EQ (juce::JSON::toString (registry.modifiersForSettings (), true),
               R"({"highlightSelect": "shift", "addPitchPoints": "rawctrl"})");

    // An unknown name puts the modifier back to 0, the default, and does not keep the shift loaded
    // just before.
    registry.loadModifiersFromSettings (json (R"({"highlightSelect":"hyper"})"));
    EXPECT_EQ (registry.modifierBinding (0).modifier, 0);
}

TEST (ShortcutRegistry, ModifierNames)
{
    // 0 and 3 share the name "Ctrl", so the name cannot be turned back into the number. Values
    // outside 0 to 3 give "?".
    const std::pair<int, const char*> names[] = {{0, "Ctrl"}, {1, "Alt"}, {2, "Shift"},
                                                 {3, "Ctrl"}, {4, "?"},   {-1, "?"}};

    for (const auto& [modifier, name] : names)
    {
        ModifierBinding b;
        b.modifier = modifier;
        EXPECT_EQ (modifierBindingName (b), name) << modifier;
    }
}

TEST (ShortcutRegistry, AssigningAndMatchingKeys)
{
    ShortcutRegistry registry;

    // Cut holds 'c' by default. The upper-case letter is stored in lower case, and the clash is
    // found on that form, so Cut ends up without a key.
    EXPECT_TRUE (registry.assignKey (ShortcutAction::toolSelect, 'C'));
    EXPECT_EQ (registry.binding (ShortcutAction::toolSelect).key, 'c');
    EXPECT_EQ (registry.binding (ShortcutAction::toolCut).key, 0) << "one character belongs to one action";
    EXPECT_FALSE (registry.isDefaultBinding (ShortcutAction::toolCut));

    // The last argument picks the alternate slot. A clash is searched for there as well: Pencil
    // had 'm' as its alternate and loses it.
    EXPECT_TRUE (registry.assignKey (ShortcutAction::toolPoint, 'm', true));
    EXPECT_EQ (registry.binding (ShortcutAction::toolPencil).altKey, 0);

    // The characters refused on loading are refused here too, and the binding must keep its old
    // key, as checked below.
    for (const juce::juce_wchar refused : {(juce::juce_wchar) '\t', (juce::juce_wchar) '\n', (juce::juce_wchar) ' '})
        EXPECT_FALSE (registry.assignKey (ShortcutAction::toolBrush, refused)) << (int) refused;

    EXPECT_EQ (registry.binding (ShortcutAction::toolBrush).key, 'b');
    EXPECT_FALSE (registry.assignKey (ShortcutAction::openLFODialog, 'a'));
    // 0 is not refused like the characters above: it empties the slot.
    EXPECT_TRUE (registry.assignKey (ShortcutAction::toolBrush, 0));
    EXPECT_EQ (registry.binding (ShortcutAction::toolBrush).key, 0);

    struct Press
    {
        int id;
        juce::juce_wchar c;
        bool ctrl, matches;
    };

    // These rows rely on the assignments above: 'M' matches Point through its new alternate,
    // whatever the case. With ctrl held, 'v' still matches Pencil but 'p' does not match Point,
    // whose binding takes the plain key only. Character 0 must not match an empty slot, which also
    // holds 0; otherwise a press without a character would trigger Perform and Brush.
    const Press presses[] = {
        {ShortcutAction::toolPencil, 'v', true, true},  {ShortcutAction::toolPencil, 'V', false, true},
        {ShortcutAction::toolPoint, 'M', false, true},  {ShortcutAction::toolPoint, 'p', true, false},
        {ShortcutAction::toolPerform, 0, false, false}, {ShortcutAction::toggleHelp, '?', true, true},
        {ShortcutAction::toolBrush, 0, false, false},   {ShortcutAction::openLFODialog, 0, false, false},
    };

    for (const auto& p : presses)
        EXPECT_EQ (registry.matchesKey (p.id, p.c, p.ctrl), p.matches) << p.id << " " << (int) p.c;
}

TEST (ShortcutRegistry, KeyEditsOfTheShortcutEditor)
{
    ShortcutRegistry registry;
    using A = ShortcutAction;

    // The Pencil holds "m" as its alternate key; giving "M" to the Point tool takes it away.
    EXPECT_TRUE (registry.assignKey (A::toolPoint, 'M'));
    EXPECT_EQ (registry.binding (A::toolPoint).key, 'm');
    EXPECT_EQ (registry.binding (A::toolPencil).altKey, 0);
    EXPECT_EQ (registry.binding (A::toolPencil).key, 'v') << "the other slot of the losing action stays";

    // The action's own alternate key may hold the same character as its key.
    EXPECT_TRUE (registry.assignKey (A::toolSelect, 'H'));
    // Only other actions lose a character on a clash. Select's alternate was already 'h' and
    // stays.
    EXPECT_EQ (registry.binding (A::toolSelect).key, 'h');
    EXPECT_EQ (registry.binding (A::toolSelect).altKey, 'h');

    EXPECT_EQ (registry.actionName (A::toolCut), "Cut");
    EXPECT_EQ (registry.actionName (9999), "");

    // Both slots of Select hold 'h' at this point, so the checks show that the slot is emptied by
    // its role and not by its character. clearKeys below empties both slots.
    registry.clearAlternateKey (A::toolSelect);
    EXPECT_EQ (registry.binding (A::toolSelect).key, 'h');
    EXPECT_EQ (registry.binding (A::toolSelect).altKey, 0);
    registry.clearKeys (A::toolPencil);
    EXPECT_EQ (registry.binding (A::toolPencil).key, 0);
    EXPECT_EQ (registry.binding (A::toolPencil).altKey, 0);
    registry.clearKeys (9999); // no binding: nothing happens

    // 2 differs from the default 0, so the reset at the end has something to undo.
    registry.setModifierBinding (0, 2);
    registry.setModifierBinding (7, 2); // no entry: nothing happens
    EXPECT_EQ (registry.modifierBinding (0).modifier, 2);

    registry.resetToDefaults ();
    for (int id : {(int) A::toolPoint, (int) A::toolPencil, (int) A::toolSelect})
        EXPECT_TRUE (registry.isDefaultBinding (id)) << id;
    EXPECT_EQ (registry.binding (A::toolPencil).altKey, 'm');
    EXPECT_EQ (registry.modifierBinding (0).modifier, 0) << "modifier bindings are reset too";
}
