# Checks that every stored setting is named once: each `SettingKey<T> name{"key", ...}` in App/
# declares a key no other declaration uses, and the key's text appears nowhere else in the code
# that can reach the settings store (comments aside), so every read and write goes through the
# one declaration with its type and default. Files that never name the store (a network
# message's "tool" field) may use the same words for other things.
# Run as: cmake -DSOURCE_DIR=<tree> -P SettingKeys.cmake
cmake_minimum_required(VERSION 3.25)

file(GLOB_RECURSE sources ${SOURCE_DIR}/App/*.h ${SOURCE_DIR}/App/*.cpp)
set(ws "[ \t\r\n]")
set(declared)
set(failures)
foreach(source IN LISTS sources)
    file(READ ${source} text)
    string(REGEX REPLACE "//[^\n]*" "" text "${text}")
    string(REPLACE ";" "," text "${text}")
    file(RELATIVE_PATH name ${SOURCE_DIR} ${source})
    string(MAKE_C_IDENTIFIER "${name}" id)
    set(code_${id} "${text}")
    if(text MATCHES "UserDefaults|SettingKey")
        list(APPEND ids ${id})
    endif()
    set(path_${id} ${name})
    if(text MATCHES "UserDefaults")
        string(REGEX MATCHALL
               "(\\.|->)(boolean|integer|number|boolValue|integerValue|setBool|setInteger|setDouble|setString|setArray|setDictionary|setData)\\(\"[^\"]*\""
               literal "${text}")
        foreach(call IN LISTS literal)
            list(APPEND failures "${name}: ${call} names a key outside the tables")
        endforeach()
    endif()
    string(REGEX MATCHALL "SettingKey<[^,{}()]*>${ws}+[A-Za-z_]+${ws}*{${ws}*\"[^\"]+\"" found
                          "${text}")
    foreach(declaration IN LISTS found)
        string(REGEX REPLACE ".*\"([^\"]+)\"$" "\\1" key "${declaration}")
        list(APPEND declared "${key}")
        list(APPEND where_${key} ${name})
    endforeach()
endforeach()

list(REMOVE_DUPLICATES declared)
list(LENGTH declared count)
if(count EQUAL 0)
    message(FATAL_ERROR "no SettingKey declarations found under ${SOURCE_DIR}/App")
endif()
foreach(key IN LISTS declared)
    set(uses)
    foreach(id IN LISTS ids)
        string(FIND "${code_${id}}" "\"${key}\"" at)
        if(NOT at EQUAL -1)
            # Every occurrence in the file.
            string(REGEX MATCHALL "\"${key}\"" hits "${code_${id}}")
            foreach(hit IN LISTS hits)
                list(APPEND uses ${path_${id}})
            endforeach()
        endif()
    endforeach()
    list(LENGTH uses times)
    if(NOT times EQUAL 1)
        list(APPEND failures "\"${key}\" appears ${times} times: ${uses}")
    endif()
endforeach()

if(failures)
    list(JOIN failures "\n  " report)
    message(FATAL_ERROR "settings keys named more than once:\n  ${report}")
endif()
message(STATUS "${count} settings keys, each named once")
