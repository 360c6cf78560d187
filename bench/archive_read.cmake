# The benchmark packs its folder with our own packer.
target_link_libraries(bench_archive_read PRIVATE archive_writer)
