# Writes a text file into a C++ header as one character array, so that a readable file of the
# repository (the phone's drawing page) becomes a constant in the program. The bytes are written
# as numbers: a string literal that long is beyond what the standard promises compilers take.
# Run as: cmake -DINPUT=<file> -DOUTPUT=<header> -DNAME=<identifier> -P EmbedText.cmake
cmake_minimum_required(VERSION 3.25)
file(READ ${INPUT} bytes HEX)
string(LENGTH "${bytes}" digits)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${bytes}")
# Twenty bytes a line.
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){20})" "\\1\n    " bytes "${bytes}")
get_filename_component(source ${INPUT} NAME)
file(WRITE ${OUTPUT}.tmp
     "#pragma once\n// Made from ${source} at build time; edit that file instead.\n\n"
     "inline constexpr unsigned char ${NAME}[] = {\n    ${bytes}0x00};\n")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
