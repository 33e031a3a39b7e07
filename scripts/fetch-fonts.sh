#!/usr/bin/env bash
# Fetches the six interface faces (OFL fonts published on npm) and the fallback faces for the signs
# they lack (DejaVu Sans, from Debian's fonts-dejavu-core) into gui/kit/fonts, and checks each file
# against its pinned hash. Does nothing, and needs no network, when all of them are in place.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dest="$root/gui/kit/fonts"
version="0.4.2"

# file in the package : sha256
declare -A jura=(
    [500Medium/Jura_500Medium.ttf]=c72965cb732a92872643819fd1734128238583cc36b116313859137a51d3368a
    [600SemiBold/Jura_600SemiBold.ttf]=dc2d1a4e209724578265c7ff8780d97d7b9ecdd39bf8bbae3ed5bbe061a5bf5a
    [700Bold/Jura_700Bold.ttf]=3a865d0dbfe6fb2794c5e1dbe39c8a8025c35c35c515c8e9c1221d3fae5d0c76
)
declare -A saira=(
    [400Regular/SairaSemiCondensed_400Regular.ttf]=3a4c7368f6f2080b2ad0e25df48f7c02a2fa801bb4563bfc2a81dec5a9ecd653
    [600SemiBold/SairaSemiCondensed_600SemiBold.ttf]=4748a8b843ef92d0fb6a6de4e17b150e9101527ead357ae5cb9728bd03b36f27
    [700Bold/SairaSemiCondensed_700Bold.ttf]=759380ce1a85ca53bafb5495e4f677bcc23122abd056ab89ebe70ff81d0886cc
)

have_all() {
    local -n table=$1
    for f in "${!table[@]}"; do
        local out="$dest/$(basename "$f")"
        [[ -f "$out" ]] || return 1
        [[ "$(sha256sum "$out" | cut -d' ' -f1)" == "${table[$f]}" ]] || return 1
    done
}

fetch() {
    local package=$1
    local -n table=$2
    have_all "$2" && return 0

    command -v npm > /dev/null || { echo "fetch-fonts: npm is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
    local stage
    stage="$(mktemp -d "$dest/.stage.XXXXXX")"
    trap 'rm -rf "$stage"' RETURN
    (cd "$stage" && npm pack --silent "$package@$version" > /dev/null)
    tar -xzf "$stage"/*.tgz -C "$stage"
    for f in "${!table[@]}"; do
        local got
        got="$(sha256sum "$stage/package/$f" | cut -d' ' -f1)"
        if [[ "$got" != "${table[$f]}" ]]; then
            echo "fetch-fonts: $package $f has sha256 $got, expected ${table[$f]}" >&2
            exit 1
        fi
    done
    # Only checked files reach their final names, each through a rename.
    for f in "${!table[@]}"; do
        cp "$stage/package/$f" "$dest/.$(basename "$f").part"
        mv -f "$dest/.$(basename "$f").part" "$dest/$(basename "$f")"
    done
}

# fonts-dejavu-core 2.37-6 (Debian 12); its licence is DejaVu-LICENSE.txt beside the fonts.
declare -A dejavu=(
    [DejaVuSans.ttf]=abdc775b21b1bc470d50c97e790d276f2054b7504e56e5bd3e64f48d68582322
    [DejaVuSans-Bold.ttf]=0d977336a6d5fba34eab8e3199eb218327161b5143749f802982c2bc34df0c96
)

# From the installed package (scripts/install-deps.sh installs it), else from the package itself.
fetch_debian() {
    local package=$1
    local -n table=$2
    local folder=$3
    have_all "$2" && return 0

    # Global, so that the stage goes on an early exit too.
    debian_stage="$(mktemp -d "$dest/.stage.XXXXXX")"
    trap 'rm -rf "${debian_stage:-}"' EXIT
    local stage="$debian_stage"
    local from="$folder"
    local f
    for f in "${!table[@]}"; do
        if [[ ! -f "$folder/$f" || "$(sha256sum "$folder/$f" | cut -d' ' -f1)" != "${table[$f]}" ]]; then
            (cd "$stage" && apt-get download "$package" > /dev/null) ||
                { echo "fetch-fonts: could not download $package" >&2; exit 1; }
            dpkg-deb -x "$stage"/"$package"_*.deb "$stage/root"
            from="$stage/root$folder"
            break
        fi
    done
    for f in "${!table[@]}"; do
        local got
        got="$(sha256sum "$from/$f" | cut -d' ' -f1)"
        if [[ "$got" != "${table[$f]}" ]]; then
            echo "fetch-fonts: $package $f has sha256 $got, expected ${table[$f]}" >&2
            exit 1
        fi
    done
    for f in "${!table[@]}"; do
        cp "$from/$f" "$dest/.$f.part"
        mv -f "$dest/.$f.part" "$dest/$f"
    done
    rm -rf "$debian_stage"
}

mkdir -p "$dest"
fetch @expo-google-fonts/jura jura
fetch @expo-google-fonts/saira-semi-condensed saira
fetch_debian fonts-dejavu-core dejavu /usr/share/fonts/truetype/dejavu
