# The worst-load benchmark plays the real game through the headless driver.
target_link_libraries(bench_game_load PRIVATE game_driver)
