#!/bin/sh
# Fails while the window grip reaches the window through other names than its resize forwards
# (beginGripResize, gripResizeBy, flushGripResize), which nothing then calls.
top=$(dirname "$0")/../..
fail=0
for name in beginGripResize gripResizeBy flushGripResize; do
    grep -q "editor\.$name" "$top/gui/editor/WindowParts.cpp" || { echo "the grip does not call $name"; fail=1; }
done
exit $fail
