#pragma once

#include "services/online/NewsStore.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace quirkstave
{

/** The in-window modal of release notes and news: a dimmed backdrop over the whole editor and a
    card with two tabs, a "Synced"/"Offline" mark, the start-up check box and "Close". It never
    removes itself: closing records what was seen and calls onClose. Message thread. */
class WhatsNewDialog : public juce::Component
{
public:
    WhatsNewDialog (bool openOnNews, const juce::String& version);
    ~WhatsNewDialog () override;

    enum class HitPart
    {
        none,
        closeGlyph,
        closeButton,
        startupToggle,
        newsTab,
        notesTab
    };

    /** The scroll bars of both views: a slim rounded thumb on a faint track. */
    struct SlimScrollLnF : juce::LookAndFeel_V4
    {
        void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height, bool vertical,
                            int thumbStart, int thumbSize, bool over, bool down) override;
    };

    /** The release notes: versions that open and close, titled sections, bulleted items. */
    class NotesContent : public juce::Component
    {
    public:
        explicit NotesContent (const juce::String& currentVersion);
        ~NotesContent () override = default;
        void mouseMove (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;

        struct Row
        {
            juce::Rectangle<float> bounds;
            int version = 0, section = -1;
        };
        int layoutRows (int width);
        int updateButtonIndexAt (juce::Point<float> p) const;
        bool isNewerVersion (const juce::String& v) const;

        juce::String currentVersion;
        std::vector<ReleaseNoteVersion> versions;
        std::vector<bool> expanded;
        std::vector<std::vector<bool>> sectionExpanded;
        std::vector<Row> rows;
        std::vector<juce::Rectangle<float>> updateButtons;
        int hoveredRow = -1, hoveredUpdateButton = -1, layoutWidth = 0;
        float itemIndent, headerHeight, versionGap, itemGap, updateButtonWidth;
        std::function<void (const juce::String&)> openAddress;
    };

    /** The news: one card per entry with date, picture, title, text and link button. */
    class NewsContent : public juce::Component
    {
    public:
        NewsContent ();
        ~NewsContent () override = default;
        void mouseMove (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;

        void layout (int width);
        int ctaIndexAt (juce::Point<float> p) const;

        std::vector<NewsEntry> entries;
        std::vector<std::pair<float, float>> rowBounds;
        std::vector<juce::Rectangle<float>> ctaBounds;
        int hoveredCta = -1;
        std::function<void (const juce::String&)> openAddress;
    };

    std::function<void ()> onClose;
    juce::String version;
    int activeTab = 0; // 0 News, 1 Release Notes
    HitPart hoverPart = HitPart::none;
    float headerHeight, tabHeight, footerHeight;

    void closeDialog ();
    void showActiveTab ();

    juce::Rectangle<float> cardBounds () const;
    juce::Rectangle<float> tabBounds (int index) const;
    juce::Rectangle<float> closeGlyphBounds () const;
    juce::Rectangle<float> closeButtonBounds () const;
    juce::Rectangle<float> startupCheckBoxBounds () const;
    juce::Rectangle<float> startupToggleBounds () const;
    HitPart hitTestPart (juce::Point<float> p) const;

    NewsContent& getNewsContent () noexcept { return *newsContent; }
    NotesContent& getNotesContent () noexcept { return *notesContent; }
    juce::Viewport& getNewsViewport () noexcept { return newsViewport; }
    juce::Viewport& getNotesViewport () noexcept { return notesViewport; }

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized () override;

private:
    float scale;
    SlimScrollLnF scrollLookAndFeel;
    juce::Viewport newsViewport, notesViewport;
    std::unique_ptr<NewsContent> newsContent;
    std::unique_ptr<NotesContent> notesContent;
};

/** The height a news picture is shown at for a width: its proportions, at least 40, at most three
    quarters of the width. */
float newsImageHeight (const juce::Image& picture, float width);
juce::TextLayout layoutWrappedText (const juce::String& text, const juce::Font& font, juce::Colour colour, float width);
/** An item of the notes: a lead-in up to ": " (2..46 characters) in bold, the rest plain. */
juce::TextLayout layoutNoteItem (const juce::String& item, float width);
void drawDisclosureTriangle (juce::Graphics& g, float x, float y, bool open, juce::Colour colour);

} // namespace quirkstave
