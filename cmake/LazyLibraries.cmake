# The program loads its heavy system libraries on first use instead of at exec (see
# App/LazyLibraries.cpp): the stubs are written from what the program's own static libraries
# call, so a new call into one of those libraries gets its stub with the next build. Linked
# with --as-needed, a library whose every function has a stub is no longer needed at exec; one
# whose data the program uses stays linked as before (the generator names it). The stubs are
# x86-64 code; elsewhere the program links the libraries directly.
option(ZEVRIN_LAZY_LIBRARIES "Load the heavy system libraries on first use" ON)

# `target` gets the stubs for the functions that `archives` (static library targets) call in
# the shared libraries `libraries` (paths).
function(zevrin_lazy_libraries target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "ARCHIVES;LIBRARIES")
    if(NOT ZEVRIN_LAZY_LIBRARIES OR NOT CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64)$")
        return()
    endif()
    set(output ${CMAKE_CURRENT_BINARY_DIR}/generated/${target}LazyStubs.cpp)
    set(files)
    foreach(archive IN LISTS arg_ARCHIVES)
        list(APPEND files $<TARGET_FILE:${archive}>)
    endforeach()
    add_custom_command(OUTPUT ${output}
        COMMAND bash ${PROJECT_SOURCE_DIR}/cmake/lazy-stubs.sh ${output}
                ${CMAKE_CXX_COMPILER} ${files} -- ${arg_LIBRARIES}
        DEPENDS ${arg_ARCHIVES} ${files} ${PROJECT_SOURCE_DIR}/cmake/lazy-stubs.sh
        COMMENT "Writing the late-loading stubs of ${target}"
        VERBATIM)
    set_source_files_properties(${output} PROPERTIES SKIP_AUTOGEN ON SKIP_UNITY_BUILD_INCLUSION ON)
    target_sources(${target} PRIVATE ${output} ${PROJECT_SOURCE_DIR}/App/LazyLibraries.cpp)
    target_link_options(${target} PRIVATE -Wl,--as-needed)
    target_link_libraries(${target} PRIVATE ${CMAKE_DL_LIBS})
    set_target_properties(${target} PROPERTIES ZEVRIN_LAZY_LIBRARIES ON)
endfunction()
