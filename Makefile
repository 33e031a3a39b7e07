# Front door. `make run` and `make test` are the two set-up commands of a fresh machine.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: run test check-format tsan asan fuzz bench deps configure build install clean costs

deps:
	@scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) > /dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	$(BUILD_DIR)/artefacts/Standalone/Quirkstave

# The programs into PREFIX/bin, the plug-ins into PREFIX/lib/vst3 and PREFIX/lib/clap, each with the
# video decoder beside it (the FFmpeg libraries it needs come with `make deps`).
PREFIX ?= /usr/local
install: build
	@cmake --install $(BUILD_DIR) --prefix $(PREFIX)

# The formatting gate: every tracked .cpp and .h file as the committed .clang-format says.
check-format: deps
	@JOBS=$(JOBS) scripts/check-format

# ctest starts the longest cases first when it knows their times. A build folder that has none yet
# starts from the times kept in CTEST_COSTS, where there are some; ctest keeps its own afterwards.
# `make costs` writes the file from the last full run in BUILD_DIR.
CTEST_COSTS = .ci/ctest-costs.txt
ctest-costs = @mkdir -p $(1)/Testing/Temporary && { [ -f $(1)/Testing/Temporary/CTestCostData.txt ] || \
    [ ! -s $(CTEST_COSTS) ] || cp $(CTEST_COSTS) $(1)/Testing/Temporary/CTestCostData.txt; }

# Cases under a second are left out: they start last, as they should.
costs:
	@awk '$$1 == "---" { exit } $$3 >= 1 { printf "%s 1 %.1f\n", $$1, $$3 }' \
	    $(BUILD_DIR)/Testing/Temporary/CTestCostData.txt | sort -k3,3nr > $(CTEST_COSTS)

# The formatting is checked before anything is built. Windowed tests get a virtual X server; the
# rest do not need one. The tests that move the real pointer or read the screen, and the count of an
# idle window's wake-ups, run alone afterwards: a window another test opens meanwhile would take their
# clicks, and a busy machine adds wake-ups. The VST3 editor's open-and-close rounds in JUCE's hosting
# run alone too: started among a dozen window processes, JUCE's X event dispatch looked up a window
# that was gone (a crash in XWindowSystem::windowMessageReceive, seen three times).
SCREEN_TESTS = ^(DesignPanelWindow[.]|ScaleWindowScreen[.]|ChopWindowScreen[.]|ExpressionWindowScreen[.]|ArpWindowScreen[.]|EditorOverlayWindow[.]|RollRealWindow[.]|VisualizerScreen[.]|ExtensionPanelWindow[.]|VoicePanelWindow[.]|KitPanelWindow[.]|SamplerPanelWindow[.]|SynthPanelModulationWindow[.]|SoundFontPanelWindow[.]|TuneDialogWindow[.]|TuneFromDialogWindow[.]|PitchDivisionWindow[.]|WaveformCanvasWindow[.]|LfoWindowScreen[.]|EditorLinkScreen[.]|ScreenPixel[.]|RollClicksWindow[.]|RollKeysWindow[.]|RollExtensionsWindow[.]|RollGesturesWindow[.]|HostedEditorWindow[.]|VideoWindowScreen[.]|ScanDialogWindow[.]|ExportOverlayWindow[.]|RollPaintToolsWindow[.]|TriggerWindowScreen[.]|EditorIdle[.]|StandaloneRestartWindow[.]|StandaloneFirstUseWindow[.]|StandaloneHandOffWindow[.]|StandaloneSketchWindow[.]|StandaloneTourWindow[.]|Scales/StandaloneTempoWindow[.]|StandaloneInstrumentWindow[.]|StandaloneScaleWindow[.]|StandaloneTuningWindow[.]|StandaloneOpenWindow[.]|StandaloneRecordingWindow[.]|StandalonePasteWindow[.]|ClapGuiWindow[.]|Vst3ProjectWindow[.]|AudioSendChainWindow[.]|VoiceSendEditorWindow[.]|RollHelpBarWindow[.]|MidiSettingsWindow[.]|EditorScreen[.]|EveryLook/ScreenTour[.]|EditorHandlers[.]TheFloatingSynthGoesBehindTheWindowUnderThePointerAndComesBack$$|EditorDeliverables[.]TheVst3EditorSurvivesTwentyRoundsInAHost$$)
test: check-format build
	$(call ctest-costs,$(BUILD_DIR))
	xvfb-run -a -s "-screen 0 1280x1024x24" \
	    ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS) --timeout 600 -E "$(SCREEN_TESTS)"
	xvfb-run -a -s "-screen 0 1280x1024x24" \
	    ctest --test-dir $(BUILD_DIR) --output-on-failure --timeout 600 -R "$(SCREEN_TESTS)"

