# The platform tests reach into platform/detail/ (whose headers name SDL)
# and read back what they drew through SDL; the movie tests patch the pages
# of their own movies, and the picture tests write PNG and zlib data of their own.
target_link_libraries(test_${area} PRIVATE PkgConfig::SDL2 PkgConfig::THEORA PkgConfig::PNG PkgConfig::ZLIB)
# The whole-frame drawing test plays the real game through the headless driver.
target_link_libraries(test_${area} PRIVATE game_driver)
