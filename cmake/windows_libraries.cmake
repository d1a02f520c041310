# Libraries of the Windows build, made from sources for the target.
set(WEBRILL_DEPS_CACHE "$ENV{HOME}/.cache/webrill-deps" CACHE PATH "Where scripts/deps.sh unpacks sources")
set(WEBRILL_PCRE2_SOURCE "${WEBRILL_DEPS_CACHE}/pcre2-10.42" CACHE PATH "PCRE2's source tree")
if(NOT EXISTS "${WEBRILL_PCRE2_SOURCE}/CMakeLists.txt")
    message(FATAL_ERROR "No PCRE2 sources at ${WEBRILL_PCRE2_SOURCE}: run scripts/deps.sh")
endif()

# PCRE2: the 8-bit static library with its JIT, nothing else.
set(BUILD_SHARED_LIBS OFF)
set(BUILD_STATIC_LIBS ON CACHE BOOL "" FORCE)
set(PCRE2_BUILD_PCRE2_8 ON CACHE BOOL "" FORCE)
set(PCRE2_BUILD_PCRE2_16 OFF CACHE BOOL "" FORCE)
set(PCRE2_BUILD_PCRE2_32 OFF CACHE BOOL "" FORCE)
set(PCRE2_SUPPORT_JIT ON CACHE BOOL "" FORCE)
set(PCRE2_BUILD_PCRE2GREP OFF CACHE BOOL "" FORCE)
set(PCRE2_BUILD_TESTS OFF CACHE BOOL "" FORCE)
set(PCRE2_SUPPORT_LIBBZ2 OFF CACHE BOOL "" FORCE)
set(PCRE2_SUPPORT_LIBZ OFF CACHE BOOL "" FORCE)
set(PCRE2_SUPPORT_LIBEDIT OFF CACHE BOOL "" FORCE)
set(PCRE2_SUPPORT_LIBREADLINE OFF CACHE BOOL "" FORCE)
# Built with its own warnings, not the project's -Werror.
get_directory_property(webrill_options COMPILE_OPTIONS)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "")
add_subdirectory("${WEBRILL_PCRE2_SOURCE}" "${PROJECT_BINARY_DIR}/pcre2" EXCLUDE_FROM_ALL SYSTEM)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "${webrill_options}")
add_library(webrill_pcre2 INTERFACE)
target_link_libraries(webrill_pcre2 INTERFACE pcre2-8-static)
target_include_directories(webrill_pcre2 SYSTEM INTERFACE "${PROJECT_BINARY_DIR}/pcre2")
target_compile_definitions(webrill_pcre2 INTERFACE PCRE2_STATIC)

# SimpleIni is one header; only it is taken from the build machine's include folder.
file(COPY /usr/include/SimpleIni.h DESTINATION "${PROJECT_BINARY_DIR}/simpleini")
add_library(webrill_simpleini INTERFACE)
target_include_directories(webrill_simpleini SYSTEM INTERFACE "${PROJECT_BINARY_DIR}/simpleini")

# GoogleTest from the sources Debian's libgtest-dev installs, for the target, with Windows' own
# threads (no pthreads), and without the project's -Werror.
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "")
add_subdirectory(/usr/src/googletest "${PROJECT_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL SYSTEM)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "${webrill_options}")
