# The benchmark writes its own PNG sheets.
target_link_libraries(bench_sprites PRIVATE PkgConfig::PNG)
