#pragma once

#include "gui/tools/kit/GeneratorWidgets.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace quirkstave
{

/** The floating panel of an extension tool: a header with the tool's name and Presets, a scrolling
    body with one line per declared control, a status line and Hear, Cancel and Apply. It never
    runs the script: each user action becomes one pending event and a call of onChange, inside
    which the owner takes the event, runs the preview and hands the result back
    (applySetAndDraw). Values applied from outside raise no events. Message thread only. */
class ExtensionPanel : public juce::Component
{
public:
    struct Tab
    {
        juce::String label;
        juce::Colour colour;
        bool hasColour = false;
    };

    struct Entry
    {
        juce::String id, type, label, text;
        bool isHeading = false, folded = false, inlineLabel = false;
        juce::var showIf;
        std::unique_ptr<juce::Component> component;
        int height = 0;
        juce::Rectangle<float> labelBounds, textBounds;
        int tab = -1, rowGroup = -1;
        float grow = 1.0f;
        juce::var rowShowIf;
        juce::String rowLabel;
        bool hasColour = false, cellLabel = false;
        juce::Colour colour;
        float sectionTop = 0.0f;
        juce::Rectangle<float> sectionBounds;
    };

    class Body : public juce::Component
    {
    public:
        ExtensionPanel* owner = nullptr;
        int tabIndexAt (juce::Point<float>) const;
        const Entry* headingAt (juce::Point<float>) const;
        void mouseMove (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;
    };

    /** Builds every entry and widget from a flattened control list (parsePanelControls). */
    ExtensionPanel (const juce::var& controls, const juce::String& toolName, const juce::var& remembered,
                    const juce::StringArray& foldedLabels, const juce::var& panelOptions, int rememberedTab);
    ~ExtensionPanel () override;

    std::function<void (const juce::var&)> onChange;
    std::function<void ()> onApply, onCancel;
    std::function<void (int)> onHeightChanged;
    std::function<void (juce::Rectangle<int>)> onPresets;
    std::function<void (bool)> onHear;
    std::function<double ()> getPlayPosition;
    juce::String toolName, extensionName;
    juce::var values;
    std::function<void (int)> onTabChanged;
    std::function<void (bool)> onBannerToggled;

    //============================================================================ events and protocol
    void firePreviewEvent (const juce::String& id, const juce::String& type);
    /** The pending event, once; an "open" event when none is pending. */
    juce::var takePendingEvent ();
    const juce::var& peekPendingEvent () const noexcept { return pendingEvent; }
    void applySetAndDraw (const juce::var& result);
    bool setControlValue (const juce::String& id, const juce::var& value);
    void applyPreset (const juce::var& presetValues);
    void setStatusText (const juce::String& text);
    const juce::String& getStatusText () const noexcept { return statusText; }
    void setHearing (bool on);
    bool isHearing () const noexcept { return hearing; }
    void commitPendingTextEdits ();
    juce::StringArray foldedSectionLabels () const;
    bool selectTab (int index);
    bool toggleFold (const juce::String& headingLabel);
    void toggleBannerCollapsed ();
    void setBanner (const juce::Image& image, bool collapsed);
    /** The body's height and the header and footer around it. Message thread. */
    int preferredHeight () const noexcept { return bodyHeight + chromeHeight (); }
    int getPanelWidth () const noexcept { return panelWidth; }

    //============================================================================ layout
    int layoutBody (int width);
    void relayout ();
    bool conditionHolds (const juce::var& condition) const;
    bool isTabEmpty (int tabIndex) const;

    //============================================================================ read by tests and paint
    const std::vector<Entry>& getEntries () const noexcept { return entries; }
    juce::Component* widgetFor (const juce::String& id) const;
    const std::vector<Tab>& getTabs () const noexcept { return tabs; }
    int getCurrentTab () const noexcept { return currentTab; }
    int getBodyHeight () const noexcept { return bodyHeight; }
    juce::Colour getAccentColour () const noexcept { return accentColour; }
    juce::Rectangle<float> getTabBarBounds () const noexcept { return tabBarBounds; }
    juce::Rectangle<float> getBannerBounds () const noexcept { return bannerBounds; }
    juce::Rectangle<int> getPresetsBounds () const noexcept { return presetsBounds; }
    Body& getBody () noexcept { return body; }
    GlowButton& getApplyButton () noexcept { return applyButton; }
    GlowButton& getCancelButton () noexcept { return cancelButton; }
    GlowButton& getHearButton () noexcept { return hearButton; }

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized () override;

private:
    friend class Body;
    void buildEntry (const juce::var& control, const juce::var& remembered, const juce::StringArray& foldedLabels);
    std::unique_ptr<juce::Component> makeWidget (const juce::var& control, const juce::var& declared, Entry& entry);
    void storeValue (const juce::String& id, const juce::var& value);
    void deliverPointer (const juce::String& id, juce::var event);
    bool entryVisible (size_t index) const;
    bool insideFoldedSection (size_t index) const;
    // Sizes are given at 100 % and grow with the interface scale the panel was built at.
    float px (float size) const noexcept { return size * scale; }
    int ipx (int size) const noexcept { return juce::roundToInt ((float) size * scale); }
    int chromeHeight () const noexcept { return ipx (58) + ipx (78); }

    float scale = 1.0f;
    int panelWidth = 300, bodyHeight = 0;
    std::vector<Tab> tabs;
    int currentTab = 0, hoveredTab = -1;
    juce::Rectangle<float> tabBarBounds;
    std::map<int, juce::Rectangle<float>> rowLabelBounds;
    juce::Colour accentColour;
    bool accentGiven = false, wide = false, hasPrimary = false;
    juce::Image bannerImage;
    juce::Rectangle<float> bannerBounds;
    bool bannerCollapsed = false, bannerHover = false;
    juce::String statusText;
    std::vector<Entry> entries;
    Body body;
    juce::Viewport viewport;
    PitchPointSliderLookAndFeel sliderLook;
    GlowButton applyButton{"Apply"}, cancelButton{"Cancel"}, hearButton{"Hear"};
    juce::ComponentDragger dragger;
    juce::Rectangle<int> presetsBounds;
    bool dragging = false, suppressEvents = false, hasShowIf = false, hearing = false, presetsHover = false;
    juce::var pendingEvent;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExtensionPanel)
};

/** The panel for a tool's flattened controls, with what was remembered from its last use. */
std::unique_ptr<ExtensionPanel> buildExtensionPanel (const juce::var& controls, const juce::String& toolName,
                                                     const juce::var& remembered, const juce::StringArray& foldedLabels,
                                                     const juce::var& panelOptions, int rememberedTab);
/** The panel's width for its controls and title: 300..460, or 600 when wide or a row needs it, at
    100 % and scaled with the interface. Message thread. */
int computePanelWidth (const juce::var& controls, const juce::String& toolName, bool wide);
/** A row member's natural width, at the interface scale. Message thread. */
float rowFieldWidth (const juce::var& control);
/** Word-wrapped text height, rounded up. */
float measureWrappedTextHeight (const juce::String& text, const juce::Font& font, float width);
void drawWrappedText (juce::Graphics&, const juce::String& text, const juce::Font& font, juce::Colour colour,
                      juce::Rectangle<float> area);

} // namespace quirkstave
