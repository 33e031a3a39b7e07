#!/bin/sh
# Fails while a name the timing and harmony tools are known by is missing from the product files.
cd "$(dirname "$0")/../.." || exit 2
missing=0
for name in onKeepLive setGrooveScope finishGroove applyQuantizeToNotes countOutOfScaleNotes fixOutOfScale \
    onToggle highlightOn preferFlats predictorOn lockToScale foldToScale nameRowsByDegree predicted twelveToneGrid \
    shownStartDivision shownEndDivision measureQuantizePillWidth drawQuantizePillRow drawQuantizeKnob \
    drawQuantizeButton SettingsHistory ScaleDefinition; do
    if ! grep -rqw --include='*.h' --include='*.cpp' "$name" gui tools model settings; then
        echo "missing: $name"
        missing=1
    fi
done
exit $missing