# The threaded tests of the model and the processor again, under ThreadSanitizer in a Debug build,
# in a build folder of their own. From the synth and the roll, the cases that run the kernels built
# for AVX2 (unoptimised, a helper that is not inlined into them breaks) and the roll's painting
# threads. The editor's thread tests need a display.
TSAN_DIR ?= build-tsan
TSAN_TESTS = model_sequence_tests model_pool_tests processor_concurrency_tests
TSAN_WINDOW_TESTS = editor_thread_tests
TSAN_PICKED = synth_tests roll_tests voice_tests
TSAN_PICKED_CASES = ^(Synth(Effects|Filter|Reverb|Voice|RenderGolden)|PaintWorkers|StripPieces|VoiceSwaps)[.]|StripsWrittenBySeveralThreadsEqualOneStrip/bandsScale1
# The files that hold those cases (and what they need): only these of the three programs are built.
TSAN_PICKED_FILES = roll_tests=PaintWorkersTests.cpp,StripPiecesTests.cpp,OcclusionTests.cpp \
    synth_tests=SynthTestSupport.cpp,SynthVoiceTests.cpp,SynthEffectsTests.cpp,SynthRenderGoldenTests.cpp \
    voice_tests=VoiceSwapTests.cpp
TSAN_ENV = TSAN_OPTIONS="suppressions=$(CURDIR)/.ci/tsan.supp halt_on_error=1 second_deadlock_stack=1"
tsan: deps
	@cmake -S . -B $(TSAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUIRKSTAVE_SANITIZE=thread \
	    "-DQUIRKSTAVE_TEST_PICK=$(subst $(eval) ,;,$(strip $(TSAN_PICKED_FILES)))" > /dev/null
	@cmake --build $(TSAN_DIR) -j $(JOBS) --target $(TSAN_TESTS) $(TSAN_WINDOW_TESTS) $(TSAN_PICKED)
	$(call ctest-costs,$(TSAN_DIR))
	$(TSAN_ENV) ctest --test-dir $(TSAN_DIR) --output-on-failure -j $(JOBS) --timeout 600 \
	    -L "^($(subst $(eval) ,|,$(TSAN_TESTS)))$$"
	$(TSAN_ENV) xvfb-run -a -s "-screen 0 1280x1024x24" \
	    ctest --test-dir $(TSAN_DIR) --output-on-failure -j $(JOBS) --timeout 600 \
	    -L "^($(subst $(eval) ,|,$(TSAN_WINDOW_TESTS)))$$"
	$(TSAN_ENV) xvfb-run -a -s "-screen 0 1280x1024x24" \
	    ctest --test-dir $(TSAN_DIR) --output-on-failure -j $(JOBS) --timeout 600 --no-tests=error \
	    -L "^($(subst $(eval) ,|,$(TSAN_PICKED)))$$" -R "$(TSAN_PICKED_CASES)"

# The interface kit's tests (children deleted later), the editor's window tests (50 reopenings,
# teardown with live workers), the processor's odd block sizes and re-prepares, its threaded tests
# (instances deleted under running blocks, builds and restore steps), the built-in synth's tests
# (its vector table reads and delay lines) and the model's (the curve readers' wide loads) under
# AddressSanitizer and UndefinedBehaviorSanitizer with leak checking, in a build folder of their own.
# The screen tests among them run alone afterwards, as in `test`, all but the idle window's wake-up
# count (it measures timers and the machine's load, not memory); `test` runs it.
ASAN_DIR ?= build-asan
ASAN_TESTS = ui_tests editor_window_tests editor_kit_tests processor_block_size_tests processor_concurrency_tests \
    synth_tests model_tests
ASAN_ENV = ASAN_OPTIONS="detect_leaks=1 halt_on_error=1" LSAN_OPTIONS="suppressions=$(CURDIR)/.ci/lsan.supp"
asan: deps
	@cmake -S . -B $(ASAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUIRKSTAVE_SANITIZE=address > /dev/null
	@cmake --build $(ASAN_DIR) -j $(JOBS) --target $(ASAN_TESTS)
	$(call ctest-costs,$(ASAN_DIR))
	$(ASAN_ENV) xvfb-run -a -s "-screen 0 1280x1024x24" \
	    ctest --test-dir $(ASAN_DIR) --output-on-failure -j $(JOBS) --timeout 900 \
	    -L "^($(subst $(eval) ,|,$(ASAN_TESTS)))$$" -E "$(SCREEN_TESTS)"
	$(ASAN_ENV) xvfb-run -a -s "-screen 0 1280x1024x24" \
	    ctest --test-dir $(ASAN_DIR) --output-on-failure --timeout 900 \
	    -L "^($(subst $(eval) ,|,$(ASAN_TESTS)))$$" -R "$(SCREEN_TESTS)" -E "^EditorIdle[.]"

# The fuzz programs of fuzz/, built with clang's libFuzzer under AddressSanitizer and
# UndefinedBehaviorSanitizer in a folder of their own, each run for FUZZ_SECONDS on the seeds
# fuzz_seeds writes and on its kept corpus (fuzz/corpus/<name>). What a run finds goes to
# $(FUZZ_DIR)/found/<name>; a crash, a hang (FUZZ_TIMEOUT seconds on one input) or a broken
# promise stops it.
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 15
FUZZ_TIMEOUT ?= 20
FUZZ_TARGETS = xml_precheck_fuzz sketch_restore_fuzz notes_json_fuzz midi_import_fuzz soundfont_fuzz \
    kit_fuzz extract_fuzz gif_frames_fuzz
fuzz: deps
	@cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang-14 \
	    -DCMAKE_CXX_COMPILER=clang++-14 -DQUIRKSTAVE_SANITIZE=fuzzer -DQUIRKSTAVE_WARNINGS_AS_ERRORS=OFF > /dev/null
	@cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzzers
	@rm -rf $(FUZZ_DIR)/seeds && $(FUZZ_DIR)/fuzz/fuzz_seeds $(FUZZ_DIR)/seeds
	@for t in $(FUZZ_TARGETS); do \
	    case $$t in xml_*|sketch_*|kit_*|extract_*) dict=-dict=fuzz/xml.dict ;; *) dict= ;; esac; \
	    mkdir -p $(FUZZ_DIR)/found/$$t $(FUZZ_DIR)/seeds/$$t fuzz/corpus/$$t; \
	    echo "== $$t: $(FUZZ_SECONDS) s"; \
	    log=$(FUZZ_DIR)/found/$$t.log; \
	    $(FUZZ_DIR)/fuzz/$$t -max_total_time=$(FUZZ_SECONDS) -timeout=$(FUZZ_TIMEOUT) -rss_limit_mb=4096 \
	        -max_len=65536 $$dict -artifact_prefix=$(FUZZ_DIR)/found/$$t/ -print_final_stats=1 \
	        $(FUZZ_DIR)/found/$$t fuzz/corpus/$$t $(FUZZ_DIR)/seeds/$$t > $$log 2>&1 \
	        || { grep -E -A30 '^(==[0-9]+==|broken|SUMMARY)' $$log | head -60; echo "see $$log"; exit 1; }; \
	    grep -E '^stat::number_of_executed_units|^#[0-9]+ *DONE' $$log; \
	done

bench: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target benchmarks
	@for b in $$(find $(BUILD_DIR)/bench -maxdepth 3 -type f -executable -name '*_bench' | sort); do \
	    echo "== $$b"; $$b --benchmark_counters_tabular=true || exit 1; done

clean:
	rm -rf $(BUILD_DIR) $(TSAN_DIR) $(ASAN_DIR) $(FUZZ_DIR)
