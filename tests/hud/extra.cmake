# The HUD tests write their own small PNG pictures.
target_link_libraries(test_${area} PRIVATE PkgConfig::PNG)
