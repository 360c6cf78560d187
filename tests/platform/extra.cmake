# The platform tests reach into platform/detail/ (whose headers name SDL)
# and read back what they drew through SDL. The sound and movie tests encode
# their own MP3, Theora and Vorbis fixtures; the picture tests write PNG and
# zlib data of their own.
find_library(GAME_TEST_MP3LAME mp3lame REQUIRED)
target_link_libraries(test_${area} PRIVATE ${GAME_TEST_MP3LAME} PkgConfig::SDL2 PkgConfig::THEORA PkgConfig::PNG
  PkgConfig::ZLIB)
