#pragma once

#include "extensions/runtime/Extension.h"
#include "extensions/runtime/ExtensionRegistry.h"
#include "gui/roll/PianoRollEditor.h"
#include "tests/gui/roll/RollPainting.h"

#include <gtest/gtest.h>

namespace quirkstave::test
{

/** A tool with one knob: every preview sets the target notes' velocity to the knob and adds a
    note at beat 3; the apply run adds one to the velocity and adds nothing; 13 throws. */
inline const char* const velocityTool = R"JS(
qvz.tool({id: 'v', title: 'Velocity', noteMenu: true,
  controls: [{type: 'knob', id: 'v', label: 'Velocity', min: 1, max: 127, value: 64, step: 1}],
  presets: [{name: 'Loud', values: {v: 120}}],
  preview: function (state, ctx, ev) {
    var v = Math.round(state.v);
    if (v == 13) throw new Error('unlucky');
    var r = {update: qvz.target(ctx).map(function (n) { return {id: n.id, velocity: v + (ctx.applying ? 1 : 0)}; }),
             status: ev.type + ' ' + v};
    if (!ctx.applying) r.add = [{pitch: 40, start: 3, length: 0.5}];
    return r;
  }});
)JS";

/** A roll whose menus are recorded, over an empty extensions folder. */
struct RollExtensionFixture : RollFixture
{
    RollExtensionFixture ()
    {
        // One home serves a whole test program run by hand: start from no extensions.
        extensionsFolder ().deleteRecursively ();
        extensionsAppDataFolder ().deleteRecursively ();
        roll.menus.menuShownOverride = [this] (const juce::PopupMenu& m, RollMenus::Kind k, std::function<void (int)> f)
        {
            shownKind = k;
            shownItems.clear ();
            for (juce::PopupMenu::MenuItemIterator it (m, true); it.next ();)
                if (! it.getItem ().isSeparator)
                    shownItems.add (it.getItem ().text);
            pick = std::move (f);
        };
    }
    ~RollExtensionFixture () override { roll.closeExtensionUi (); }

    static juce::File writeExtension (const juce::String& id, const juce::String& script, const juce::String& more = {})
    {
        const auto folder = extensionsFolder ().getChildFile (id);
        folder.createDirectory ();
        folder.getChildFile ("manifest.json")
            .replaceWithText ("{\"id\": \"" + id + "\", \"name\": \"" + id + " tools\", \"version\": \"1\"" + more
                              + "}");
        folder.getChildFile ("main.js").replaceWithText (script);
        return folder;
    }

    /** Turns every folder waiting for review on, as the review's Turn On does. */
    static void trustAll ()
    {
        ExtensionRegistry registry;
        registry.scan ({});
        for (const auto& info : registry.review)
            ASSERT_TRUE (registry.trustCurrent (info));
    }

    static void pump (int ms = 50) { juce::MessageManager::getInstance ()->runDispatchLoopUntil (ms); }

    RollMenus::Kind shownKind = RollMenus::Kind::selection;
    juce::StringArray shownItems;
    std::function<void (int)> pick;
};

} // namespace quirkstave::test

using RollExtensionFixtureTest = quirkstave::test::RollExtensionFixture;
