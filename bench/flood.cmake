# The window under a flood from logger-sim, a process of its own.
varnelo_add_bench(bench_flood
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_flood.cpp ${CMAKE_CURRENT_LIST_DIR}/download_rig.h
    ${CMAKE_CURRENT_LIST_DIR}/verdict.h
  LIBS varnelo_window ports_file varnelo_resources test_support logger_sim)
target_compile_definitions(bench_flood PRIVATE LOGGER_SIM_PATH="$<TARGET_FILE:logger-sim>")
add_dependencies(bench_flood logger-sim)
