# Compiles a target's sources in batches of eight, one compiler run per batch. The tests and the
# widget code each pull in Qt, GoogleTest and nlohmann-json, whose inline code every file compiled
# again on its own: a batch of eight test files takes half the time of the eight apart, which
# is what keeps a build from an empty compiler cache within CI's time on two cores.
#
# Sources of a batch share one scope, so a file whose file-local names (an anonymous namespace,
# a `using namespace`, a test fixture named like the class it tests) clash with another's stays
# out of the batches: give it to zevrin_unity_keep_apart. A clash shows as a compile error
# ("redefinition", "is ambiguous") in the batch file build/.../Unity/unity_N_cxx.cxx.
option(ZEVRIN_UNITY_BUILD "Compile sources in batches (much faster from an empty cache)" ON)

function(zevrin_unity target)
    if(NOT ZEVRIN_UNITY_BUILD)
        return()
    endif()
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    # A class of one file's that holds a type from its anonymous namespace is fine on its own,
    # but GCC takes every file of a batch for a header and warns.
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
endfunction()

# Paths relative to the calling folder.
function(zevrin_unity_keep_apart)
    set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()
