#!/bin/bash
# The core folders reach windows only through the window-message header;
# they must not include QtWidgets or QtGui headers.
set -u
src="${1:?source dir}"
bad=$(grep -rnE '^\s*#\s*include\s*[<"](QtWidgets|QtGui|Q(Widget|Application|Painter|Image|Pixmap|Dialog|MainWindow|Color|Font|Pen|Brush|Screen|Window|Icon|Label|PushButton|MessageBox|GuiApplication))\b' \
  "$src"/vesk_scan/{app,project,device,processing,upload,upgrade} 2>/dev/null)
if [ -n "$bad" ]; then
  echo "core folders include widget or GUI headers:"
  echo "$bad"
  exit 1
fi
echo "core folders are free of widget and GUI headers"
