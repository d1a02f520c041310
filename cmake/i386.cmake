# 32-bit x86 build on a 64-bit Debian machine: multilib compilers and i386 multiarch libraries.
# Most kernels run 32-bit programs natively; where this one does not, the tests run through
# qemu-i386 (its user mode gives a signalled thread another thread's thread-local storage, so a
# threaded program stopped by a signal may crash there: the host's tests need the native run).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_C_FLAGS_INIT "-m32")
set(CMAKE_CXX_FLAGS_INIT "-m32")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-m32")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-m32")
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
set(CMAKE_FIND_ROOT_PATH /usr/lib/i386-linux-gnu)
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig")

# Does this kernel start a 32-bit program? Checked once per configure with a program built here.
if(NOT DEFINED WEBRILL_I386_NATIVE)
    set(probe_dir "${CMAKE_BINARY_DIR}/i386-probe")
    file(MAKE_DIRECTORY "${probe_dir}")
    file(WRITE "${probe_dir}/probe.c" "int main(void) { return sizeof(void*) == 4 ? 0 : 1; }\n")
    execute_process(COMMAND gcc -m32 -o "${probe_dir}/probe" "${probe_dir}/probe.c"
                    RESULT_VARIABLE built OUTPUT_QUIET ERROR_QUIET)
    set(ran 1)
    if(built EQUAL 0)
        execute_process(COMMAND "${probe_dir}/probe" RESULT_VARIABLE ran OUTPUT_QUIET ERROR_QUIET)
    endif()
    if(ran EQUAL 0)
        set(WEBRILL_I386_NATIVE ON CACHE BOOL "The kernel runs 32-bit programs natively")
    else()
        set(WEBRILL_I386_NATIVE OFF CACHE BOOL "The kernel runs 32-bit programs natively")
    endif()
endif()
if(NOT WEBRILL_I386_NATIVE)
    find_program(WEBRILL_QEMU_I386 qemu-i386 REQUIRED)
    set(CMAKE_CROSSCOMPILING_EMULATOR "${WEBRILL_QEMU_I386}")
endif()
