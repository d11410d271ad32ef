#!/usr/bin/env bash
# The main job: installs what is missing, builds, serves a simulated FEL device with vardo-devsim
# and runs the workbench with the demonstration firmware image as its firmware path.
# Without a display it runs under Xvfb, connects the device and saves docs/screenshot-main.png, then
# runs the ready case "ReadFlash" from the test-case runner's page and saves the filled hex tab as
# docs/screenshot-readflash.png.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
bin=$build/bin

bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh" "$build"

# The simulated device lives in a private folder of this run; the workbench finds it there.
sim_dir=$(mktemp -d "${TMPDIR:-/tmp}/vardo-run-XXXXXX")
devsim_pid=
cleanup() {
    if [[ -n $devsim_pid ]]; then
        kill "$devsim_pid" 2>/dev/null || true
        wait "$devsim_pid" 2>/dev/null || true
    fi
    rm -rf "$sim_dir"
}
trap cleanup EXIT
"$bin/vardo-devsim" --dir "$sim_dir" --name dev0 --mode fel >"$sim_dir/devsim.log" 2>&1 &
devsim_pid=$!
for _ in $(seq 100); do
    grep -q '^ready' "$sim_dir/devsim.log" 2>/dev/null && break
    kill -0 "$devsim_pid" 2>/dev/null || { cat "$sim_dir/devsim.log" >&2; exit 1; }
    sleep 0.1
done
export VD_SIM_DIR=$sim_dir

# The firmware path the workbench shows: the demonstration image (key firmfilepath, section global).
settings=$bin/config/global.ini
firmware=$bin/firmware/demo.img
[[ -f $firmware ]] || { echo "missing $firmware" >&2; exit 1; }
mkdir -p "$(dirname "$settings")"
[[ -f $settings ]] || printf '[global]\n' >"$settings"
awk -v path="$firmware" '
    BEGIN { done = 0 }
    /^[ \t]*\[/ { if (in_global && !done) { print "firmfilepath=" path; done = 1 }
                  in_global = tolower($0) ~ /^[ \t]*\[global\][ \t]*$/ }
    in_global && tolower($0) ~ /^[ \t]*firmfilepath[ \t]*=/ { if (!done) print "firmfilepath=" path; done = 1; next }
    { print }
    END { if (!done) { if (!in_global) print "[global]"; print "firmfilepath=" path } }
' "$settings" >"$settings.new"
mv "$settings.new" "$settings"

if [[ -n ${DISPLAY:-} || -n ${WAYLAND_DISPLAY:-} ]]; then
    "$bin/VardoDebug"
else
    screenshot=$root/docs/screenshot-main.png
    readflash_screenshot=$root/docs/screenshot-readflash.png
    mkdir -p "$(dirname "$screenshot")"
    VD_SCREENSHOT=$screenshot VD_SCREENSHOT_READFLASH=$readflash_screenshot \
        xvfb-run -a -s "-screen 0 1440x900x24" "$bin/VardoDebug"
    echo "screenshot: $screenshot"
    echo "screenshot: $readflash_screenshot"
fi
