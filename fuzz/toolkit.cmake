# The window toolkit's picture decoder, where downloaded bytes enter.
if(TARGET qat_toolkit)
  pkg_check_modules(QAT_FUZZ_TOOLKIT_DEPS REQUIRED IMPORTED_TARGET cairo gdk-pixbuf-2.0)
  qat_add_fuzzer(fuzz_picture_decode ${CMAKE_CURRENT_LIST_DIR}/picture_decode_fuzz.cpp)
  target_link_libraries(fuzz_picture_decode PRIVATE qat_toolkit PkgConfig::QAT_FUZZ_TOOLKIT_DEPS)
endif()
