# Songs for the play-list tests are encoded by the tests themselves, so the
# tone they carry is known.
find_library(MP3LAME_LIBRARY mp3lame)
find_path(MP3LAME_INCLUDE_DIR lame/lame.h)
if(MP3LAME_LIBRARY AND MP3LAME_INCLUDE_DIR)
  target_link_libraries(test_music PRIVATE ${MP3LAME_LIBRARY})
  target_include_directories(test_music PRIVATE ${MP3LAME_INCLUDE_DIR})
  target_compile_definitions(test_music PRIVATE GAME_TEST_HAVE_LAME=1)
endif()
