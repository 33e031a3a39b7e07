# Debian's JUCE 7.0.5 with two changes of our own, made at configure time in the build folder.
#
# A Linux window of this JUCE keeps a frame timer at the display's rate (100 Hz where the display
# names none, as a virtual X server does) for as long as it exists, painting or not: about 100
# timer messages a second, and some 900 wake-ups of the timer and message threads, from a window
# at rest. Here the frame timer stops once the window has rested long enough for JUCE to drop its
# back buffer (3 s without a paint) and nothing listens for frames; a repaint, or a frame listener
# attaching, starts it again. The VST3 plug-in wrapper is the second change and the FFT's FFTW
# engine the third (below). Everything else compiles from the system's JUCE unchanged.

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
# - A data event is taken for a sysex only when it is one and its bytes are there.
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
quirkstave_juce_replace (vst3common
    "            case Steinberg::Vst::Event::kDataEvent:\n                return MidiMessage::createSysExMessage (e.data.bytes, (int) e.data.size);"
    "            case Steinberg::Vst::Event::kDataEvent:\n                // A host's data event is read only where it says its bytes are, and a sysex at most.\n                if (e.data.type != Steinberg::Vst::DataEvent::kMidiSysEx || e.data.bytes == nullptr\n                    || e.data.size == 0 || e.data.size > 65535)\n                    return {};\n\n                return MidiMessage::createSysExMessage (e.data.bytes, (int) e.data.size);")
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
# - setupProcessing refuses a sample rate the processor cannot run at and a block of no frames, and
#   prepares for at most quirkstave::hostlimits::largestPreparedBlock frames (a host's INT32_MAX
#   took all memory); process runs a longer block in slices of that length (JUCE's scratch buffers,
#   sized at the prepared block, were overrun by one), each event in its own slice. A host's block
#   of negative frames or channels is refused, and buses it names with no buffers are none.
# - ModuleExit ends the threads of the module that belong to no instance (model/ModuleThreads.h).
# - What a host hands the interfaces is looked at before use: class indices of the factory, null
#   ids and outputs, bus arrangements named with none, a relayed message naming a controller that
#   is none of ours, MIDI controller numbers and channels past the table, parameter values that are
#   not numbers, a state trailer naming more than the state holds or a private tree claiming more
#   than its bytes, a stream that hands out more than asked or never ends (and one read in pieces
#   is read whole), null parameter strings, parameter indices past the list (the framework's
#   container threw), editor scales and sizes no display has; too many buses in setBusArrangements
#   is refused (JUCE's false read as kResultOk).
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
    // Whether the processor took the last state this thread gave it: a host may restore from two
    // threads at once, and each call answers for its own state.
    static inline thread_local bool stateTaken = true;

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
quirkstave_juce_replace (vst3wrapper
    "#include \"${PROJECT_SOURCE_DIR}/processor/HostStateRestore.h\"\n"
    "#include \"${PROJECT_SOURCE_DIR}/processor/HostStateRestore.h\"\n#include \"${PROJECT_SOURCE_DIR}/processor/HostLimits.h\"\n#include \"${PROJECT_SOURCE_DIR}/model/ModuleThreads.h\"\n")
