if(SBF_SANITIZE)
  # Line tables are all a sanitizer's report needs; full debug information
  # would only lengthen every compile and link.
  add_compile_options(-fsanitize=${SBF_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all -g1)
  add_link_options(-fsanitize=${SBF_SANITIZE})
endif()
