#pragma once
// A lock for code that must not pull in the C++ thread library (the skin
// library stays lean without it): a critical section and its scope.
#include <windows.h>

namespace qelvo {

class CriticalSection {
 public:
  CriticalSection() noexcept { InitializeCriticalSection(&cs_); }
  ~CriticalSection() { DeleteCriticalSection(&cs_); }
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;

  class Lock {
   public:
    explicit Lock(CriticalSection& s) noexcept : cs_(&s.cs_) { EnterCriticalSection(cs_); }
    ~Lock() { LeaveCriticalSection(cs_); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

   private:
    CRITICAL_SECTION* cs_;
  };

 private:
  CRITICAL_SECTION cs_;
};

}  // namespace qelvo
