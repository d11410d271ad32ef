#pragma once
// The SetResText worker (UI thread). It marks the target with "Data_Len" (the length) and
// "Data_Append" ("1" or "0"), then hands it the data, read within `length` bytes: with append the
// target's old text followed by the data. A tab of the library then comes to the front.
// -2 when done; -1 for a NULL target, a negative length, or NULL data with a length.
#include "ui/kit.h"

namespace vd::resource {

int SetResTextWorker(DuiLib::CControlUI* target, const void* data, int length, int append);

}  // namespace vd::resource
