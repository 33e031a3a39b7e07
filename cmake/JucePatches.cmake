# Debian's JUCE 7.0.5 with two changes of our own, made at configure time in the build folder.
#
# A Linux window of this JUCE keeps a frame timer at the display's rate (100 Hz where the display
# names none, as a virtual X server does) for as long as it exists, painting or not: about 100
# timer messages a second, and some 900 wake-ups of the timer and message threads, from a window
# at rest. Here the frame timer stops once the window has rested long enough for JUCE to drop its
# back buffer (3 s without a paint) and nothing listens for frames; a repaint, or a frame listener
# attaching, starts it again. The VST3 plug-in wrapper is the second change (below).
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
# - A host's events go into the block's MIDI buffer at its end in time order: juce::MidiBuffer::
#   addEvent searches the buffer from its start on every add, which made a burst of 100,000 events
#   cost some 10 s on the audio thread. A list that comes out of time order is sorted first, in a
#   list of times and places whose room the wrapper reserves off the audio thread; a longer list
#   goes in rounds of that room, never growing it on the audio thread.
# - A bus's channel map is read in place, not copied: the copy allocated on every block.
set (_vst3_common_dir "${_patched}/vst3-client/juce_audio_processors/format_types")
file (READ "${JUCE_MODULES_DIR}/juce_audio_processors/format_types/juce_VST3Common.h" vst3common)
quirkstave_juce_replace (vst3common [=[
    static void toMidiBuffer (MidiBuffer& result, Steinberg::Vst::IEventList& eventList)
    {
        const auto numEvents = eventList.getEventCount();

        for (Steinberg::int32 i = 0; i < numEvents; ++i)
        {
            Steinberg::Vst::Event e;

            if (eventList.getEvent (i, e) != Steinberg::kResultOk)
                continue;

            if (const auto message = toMidiMessage (e))
                result.addEvent (*message, e.sampleOffset);
        }
    }
]=] [=[
    static void toMidiBuffer (MidiBuffer& result, Steinberg::Vst::IEventList& eventList,
                              std::vector<std::pair<Steinberg::int32, Steinberg::int32>>& order)
    {
        const auto numEvents = eventList.getEventCount();
        auto lastTime = result.isEmpty() ? std::numeric_limits<int>::min() : result.getLastEventTime();

        bool inOrder = true;
        auto previous = std::numeric_limits<Steinberg::int32>::min();

        for (Steinberg::int32 i = 0; i < numEvents && inOrder; ++i)
        {
            Steinberg::Vst::Event e;

            if (eventList.getEvent (i, e) == Steinberg::kResultOk)
            {
                inOrder = e.sampleOffset >= previous;
                previous = e.sampleOffset;
            }
        }

        if (inOrder)
        {
            for (Steinberg::int32 k = 0; k < numEvents; ++k)
            {
                Steinberg::Vst::Event e;

                if (eventList.getEvent (k, e) == Steinberg::kResultOk)
                    if (const auto message = toMidiMessage (e))
                        appendInOrder (result, *message, e.sampleOffset, lastTime);
            }

            return;
        }

        // Out of time order: in order of time, then of place in the list, so that the host's order
        // among the events of one time stays. The room is reserved off the audio thread and never
        // grows here: a list longer than it goes in rounds, each taking the earliest events not yet
        // taken. A round that fills the room keeps its earlier half and from then on only what
        // comes before that half's end; what it leaves waits for a later round. A list that fits
        // is one n log n sort.
        using Key = std::pair<Steinberg::int32, Steinberg::int32>;
        const auto room = order.capacity();
        bool anyTaken = false;
        Key lastTaken {};

        while (room > 1)
        {
            order.clear();
            bool bounded = false;
            Key bound {};

            for (Steinberg::int32 i = 0; i < numEvents; ++i)
            {
                Steinberg::Vst::Event e;

                if (eventList.getEvent (i, e) != Steinberg::kResultOk)
                    continue;

                const Key key (e.sampleOffset, i);

                if ((anyTaken && ! (lastTaken < key)) || (bounded && ! (key < bound)))
                    continue;

                if (order.size() == room)
                {
                    const auto middle = order.begin() + (std::ptrdiff_t) (room / 2);
                    std::nth_element (order.begin(), middle, order.end());
                    bound = *middle;
                    bounded = true;
                    order.erase (middle, order.end());

                    if (! (key < bound))
                        continue;
                }

                order.push_back (key);
            }

            std::sort (order.begin(), order.end());

            for (const auto& taken : order)
            {
                Steinberg::Vst::Event e;

                if (eventList.getEvent (taken.second, e) == Steinberg::kResultOk)
                    if (const auto message = toMidiMessage (e))
                        appendInOrder (result, *message, e.sampleOffset, lastTime);
            }

            if (! bounded || order.empty())
                break;

            lastTaken = order.back();
            anyTaken = true;
        }

        order.clear();

        // No room reserved (a wrapper never prepared): the framework's own way, one search an event.
        if (room <= 1)
        {
            for (Steinberg::int32 i = 0; i < numEvents; ++i)
            {
                Steinberg::Vst::Event e;

                if (eventList.getEvent (i, e) == Steinberg::kResultOk)
                    if (const auto message = toMidiMessage (e))
                        result.addEvent (*message, e.sampleOffset);
            }
        }
    }
]=])
quirkstave_juce_replace (vst3common
    "    template <typename Callback>\n    static void hostToPluginEventList ("
    "    static void appendInOrder (MidiBuffer& result, const MidiMessage& message, int time, int& lastTime)\n    {\n        const auto size = message.getRawDataSize();\n\n        if (size <= 0 || size > 65535 || time < lastTime)\n        {\n            result.addEvent (message, time);\n            return;\n        }\n\n        lastTime = time;\n\n        const auto at = result.data.size();\n        const auto header = (int) (sizeof (int32) + sizeof (uint16));\n        result.data.insertMultiple (at, 0, header + size);\n        auto* d = result.data.begin() + at;\n        writeUnaligned<int32> (d, time);\n        writeUnaligned<uint16> (d + sizeof (int32), (uint16) size);\n        memcpy (d + header, message.getRawData(), (size_t) size);\n    }\n\n    template <typename Callback>\n    static void hostToPluginEventList (")
