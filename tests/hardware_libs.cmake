# Tests of the hardware libraries load the built shared objects by path.
if(TARGET test_datapump)
  add_dependencies(test_datapump lumox)
  target_compile_definitions(test_datapump PRIVATE SKYTALLY_LUMOX_PATH="$<TARGET_FILE:lumox>")
endif()
