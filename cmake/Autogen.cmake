# Sources come from globs, and with Ninja the moc step of a target does not notice a file that
# joins the list later (its stamp only depends on the files it knew). Whenever the source list
# of a target changes at configure time, drop the stamp so that moc runs again.
function(zevrin_autogen_follows_sources target)
    get_target_property(sources ${target} SOURCES)
    string(SHA1 hash "${sources}")
    if(NOT "${hash}" STREQUAL "${ZEVRIN_AUTOGEN_SOURCES_${target}}")
        get_target_property(dir ${target} BINARY_DIR)
        file(REMOVE "${dir}/${target}_autogen/timestamp")
        set(ZEVRIN_AUTOGEN_SOURCES_${target} "${hash}" CACHE INTERNAL "")
    endif()
endfunction()