quirkstave_juce_replace (vst3common
    "            const auto mapping = map[busIndex];\n\n            if (! mapping.isClientActive())\n                continue;\n\n            const auto originalSize = channels.size();"
    "            const auto& mapping = map[busIndex];\n\n            if (! mapping.isClientActive())\n                continue;\n\n            const auto originalSize = channels.size();")
file (WRITE "${_patched}/vst3common.new" "${vst3common}")
configure_file ("${_patched}/vst3common.new" "${_vst3_common_dir}/juce_VST3Common.h" COPYONLY)
set (QUIRKSTAVE_JUCE_VST3_CLIENT_INCLUDE "${_patched}/vst3-client")

# The VST3 plug-in wrapper itself, in a copy the wrapper targets compile instead of JUCE's
# (QUIRKSTAVE_JUCE_VST3_CLIENT_SOURCE; plugin/CMakeLists.txt swaps them). Three changes:
# - setState fails when the processor refuses the state (quirkstave::HostStateRestore): JUCE's
#   setStateInformation returns nothing, so the host took a refused state for loaded while the
#   instance kept its old sketch.
# - A call of no frames and no buffers (a host flushing parameters) hands its events to the
#   processor in a block of no frames; JUCE cleared them with the next call, and a note-off
#   there left its note sounding.
# - The host's events go through the sorting intake above, with room for 8,192 (a host's list
#   holds 2,048 at most by Steinberg's own checker; 64 KB) reserved when the wrapper is prepared.
set (_vst3_client "${JUCE_MODULES_DIR}/juce_audio_plugin_client")
file (READ "${_vst3_client}/VST3/juce_VST3_Wrapper.cpp" vst3wrapper)
# The copy lives elsewhere: its own includes go to the module's files by their full paths.
string (REPLACE "#include \"../utility/" "#include \"${_vst3_client}/utility/" vst3wrapper "${vst3wrapper}")
quirkstave_juce_replace (vst3wrapper
    "#include <juce_audio_processors/format_types/juce_VST3Common.h>\n"
    "#include <juce_audio_processors/format_types/juce_VST3Common.h>\n#include \"${PROJECT_SOURCE_DIR}/processor/HostStateRestore.h\"\n")
