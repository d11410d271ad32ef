#!/bin/sh
# Gives the logged-in user access to the FEL/FES device (USB c0de:efe8) with a udev rule.
# Run as root (the workbench starts it through pkexec):
#   install-udev-rule.sh [--rules-dir DIR] [--no-reload]
set -eu

rules_dir=/etc/udev/rules.d
reload=1
while [ $# -gt 0 ]; do
    case "$1" in
    --rules-dir) [ $# -ge 2 ] || { echo "--rules-dir needs a folder" >&2; exit 2; }; rules_dir=$2; shift 2 ;;
    --no-reload) reload=0; shift ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
    esac
done

[ -d "$rules_dir" ] || { echo "no such folder: $rules_dir" >&2; exit 1; }
rule="$rules_dir/60-vardo-fex.rules"
tmp=$(mktemp "$rules_dir/.60-vardo-fex.rules.XXXXXX")
trap 'rm -f "$tmp"' EXIT
cat >"$tmp" <<'RULE'
# The FEL/FES device of the Vardo Debug workbench: the user at the seat may use it.
SUBSYSTEM=="usb", ATTR{idVendor}=="c0de", ATTR{idProduct}=="efe8", MODE="0660", TAG+="uaccess"
RULE
chmod 0644 "$tmp"
mv -f "$tmp" "$rule"
trap - EXIT

if [ "$reload" -eq 1 ] && command -v udevadm >/dev/null 2>&1; then
    udevadm control --reload-rules
    udevadm trigger --subsystem-match=usb --attr-match=idVendor=c0de
fi
echo "installed $rule"
