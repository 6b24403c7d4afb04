# Sourced by the scripts that build or test: how many jobs run at once,
# CMAKE_BUILD_PARALLEL_LEVEL where it is set, else the number of cores.
# Exported, so that cmake --build and ctest take it too; $jobs holds it.
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$CMAKE_BUILD_PARALLEL_LEVEL}
jobs=$CMAKE_BUILD_PARALLEL_LEVEL
