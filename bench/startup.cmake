# The benchmark writes its own PNG pictures.
target_link_libraries(bench_startup PRIVATE PkgConfig::PNG)
