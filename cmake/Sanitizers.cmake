if(SBF_SANITIZE)
  add_compile_options(-fsanitize=${SBF_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all -g)
  add_link_options(-fsanitize=${SBF_SANITIZE})
endif()
