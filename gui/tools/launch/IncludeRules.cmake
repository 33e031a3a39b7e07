# What the launchers and the windows' holder may include: the roll's roles, its painting's view, the
# tool windows, the kit, the headless libraries they drive and JUCE. Never the roll or the editor,
# which own and make them.
set (QUIRKSTAVE_TOOL_LAUNCH_ALLOWED_INCLUDES
    "^(model|settings|appearance|tools|extensions/runtime|gui/kit|gui/paint|gui/roles|gui/tools)/"
    "^gui/visualizer/Oscilloscope\\.h$"
    "^processor/(RollHost|EditorViewState)\\.h$"
    "^juce_[a-z_]+/"
    "^[a-z_0-9]+\\.h$")
set (QUIRKSTAVE_TOOL_LAUNCH_INCLUDE_MESSAGE
    "the launchers reach the roll only through their context and call roles: no gui/roll/ nor gui/editor/")
