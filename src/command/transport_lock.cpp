#include "transport_lock.h"

namespace vd::command {

namespace {
// Created when the library is loaded and kept for the life of the process.
std::recursive_mutex g_transportLock;
}  // namespace

std::recursive_mutex& transportLock() {
    return g_transportLock;
}

}  // namespace vd::command
