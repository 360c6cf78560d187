# Whole games run through the headless game driver.
target_link_libraries(test_game PRIVATE game_driver)
