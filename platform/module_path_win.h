#pragma once
#include <windows.h>

#include <string>

namespace qelvo {

// The full path of the module's file (the program's own with null), however
// long; empty when the system cannot say.
std::wstring modulePath(HMODULE module = nullptr);

}  // namespace qelvo
