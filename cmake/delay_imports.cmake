# Import libraries that map their DLL at the first call into it instead of at
# program start (the MinGW runtime brings the delay-load helper). The window
# then answers before the DLLs that only later work needs (COM and WinINet for
# the notice reads, the shell for the tray and links) are loaded, each of which
# costs many wineserver round trips under Wine.
#
# qelvo_delay_import(<name>) makes the target delayed_<name>, which stands for
# <name>.dll with every function the system's import library names.
function(qelvo_delay_import name)
  find_library(import_${name} NAMES lib${name}.a REQUIRED NO_CACHE)
  execute_process(COMMAND "${CMAKE_NM}" -g "${import_${name}}" OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
  # "__imp_Name" on x86-64; "__imp__Name@8" on x86, whose stdcall decoration stays
  # in the link name while -k drops it from the name looked up in the DLL.
  string(REGEX MATCHALL " I __imp_[^\r\n]+" imports "${symbols}")
  set(def "LIBRARY ${name}.dll\nEXPORTS\n")
  foreach(entry IN LISTS imports)
    string(REGEX REPLACE "^ I __imp_" "" function "${entry}")
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
      string(REGEX REPLACE "^_" "" function "${function}")
    endif()
    string(APPEND def "${function}\n")
  endforeach()
  set(dir "${CMAKE_BINARY_DIR}/delay_imports")
  file(MAKE_DIRECTORY "${dir}")
  file(WRITE "${dir}/${name}.def" "${def}")
  set(kill_at "")
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(kill_at -k)
  endif()
  execute_process(COMMAND "${CMAKE_DLLTOOL}" ${kill_at} -d "${dir}/${name}.def" -y "${dir}/lib${name}_delay.a"
    COMMAND_ERROR_IS_FATAL ANY)
  add_library(delayed_${name} STATIC IMPORTED GLOBAL)
  set_target_properties(delayed_${name} PROPERTIES IMPORTED_LOCATION "${dir}/lib${name}_delay.a")
endfunction()
