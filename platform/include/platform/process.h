#pragma once
// The process starter: an argument vector started with posix_spawn (never a shell), an optional
// working folder for the child only, its output read through close-on-exec pipes, an optional
// time-out that ends the child (and its process group), and its exit status.
#include <stdint.h>

#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct VdProcessOptions {
    // argv[0] is the program: a path, or a bare name looked up in PATH.
    std::vector<std::string> argv;
    // The child's working folder; empty keeps ours.
    std::string working_dir;
    // "NAME=value" entries added to (or replacing in) our environment for the child.
    std::vector<std::string> env;
    // Bytes written to the child's standard input (then closed); the child reads /dev/null otherwise.
    std::string input;
    // Standard error goes into `output` too (else into `error_output`).
    bool merge_stderr = false;
    // Ends the child after this many milliseconds (0 = no limit).
    uint32_t timeout_ms = 0;
    // Ends the child when it becomes true (polled every 50 ms); may be NULL.
    const std::atomic<bool>* cancel = nullptr;
    // Called with each piece of standard output as it arrives (on the calling thread); the pieces
    // are also collected in the result's `output`.
    std::function<void(std::string_view)> on_output;
};

struct VdProcessResult {
    bool started = false;  // false: the program could not be started (start_errno tells why)
    int start_errno = 0;
    int exit_code = -1;        // the exit status when the child exited
    int signal = 0;            // the signal that ended the child, else 0
    bool timed_out = false;    // ended by the time-out
    bool cancelled = false;    // ended by the cancel flag
    std::string output;        // standard output (and standard error when merged)
    std::string error_output;  // standard error when not merged
    // True when the child started and exited by itself with status 0.
    bool ok() const { return started && !timed_out && !cancelled && signal == 0 && exit_code == 0; }
};

// Runs the program to its end (or the time-out) and returns what happened. Throws only what
// `on_output` throws, after ending the child.
VdProcessResult vd_process_run(const VdProcessOptions& options);
