varnelo_add_bench(bench_firmwareline
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_firmwareline.cpp
  LIBS varnelo_core)
