add_library(skytally_warnings INTERFACE)
target_compile_options(skytally_warnings INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wno-missing-field-initializers>)

# GCC 12 reports overlapping copies inside std::string's operator+ once it
# inlines them in an optimised build: a false alarm of that compiler about the
# library's own code (fixed in GCC 13), never about ours.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(skytally_warnings INTERFACE $<$<COMPILE_LANGUAGE:CXX>:-Wno-restrict>)
endif()

# CI builds with this on, so that a warning fails the build instead of
# scrolling past.
option(SKYTALLY_WERROR "Treat compiler warnings as errors" OFF)
if(SKYTALLY_WERROR)
  target_compile_options(skytally_warnings INTERFACE $<$<COMPILE_LANGUAGE:CXX>:-Werror>)
endif()
