#!/bin/bash
# The core folders reach windows only through the control library's window
# layer (window/) and the plain layout data model; they must not include
# QtWidgets or QtGui headers, nor the library's dialogs, controls, lists and
# layout widget.
set -u
src="${1:?source dir}"
core=("$src"/vesk_scan/{app,project,device,processing,upload,upgrade})
qt_re='^\s*#\s*include\s*[<"](QtWidgets|QtGui|Q(Widget|Application|Painter|Image|Pixmap|Dialog|MainWindow|Color|Font|Pen|Brush|Screen|Window|Icon|Label|PushButton|MessageBox|GuiApplication))\b'
ui_re='^\s*#\s*include\s*"(dialog|controls|lists)/|^\s*#\s*include\s*"layout/layout\.h"'
bad=$(grep -rnE "$qt_re" "${core[@]}" 2>/dev/null; grep -rnE "$ui_re" "${core[@]}" 2>/dev/null)
if [ -n "$bad" ]; then
  echo "core folders include widget or GUI headers:"
  echo "$bad"
  exit 1
fi
echo "core folders are free of widget and GUI headers"
