# Checks which headers each part of the tree may include, so that the layering holds without
# anyone having to remember it:
#  - Core includes only the C++ standard library, nlohmann-json and POSIX (and its own headers);
#  - only App/Platform includes the C libraries of the system (X11/XCB, FFmpeg, PulseAudio,
#    Tesseract/Leptonica, OpenSSL and friends);
#  - App/Platform includes nothing of the subsystems above it;
#  - a folder of App/Platform includes only the platform folders its library links, as
#    zevrin_platform() in the top CMakeLists.txt lists them, and nobody outside a platform folder
#    includes the headers that call names PRIVATE_HEADERS;
#  - a subsystem includes only the subsystems it links, as zevrin_subsystem() in the top
#    CMakeLists.txt lists them;
#  - neither list of libraries has a cycle;
#  - the subsystems kept apart below never reach each other, not even through what they link
#    (so neither their link lines nor, by the rule above, their includes can name the other);
#  - the Core tests include nothing of App.
# Run as: cmake -DSOURCE_DIR=<tree> -P IncludeRules.cmake
cmake_minimum_required(VERSION 3.25)

# The C++ standard library, with the C headers it carries.
set(standard
    algorithm any array atomic barrier bit bitset cassert ccomplex cctype cerrno cfenv cfloat
    charconv chrono cinttypes ciso646 climits clocale cmath codecvt compare complex concepts
    condition_variable coroutine csetjmp csignal cstdarg cstdbool cstddef cstdint cstdio cstdlib
    cstring ctgmath ctime cuchar cwchar cwctype deque exception execution expected filesystem
    format forward_list fstream functional future initializer_list iomanip ios iosfwd iostream
    istream iterator latch limits list locale map memory memory_resource mutex new numbers
    numeric optional ostream queue random ranges ratio regex scoped_allocator semaphore set
    shared_mutex source_location span sstream stack stdexcept stop_token streambuf string
    string_view syncstream system_error thread tuple type_traits typeindex typeinfo
    unordered_map unordered_set utility valarray variant vector version
    assert.h ctype.h errno.h fenv.h float.h inttypes.h limits.h locale.h math.h setjmp.h
    signal.h stdarg.h stddef.h stdint.h stdio.h stdlib.h string.h time.h uchar.h wchar.h
    wctype.h)
# POSIX, and the compiler's own vector intrinsics (part of the toolchain, not a library).
set(posix_regex
    "^(sys|netinet|arpa|net)/[a-z_]+\\.h$|^(aio|dirent|dlfcn|fcntl|fnmatch|glob|grp|iconv|langinfo|libgen|netdb|nl_types|poll|pthread|pwd|regex|sched|semaphore|spawn|strings|syslog|termios|unistd|utime|wordexp)\\.h$|^(immintrin|emmintrin|smmintrin|tmmintrin|x86intrin|arm_neon|cpuid)\\.h$")
set(system_c_libraries_regex
    "^(X11|xcb|libavcodec|libavformat|libavutil|libavfilter|libavdevice|libswscale|libswresample|pulse|tesseract|leptonica|pocketsphinx|qrencode|openssl)/|^(allheaders|gif_lib|libimagequant|qrencode|pocketsphinx)\\.h$")

# The two tables of libraries, read from the calls that make them: what each links, and the
# private headers of each platform folder.
file(READ ${SOURCE_DIR}/CMakeLists.txt top)
macro(read_calls function out)
    string(REGEX MATCHALL "\n${function}\\([^)]*\\)" calls "${top}")
    set(${out})
    foreach(call IN LISTS calls)
        string(REGEX REPLACE "^\n${function}\\(([^)]*)\\)$" "\\1" args "${call}")
        string(REGEX REPLACE "[ \t\r\n]+" ";" args "${args}")
        list(FILTER args EXCLUDE REGEX "^$")
        list(POP_FRONT args name)
        list(APPEND ${out} ${name})
        # Private headers follow the keyword; the rest are the libraries it links.
        set(private_${out}_${name})
        list(FIND args PRIVATE_HEADERS at)
        if(at GREATER_EQUAL 0)
            math(EXPR first "${at} + 1")
            list(SUBLIST args ${first} -1 private_${out}_${name})
            list(SUBLIST args 0 ${at} args)
        endif()
        set(links_${out}_${name} ${args})
    endforeach()
