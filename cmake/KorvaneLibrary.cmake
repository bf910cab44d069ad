# kr_library(NAME <target> [DEPS ...] [TEST_DEPS ...])
# Builds one static library from every source below the calling folder, leaving out the tests/ and bench/
# folders. DEPS are the libraries below this one that it uses (never one above it: scripts/check_layers.py
# checks). Each tests/ folder becomes a GoogleTest executable of its own, named after the library and the
# folder (<target>_<folder>_tests), whose tests CTest lists as "<library folder>/<folder>/Suite.Test", so that
# `ctest -R <folder>` runs one folder's tests. Benchmarks in bench/ folders become <target>_bench. Folders
# named testmodule/ hold small shared libraries that tests load at run time; the calling folder builds them
# itself. The test executables made are listed in <target>_TEST_TARGETS. Fuzz targets are the files
# fuzz/<name>_fuzz.cpp (see kr_fuzz_target).
function(kr_library)
    cmake_parse_arguments(KR "" "NAME" "DEPS;TEST_DEPS" ${ARGN})
    file(GLOB_RECURSE _all CONFIGURE_DEPENDS
         ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    set(_src "")
    set(_testFolders "")
    set(_bench "")
    foreach(_f IN LISTS _all)
        file(RELATIVE_PATH _rel ${CMAKE_CURRENT_SOURCE_DIR} ${_f})
        if(_rel MATCHES "(^|/)testmodule/")
            continue()
        elseif(_rel MATCHES "^((.*/)?tests)/")
            set(_folder ${CMAKE_MATCH_1})
            if(_f MATCHES "_test\\.cpp$")
                list(APPEND _testFolders ${_folder})
                string(MAKE_C_IDENTIFIER "${_folder}" _key)
                list(APPEND _tests_${_key} ${_f})
            elseif(_f MATCHES "\\.cpp$")
                list(APPEND _testSupport ${_f})
            endif()
        elseif(_rel MATCHES "^((.*/)?fuzz)/")
            if(_f MATCHES "_fuzz\\.cpp$")
                list(APPEND _fuzz ${_f})
            endif()
        elseif(_rel MATCHES "(^|/)bench/")
            if(_f MATCHES "\\.cpp$")
                list(APPEND _bench ${_f})
            endif()
        else()
            list(APPEND _src ${_f})
        endif()
    endforeach()
    list(FILTER _src INCLUDE REGEX "\\.cpp$")
    if(_src)
        add_library(${KR_NAME} STATIC ${_src})
        target_include_directories(${KR_NAME} PUBLIC ${PROJECT_SOURCE_DIR})
        target_link_libraries(${KR_NAME} PUBLIC ${KR_DEPS} Threads::Threads)
    else()
        # A folder that holds only headers so far.
        add_library(${KR_NAME} INTERFACE)
        target_include_directories(${KR_NAME} INTERFACE ${PROJECT_SOURCE_DIR})
        target_link_libraries(${KR_NAME} INTERFACE ${KR_DEPS} Threads::Threads)
    endif()

    set(_testTargets "")
    if(KR_BUILD_TESTS AND _testSupport)
        # Helpers of the tests that are not tests themselves (shared test objects), for this library's tests
        # and those of the libraries above it.
        add_library(${KR_NAME}_testsupport STATIC ${_testSupport})
        target_link_libraries(${KR_NAME}_testsupport PUBLIC ${KR_NAME} GTest::gtest)
        target_compile_definitions(${KR_NAME}_testsupport PRIVATE KR_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
                                                                  KR_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
        list(APPEND KR_TEST_DEPS ${KR_NAME}_testsupport)
    endif()
    if(KR_BUILD_TESTS AND _testFolders)
        list(REMOVE_DUPLICATES _testFolders)
        file(RELATIVE_PATH _libFolder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
        string(REGEX REPLACE "^base/" "" _libFolder "${_libFolder}")
        foreach(_folder IN LISTS _testFolders)
            string(MAKE_C_IDENTIFIER "${_folder}" _key)
            string(REGEX REPLACE "/?tests$" "" _topic "${_folder}")
            if(_topic STREQUAL "")
                set(_exe ${KR_NAME}_tests)
                set(_prefix "${_libFolder}/")
            else()
                string(MAKE_C_IDENTIFIER "${_topic}" _topicId)
                set(_exe ${KR_NAME}_${_topicId}_tests)
                set(_prefix "${_libFolder}/${_topic}/")
            endif()
            add_executable(${_exe} ${_tests_${_key}})
            # Whole archive: classes register themselves from static records, which must all be linked.
            if(_src)
                target_link_options(${_exe} PRIVATE
                    -Wl,--whole-archive $<TARGET_FILE:${KR_NAME}> -Wl,--no-whole-archive)
            endif()
            target_link_libraries(${_exe} PRIVATE ${KR_NAME} ${KR_TEST_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
            target_compile_definitions(${_exe} PRIVATE KR_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
                                                       KR_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
            kr_test_precompiled_headers(${_exe})
            kr_test_warnings(${_exe})
            gtest_discover_tests(${_exe} TEST_PREFIX "${_prefix}" DISCOVERY_TIMEOUT 120)
            list(APPEND _testTargets ${_exe})
        endforeach()
    endif()
    set(${KR_NAME}_TEST_TARGETS ${_testTargets} PARENT_SCOPE)

    foreach(_f IN LISTS _fuzz)
        kr_fuzz_target(${KR_NAME} ${_f})
    endforeach()

    if(KR_BUILD_BENCH AND _bench)
        add_executable(${KR_NAME}_bench ${_bench})
        target_link_libraries(${KR_NAME}_bench PRIVATE ${KR_NAME} benchmark::benchmark benchmark::benchmark_main)
    endif()
endfunction()

# GoogleTest's headers, compiled once and shared by every test executable.
function(kr_test_precompiled_headers target)
    if(NOT KR_TEST_PCH)
        return()
    endif()
    if(NOT TARGET korvane_test_pch)
        # An executable, so that the header is compiled with the test programs' own code model.
        file(WRITE ${PROJECT_BINARY_DIR}/korvane_test_pch.cpp "// GoogleTest's headers, precompiled.\nint main() { return 0; }\n")
        add_executable(korvane_test_pch ${PROJECT_BINARY_DIR}/korvane_test_pch.cpp)
        target_link_libraries(korvane_test_pch PRIVATE GTest::gtest GTest::gmock)
        target_precompile_headers(korvane_test_pch PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
        if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_LAUNCHER)
            target_compile_options(korvane_test_pch PRIVATE -fpch-preprocess)
        endif()
    endif()
    target_precompile_headers(${target} REUSE_FROM korvane_test_pch)
    # Lets ccache cache compilations that use the precompiled header.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_LAUNCHER)
        target_compile_options(${target} PRIVATE -fpch-preprocess)
    endif()
endfunction()

# GCC 12 at -O2 reports out-of-bounds accesses it cannot rule out in the tests' std::string and std::vector
# code (fixture readers, byte tables, initializer lists) that are not there; the library code itself stays clean of them.
function(kr_test_warnings target)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(${target} PRIVATE
            $<$<NOT:$<CONFIG:Debug>>:-Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread -Wno-restrict -Wno-maybe-uninitialized>)
    endif()
endfunction()

# One fuzz target: fuzz/<name>_fuzz.cpp defines LLVMFuzzerTestOneInput and feeds the bytes to one reader of
# outside input. Its seeds are the files in fuzz/corpus/<name>/, the inputs that once showed a fault (now
# mended) those in fuzz/reproducers/<name>/.
# - With KR_FUZZ (clang), it becomes the libFuzzer program fuzzers/<name>, listed in fuzzers/targets.txt with
#   its seed folder for scripts/fuzz.sh.
# - In the test build, it is linked with a plain replay driver, and CTest replays every seed and reproducer
#   through it ("<library folder>/<folder>/fuzz/<name>") under the sanitizers of that build.
function(kr_fuzz_target library source)
    get_filename_component(_name ${source} NAME_WE)
    string(REGEX REPLACE "_fuzz$" "" _name ${_name})
    get_filename_component(_fuzzDir ${source} DIRECTORY)
    set(_corpus ${_fuzzDir}/corpus/${_name})
    set(_reproducers ${_fuzzDir}/reproducers/${_name})
    if(KR_FUZZ)
        set(_exe fuzz_${_name})
        add_executable(${_exe} ${source})
        target_link_options(${_exe} PRIVATE -fsanitize=fuzzer
            -Wl,--whole-archive $<TARGET_FILE:${library}> -Wl,--no-whole-archive)
        target_link_libraries(${_exe} PRIVATE ${library})
        set_target_properties(${_exe} PROPERTIES OUTPUT_NAME ${_name}
                                                 RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fuzzers)
        target_compile_definitions(${_exe} PRIVATE KR_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
        file(APPEND ${PROJECT_BINARY_DIR}/fuzzers/targets.txt "${_name} ${_corpus} ${_reproducers}\n")
    elseif(KR_BUILD_TESTS)
        file(RELATIVE_PATH _relFuzz ${PROJECT_SOURCE_DIR} ${_fuzzDir})
        string(REGEX REPLACE "^base/" "" _relFuzz "${_relFuzz}")
        string(MAKE_C_IDENTIFIER "${_relFuzz}_${_name}" _id)
        set(_exe ${_id}_replay)
        add_executable(${_exe} ${source} ${PROJECT_SOURCE_DIR}/base/os/fuzz/fuzzreplay.cpp)
        target_link_options(${_exe} PRIVATE -Wl,--whole-archive $<TARGET_FILE:${library}> -Wl,--no-whole-archive)
        target_link_libraries(${_exe} PRIVATE ${library})
        target_compile_definitions(${_exe} PRIVATE KR_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
        kr_test_warnings(${_exe})
        add_test(NAME ${_relFuzz}/${_name} COMMAND ${_exe} ${_corpus} ${_reproducers})
    endif()
endfunction()
