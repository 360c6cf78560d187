# The movie tests patch the pages of their own movies.
target_link_libraries(test_${area} PRIVATE PkgConfig::THEORA)