quirkstave_juce_replace (vst3wrapper [=[
bool shutdownModule()
{
    return true;
}
]=] [=[
bool shutdownModule()
{
    // The host is done with the module: no thread of ours may run on into code it unloads.
    quirkstave::modulethreads::endAll();
    return true;
}
]=])
quirkstave_juce_replace (vst3wrapper [=[
        processSetup = newSetup;
]=] [=[
        if (! quirkstave::hostlimits::isUsableSampleRate (newSetup.sampleRate) || newSetup.maxSamplesPerBlock <= 0)
            return kResultFalse;

        processSetup = newSetup;
        processSetup.maxSamplesPerBlock = jmin (processSetup.maxSamplesPerBlock,
                                                (Steinberg::int32) quirkstave::hostlimits::largestPreparedBlock);
]=])
quirkstave_juce_replace (vst3wrapper [=[
        midiBuffer.ensureSize (2048);
        eventOrder.reserve (8192);
]=] [=[
        midiBuffer.ensureSize (2048);
        eventOrder.reserve (8192);
        preparedBlock = jmax (0, bufferSize);
        blockInput.ensureSize (2048);
        blockOutput.ensureSize (2048);
        sliceInputs.reserve (16);
        sliceOutputs.reserve (16);
        slicePointers32.reserve (256);
        slicePointers64.reserve (256);
]=])
quirkstave_juce_replace (vst3wrapper [=[
    tresult PLUGIN_API process (Vst::ProcessData& data) override
    {
        if (pluginInstance == nullptr)
            return kResultFalse;
]=] [=[
    // Audio thread: the block prepared for, and the room to run a longer one in slices of it.
    int preparedBlock = 0;
    MidiBuffer blockInput, blockOutput;
    std::vector<Vst::AudioBusBuffers> sliceInputs, sliceOutputs;
    std::vector<float*> slicePointers32;
    std::vector<double*> slicePointers64;

    std::vector<float*>& slicePointers (float*) { return slicePointers32; }
    std::vector<double*>& slicePointers (double*) { return slicePointers64; }
    static void setBusPointer (Vst::AudioBusBuffers& bus, float** p) { bus.channelBuffers32 = p; }
    static void setBusPointer (Vst::AudioBusBuffers& bus, double** p) { bus.channelBuffers64 = p; }

    // At the buffer's end in constant time (MidiBuffer::addEvent searches from its start); an event
    // earlier than the last takes the last one's time, keeping its place.
    static void appendEvent (MidiBuffer& result, const uint8* bytes, int size, int time, int& lastTime)
    {
        if (size <= 0 || size > 65535)
            return;

        lastTime = jmax (time, lastTime);
        const auto at = result.data.size();
        const auto header = (int) (sizeof (int32) + sizeof (uint16));
        result.data.insertMultiple (at, 0, header + size);
        auto* d = result.data.begin() + at;
        writeUnaligned<int32> (d, lastTime);
        writeUnaligned<uint16> (d + sizeof (int32), (uint16) size);
        memcpy (d + header, bytes, (size_t) size);
    }

    // The host's buses from offset on, in room reserved when prepared; false when they need more.
    template <typename FloatType>
    bool sliceBuses (Vst::AudioBusBuffers* from, Steinberg::int32 count,
                     std::vector<Vst::AudioBusBuffers>& into, Steinberg::int32 offset)
    {
        auto& pointers = slicePointers ((FloatType*) nullptr);
        into.clear();

        for (Steinberg::int32 b = 0; b < count; ++b)
        {
            if (into.size() == into.capacity())
                return false;

            auto bus = from[b];
            auto** channels = getAudioBusPointer (detail::Tag<FloatType>{}, from[b]);

            if (channels != nullptr && bus.numChannels > 0)
            {
                if (pointers.size() + (size_t) bus.numChannels > pointers.capacity())
                    return false;

                const auto first = pointers.size();

                for (Steinberg::int32 c = 0; c < bus.numChannels; ++c)
                    pointers.push_back (channels[c] != nullptr ? channels[c] + offset : nullptr);

                setBusPointer (bus, pointers.data() + first);
            }

            into.push_back (bus);
        }

        return true;
    }

    // A block no longer than the one prepared for runs as it is; a longer one in slices of that
    // length, each with its own events, whose output events go back to their times in the block.
    template <typename FloatType>
    void processAudioInSlices (Vst::ProcessData& data)
    {
        if (data.numSamples <= preparedBlock || preparedBlock <= 0)
        {
            processAudio<FloatType> (data);
            return;
        }

        blockInput.swapWith (midiBuffer);
        blockOutput.clear();
        auto lastOut = std::numeric_limits<int>::min();
        auto next = blockInput.cbegin();

        for (Steinberg::int32 offset = 0; offset < data.numSamples; offset += preparedBlock)
        {
            const auto frames = jmin (preparedBlock, data.numSamples - offset);
            const bool last = offset + frames >= data.numSamples;

            midiBuffer.clear();
            auto lastIn = std::numeric_limits<int>::min();

            for (; next != blockInput.cend() && (last || (*next).samplePosition < offset + frames); ++next)
            {
                const auto m = *next;
                appendEvent (midiBuffer, m.data, m.numBytes, jmax (0, m.samplePosition - offset), lastIn);
            }

            auto slice = data;
            slice.numSamples = frames;
            slicePointers ((FloatType*) nullptr).clear();

            if (! sliceBuses<FloatType> (data.inputs, data.numInputs, sliceInputs, offset)
                || ! sliceBuses<FloatType> (data.outputs, data.numOutputs, sliceOutputs, offset))
            {
                // More buses or channels than any layout of ours: the slice is silence.
                slice.numInputs = slice.numOutputs = 0;
                slice.inputs = slice.outputs = nullptr;
            }
            else
            {
                slice.inputs = sliceInputs.empty() ? nullptr : sliceInputs.data();
                slice.outputs = sliceOutputs.empty() ? nullptr : sliceOutputs.data();
            }

            processAudio<FloatType> (slice);

            for (const auto m : midiBuffer)
                appendEvent (blockOutput, m.data, m.numBytes, m.samplePosition + offset, lastOut);
        }

        midiBuffer.swapWith (blockOutput);
    }

    tresult PLUGIN_API process (Vst::ProcessData& hostData) override
    {
        if (pluginInstance == nullptr)
            return kResultFalse;

        // What the host hands on is looked at before anything reads it.
        if (hostData.numSamples < 0 || hostData.numInputs < 0 || hostData.numOutputs < 0)
            return kResultFalse;

        for (const auto [buses, count] : { std::pair (hostData.inputs, hostData.numInputs),
                                           std::pair (hostData.outputs, hostData.numOutputs) })
            for (Steinberg::int32 b = 0; buses != nullptr && b < count; ++b)
                if (buses[b].numChannels < 0)
                    return kResultFalse;

        auto data = hostData;

        if (data.inputs == nullptr)
            data.numInputs = 0;

        if (data.outputs == nullptr)
            data.numOutputs = 0;
]=])
quirkstave_juce_replace (vst3wrapper [=[
            if      (processSetup.symbolicSampleSize == Vst::kSample32) processAudio<float>  (data);
            else if (processSetup.symbolicSampleSize == Vst::kSample64) processAudio<double> (data);
]=] [=[
            if      (processSetup.symbolicSampleSize == Vst::kSample32) processAudioInSlices<float>  (data);
            else if (processSetup.symbolicSampleSize == Vst::kSample64) processAudioInSlices<double> (data);
]=])
# What a host hands the wrapper's interfaces is looked at before it is used (see the comment above).
quirkstave_juce_replace (vst3wrapper [=[
        if (info != nullptr)
        {
            zerostruct (*info);

            if (auto& entry = classes[(size_t) index])
]=] [=[
        if (info != nullptr && isPositiveAndBelow (index, (Steinberg::int32) classes.size()))
        {
            zerostruct (*info);

            if (auto& entry = classes[(size_t) index])
]=])
quirkstave_juce_replace (vst3wrapper [=[
        if (info != nullptr)
        {
            if (auto& entry = classes[(size_t) index])
]=] [=[
        if (info != nullptr && isPositiveAndBelow (index, (Steinberg::int32) classes.size()))
        {
            if (auto& entry = classes[(size_t) index])
]=])
quirkstave_juce_replace (vst3wrapper [=[
        *obj = nullptr;

        TUID tuid;
        memcpy (tuid, sourceIid, sizeof (TUID));
]=] [=[
        if (obj == nullptr)
            return kInvalidArgument;

        *obj = nullptr;

        if (cid == nullptr || sourceIid == nullptr)
            return kInvalidArgument;

        TUID tuid;
        memcpy (tuid, sourceIid, sizeof (TUID));
]=])
quirkstave_juce_replace (vst3wrapper [=[
        memcpy (classID, JuceVST3EditController::iid, sizeof (TUID));
]=] [=[
        if (classID == nullptr)
            return kInvalidArgument;

        memcpy (classID, JuceVST3EditController::iid, sizeof (TUID));
]=])
quirkstave_juce_replace (vst3wrapper [=[
        auto numInputBuses  = pluginInstance->getBusCount (true);
        auto numOutputBuses = pluginInstance->getBusCount (false);

        if (numIns > numInputBuses || numOuts > numOutputBuses)
            return false;
]=] [=[
        if ((numIns > 0 && inputs == nullptr) || (numOuts > 0 && outputs == nullptr))
            return kResultFalse;

        auto numInputBuses  = pluginInstance->getBusCount (true);
        auto numOutputBuses = pluginInstance->getBusCount (false);

        // (false is kResultOk: more buses than ours were taken for a success)
        if (numIns > numInputBuses || numOuts > numOutputBuses)
            return kResultFalse;
]=])
quirkstave_juce_replace (vst3wrapper [=[
        blueCatPatchwork |= isBlueCatHost (host);
    }
]=] [=[
        blueCatPatchwork |= isBlueCatHost (host);

        const std::lock_guard<std::mutex> held (liveLock());
        liveControllers().insert (this);
    }

    ~JuceVST3EditController() override
    {
        const std::lock_guard<std::mutex> held (liveLock());
        liveControllers().erase (this);
    }

    // Any thread: whether a controller of this module lives at that address. A host relays the
    // component's message that names one, and may forge it.
    static bool isLive (const void* controller)
    {
        const std::lock_guard<std::mutex> held (liveLock());
        return liveControllers().count (controller) != 0;
    }

    static std::mutex& liveLock()
    {
        static std::mutex lock;
        return lock;
    }

    static std::set<const void*>& liveControllers()
    {
        static std::set<const void*> live;
        return live;
    }
]=])
quirkstave_juce_replace (vst3wrapper [=[
        if (message != nullptr && juceVST3EditController == nullptr)
        {
            Steinberg::int64 value = 0;

            if (message->getAttributes()->getInt ("JuceVST3EditController", value) == kResultTrue)
            {
]=] [=[
        if (message != nullptr && message->getAttributes() != nullptr && juceVST3EditController == nullptr)
        {
            Steinberg::int64 value = 0;

            if (message->getAttributes()->getInt ("JuceVST3EditController", value) == kResultTrue
                && JuceVST3EditController::isLive ((const void*) (pointer_sized_int) value))
            {
]=])
quirkstave_juce_replace (vst3wrapper [=[
        resultID = midiControllerToParameter[channel][midiControllerNumber];
]=] [=[
        if (busIndex != 0 || ! isPositiveAndBelow ((int) channel, numElementsInArray (midiControllerToParameter))
            || ! isPositiveAndBelow ((int) midiControllerNumber, numElementsInArray (midiControllerToParameter[0])))
            return kResultFalse;

        resultID = midiControllerToParameter[channel][midiControllerNumber];
]=])
quirkstave_juce_replace (vst3wrapper [=[
        bool setNormalized (Vst::ParamValue v) override
        {
            v = jlimit (0.0, 1.0, v);
]=] [=[
        bool setNormalized (Vst::ParamValue v) override
        {
            if (! std::isfinite (v))
                return false;

            v = jlimit (0.0, 1.0, v);
]=])
quirkstave_juce_replace (vst3wrapper [=[
                        if (const auto change = getPointFromQueue (paramQueue, point))
                            addParameterChangeToMidiBuffer (change->offsetSamples, vstParamID, change->value);
]=] [=[
                        if (const auto change = getPointFromQueue (paramQueue, point))
                            if (std::isfinite (change->value))
                                addParameterChangeToMidiBuffer (change->offsetSamples, vstParamID, change->value);
]=])
quirkstave_juce_replace (vst3wrapper [=[
                    if (auto* param = comPluginInstance->getParamForVSTParamID (vstParamID))
                        setValueAndNotifyIfChanged (*param, (float) change->value);
]=] [=[
                    if (auto* param = comPluginInstance->getParamForVSTParamID (vstParamID))
                        if (std::isfinite (change->value))
                            setValueAndNotifyIfChanged (*param, (float) jlimit (0.0, 1.0, change->value));
]=])
quirkstave_juce_replace (vst3wrapper [=[
                privateDataSize = ByteOrder::swapIfBigEndian (privateDataSize);
                size -= privateDataSize + jucePrivDataIdentifierSize + sizeof (uint64);
]=] [=[
                privateDataSize = ByteOrder::swapIfBigEndian (privateDataSize);

                // A trailer that names more than the state holds is no state of ours.
                const auto room = size - jucePrivDataIdentifierSize - sizeof (uint64);

                if (room < sizeof (uint64) || privateDataSize > room - sizeof (uint64))
                {
                    stateTaken = false;
                    return;
                }

                size -= privateDataSize + jucePrivDataIdentifierSize + sizeof (uint64);
]=])
quirkstave_juce_replace (vst3wrapper [=[
                auto privateData = ValueTree::readFromData (data, static_cast<size_t> (sizeInBytes));
]=] [=[
                // The framework's reader takes its counts as given (a tree claiming 2^31 children
                // allocates for them): what it would read is walked first.
                if (! isReadableTree (data, (size_t) sizeInBytes))
                    return;

                auto privateData = ValueTree::readFromData (data, static_cast<size_t> (sizeInBytes));
]=])
quirkstave_juce_replace (vst3wrapper [=[
    void setJucePrivateStateInformation (const void* data, int sizeInBytes)
]=] [=[
    // Walks a value tree's bytes as ValueTree::readFromStream and var::readFromStream read them,
    // refusing any count past the bytes left (every item takes one at least) and deep nesting.
    static bool isReadableTree (const void* data, size_t size)
    {
        MemoryInputStream in (data, size, false);
        return size <= 65536 && walkTree (in, 0);
    }

    static bool fitsIn (MemoryInputStream& in, int count)
    {
        return count >= 0 && (int64) count <= in.getNumBytesRemaining();
    }

    static bool walkTree (MemoryInputStream& in, int depth)
    {
        if (depth > 32)
            return false;

        if (in.readString().isEmpty())
            return true; // the reader stops here too

        const auto numProps = in.readCompressedInt();

        if (! fitsIn (in, numProps))
            return false;

        for (int i = 0; i < numProps; ++i)
            if (in.readString().isNotEmpty() && ! walkVar (in, depth + 1))
                return false;

        const auto numChildren = in.readCompressedInt();

        if (! fitsIn (in, numChildren))
            return false;

        for (int i = 0; i < numChildren && ! in.isExhausted(); ++i)
            if (! walkTree (in, depth + 1))
                return false;

        return true;
    }

    static bool walkVar (MemoryInputStream& in, int depth)
    {
        if (depth > 32)
            return false;

        const auto numBytes = in.readCompressedInt();

        if (numBytes <= 0)
            return true;

        if (! fitsIn (in, numBytes - 1))
            return false;

        switch (in.readByte())
        {
            case 7: // an array
            {
                const auto numItems = in.readCompressedInt();

                if (! fitsIn (in, numItems))
                    return false;

                for (int i = 0; i < numItems; ++i)
                    if (! walkVar (in, depth + 1))
                        return false;

                return true;
            }
            case 1: in.readInt(); return true;
            case 6: in.readInt64(); return true;
            case 4: in.readDouble(); return true;
            default: in.skipNextBytes (numBytes - 1); return true;
        }
    }

    void setJucePrivateStateInformation (const void* data, int sizeInBytes)
]=])
quirkstave_juce_replace (vst3wrapper [=[
            for (len = 0; bytesRead > 0 && len < static_cast<int> (block.getSize()); len += bytesRead)
                if (state->read (block.getData(), static_cast<int32> (block.getSize()), &bytesRead) != kResultOk)
                    break;
]=] [=[
            // Each read goes on where the last ended: a host may hand the state out in pieces.
            for (len = 0; bytesRead > 0 && len < static_cast<int> (block.getSize()); len += bytesRead)
            {
                const auto wanted = static_cast<int32> (block.getSize()) - len;

                if (state->read (static_cast<char*> (block.getData()) + len, wanted, &bytesRead) != kResultOk)
                    break;

                bytesRead = jmin (bytesRead, wanted);
            }
]=])
quirkstave_juce_replace (vst3wrapper [=[
                if (bytesRead <= 0 || (status != kResultTrue && ! getHostType().isWavelab()))
                    break;

                allData.write (buffer, static_cast<size_t> (bytesRead));
]=] [=[
                if (bytesRead <= 0 || (status != kResultTrue && ! getHostType().isWavelab()))
                    break;

                // A stream that hands out more than asked, or never ends, is no state of ours; far
                // above any sketch the processor accepts.
                if (bytesRead > (Steinberg::int32) bytesPerBlock || allData.getDataSize() + (size_t) bytesRead > ((size_t) 256 << 20))
                    return false;

                allData.write (buffer, static_cast<size_t> (bytesRead));
]=])
quirkstave_juce_replace (vst3wrapper [=[
    tresult PLUGIN_API setComponentState (IBStream* stream) override
]=] [=[
    // The framework's container reads its list with at(): an index past it threw across the interface.
    tresult PLUGIN_API getParameterInfo (Steinberg::int32 paramIndex, Vst::ParameterInfo& info) override
    {
        if (! isPositiveAndBelow (paramIndex, getParameterCount()))
            return kResultFalse;

        return EditController::getParameterInfo (paramIndex, info);
    }

    tresult PLUGIN_API getParamStringByValue (Vst::ParamID tag, Vst::ParamValue valueNormalized,
                                              Vst::String128 string) override
    {
        if (string == nullptr || ! std::isfinite (valueNormalized))
            return kInvalidArgument;

        return EditController::getParamStringByValue (tag, valueNormalized, string);
    }

    tresult PLUGIN_API getParamValueByString (Vst::ParamID tag, Vst::TChar* string,
                                              Vst::ParamValue& valueNormalized) override
    {
        if (string == nullptr)
            return kInvalidArgument;

        Vst::ParamValue read = 0.0;
        const auto result = EditController::getParamValueByString (tag, string, read);

        if (result != kResultTrue || ! std::isfinite (read))
            return kResultFalse;

        valueNormalized = jlimit (0.0, 1.0, read);
        return kResultTrue;
    }

    tresult PLUGIN_API setComponentState (IBStream* stream) override
]=])
quirkstave_juce_replace (vst3wrapper [=[
            applyScaleFactor (scaleFactor.withHost (scaleToApply));

            return kResultTrue;
]=] [=[
            // As the CLAP editor's: a scale no display has would take its size past an int or to nothing.
            if (! (scaleToApply >= 0.25f && scaleToApply <= 8.0f))
                return kResultFalse;

            applyScaleFactor (scaleFactor.withHost (scaleToApply));

            return kResultTrue;
]=])
quirkstave_juce_replace (vst3wrapper [=[
                rect = convertFromHostBounds (*newSize);
]=] [=[
                const auto width = (int64) newSize->right - newSize->left, height = (int64) newSize->bottom - newSize->top;

                if (width <= 0 || height <= 0 || width > 32768 || height > 32768)
                    return kResultFalse;

                rect = convertFromHostBounds (*newSize);
]=])
set (_vst3_wrapper_dir "${_patched}/vst3-client/juce_audio_plugin_client")
file (WRITE "${_patched}/vst3wrapper.new" "${vst3wrapper}")
configure_file ("${_patched}/vst3wrapper.new" "${_vst3_wrapper_dir}/VST3/juce_VST3_Wrapper.cpp" COPYONLY)
file (WRITE "${_patched}/vst3client.new" "#include \"${_vst3_wrapper_dir}/VST3/juce_VST3_Wrapper.cpp\"\n")
configure_file ("${_patched}/vst3client.new" "${_vst3_wrapper_dir}/juce_audio_plugin_client_VST3.cpp" COPYONLY)
set (QUIRKSTAVE_JUCE_VST3_CLIENT_SOURCE "${_vst3_wrapper_dir}/juce_audio_plugin_client_VST3.cpp")
set (QUIRKSTAVE_JUCE_VST3_CLIENT_ORIGINAL "${_vst3_client}/juce_audio_plugin_client_VST3.cpp")

# The DSP module's FFTW engine (JuceLibrary.cmake switches it on), in a copy of the module's FFT
# that the module compiles instead of its own. JUCE plans the real transforms in place and for
# arrays of any alignment; for those plans FFTW allocates a buffer on every call (measured: one
# per transform at 512 to 16384 points) and cannot use its SIMD code. Here they are planned out of
# place on aligned arrays and every call runs them into two aligned scratch arrays on its own
# stack (on the heap above the 256 KB JUCE's own engine keeps on the stack): a call allocates
# nothing, a plan still runs on several threads at once, and the pair of 2048 points takes half
# the time. The complex transforms stay as JUCE has them.
set (_juce_dsp "${JUCE_MODULES_DIR}/juce_dsp")
file (READ "${_juce_dsp}/frequency/juce_FFT.cpp" fft)
file (READ "${_juce_dsp}/juce_dsp.cpp" dspunity)
# Both files have Windows line ends; the anchors below have none.
string (REPLACE "\r" "" fft "${fft}")
string (REPLACE "\r" "" dspunity "${dspunity}")
quirkstave_juce_replace (fft [=[
    void fftwf_execute_dft_c2r  (void*, void*, void*);
}
]=] [=[
    void fftwf_execute_dft_c2r  (void*, void*, void*);
    int fftwf_alignment_of      (float*);
}
]=])
quirkstave_juce_replace (fft [=[
        void (*execute_c2r_fftw) (FFTWPlanRef, Complex<float>*, float*);
]=] [=[
        void (*execute_c2r_fftw) (FFTWPlanRef, Complex<float>*, float*);
        int (*alignment_of_fftw) (float*);
]=])
quirkstave_juce_replace (fft [=[
            if (! Symbols::symbol (symbols.execute_c2r_fftw, fftwf_execute_dft_c2r)) return nullptr;
]=] [=[
            if (! Symbols::symbol (symbols.execute_c2r_fftw, fftwf_execute_dft_c2r)) return nullptr;
            if (! Symbols::symbol (symbols.alignment_of_fftw, fftwf_alignment_of))   return nullptr;
]=])
quirkstave_juce_replace (fft [=[
            if (! Symbols::symbol (lib, symbols.execute_c2r_fftw, "fftwf_execute_dft_c2r")) return nullptr;
]=] [=[
            if (! Symbols::symbol (lib, symbols.execute_c2r_fftw, "fftwf_execute_dft_c2r")) return nullptr;
            if (! Symbols::symbol (lib, symbols.alignment_of_fftw, "fftwf_alignment_of"))   return nullptr;
]=])
quirkstave_juce_replace (fft [=[
        r2c = fftw.plan_r2c_fftw (n, (float*) in.getData(), in.getData(), unaligned | estimate);
        c2r = fftw.plan_c2r_fftw (n, in.getData(), (float*) in.getData(), unaligned | estimate);
]=] [=[
        HeapBlock<char> planArrays (scratchBytes());
        auto* a = alignedScratch (planArrays.getData());
        auto* b = a + scratchFloats();
        r2c = fftw.plan_r2c_fftw (n, a, reinterpret_cast<Complex<float>*> (b), estimate);
        c2r = fftw.plan_c2r_fftw (n, reinterpret_cast<Complex<float>*> (a), b, estimate);
]=])
quirkstave_juce_replace (fft [=[
    void performRealOnlyForwardTransform (float* inputOutputData, bool ignoreNegativeFreqs) const noexcept override
    {
        if (order == 0)
            return;

        auto* out = reinterpret_cast<Complex<float>*> (inputOutputData);

        fftw.execute_r2c_fftw (r2c, inputOutputData, out);

        auto size = (1 << order);
]=] [=[
    // Two scratch arrays of scratchFloats() each, aligned as the plans' arrays were.
    static constexpr size_t scratchAlignment = 64;

    size_t scratchFloats() const noexcept   { return (((size_t) 1 << order) + 2 + 15) & ~(size_t) 15; }
    size_t scratchBytes() const noexcept    { return 2 * scratchFloats() * sizeof (float) + scratchAlignment; }

    static float* alignedScratch (char* raw) noexcept
    {
        const auto address = reinterpret_cast<uintptr_t> (raw);
        return reinterpret_cast<float*> ((address + scratchAlignment - 1) & ~(uintptr_t) (scratchAlignment - 1));
    }

    template <typename Transform>
    void withScratch (Transform&& transform) const noexcept
    {
        const auto bytes = scratchBytes();

        if (bytes < 256 * 1024)
        {
            auto* a = alignedScratch (static_cast<char*> (alloca (bytes)));
            transform (a, a + scratchFloats());
        }
        else
        {
            HeapBlock<char> heap (bytes);
            auto* a = alignedScratch (heap.getData());
            transform (a, a + scratchFloats());
        }
    }

    void performRealOnlyForwardTransform (float* inputOutputData, bool ignoreNegativeFreqs) const noexcept override
    {
        if (order == 0)
            return;

        const auto n = (size_t) 1 << order;

        withScratch ([&] (float* a, float* b)
        {
            auto* in = inputOutputData;

            // An array aligned otherwise than the plan's is read from a copy.
            if (fftw.alignment_of_fftw (in) != fftw.alignment_of_fftw (a))
            {
                std::copy (in, in + n, a);
                in = a;
            }

            fftw.execute_r2c_fftw (r2c, in, reinterpret_cast<Complex<float>*> (b));
            std::copy (b, b + n + 2, inputOutputData);
        });

        auto* out = reinterpret_cast<Complex<float>*> (inputOutputData);
        auto size = (1 << order);
]=])
quirkstave_juce_replace (fft [=[
        auto n = (1u << order);

        fftw.execute_c2r_fftw (c2r, (Complex<float>*) inputOutputData, inputOutputData);
        FloatVectorOperations::multiply ((float*) inputOutputData, 1.0f / static_cast<float> (n), (int) n);
]=] [=[
        const auto n = (size_t) 1 << order;

        withScratch ([&] (float* a, float* b)
        {
            auto* in = inputOutputData;

            if (fftw.alignment_of_fftw (in) != fftw.alignment_of_fftw (a))
            {
                std::copy (in, in + n + 2, a);
                in = a;
            }

            fftw.execute_c2r_fftw (c2r, reinterpret_cast<Complex<float>*> (in), b);
            FloatVectorOperations::multiply (inputOutputData, b, 1.0f / static_cast<float> (n), (int) n);
        });
]=])
quirkstave_juce_replace (dspunity "#include \"frequency/juce_FFT.cpp\""
    "#include \"${_patched}/juce_FFT.cpp\"")
foreach (part fft dspunity)
    file (WRITE "${_patched}/${part}.new" "${${part}}")
endforeach ()
configure_file ("${_patched}/fft.new" "${_patched}/juce_FFT.cpp" COPYONLY)
configure_file ("${_patched}/dspunity.new" "${_patched}/juce_dsp.cpp" COPYONLY)
set_source_files_properties ("${_juce_dsp}/juce_dsp.cpp" PROPERTIES HEADER_FILE_ONLY ON)
set_source_files_properties ("${_patched}/juce_dsp.cpp" PROPERTIES INCLUDE_DIRECTORIES "${_juce_dsp}")
target_sources (quirkstave_juce PRIVATE "${_patched}/juce_dsp.cpp")
