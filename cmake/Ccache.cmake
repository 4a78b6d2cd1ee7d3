# Compiles through ccache when it is installed. The settings travel with the launcher rather
# than in the user's ccache configuration, so that a fresh machine hits as well as this one:
#  - pch_defines,time_macros: ccache cannot see into a precompiled header, so it only caches
#    the sources that use one when told that no __TIME__ or later #define depends on it;
#  - include_file_mtime,include_file_ctime: the precompiled header is written moments before
#    the sources using it compile, which ccache would otherwise take for a header still being
#    edited and refuse to remember;
#  - inode_cache: every source using a precompiled header would otherwise hash the whole header
#    (170 MB and more) again on each hit, which made a fully cached rebuild take minutes;
#  - the base folder makes the cached paths relative, and the build folder is left out of the
#    hash (it only reaches the debug information), so two checkouts share the cache: CI builds
#    a fresh clone in another folder.
# Clang writes the time into its precompiled headers unless told not to, which would make every
# rebuild's header differ; -fno-pch-timestamp keeps it out.
find_program(CCACHE_PROGRAM ccache)
find_program(ENV_PROGRAM env)
if(CCACHE_PROGRAM AND ENV_PROGRAM AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    set(CMAKE_CXX_COMPILER_LAUNCHER
        ${ENV_PROGRAM}
        CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
        CCACHE_INODECACHE=true
        CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}
        CCACHE_NOHASHDIR=1
        ${CCACHE_PROGRAM})
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:SHELL:-Xclang -fno-pch-timestamp>")
    endif()
endif()
