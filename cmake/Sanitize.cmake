add_library(skytally_sanitize INTERFACE)
if(SKYTALLY_SANITIZE)
  target_compile_options(skytally_sanitize INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(skytally_sanitize INTERFACE -fsanitize=address,undefined)
endif()
