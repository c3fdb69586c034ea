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
