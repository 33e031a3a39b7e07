#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; does nothing (and needs no network)
# when every one of them is already present.
set -euo pipefail

packages=(
    juce-modules-source cmake ninja-build g++ pkg-config ccache
    libasound2-dev libjack-jackd2-dev libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev
    libxext-dev libfreetype-dev libfontconfig1-dev libflac-dev libvorbis-dev libogg-dev
    libpng-dev libjpeg-dev zlib1g-dev libgl-dev
    libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth
    # The engine JUCE's dsp FFT runs on (single precision).
    libfftw3-dev
    dpf-source python3-mido clang-format-14
    # The interface's fallback face for the signs its own faces lack (scripts/fetch-fonts.sh).
    fonts-dejavu-core
    # The game controller.
    libsdl2-dev
    # Video decoding, and the fixtures the video tests make.
    libavformat-dev libavcodec-dev libswscale-dev libswresample-dev ffmpeg
    # The extension script engine; https for the extension downloads and the online services.
    libmozjs-102-dev libcurl4-gnutls-dev
    # The fuzz programs (make fuzz): clang with libFuzzer and the sanitizer runtimes.
    clang-14 libclang-rt-14-dev
    # The check of what only tests write or call reads the compiler's own view of the code.
    python3-clang-14 libclang-14-dev
    # Independent references the tests compare against.
    # FluidR3_GM: the SoundFont player's memory benchmark holds it against FluidSynth's.
    fluid-soundfont-gm
    midicsv sox flac fluidsynth timgm6mb-soundfont python3-numpy python3-scipy python3-soundfile python3-shapely strace
    # A second pitch tracker the voice tests compare against; praat's pitch and formants, and spoken
    # vowels to measure.
    aubio-tools praat espeak-ng
    # aubio's yinfft run in-process beside the pitch trackers in bench/voice.
    libaubio-dev
    # Scala scales and keyboard maps of other programs (data only).
    yoshimi-data
    # Picture fixtures, reading text off snapshots, and driving real windows.
    imagemagick tesseract-ocr xdotool
    # A window manager for the tests that close a real window with its close button, and the tools
    # that find that window.
    openbox x11-utils
    # Another host's plug-in scanner, which our CLAP bundles must pass.
    qtractor
)

missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
# The interface fonts come from npm (scripts/fetch-fonts.sh); a machine may have it from elsewhere.
command -v npm > /dev/null || missing+=(npm)

if ((${#missing[@]} > 0)); then
    echo "Installing: ${missing[*]}"
    sudo=""
    if [[ $(id -u) -ne 0 ]]; then
        sudo="sudo"
    fi
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

"$(dirname "${BASH_SOURCE[0]}")/fetch-fonts.sh"

# fmit's Scala scales serve the tests as they are shipped; the program itself is not installed.
fixtures="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/.fixtures"
if [[ ! -d "$fixtures/fmit/usr/share/fmit/scales" ]]; then
    download=$(mktemp -d)
    if (cd "$download" && apt-get download fmit > /dev/null 2>&1); then
        mkdir -p "$fixtures/fmit"
        dpkg-deb -x "$download"/fmit_*.deb "$fixtures/fmit"
    else
        echo "Could not download fmit's scales; the tests that read them are skipped"
    fi
    rm -rf "$download"
fi
