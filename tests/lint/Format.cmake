# Fails when a tracked C++ file differs from what clang-format makes of it, naming the files.
# Run as: cmake -DSOURCE_DIR=<tree> -DCLANG_FORMAT=<clang-format> -P Format.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT CLANG_FORMAT)
    message(FATAL_ERROR "clang-format is not installed (scripts/install-deps installs it)")
endif()

# The files git tracks; a tree without git (an unpacked archive) checks what is there.
find_program(GIT git)
set(files)
if(GIT)
    execute_process(COMMAND ${GIT} ls-files -- "*.cpp" "*.h"
                    WORKING_DIRECTORY ${SOURCE_DIR}
                    RESULT_VARIABLE rc OUTPUT_VARIABLE listing ERROR_QUIET)
    if(rc EQUAL 0)
        string(REPLACE "\n" ";" files "${listing}")
        list(FILTER files EXCLUDE REGEX "^$")
    endif()
endif()
if(NOT files)
    file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/Core/*.cpp ${SOURCE_DIR}/Core/*.h
         ${SOURCE_DIR}/App/*.cpp ${SOURCE_DIR}/App/*.h ${SOURCE_DIR}/tests/*.cpp
         ${SOURCE_DIR}/tests/*.h ${SOURCE_DIR}/bench/*.cpp ${SOURCE_DIR}/bench/*.h)
endif()
# A file deleted but not yet staged is no longer there to check.
set(existing)
foreach(f IN LISTS files)
    if(EXISTS ${SOURCE_DIR}/${f})
        list(APPEND existing ${f})
    endif()
endforeach()

execute_process(COMMAND ${CLANG_FORMAT} --dry-run --Werror --ferror-limit=1 ${existing}
                WORKING_DIRECTORY ${SOURCE_DIR}
                RESULT_VARIABLE rc ERROR_VARIABLE complaints OUTPUT_QUIET)
if(NOT rc EQUAL 0)
    string(REGEX MATCHALL "[^\n]+: error: code should be clang-formatted" lines "${complaints}")
    set(bad)
    foreach(line IN LISTS lines)
        string(REGEX REPLACE ":[0-9]+:[0-9]+: error: code should be clang-formatted$" "" f "${line}")
        list(APPEND bad ${f})
    endforeach()
    list(REMOVE_DUPLICATES bad)
    if(NOT bad)
        message(FATAL_ERROR "clang-format failed:\n${complaints}")
    endif()
    list(JOIN bad "\n  " shown)
    message(FATAL_ERROR "Not formatted (run clang-format -i on them):\n  ${shown}")
endif()
list(LENGTH existing count)
message(STATUS "${count} files formatted")
