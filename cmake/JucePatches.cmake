# Debian's JUCE 7.0.5 with two changes of our own, made at configure time in the build folder.
#
# A Linux window of this JUCE keeps a frame timer at the display's rate (100 Hz where the display
# names none, as a virtual X server does) for as long as it exists, painting or not: about 100
# timer messages a second, and some 900 wake-ups of the timer and message threads, from a window
# at rest. Here the frame timer stops once the window has rested long enough for JUCE to drop its
# back buffer (3 s without a paint) and nothing listens for frames; a repaint, or a frame listener
# attaching, starts it again. The VST3 plug-in wrapper's event intake is the second change (below).
# Everything else compiles from the system's JUCE unchanged.

set (_juce_gui "${JUCE_MODULES_DIR}/juce_gui_basics")
set (_patched "${CMAKE_BINARY_DIR}/juce-patched")

# Replaces one exact anchor in the text, refusing to configure when the anchor is not there (a
# different JUCE) rather than building a half-changed copy.
function (quirkstave_juce_replace text_var anchor replacement)
    string (FIND "${${text_var}}" "${anchor}" at)
    if (at EQUAL -1)
        message (FATAL_ERROR "JucePatches: this JUCE does not contain the text expected:\n${anchor}")
    endif ()
    string (REPLACE "${anchor}" "${replacement}" result "${${text_var}}")
    set (${text_var} "${result}" PARENT_SCOPE)
endfunction ()

if (NOT JUCE_VERSION VERSION_EQUAL 7.0.5)
    message (FATAL_ERROR "JucePatches: written against JUCE 7.0.5, found ${JUCE_VERSION}")
endif ()

file (READ "${_juce_gui}/native/juce_linux_Windowing.cpp" windowing)
quirkstave_juce_replace (windowing
    "            repainter->repaint (area.getIntersection (bounds.withZeroOrigin()));\n    }"
    "            repainter->repaint (area.getIntersection (bounds.withZeroOrigin()));\n\n        if (! vBlankManager.isTimerRunning())\n            updateVBlankTimer();\n    }")
quirkstave_juce_replace (windowing
    "    private:\n        LinuxComponentPeer& peer;\n        const bool isSemiTransparentWindow;"
    "        bool isAtRest() const noexcept  { return regionsNeedingRepaint.isEmpty() && image.isNull(); }\n\n    private:\n        LinuxComponentPeer& peer;\n        const bool isSemiTransparentWindow;")
quirkstave_juce_replace (windowing
    "        if (repainter != nullptr)\n            repainter->dispatchDeferredRepaints();\n    }"
    "        if (repainter != nullptr)\n            repainter->dispatchDeferredRepaints();\n\n        if (vBlankListeners.isEmpty() && (repainter == nullptr || repainter->isAtRest()))\n            vBlankManager.stopTimer();\n    }")

file (READ "${_juce_gui}/windows/juce_VBlankAttachement.cpp" attachment)
quirkstave_juce_replace (attachment
    "            peer->addVBlankListener (this);\n"
    "            peer->addVBlankListener (this);\n            peer->repaint ({});\n")

file (READ "${_juce_gui}/juce_gui_basics.cpp" unity)
quirkstave_juce_replace (unity "#include \"native/juce_linux_Windowing.cpp\""
    "#include \"${_patched}/juce_linux_Windowing.cpp\"")
quirkstave_juce_replace (unity "#include \"windows/juce_VBlankAttachement.cpp\""
    "#include \"${_patched}/juce_VBlankAttachement.cpp\"")

# Written only when they change, so that a new configure does not rebuild the module.
foreach (part windowing attachment unity)
    file (WRITE "${_patched}/${part}.new" "${${part}}")
endforeach ()
configure_file ("${_patched}/windowing.new" "${_patched}/juce_linux_Windowing.cpp" COPYONLY)
configure_file ("${_patched}/attachment.new" "${_patched}/juce_VBlankAttachement.cpp" COPYONLY)
configure_file ("${_patched}/unity.new" "${_patched}/juce_gui_basics.cpp" COPYONLY)

# The copies include the module's other files by their paths inside the module.
set_source_files_properties ("${_juce_gui}/juce_gui_basics.cpp" PROPERTIES HEADER_FILE_ONLY ON)
set_source_files_properties ("${_patched}/juce_gui_basics.cpp" PROPERTIES INCLUDE_DIRECTORIES "${_juce_gui}")
target_sources (quirkstave_juce PRIVATE "${_patched}/juce_gui_basics.cpp")

# The VST3 plug-in wrapper, in a copy of the header it shares with JUCE's VST3 hosting, which the
# wrapper targets find ahead of the system's (QUIRKSTAVE_JUCE_VST3_CLIENT_INCLUDE). Two changes:
# - A host's events go into the block's MIDI buffer at its end when they come in time order, as
#   VST3 hosts send them; juce::MidiBuffer::addEvent searches the buffer from its start on every
#   add, which made a burst of 100,000 events cost some 10 s on the audio thread.
# - A bus's channel map is read in place, not copied: the copy allocated on every block.
set (_vst3_common_dir "${_patched}/vst3-client/juce_audio_processors/format_types")
file (READ "${JUCE_MODULES_DIR}/juce_audio_processors/format_types/juce_VST3Common.h" vst3common)
quirkstave_juce_replace (vst3common
    "            if (const auto message = toMidiMessage (e))\n                result.addEvent (*message, e.sampleOffset);"
    "            if (const auto message = toMidiMessage (e))\n                appendInOrder (result, *message, e.sampleOffset, lastTime);")
quirkstave_juce_replace (vst3common
    "        const auto numEvents = eventList.getEventCount();\n"
    "        const auto numEvents = eventList.getEventCount();\n        auto lastTime = result.isEmpty() ? std::numeric_limits<int>::min() : result.getLastEventTime();\n")
quirkstave_juce_replace (vst3common
    "    template <typename Callback>\n    static void hostToPluginEventList ("
    "    static void appendInOrder (MidiBuffer& result, const MidiMessage& message, int time, int& lastTime)\n    {\n        const auto size = message.getRawDataSize();\n\n        if (size <= 0 || size > 65535 || time < lastTime)\n        {\n            result.addEvent (message, time);\n            return;\n        }\n\n        lastTime = time;\n\n        const auto at = result.data.size();\n        const auto header = (int) (sizeof (int32) + sizeof (uint16));\n        result.data.insertMultiple (at, 0, header + size);\n        auto* d = result.data.begin() + at;\n        writeUnaligned<int32> (d, time);\n        writeUnaligned<uint16> (d + sizeof (int32), (uint16) size);\n        memcpy (d + header, message.getRawData(), (size_t) size);\n    }\n\n    template <typename Callback>\n    static void hostToPluginEventList (")
quirkstave_juce_replace (vst3common
    "            const auto mapping = map[busIndex];\n\n            if (! mapping.isClientActive())\n                continue;\n\n            const auto originalSize = channels.size();"
    "            const auto& mapping = map[busIndex];\n\n            if (! mapping.isClientActive())\n                continue;\n\n            const auto originalSize = channels.size();")
file (WRITE "${_patched}/vst3common.new" "${vst3common}")
configure_file ("${_patched}/vst3common.new" "${_vst3_common_dir}/juce_VST3Common.h" COPYONLY)
set (QUIRKSTAVE_JUCE_VST3_CLIENT_INCLUDE "${_patched}/vst3-client")
