# Sanitizer builds (the asan and tsan presets). Every target of ours, the tests included, is
# instrumented; the system's libraries are not, which is why the suppression files next to
# this one exist. A finding of UBSan stops the test instead of only printing, so that a test
# run cannot pass with undefined behaviour in it.
set(ZEVRIN_SANITIZE "" CACHE STRING
    "Sanitizers to build with, as for -fsanitize= (address,undefined or thread); empty for none")
if(ZEVRIN_SANITIZE)
    add_compile_options(-fsanitize=${ZEVRIN_SANITIZE} -fno-omit-frame-pointer)
    add_link_options(-fsanitize=${ZEVRIN_SANITIZE})
    if(ZEVRIN_SANITIZE MATCHES "undefined")
        add_compile_options(-fno-sanitize-recover=undefined)
    endif()
endif()

# The libFuzzer targets (tests/fuzz) come with the asan preset: every library is built with the
# coverage libFuzzer steers by (fuzzer-no-link, harmless to the test programs, which link no
# fuzzer), and only the fuzz programs link libFuzzer itself with its main().
option(ZEVRIN_FUZZ "Build the libFuzzer targets of tests/fuzz (Clang only)" OFF)
if(ZEVRIN_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "ZEVRIN_FUZZ needs Clang (libFuzzer); the asan preset uses it")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link)
    add_link_options(-fsanitize=fuzzer-no-link)
endif()
