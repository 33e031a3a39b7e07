# What the interface kit may include: base/, itself, the theme model (appearance/), the settings
# record (for the UI scale), the JUCE modules up to juce_gui_basics, its generated font data, FreeType
# (the fonts' character maps) and the standard library. Never the processor, the roll, the tools or
# the editor: they all build on it.
set (QUIRKSTAVE_UI_ALLOWED_INCLUDES
    "^base/"
    "^gui/kit/"
    "^appearance/"
    "^settings/(AppSettings|UiScale)\\.h$"
    "^juce_(core|events|data_structures|graphics|gui_basics)/"
    "^UiFontData\\.h$"
    "^ft2build\\.h$"
    "^freetype/freetype\\.h$")
set (QUIRKSTAVE_UI_INCLUDE_MESSAGE
    "the interface kit may use only itself, the theme, the settings record, FreeType and JUCE up to juce_gui_basics")
