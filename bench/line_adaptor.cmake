# The line adaptor against Qt's own serial port, on one pty, in one run.
find_package(Qt6 REQUIRED COMPONENTS SerialPort Widgets)
varnelo_add_bench(bench_line_adaptor
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_line_adaptor.cpp
  LIBS serial Qt6::SerialPort Qt6::Widgets util)
