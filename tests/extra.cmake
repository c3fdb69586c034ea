# Shared library loaded by the lazy-binding tests in test_platform; built next
# to the test binaries so the executable-directory search finds it by name.
add_library(skytally_lazy_fixture SHARED ${CMAKE_CURRENT_SOURCE_DIR}/platform/fixtures/lazy_fixture.cpp)
# No SONAME: the loader would otherwise hand back an already loaded copy for
# the bare name and hide which search step found it.
set_target_properties(skytally_lazy_fixture PROPERTIES
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
  NO_SONAME ON)
target_link_libraries(skytally_lazy_fixture PRIVATE skytally_warnings)
if(TARGET test_platform)
  add_dependencies(test_platform skytally_lazy_fixture)
  target_compile_definitions(test_platform PRIVATE
    SKYTALLY_LAZY_FIXTURE="$<TARGET_FILE:skytally_lazy_fixture>"
    SKYTALLY_LAZY_FIXTURE_NAME="$<TARGET_FILE_NAME:skytally_lazy_fixture>")
endif()

# The simulated counter/timer board library that the 1PPS tests and the
# program under test bind by name; its path reaches the tests as
# SKYTALLY_SIM_COUNTER.
add_library(skytally_sim_counter SHARED ${CMAKE_CURRENT_SOURCE_DIR}/support/sim_counter/sim_counter.cpp)
set_target_properties(skytally_sim_counter PROPERTIES
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
  NO_SONAME ON)
target_link_libraries(skytally_sim_counter PRIVATE skytally_warnings)
add_dependencies(skytally_testsupport skytally_sim_counter)
target_compile_definitions(skytally_testsupport PUBLIC
  SKYTALLY_SIM_COUNTER="$<TARGET_FILE:skytally_sim_counter>")
