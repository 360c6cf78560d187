# Whole games run through the headless game driver.
target_link_libraries(test_game PRIVATE game_driver)
# The recorded digests of whole games sit beside the test.
target_compile_definitions(test_game PRIVATE GAME_DIGEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}/game")
# Replaying whole games takes a while: these are labelled slow.
set(area_slow_tests "*GameDigest*")
