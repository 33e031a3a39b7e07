#pragma once

#include "gui/extensions/library/PageTitleDrag.h"
#include "gui/tools/kit/GeneratorWidgets.h"
#include "services/online/RevealInFileManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <utility>
#include <vector>

namespace quirkstave
{

/** The extension API level this program provides. */
constexpr int extensionApiLevel = 2;

/** The texts for extension writers (name, text), in the guide's order. Message thread. */
std::vector<std::pair<juce::String, juce::String>> builtInExtensionTexts ();

/** The plain-text developer guide: the rules, the API declarations and the two example tools. */
juce::String buildDeveloperGuide (const juce::String& appVersion);

/** What extensions are and can do, with Copy Developer Guide, Open Folder and Close; dragged by its
    top 52 px, closed by Escape. Message thread. */
class AboutExtensionsPanel : public juce::Component
{
public:
    explicit AboutExtensionsPanel (juce::String appVersion);
    ~AboutExtensionsPanel () override;

    std::function<void ()> onClose;
    /** What Open Folder starts its programs with: by default runOutsideProgram. Called off the
        message thread. Tests replace it. */
    ProgramRunner runProgram;

    void copyDeveloperGuide ();
    /** Shows the Extensions folder selected in the file manager (made first when missing), else
        opens it. */
    void revealExtensionsFolder ();
    bool isGuideCopied () const noexcept { return guideCopied; }
    GlowButton& getCopyButton () noexcept { return copyButton; }

    void paint (juce::Graphics&) override;
    void resized () override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;

private:
    juce::String version;
    GlowButton copyButton{"Copy Developer Guide"}, folderButton{"Open Folder"}, closeButton{"Close"};
    PageTitleDrag titleDrag;
    bool guideCopied = false;
};

/** The bulleted column of the About and review pages; returns the y below it. */
float drawPageColumn (juce::Graphics&, float x, float y, float width, const juce::String& heading,
                      juce::Colour headingColour, const juce::StringArray& items, float itemGap);
/** A wrapped paragraph at x over the width; returns its height. */
float drawPageParagraph (juce::Graphics&, const juce::AttributedString& text, float x, float y, float width);

} // namespace quirkstave
