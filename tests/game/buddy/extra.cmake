# The off-screen picture of the buddies is read back through SDL2_image.
target_link_libraries(test_${name} PRIVATE SDL2::SDL2 SDL2_image::SDL2_image)
