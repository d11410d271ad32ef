#pragma once
// Text-drawing styles and rich-edit event mask bits the kit uses, with the values of Windows.
// Virtual keys, hit-test codes and mouse key states come from the window layer.
#include "platform/win_window.h"

// clang-format off
#ifndef DT_TOP
#define DT_TOP          0x00000000
#define DT_LEFT         0x00000000
#define DT_CENTER       0x00000001
#define DT_RIGHT        0x00000002
#define DT_VCENTER      0x00000004
#define DT_BOTTOM       0x00000008
#define DT_WORDBREAK    0x00000010
#define DT_SINGLELINE   0x00000020
#define DT_CALCRECT     0x00000400
#define DT_NOPREFIX     0x00000800
#define DT_END_ELLIPSIS 0x00008000
#endif

#ifndef ENM_CHANGE
#define ENM_CHANGE 0x00000001
#endif
// clang-format on
