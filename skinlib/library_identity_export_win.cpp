// The record by which the program knows this file as its own skin library,
// read from the file before the file is ever loaded (see library_identity.h).
#include "skinlib/library_identity.h"

extern "C" __declspec(dllexport) const qelvo::skin::LibraryIdentityRecord QelvoSkinIdentity =
    qelvo::skin::kLibraryIdentity;
