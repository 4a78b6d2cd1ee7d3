# Installs the file type into a private data folder, as `cmake --install` puts it beside the
# system's, and checks that the database built from it names a ".zevrin" file's type (and only
# by its exact extension).
set(data "${WORK_DIR}/mime-data")
file(REMOVE_RECURSE "${data}")
file(MAKE_DIRECTORY "${data}/mime/packages")
file(COPY "${SOURCE}" DESTINATION "${data}/mime/packages")
execute_process(COMMAND "${UPDATE_MIME_DATABASE}" "${data}/mime" RESULT_VARIABLE result
                ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "update-mime-database failed: ${errors}")
endif()
file(READ "${data}/mime/globs2" globs)
if(NOT globs MATCHES "application/x-zevrin:\\*\\.zevrin:cs")
    message(FATAL_ERROR "the database does not type *.zevrin files:\n${globs}")
endif()
file(READ "${data}/mime/subclasses" subclasses)
if(NOT subclasses MATCHES "application/x-zevrin application/json")
    message(FATAL_ERROR "a drawing is not known as JSON:\n${subclasses}")
endif()
