# The draw benchmark plays the real game through the headless driver.
target_link_libraries(bench_draw PRIVATE game_driver)
