# The window's events reach the scene through the SDL backend's input mapping.
target_link_libraries(test_${name} PRIVATE SDL2::SDL2)
# The off-screen pictures of the HUD are read back pixel by pixel.
target_link_libraries(test_${name} PRIVATE SDL2_image::SDL2_image)
