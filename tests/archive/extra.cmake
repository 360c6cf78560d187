# The archive tests build their archives with our own packer.
target_link_libraries(test_archive PRIVATE archive_writer)
