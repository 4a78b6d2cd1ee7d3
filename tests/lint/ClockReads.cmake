# Checks that timed behaviour takes its time from the clock it is handed, so that a test can move
# time instead of waiting for it:
#  - no file of a subsystem reads the real clock (a std::chrono clock's now(), Qt's current date
#    or time, `Clock::system()`) or names a std::chrono clock under another name;
#  - the recorder and the media layer reach no process-wide screen grabber or window registry.
# The composition root, which builds the real services and hands them in, is the one place that
# may. Deadlines of system calls stay inside App/Platform, which is not checked here.
# Run as: cmake -DSOURCE_DIR=<tree> -P ClockReads.cmake
cmake_minimum_required(VERSION 3.25)

set(subsystems Overlay Recorder Editor Library Shell PhonePen StickyInk Toolbar Export Input)
set(composition_root App/AppMain.cpp App/Shell/AppDelegate.cpp)

set(clock_regex
    "(steady|system|high_resolution)_clock::now|QDateTime::current|QDate::currentDate|QTime::currentTime|Clock::system\\(|using[ \t]+[A-Za-z_]+[ \t]*=[ \t]*std::chrono::(steady|system|high_resolution)_clock([^:]|$)")
set(singleton_regex "(ScreenGrabber|WindowLevels)::shared\\(")
set(singleton_folders App/Recorder App/Platform/Media)

set(globs)
foreach(subsystem IN LISTS subsystems)
    list(APPEND globs ${SOURCE_DIR}/App/${subsystem}/*.h ${SOURCE_DIR}/App/${subsystem}/*.cpp)
endforeach()
foreach(folder IN LISTS singleton_folders)
    list(APPEND globs ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp)
endforeach()
file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${globs})
list(REMOVE_DUPLICATES files)
list(LENGTH files file_count)
if(file_count LESS 10)
    message(FATAL_ERROR "found only ${file_count} source files under ${SOURCE_DIR}")
endif()

set(problems)
foreach(file IN LISTS files)
    if(file IN_LIST composition_root)
        continue()
    endif()
    set(check_singletons FALSE)
    foreach(folder IN LISTS singleton_folders)
        if(file MATCHES "^${folder}/")
            set(check_singletons TRUE)
        endif()
    endforeach()
    set(check_clock FALSE)
    if(file MATCHES "^App/([^/]+)/" AND CMAKE_MATCH_1 IN_LIST subsystems)
        set(check_clock TRUE)
    endif()

    file(READ ${SOURCE_DIR}/${file} content)
    if(NOT content MATCHES "${clock_regex}|${singleton_regex}")
        continue()
    endif()
    # One list element per line, semicolons kept out of the list's way.
    string(REPLACE ";" "<semicolon>" content "${content}")
    string(REPLACE "\n" ";" lines "${content}")
    set(number 0)
    foreach(line IN LISTS lines)
        math(EXPR number "${number} + 1")
        # What a comment says is not a read.
        string(REGEX REPLACE "//.*$" "" code "${line}")
        string(REPLACE "<semicolon>" "" code "${code}")
        string(STRIP "${code}" code)
        if(check_clock AND code MATCHES "${clock_regex}")
            list(APPEND problems "${file}:${number}: reads the real clock: ${code}")
        elseif(check_singletons AND code MATCHES "${singleton_regex}")
            list(APPEND problems "${file}:${number}: reaches a process-wide service: ${code}")
        endif()
    endforeach()
endforeach()

if(problems)
    foreach(problem IN LISTS problems)
        message(NOTICE "${problem}")
    endforeach()
    list(LENGTH problems count)
    message(FATAL_ERROR "${count} read(s) of the real clock or of process-wide services; "
                        "take them from the clock and services handed in")
endif()
message(STATUS "${file_count} files take their time and services from what they are handed")
