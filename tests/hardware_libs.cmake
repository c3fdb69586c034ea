# Tests of the hardware libraries load the built shared objects by path.

# The bit controller the datapump tests hand to lumox.
add_library(quillmod_sim SHARED ${CMAKE_CURRENT_SOURCE_DIR}/support/quillmod/quillmod_sim_lib.cpp)
set_target_properties(quillmod_sim PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} NO_SONAME ON)
target_link_libraries(quillmod_sim PRIVATE skytally_config)

if(TARGET test_datapump)
  add_dependencies(test_datapump lumox quillmod_sim)
  target_compile_definitions(test_datapump PRIVATE
    SKYTALLY_LUMOX_PATH="$<TARGET_FILE:lumox>"
    SKYTALLY_QUILLMOD_SIM_PATH="$<TARGET_FILE:quillmod_sim>")
endif()
