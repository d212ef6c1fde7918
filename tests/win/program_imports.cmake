# What ships is what the tests run: the shipped 32-bit files import the same
# DLLs and functions as the tested 64-bit ones (stdcall decoration aside), the
# DLL exports the same names, and neither program nor DLL has delay imports.
# The program maps at start only the DLLs its window needs: COM, WinINet and
# the shell are bound at their first use (platform/system_functions_win.h).
#
# cmake -DOBJDUMP=<mingw objdump> -DTESTED_PROGRAM=<exe> -DTESTED_LIBRARY=<dll>
#       -DSHIPPED_PROGRAM=<exe> -DSHIPPED_LIBRARY=<dll> -P program_imports.cmake

cmake_minimum_required(VERSION 3.21)

# What the compiler's target itself changes, and nothing else may differ. Each
# list names "<dll>:<function>" imports that only one target's files have.
set(x86_64_only
  # table-based exception unwinding of the x86-64 runtime
  kernel32.dll:RtlCaptureContext kernel32.dll:RtlLookupFunctionEntry kernel32.dll:RtlUnwindEx
  kernel32.dll:RtlVirtualUnwind kernel32.dll:__C_specific_handler msvcrt.dll:signal
  # the headers' pointer-sized window functions (plain ones on i686)
  user32.dll:GetWindowLongPtrW user32.dll:SetWindowLongPtrW user32.dll:GetClassLongPtrW
  # runtime data that one C library reaches through functions, the other by name
  msvcrt.dll:___lc_codepage_func msvcrt.dll:___mb_cur_max_func msvcrt.dll:__iob_func msvcrt.dll:_commode
  msvcrt.dll:_fmode msvcrt.dll:_wcmdln msvcrt.dll:_setjmp)
set(i686_only
  # DWARF-2 frames registered at start, after a look for a shared libgcc
  kernel32.dll:GetModuleHandleA kernel32.dll:LoadLibraryA kernel32.dll:FreeLibrary
  user32.dll:GetWindowLongW user32.dll:SetWindowLongW user32.dll:GetClassLongW
  # the code page read from the locale's name where msvcrt lacks the function
  msvcrt.dll:setlocale msvcrt.dll:strchr msvcrt.dll:atoi
  msvcrt.dll:__mb_cur_max msvcrt.dll:_iob msvcrt.dll:__p__commode msvcrt.dll:__p__fmode
  msvcrt.dll:__p__wcmdln msvcrt.dll:_setjmp3)

# "<dll>:<function>" lines of a file's import table, sorted; and its exports.
function(read_pe_tables file imports_var exports_var)
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "${file} is missing: build both Windows presets first (tools/test.sh does)")
  endif()
  execute_process(COMMAND "${OBJDUMP}" -p "${file}" OUTPUT_VARIABLE headers COMMAND_ERROR_IS_FATAL ANY)
  if(NOT headers MATCHES "Entry d 0+ 0+ Delay Import Directory")
    message(FATAL_ERROR "${file} has delay imports")
  endif()
  string(REPLACE ";" "," headers "${headers}")
  string(REGEX REPLACE "\r?\n" ";" lines "${headers}")
  set(imports "")
  set(exports "")
  set(dll "")
  set(in_exports OFF)
  foreach(line IN LISTS lines)
    if(line MATCHES "^\tDLL Name: (.+)$")
      string(TOLOWER "${CMAKE_MATCH_1}" dll)
    elseif(line STREQUAL "")
      # an empty line ends a DLL's list, and the export names
      set(dll "")
      set(in_exports OFF)
    elseif(dll AND line MATCHES "^\t[0-9a-f]+\t +[0-9]+  ([^ ]+)")
      # "_Name@8" and "Name" are the same function
      string(REGEX REPLACE "^_([^@]+)@[0-9]+$" "\\1" function "${CMAKE_MATCH_1}")
      list(APPEND imports "${dll}:${function}")
    elseif(line STREQUAL "[Ordinal/Name Pointer] Table")
      set(in_exports ON)
    elseif(in_exports AND line MATCHES "^\t\\[ *[0-9]+\\] (.+)$")
      list(APPEND exports "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  list(SORT imports)
  list(SORT exports)
  set(${imports_var} "${imports}" PARENT_SCOPE)
  set(${exports_var} "${exports}" PARENT_SCOPE)
endfunction()

# Fails unless the two lists differ only by the targets' own imports.
function(check_same what tested shipped)
  set(only_tested ${tested})
  set(only_shipped ${shipped})
  if(shipped)
    list(REMOVE_ITEM only_tested ${shipped})
  endif()
  if(tested)
    list(REMOVE_ITEM only_shipped ${tested})
  endif()
  list(REMOVE_ITEM only_tested ${x86_64_only})
  list(REMOVE_ITEM only_shipped ${i686_only})
  if(only_tested OR only_shipped)
    list(JOIN only_tested " " only_tested)
    list(JOIN only_shipped " " only_shipped)
    message(SEND_ERROR "${what} differ\n  only in the tested build: ${only_tested}\n  only in the shipped build: ${only_shipped}")
    set(same OFF PARENT_SCOPE)
  endif()
endfunction()

foreach(kind PROGRAM LIBRARY)
  set(tested_file "${TESTED_${kind}}")
  set(shipped_file "${SHIPPED_${kind}}")
  read_pe_tables("${tested_file}" tested_imports tested_exports)
  read_pe_tables("${shipped_file}" shipped_imports shipped_exports)
  if(NOT tested_imports)
    message(FATAL_ERROR "no imports read from ${tested_file}")
  endif()
  set(same ON)
  check_same("imports of ${tested_file} and ${shipped_file}" "${tested_imports}" "${shipped_imports}")
  check_same("exports of ${tested_file} and ${shipped_file}" "${tested_exports}" "${shipped_exports}")
  foreach(entry IN LISTS tested_imports)
    string(REGEX REPLACE ":.*" "" dll "${entry}")
    list(APPEND dlls ${dll})
  endforeach()
  list(REMOVE_DUPLICATES dlls)
  if(same)
    message(STATUS "${tested_file} and ${shipped_file}: the same imports beside the targets' own, from ${dlls}; exports: ${tested_exports}")
  endif()
  if(kind STREQUAL "PROGRAM")
    foreach(late ole32.dll oleaut32.dll shell32.dll wininet.dll)
      if(late IN_LIST dlls)
        message(SEND_ERROR "${tested_file} loads ${late} at start")
      endif()
    endforeach()
  endif()
  set(dlls "")
endforeach()
