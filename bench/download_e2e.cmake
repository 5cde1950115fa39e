varnelo_add_bench(bench_download_e2e
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_download_e2e.cpp ${CMAKE_CURRENT_LIST_DIR}/download_rig.h
    ${CMAKE_CURRENT_LIST_DIR}/verdict.h
  LIBS varnelo_window ports_file varnelo_resources test_support logger_sim)
