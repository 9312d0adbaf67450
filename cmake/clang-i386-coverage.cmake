# Coverage build (scripts/coverage): the fuzzing toolchain with clang's source coverage added,
# and no sanitizers, so that a corpus replays fast and every line's count is exact.
include(${CMAKE_CURRENT_LIST_DIR}/clang-i386.cmake)
string(APPEND CMAKE_C_FLAGS_INIT " -fprofile-instr-generate -fcoverage-mapping")
string(APPEND CMAKE_CXX_FLAGS_INIT " -fprofile-instr-generate -fcoverage-mapping")
foreach(kind EXE SHARED MODULE)
  string(APPEND CMAKE_${kind}_LINKER_FLAGS_INIT " -fprofile-instr-generate")
endforeach()
