# Writes one C++ source holding every asset as a constant byte array, reached by its name.
#   cmake -DOUT=<file.cpp> -DDIR=<folder of the files> -DASSETS=<name=file;...> -P embed.cmake
# The header declares every name extern, so these definitions have external linkage.
# Run at build time, so the program carries the files' bytes and reads no file when it runs.
set(text "// Written by embed.cmake from the files under assets/files; do not edit.\n")
string(APPEND text "#include \"assets/assets.h\"\n\nnamespace assets {\nnamespace {\n\n")
set(definitions "")
foreach(entry IN LISTS ASSETS)
  string(REPLACE "=" ";" parts "${entry}")
  list(GET parts 0 name)
  list(GET parts 1 file)
  file(READ "${DIR}/${file}" hex HEX)
  string(LENGTH "${hex}" digits)
  if(digits EQUAL 0)
    message(FATAL_ERROR "asset ${file} is empty")
  endif()
  math(EXPR size "${digits} / 2")
  # Sixteen bytes to a line keeps the generated file readable in a debugger.
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)"
    "\\1\n" bytes "${bytes}")
  string(APPEND text "alignas(16) const unsigned char k_${name}[${size}] = {\n${bytes}};\n\n")
  string(APPEND definitions "const Asset ${name}{k_${name}, sizeof k_${name}};\n")
endforeach()
string(APPEND text "}  // namespace\n\n${definitions}\n}  // namespace assets\n")
file(WRITE "${OUT}.tmp" "${text}")
file(RENAME "${OUT}.tmp" "${OUT}")
