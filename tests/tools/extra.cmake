# The stand-in tool's tests read its output back with the decoders the game's
# platform uses (libpng, FreeType, libmpg123, Theora).
target_link_libraries(test_tools PRIVATE standins PkgConfig::PNG PkgConfig::FREETYPE PkgConfig::MPG123
  PkgConfig::THEORA)
