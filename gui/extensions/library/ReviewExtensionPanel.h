#pragma once

#include "extensions/runtime/ExtensionRegistry.h"
#include "gui/tools/kit/GeneratorWidgets.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace quirkstave
{

/** The page that asks before a new or changed extension runs: what it is, its files and folder,
    what any extension can and cannot do, what this one asks for, a warning, and Show Files,
    Not Now and Turn On. A snapshot: it never reads the folder again. Message thread. */
class ReviewExtensionPanel : public juce::Component
{
public:
    using Info = ExtensionInfo;

    explicit ReviewExtensionPanel (const Info& info);
    ~ReviewExtensionPanel () override;

    std::function<void ()> onTurnOn, onNotNow, onShowFiles, onCopyPrompt;

    const Info& getInfo () const noexcept { return info; }
    /** Where the last paint put the warning box. */
    juce::Rectangle<float> getWarningBounds () const noexcept { return warningBounds; }
    GlowButton& getTurnOnButton () noexcept { return turnOnButton; }

    void paint (juce::Graphics&) override;
    void resized () override;

    /** The files line: count, size and the first six paths. */
    static juce::String filesLine (const Info& info);

private:
    const Info info;
    GlowButton showFilesButton{"Show Files"}, notNowButton{"Not Now"}, turnOnButton{"Turn On"};
    juce::Rectangle<float> warningBounds;
};

/** The plain-text request to review the extension, with every text file of it. Message thread. */
juce::String buildReviewPrompt (const ReviewExtensionPanel::Info& info);

} // namespace quirkstave
