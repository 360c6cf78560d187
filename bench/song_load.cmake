# The benchmark makes its songs with the tests' own MP3 maker (plain C++ on
# the encoders, no test framework) and times the decoder alone against the
# kit's load.
find_library(BENCH_MP3LAME mp3lame REQUIRED)
target_sources(bench_song_load PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/media_files.cpp)
target_include_directories(bench_song_load PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(bench_song_load PRIVATE ${BENCH_MP3LAME} PkgConfig::MPG123 PkgConfig::THEORA)
