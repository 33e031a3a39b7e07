#!/bin/sh
# Fails when the given archives hold a fused multiply-add: the wide paths must round as the plain
# ones do, and a product and a sum the compiler fused would change pixels only on the processors
# that take those paths.
set -eu
command -v objdump > /dev/null || { echo "objdump is needed to look at the compiled code"; exit 1; }
found=0
for archive in "$@"; do
    hits=$(objdump -d --no-show-raw-insn "$archive" | awk '/^[0-9a-f]+ <.*>:$/ { at = $2 } /\tv?fn?m(add|sub)/ { print at ": " $0 }')
    if [ -n "$hits" ]; then
        echo "$archive:"
        echo "$hits" | head -n 40
        found=1
    fi
done
[ "$found" -eq 0 ] && echo "no fused multiply-add in $*"
exit "$found"
