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
# The simulated multimeter's GPIB library, with the per-thread registration
# calls and without them; the production-test tests bind it as the program's
# GPIB library, and lumox for the fixture's relays.
foreach(variant gpibsim gpibsim_plain)
  add_library(${variant} SHARED ${CMAKE_CURRENT_SOURCE_DIR}/gpibsim/gpibsim.cpp)
  target_link_libraries(${variant} PRIVATE skytally_config)
  set_target_properties(${variant} PROPERTIES CXX_VISIBILITY_PRESET hidden
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/lib)
endforeach()
target_compile_definitions(gpibsim PRIVATE GPIBSIM_REGISTRATION)
if(TARGET test_prodtest)
  add_dependencies(test_prodtest gpibsim gpibsim_plain lumox)
  target_compile_definitions(test_prodtest PRIVATE
    SKYTALLY_GPIBSIM_PATH="$<TARGET_FILE:gpibsim>"
    SKYTALLY_GPIBSIM_PLAIN_PATH="$<TARGET_FILE:gpibsim_plain>"
    SKYTALLY_LUMOX_PATH="$<TARGET_FILE:lumox>")
endif()
if(TARGET test_prodtest AND TARGET skytally_sim)
  # The end-to-end production test drives the simulated receiver.
  target_link_libraries(test_prodtest PRIVATE skytally_sim)
endif()
