// libFuzzer entry of the FAT reader (built only with clang): keep inputs that broke it under
// tests/rabbet/corpus/, where rabbet_fuzz_test replays them.
#include "rabbet_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFatReader(data, size);
    return 0;
}
