# The two known ways two builds of one commit come to differ, checked on the
# tested and the shipped files: a link time in the PE header, and the path of the
# checkout or of the build folder in the bytes. A full second build from clean is
# tools/checksums.sh --twice.
#
# cmake -DOBJDUMP=<mingw objdump> -DFILES=<file|file|...> -DPATHS=<dir|dir|...> -P reproducible_files.cmake
cmake_minimum_required(VERSION 3.21)
string(REPLACE "|" ";" files "${FILES}")
string(REPLACE "|" ";" paths "${PATHS}")
foreach(file IN LISTS files)
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "${file} is missing: build both Windows presets first (tools/test.sh does)")
  endif()
  execute_process(COMMAND "${OBJDUMP}" -p "${file}" OUTPUT_VARIABLE headers COMMAND_ERROR_IS_FATAL ANY)
  set(faults 0)
  if(NOT headers MATCHES "\nTime/Date[ \t]+Thu Jan  1 00:00:00 1970\n")
    string(REGEX MATCH "Time/Date[^\n]*" stamp "${headers}")
    message(SEND_ERROR "${file} carries a link time: ${stamp}")
    set(faults 1)
  endif()
  foreach(path IN LISTS paths)
    file(STRINGS "${file}" hits LIMIT_COUNT 3 REGEX "${path}")
    if(hits)
      message(SEND_ERROR "${file} holds the path ${path}: ${hits}")
      set(faults 1)
    endif()
  endforeach()
  if(NOT faults)
    message(STATUS "${file}: no link time, no build path")
  endif()
endforeach()
