# The benchmark makes its songs with the MP3 encoder and times the decoder
# alone against the kit's load.
find_library(BENCH_MP3LAME mp3lame REQUIRED)
target_link_libraries(bench_song_load PRIVATE ${BENCH_MP3LAME} PkgConfig::MPG123)