endmacro()
read_calls(zevrin_subsystem subsystems)
read_calls(zevrin_platform platform)
if(NOT subsystems OR NOT platform)
    message(FATAL_ERROR "found no zevrin_subsystem() or zevrin_platform() calls in CMakeLists.txt")
endif()
foreach(name IN LISTS subsystems)
    set(allowed_${name} ${name} ${links_subsystems_${name}})
endforeach()
set(app_folders Platform ${subsystems})

set(problems)
macro(complain file line what)
    list(APPEND problems "${file}: #include ${line}: ${what}")
endmacro()

# A table whose libraries link each other in a circle: peel off, pass by pass, the libraries whose
# links are all peeled already and those that no library left links; what stays is a cycle (or
# links something that does not exist).
function(find_cycle table out)
    set(left ${${table}})
    set(done)
    while(left)
        set(linked)
        foreach(name IN LISTS left)
            list(APPEND linked ${links_${table}_${name}})
        endforeach()
        set(peeled)
        foreach(name IN LISTS left)
            set(ready TRUE)
            foreach(link IN LISTS links_${table}_${name})
                if(NOT link IN_LIST done AND NOT link STREQUAL name)
                    set(ready FALSE)
                endif()
            endforeach()
            if(ready OR NOT name IN_LIST linked)
                list(APPEND peeled ${name})
            endif()
        endforeach()
        if(NOT peeled)
            break()
        endif()
        list(APPEND done ${peeled})
        list(REMOVE_ITEM left ${peeled})
    endwhile()
    set(${out} "${left}" PARENT_SCOPE)
endfunction()
set(tables subsystems platform)
set(functions zevrin_subsystem zevrin_platform)
foreach(table function IN ZIP_LISTS tables functions)
    find_cycle(${table} stuck)
    if(stuck)
        list(JOIN stuck ", " names)
        string(CONCAT problem "CMakeLists.txt: ${function}(): ${names} link each other in a "
                              "cycle or link a library that is not declared")
        list(APPEND problems "${problem}")
    endif()
endforeach()

# Subsystems that must not reach another one, as "user:used". The editor, the library and the
# export learn the recordings folder from the services and find the saved card's view and the
# event-log file below the recorder: linking the recorder for that would drag its engine, windows
# and camera into every program that only edits or lists movies.
set(kept_apart Editor:Recorder Library:Recorder Export:Recorder)
foreach(pair IN LISTS kept_apart)
    string(REPLACE ":" ";" pair "${pair}")
    list(GET pair 0 user)
    list(GET pair 1 used)
    set(reached)
    set(next ${links_subsystems_${user}})
    while(next)
        list(POP_FRONT next name)
        if(name IN_LIST reached)
            continue()
        endif()
        list(APPEND reached ${name})
        list(APPEND next ${links_subsystems_${name}})
    endwhile()
    if(used IN_LIST reached)
        list(APPEND problems
             "CMakeLists.txt: zevrin_subsystem(${user}) reaches ${used}, which it must not link")
    endif()
endforeach()

