#pragma once
// The debugger output (the OutputDebugString stand-in): text goes to stderr, written whole, unless a
// sink is set. Tests capture the output by setting a sink.

// Writes `text` as is (NULL is ignored).
void vd_debug_output(const char* text);
// printf-style form of vd_debug_output (formats at most 4095 characters).
void vd_debug_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Receives each text given to vd_debug_output; may be called from any thread at once.
typedef void (*VdDebugSink)(const char* text, void* user);
// Sets the sink (NULL returns to stderr). Texts written after the call go to the new sink.
void vd_debug_set_sink(VdDebugSink sink, void* user);
