if(SBF_SANITIZE)
  # Line tables are all a sanitizer's report needs; full debug information
  # would only lengthen every compile and link. (The presets also build the
  # sanitized tests at -O1: unoptimised, the instrumented byte loops made
  # the long tests several times slower.)
  add_compile_options(-fsanitize=${SBF_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all -g1)
  add_link_options(-fsanitize=${SBF_SANITIZE})
endif()
