# The warnings every target of ours builds with. GCC and Clang share most of them; the few that
# only one compiler knows stay behind a generator expression, since the other would warn about an
# unknown option (and fail with -Werror). Clang checks the thread-safety annotations
# (Platform/Runtime/ThreadAnnotations.h): a guarded field touched without its lock fails the
# Clang build, which `make test` runs with warnings as errors.
option(ZEVRIN_WERROR "Treat warnings as errors" OFF)
if(DEFINED ENV{CI} AND NOT "$ENV{CI}" STREQUAL "" AND NOT "$ENV{CI}" STREQUAL "false")
    set(ZEVRIN_WERROR ON)
endif()

add_library(zevrin_warnings INTERFACE)
target_compile_options(zevrin_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Wold-style-cast
    -Wnon-virtual-dtor -Woverloaded-virtual -Wcast-align -Wdouble-promotion
    -Wformat=2 -Wimplicit-fallthrough -Wmisleading-indentation
    $<$<CXX_COMPILER_ID:GNU>:-Wduplicated-cond -Wlogical-op>
    $<$<CXX_COMPILER_ID:Clang>:-Wthread-safety>
    $<$<BOOL:${ZEVRIN_WERROR}>:-Werror>)
