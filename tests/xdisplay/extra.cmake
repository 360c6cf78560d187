# The display tests start the game program itself on an Xvfb of their own,
# click through Xlib's test extension and read the windows' pixels; the
# picture they expect is drawn headless by the game driver. Labelled
# `xdisplay`, so that `ctest -L xdisplay` runs them alone.
add_dependencies(test_${area} game)
pkg_check_modules(XDISPLAY_TEST REQUIRED IMPORTED_TARGET x11 xtst)
target_link_libraries(test_${area} PRIVATE PkgConfig::XDISPLAY_TEST PkgConfig::SDL2 game_driver)
set(area_extra_labels xdisplay)

# Not a test: figures of the X start (the title's processor time through the
# dialog and answered, windows mapped, closes taken) for one build or two.
add_executable(x_start_probe ${dir}/probe/x_start_probe.cpp ${dir}/x_session.cpp)
target_link_libraries(x_start_probe PRIVATE test_support PkgConfig::XDISPLAY_TEST)
target_include_directories(x_start_probe PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
