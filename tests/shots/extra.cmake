# The analysis tables are reset as at program start by the game driver.
target_link_libraries(test_shots PRIVATE game_driver)
