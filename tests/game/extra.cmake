# Whole games run through the headless game driver.
target_link_libraries(test_game PRIVATE game_driver)

# The game's singletons (pictures, sounds, the play list) keep what they
# loaded for the whole process, so the tests that run the kit in a folder of
# their own fixtures are programs of their own, apart from the driver's games.
get_target_property(game_sources test_game SOURCES)
foreach(name music_manager new_out title_and_song_list)
  set(source ${dir}/${name}_test.cpp)
  list(REMOVE_ITEM game_sources ${source})
  add_executable(test_game_${name} ${source})
  target_link_libraries(test_game_${name} PRIVATE test_support game_entry GTest::gtest GTest::gtest_main)
  set_target_properties(test_game_${name} PROPERTIES CROSSCOMPILING_EMULATOR "env;${GAME_TEST_ENV}")
  gtest_discover_tests(test_game_${name}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    PROPERTIES LABELS test_game_${name}
    DISCOVERY_TIMEOUT 60)
endforeach()
set_target_properties(test_game PROPERTIES SOURCES "${game_sources}")
# The recorded digests of whole games sit beside the test.
target_compile_definitions(test_game PRIVATE GAME_DIGEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}/game")
