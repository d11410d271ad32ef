#pragma once
// The device's USB access on Linux: a udev rule that gives the user the FEL/FES device
// (c0de:efe8), and its installer, our script run through pkexec.

namespace vardodebug {

// 1 when a udev rule for the device is installed, 0 otherwise. The rule folders are the system's
// (/etc/udev/rules.d, /run/udev/rules.d, /usr/lib/udev/rules.d, /lib/udev/rules.d), or the
// ':'-separated list in VD_UDEV_RULES_DIRS.
int CheckDeviceDriver();

// Runs "install-udev-rule.sh" of the program directory through pkexec (an argument vector, its
// folder as the child's working folder) and waits for it. False when it could not run or failed.
bool RunDriverInstall();

}  // namespace vardodebug