quirkstave_juce_replace (vst3wrapper [=[
    void setStateInformation (const void* data, int sizeAsInt)
    {
]=] [=[
    void setStateInformation (const void* data, int sizeAsInt)
    {
        stateTaken = true;
]=])
quirkstave_juce_replace (vst3wrapper [=[
        if (size > 0)
            pluginInstance->setStateInformation (data, static_cast<int> (size));
]=] [=[
        if (size > 0)
        {
            if (auto* restore = dynamic_cast<quirkstave::HostStateRestore*> (pluginInstance))
                stateTaken = restore->restoreHostState (data, static_cast<int> (size));
            else
                pluginInstance->setStateInformation (data, static_cast<int> (size));
        }
]=])
quirkstave_juce_replace (vst3wrapper [=[
            if (! getHostType().isFruityLoops() && readFromMemoryStream (state))
                return kResultTrue;

            if (readFromUnknownStream (state))
                return kResultTrue;
]=] [=[
            if (! getHostType().isFruityLoops() && readFromMemoryStream (state))
                return stateTaken ? kResultTrue : kResultFalse;

            if (readFromUnknownStream (state))
                return stateTaken ? kResultTrue : kResultFalse;
]=])
quirkstave_juce_replace (vst3wrapper [=[
    tresult PLUGIN_API setState (IBStream* state) override
]=] [=[
    // Message thread: whether the processor took the last state it was given.
    bool stateTaken = true;

    tresult PLUGIN_API setState (IBStream* state) override
]=])
quirkstave_juce_replace (vst3wrapper
    "            MidiEventList::toMidiBuffer (midiBuffer, *data.inputEvents);"
    "            MidiEventList::toMidiBuffer (midiBuffer, *data.inputEvents, eventOrder);")
quirkstave_juce_replace (vst3wrapper [=[
            else jassertfalse;
        }
]=] [=[
            else jassertfalse;
        }
        else if (! midiBuffer.isEmpty() && ! pluginInstance->isSuspended())
        {
            // A flush's events reach the processor in a block of no frames, not the next clear().
            const ScopedLock sl (pluginInstance->getCallbackLock());

            if (processSetup.symbolicSampleSize == Vst::kSample64)
            {
                AudioBuffer<double> noFrames;
                pluginInstance->processBlock (noFrames, midiBuffer);
            }
            else
            {
                AudioBuffer<float> noFrames;
                pluginInstance->processBlock (noFrames, midiBuffer);
            }
        }
]=])
quirkstave_juce_replace (vst3wrapper [=[
        midiBuffer.ensureSize (2048);
]=] [=[
        midiBuffer.ensureSize (2048);
        eventOrder.reserve (8192);
]=])
quirkstave_juce_replace (vst3wrapper [=[
    tresult PLUGIN_API process (Vst::ProcessData& data) override
]=] [=[
    // Audio thread: the sorting room for a host's events out of time order (toMidiBuffer).
    std::vector<std::pair<Steinberg::int32, Steinberg::int32>> eventOrder;

    tresult PLUGIN_API process (Vst::ProcessData& data) override
]=])
set (_vst3_wrapper_dir "${_patched}/vst3-client/juce_audio_plugin_client")
file (WRITE "${_patched}/vst3wrapper.new" "${vst3wrapper}")
configure_file ("${_patched}/vst3wrapper.new" "${_vst3_wrapper_dir}/VST3/juce_VST3_Wrapper.cpp" COPYONLY)
file (WRITE "${_patched}/vst3client.new" "#include \"${_vst3_wrapper_dir}/VST3/juce_VST3_Wrapper.cpp\"\n")
configure_file ("${_patched}/vst3client.new" "${_vst3_wrapper_dir}/juce_audio_plugin_client_VST3.cpp" COPYONLY)
set (QUIRKSTAVE_JUCE_VST3_CLIENT_SOURCE "${_vst3_wrapper_dir}/juce_audio_plugin_client_VST3.cpp")
set (QUIRKSTAVE_JUCE_VST3_CLIENT_ORIGINAL "${_vst3_client}/juce_audio_plugin_client_VST3.cpp")
