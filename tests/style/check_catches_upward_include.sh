#!/bin/bash
# The layering check must pass a downward include and refuse an upward one.
set -u
check="${1:?check script}"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp"/vesk_scan/{app,project,device,processing,upload/oss,upgrade,screens,veskctl}
echo '#include "app/config.h"' > "$tmp/vesk_scan/device/ok.cpp"
echo '#include "device/device_rpc.h"' > "$tmp/vesk_scan/upload/oss/ok.cpp"
echo '#include "screens/main_menu.h"' > "$tmp/vesk_scan/app/operator_app.cpp"
"$check" "$tmp" >/dev/null || { echo "clean tree was refused"; exit 1; }
for arrow in 'app:project' 'project:processing' 'device:upload' 'processing:upgrade' 'upload/oss:screens' \
             'screens:veskctl'; do
  echo "#include \"${arrow#*:}/x.h\"" > "$tmp/vesk_scan/${arrow%%:*}/bad.cpp"
  if "$check" "$tmp" >/dev/null; then echo "missed ${arrow%%:*} including ${arrow#*:}"; exit 1; fi
  rm "$tmp/vesk_scan/${arrow%%:*}/bad.cpp"
done
echo "the check refuses upward includes"