file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR}
     ${SOURCE_DIR}/Core/*.h ${SOURCE_DIR}/Core/*.cpp
     ${SOURCE_DIR}/App/*.h ${SOURCE_DIR}/App/*.cpp
     ${SOURCE_DIR}/tests/core/*.h ${SOURCE_DIR}/tests/core/*.cpp)
list(LENGTH files file_count)
if(file_count LESS 10)
    message(FATAL_ERROR "found only ${file_count} source files under ${SOURCE_DIR}")
endif()

foreach(file IN LISTS files)
    file(STRINGS ${SOURCE_DIR}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    get_filename_component(dir ${file} DIRECTORY)

    # The part of the tree the file belongs to.
    set(part "")
    if(file MATCHES "^Core/")
        set(part Core)
    elseif(file MATCHES "^App/([^/]+)/")
        set(part ${CMAKE_MATCH_1})
    elseif(file MATCHES "^tests/core/")
        set(part CoreTests)
    endif()

    foreach(line IN LISTS lines)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*" "" spelled "${line}")
        string(REGEX MATCH "^[<\"]([^>\"]+)[>\"]" spelled "${spelled}")
        set(header "${CMAKE_MATCH_1}")
        string(SUBSTRING "${spelled}" 0 1 kind)
        if(header STREQUAL "")
            complain(${file} "${spelled}" "cannot read this include")
            continue()
        endif()

        # A quoted include names a file of ours: next to the includer or from a root folder.
        set(folder "")
        if(kind STREQUAL "\"")
            if(EXISTS ${SOURCE_DIR}/${dir}/${header} AND NOT header MATCHES "/")
                # Same folder, same part.
                continue()
            endif()
            string(REGEX MATCH "^[^/]+" folder "${header}")
        endif()

        if(part STREQUAL "Core")
            if(kind STREQUAL "\"")
                if(NOT folder STREQUAL "Core")
                    complain(${file} "${spelled}" "Core includes only Core")
                endif()
            elseif(NOT header IN_LIST standard AND NOT header MATCHES "^nlohmann/"
                   AND NOT header MATCHES "${posix_regex}")
                complain(${file} "${spelled}"
                         "Core includes only the standard library, nlohmann-json and POSIX")
            endif()
            continue()
        endif()

        if(part STREQUAL "CoreTests")
            if(folder IN_LIST app_folders OR header MATCHES "^Q" OR header MATCHES "^Qt")
                complain(${file} "${spelled}" "the Core tests include nothing of App or Qt")
            endif()
            continue()
        endif()

        # App from here on.
        if(kind STREQUAL "<")
            if(header MATCHES "${system_c_libraries_regex}" AND NOT part STREQUAL "Platform")
                complain(${file} "${spelled}"
                         "only App/Platform includes X11, XCB, FFmpeg, PulseAudio, Tesseract")
            endif()
            continue()
        endif()
        if(NOT folder IN_LIST app_folders)
            # Core, the generated configuration header, App/AppMain.h and the like.
            continue()
        endif()
        if(part STREQUAL "")
            # App/main.cpp and App/AppMain.cpp wire everything together.
            continue()
        endif()
        # The platform folder a quoted "Platform/<folder>/<header>" names, and whether the header is
        # one of that folder's private ones.
        set(target_library "")
        set(private_header FALSE)
        if(folder STREQUAL "Platform" AND header MATCHES "^Platform/([^/]+)/(.+)$")
            set(target_library ${CMAKE_MATCH_1})
            if(CMAKE_MATCH_2 IN_LIST private_platform_${target_library})
                set(private_header TRUE)
            endif()
        endif()
        set(own_library "")
        if(file MATCHES "^App/Platform/([^/]+)/")
            set(own_library ${CMAKE_MATCH_1})
        endif()
        if(private_header AND NOT own_library STREQUAL target_library)
            complain(${file} "${spelled}"
                     "a private header of App/Platform/${target_library}, for its own files only")
        endif()
        if(part STREQUAL "Platform")
            if(NOT folder STREQUAL "Platform")
                complain(${file} "${spelled}" "App/Platform includes no subsystem")
            elseif(NOT own_library IN_LIST platform)
                complain(${file} "${spelled}"
                         "App/Platform/${own_library} is not a library of CMakeLists.txt (zevrin_platform)")
            elseif(NOT target_library STREQUAL own_library
                   AND NOT target_library IN_LIST links_platform_${own_library})
                set(may ${own_library} ${links_platform_${own_library}})
                list(JOIN may ", " may)
                complain(${file} "${spelled}"
                         "App/Platform/${own_library} may include only the platform folders ${may}")
            endif()
            continue()
        endif()
        if(folder STREQUAL "Platform")
            continue()
        endif()
        if(NOT DEFINED allowed_${part})
            complain(${file} "${spelled}"
                     "App/${part} is not a subsystem of CMakeLists.txt (zevrin_subsystem)")
        elseif(NOT folder IN_LIST allowed_${part})
            list(JOIN allowed_${part} ", " may)
            complain(${file} "${spelled}" "App/${part} may include only Platform, ${may}")
        endif()
    endforeach()
endforeach()

if(problems)
    foreach(problem IN LISTS problems)
        message(NOTICE "${problem}")
    endforeach()
    list(LENGTH problems count)
    message(FATAL_ERROR "${count} include(s) or links break the layering")
endif()
message(STATUS "${file_count} files follow the include rules")
