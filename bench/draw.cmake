# The draw benchmark plays the real game through the headless driver.
target_link_libraries(bench_draw PRIVATE game_driver)
# It times the present's own stretch against SDL's renderer on window pixels
# of its own.
target_link_libraries(bench_draw PRIVATE PkgConfig::SDL2)
