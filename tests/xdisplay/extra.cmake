# The display tests start the game program itself on an Xvfb of their own,
# click through Xlib's test extension and read the windows' pixels; the
# picture they expect is drawn headless by the game driver. Labelled
# `xdisplay`, so that `ctest -L xdisplay` runs them alone.
add_dependencies(test_${area} game)
pkg_check_modules(XDISPLAY_TEST REQUIRED IMPORTED_TARGET x11 xtst)
target_link_libraries(test_${area} PRIVATE PkgConfig::XDISPLAY_TEST PkgConfig::SDL2 game_driver)
set(area_extra_labels xdisplay)
