# The start tests run the game program itself.
add_dependencies(test_${area} game)
