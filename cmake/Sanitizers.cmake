# Optional instrumented builds, made with clang (scripts/check-sanitizers.sh drives them):
#   -DZORVANE_SANITIZE="address;undefined"   memory errors and undefined behaviour stop the program
#   -DZORVANE_SANITIZE=realtime              allocations, locks and system calls inside code marked
#                                            [[clang::nonblocking]] stop the program
#   -DZORVANE_FUZZ=ON                        coverage for libFuzzer on everything, and the fuzz targets
option(ZORVANE_FUZZ "Instrument for libFuzzer and build the fuzz targets (clang)" OFF)

set(ZORVANE_SANITIZER_COMPILE_FLAGS)
set(ZORVANE_SANITIZER_LINK_FLAGS)

if(ZORVANE_SANITIZE)
    foreach(_s IN LISTS ZORVANE_SANITIZE)
        list(APPEND ZORVANE_SANITIZER_COMPILE_FLAGS "-fsanitize=${_s}")
        list(APPEND ZORVANE_SANITIZER_LINK_FLAGS "-fsanitize=${_s}")
    endforeach()
    # A finding fails the run instead of scrolling past.
    list(APPEND ZORVANE_SANITIZER_COMPILE_FLAGS -fno-sanitize-recover=all -fno-omit-frame-pointer -g)
endif()

if("undefined" IN_LIST ZORVANE_SANITIZE)
    # JUCE's JSON reader lets a long integer literal overflow int64 (it wraps). That one check stays
    # recoverable in the framework's core module, so scripts/ubsan-suppressions.txt can name it.
    set_source_files_properties("${JUCE_MODULES_DIR}/juce_core/juce_core.cpp"
        PROPERTIES COMPILE_OPTIONS "-fsanitize-recover=signed-integer-overflow")
endif()

if("realtime" IN_LIST ZORVANE_SANITIZE)
    # The checks are made at run time; the static effect analysis would flag every framework call.
    list(APPEND ZORVANE_SANITIZER_COMPILE_FLAGS -Wno-function-effects -Wno-perf-constraint-implies-noexcept)
endif()

if(ZORVANE_FUZZ)
    list(APPEND ZORVANE_SANITIZER_COMPILE_FLAGS -fsanitize=fuzzer-no-link)
endif()

if(CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND (ZORVANE_SANITIZE OR ZORVANE_FUZZ))
    # Newer clang rejects a few constructs of this JUCE release that older compilers accepted,
    # among them a never-instantiated constructor template; it is checked only when used.
    list(APPEND ZORVANE_SANITIZER_COMPILE_FLAGS -fdelayed-template-parsing
        -Wno-missing-template-arg-list-after-template-kw)
endif()

function(zorvane_apply_sanitizers target)
    if(NOT ZORVANE_SANITIZER_COMPILE_FLAGS)
        return()
    endif()
    target_compile_options(${target} PRIVATE ${ZORVANE_SANITIZER_COMPILE_FLAGS})
    target_link_options(${target} PRIVATE ${ZORVANE_SANITIZER_LINK_FLAGS})
endfunction()
