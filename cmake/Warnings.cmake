add_library(skytally_warnings INTERFACE)
target_compile_options(skytally_warnings INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wno-missing-field-initializers>)
