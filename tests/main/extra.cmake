# The start tests run the game program itself.
add_dependencies(test_${area} game)
# A library the start tests preload into the game: its window stops taking
# frames during play.
add_library(present_fails_preload MODULE ${dir}/preload/present_fails.cpp)
target_link_libraries(present_fails_preload PRIVATE PkgConfig::SDL2 ${CMAKE_DL_LIBS})
add_dependencies(test_${area} present_fails_preload)
target_compile_definitions(test_${area} PRIVATE PRESENT_FAILS_PRELOAD="$<TARGET_FILE:present_fails_preload>")
