# The program maps at start only the DLLs its window needs; COM, WinINet and the
# shell are delay-loaded at their first call (see cmake/delay_imports.cmake).
execute_process(COMMAND "${OBJDUMP}" -p "${PROGRAM}" OUTPUT_VARIABLE headers COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "DLL Name: [^\r\n]+" names "${headers}")
string(TOLOWER "${names}" names)
foreach(late ole32.dll oleaut32.dll shell32.dll wininet.dll)
  if("${names}" MATCHES "dll name: ${late}")
    message(FATAL_ERROR "${PROGRAM} loads ${late} at start: ${names}")
  endif()
endforeach()
message(STATUS "loaded at start: ${names}")
