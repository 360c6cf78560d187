# The sound and movie tests encode their own MP3, Theora and Vorbis fixtures.
find_library(GAME_TEST_MP3LAME mp3lame REQUIRED)
target_link_libraries(test_${area} PRIVATE ${GAME_TEST_MP3LAME} PkgConfig::THEORA)
# The whole-frame drawing test plays the real game through the headless driver.
target_link_libraries(test_${area} PRIVATE game_driver)
