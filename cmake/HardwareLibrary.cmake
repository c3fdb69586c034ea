# The hardware libraries (kvcnt95, kvcntnt, lumox) are shared objects bound
# by name. They land in <build>/lib, where the program and the tests find
# them (next to the executable's ../lib). Only the names matching the given
# patterns are exported (a linker version script: the standard library's
# templates and the sanitizers' type data stay inside), and calls inside a
# library stay inside it even when another copy of the same names is loaded.
function(skytally_hardware_library target)
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}.map)
  list(JOIN ARGN "; " patterns)
  set(content "{\n  global: ${patterns};\n  local: *;\n};\n")
  # Written only when it changes: the library links again whenever the
  # script is newer, so a rewrite at every configure relinked it every time.
  set(old "")
  if(EXISTS ${script})
    file(READ ${script} old)
  endif()
  if(NOT old STREQUAL content)
    file(WRITE ${script} "${content}")
  endif()
  set_target_properties(${target} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS ${script})
  target_link_options(${target} PRIVATE -Wl,--version-script=${script} -Wl,-Bsymbolic)
endfunction()
