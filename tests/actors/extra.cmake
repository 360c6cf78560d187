# The actor tests write their own small picture fixtures.
target_link_libraries(test_actors PRIVATE PkgConfig::PNG)
