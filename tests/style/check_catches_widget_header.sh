#!/bin/bash
# The include check must fail on a core file that includes a widget header.
set -u
check="${1:?check script}"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp"/vesk_scan/{app,project,device,processing,upload,upgrade}
echo '#include "app/config.h"' > "$tmp/vesk_scan/app/ok.cpp"
"$check" "$tmp" >/dev/null || { echo "clean tree was refused"; exit 1; }
echo '#include "window/win_api.h"' >> "$tmp/vesk_scan/app/ok.cpp"
echo '#include "window/wnd.h"' >> "$tmp/vesk_scan/app/ok.cpp"
echo '#include "layout/layout_model.h"' >> "$tmp/vesk_scan/app/ok.cpp"
"$check" "$tmp" >/dev/null || { echo "window-message header was refused"; exit 1; }
for hdr in '<QtWidgets/QWidget>' '<QWidget>' '<QtGui/QImage>' '<QPainter>' '"controls/vesk_message_box.h"' \
           '"layout/layout.h"' '"dialog/vesk_dialog.h"' '"lists/list_ctrl.h"'; do
  echo "#include $hdr" > "$tmp/vesk_scan/device/bad.cpp"
  if "$check" "$tmp" >/dev/null; then echo "missed $hdr"; exit 1; fi
done
echo "the check refuses widget headers"
