#pragma once
// Single instance of the program for one user. The first copy takes a per-user lock named `name`
// (flock on a file in the per-user private folder), held for the life of the process, and listens
// on a per-user socket beside it; a second copy asks the first, through that socket, to restore and
// raise its window of a class. The peer of the socket is checked to be the same user (SO_PEERCRED).
#include "platform/win_window.h"

enum SingleInstanceResult {
    SINGLE_INSTANCE_FIRST = 0,    // this process holds the lock now
    SINGLE_INSTANCE_RUNNING = 1,  // another process of this user holds it
    SINGLE_INSTANCE_ERROR = -1,   // the private folder or the lock could not be used
};

// Takes the lock `name` ("vd_vardodebug"); a name holds at most 64 letters, digits, '_', '-' and
// '.', and does not start with '.' (anything else is an error). The first copy also starts serving hand-over
// requests: a request for a window class runs on the thread of the first live top-level window of that class,
// which is shown as its state asks (maximised: SW_SHOWMAXIMIZED; minimised: SW_RESTORE; else SW_SHOW) and
// made the foreground window (its thread gets 5 s to do so). Calling it again with a name already
// held answers FIRST. Without the socket (a path too long) the lock still works, with no hand-over.
SingleInstanceResult AcquireSingleInstance(const char* name);

// Second copy: asks the copy holding `name` to restore and raise its window of `className`.
// TRUE when that copy found such a window (and raised it); FALSE when none was found, nobody
// answers within `timeoutMs`, or the peer is not this user.
BOOL ActivateRunningInstance(const char* name, const char* className, int timeoutMs);

// Restores and raises a window of this process the way a hand-over does. FALSE for no window.
BOOL RestoreAndRaiseWindow(HWND window);
