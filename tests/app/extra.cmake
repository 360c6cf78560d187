# The app tests write their own small PNG fixtures.
target_link_libraries(test_app PRIVATE PkgConfig::PNG)
