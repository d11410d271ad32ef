#pragma once
// CompressInterface: the table of the compression module "vdcompress". The test-case runner's
// add/modify dialog loads the module from the program directory, takes its GetInterface with 0 and
// calls slot 0 with 1 and 0; nothing else of the module is used.
#ifdef __cplusplus
extern "C" {
#endif

typedef struct CompressInterface {
    // Slot 0: prepares the module for compressions at `level` (0 = store, 1 fastest .. 9 smallest);
    // `flags` must be 0. Answers 0, or -1 for a level or flags outside that range. May be called
    // again; the last accepted call counts.
    int (*InitCompress)(int level, int flags);
} CompressInterface;

// The export "GetInterface"; the argument is ignored.
typedef const CompressInterface* (*CompressGetInterfaceFn)(const void* unused);

#ifdef __cplusplus
}
#endif
