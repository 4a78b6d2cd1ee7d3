# Checks which headers each part of the tree may include, so that the layering holds without
# anyone having to remember it:
#  - Core includes only the C++ standard library, nlohmann-json and POSIX (and its own headers);
#  - only App/Platform includes the C libraries of the system (X11/XCB, FFmpeg, PulseAudio,
#    Tesseract/Leptonica, OpenSSL and friends);
#  - App/Platform includes nothing of the subsystems above it;
#  - a subsystem includes only the subsystems it links, as zevrin_subsystem() in the top
#    CMakeLists.txt lists them;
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

# Which subsystems each subsystem may include: itself and what it links.
file(READ ${SOURCE_DIR}/CMakeLists.txt top)
string(REGEX MATCHALL "\nzevrin_subsystem\\([^)]*\\)" calls "${top}")
set(subsystems)
foreach(call IN LISTS calls)
    string(REGEX REPLACE "^\nzevrin_subsystem\\(([^)]*)\\)$" "\\1" args "${call}")
    string(REGEX REPLACE "[ \t\r\n]+" ";" args "${args}")
    list(FILTER args EXCLUDE REGEX "^$")
    list(GET args 0 name)
    list(APPEND subsystems ${name})
    set(allowed_${name} ${args})
endforeach()
if(NOT subsystems)
    message(FATAL_ERROR "found no zevrin_subsystem() calls in CMakeLists.txt")
endif()
set(app_folders Platform ${subsystems})

set(problems)
macro(complain file line what)
    list(APPEND problems "${file}: #include ${line}: ${what}")
endmacro()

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
        if(part STREQUAL "Platform")
            if(NOT folder STREQUAL "Platform")
                complain(${file} "${spelled}" "App/Platform includes no subsystem")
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
    message(FATAL_ERROR "${count} include(s) break the layering")
endif()
message(STATUS "${file_count} files follow the include rules")
