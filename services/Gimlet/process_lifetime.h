#pragma once
// State that other modules' threads may still use while the process exits is never destroyed.
// The leak checker is told so: the module can be unloaded in tests, and what it held is meant
// to stay.
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace gimlet {

template <class T>
T* process_lifetime(T* object) {
#if defined(__SANITIZE_ADDRESS__)
    __lsan_ignore_object(object);
#endif
    return object;
}

}  // namespace gimlet
