// libFuzzer entry of the image reader (built only with clang): keep inputs that broke it under
// tests/image/corpus/, where image_fuzz_test replays them.
#include "image_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzImageReader(data, size);
    return 0;
}
