#pragma once
// Marks a function a module exports; everything else stays hidden (modules build with
// -fvisibility=hidden and are loaded RTLD_LOCAL).
#ifdef __cplusplus
#define VD_EXPORT extern "C" __attribute__((visibility("default")))
#else
#define VD_EXPORT __attribute__((visibility("default")))
#endif
